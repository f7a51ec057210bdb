#pragma once
// XML data packets: the text form of a client dataset (METADATA with the fields, ROWDATA with the rows).

#include "platform/crypto/Cipher.h"
#include "platform/data/DB.h"
#include "platform/data/DBClient.h"

#include <memory>
#include <string>
#include <string_view>

struct TDataPacketContent {
    TFieldDefs defs;
    std::shared_ptr<TRecordStore> store;
    // METADATA/PARAMS attributes other than the change log, which is written afresh.
    TAttributeList params;
};

// Raises EDBClient naming what is wrong with a packet that does not have the expected shape.
TDataPacketContent ReadDataPacket(std::string_view xml);
std::string WriteDataPacket(const TFieldDefs& defs, const TRecordStore& store, const TAttributeList& params);

// Base64Encode comes from the crypto layer; packets may wrap their base64 over lines, so reading
// skips white space. False for a text that is not base64.
bool Base64Decode(std::string_view text, std::string& bytes);
