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
// Xml: every text as XML 1.0 can hold it, a character it cannot (a control character other than
// tab, line feed and carriage return, a byte sequence that is not UTF-8) as U+FFFD. AsStored:
// every byte kept, control characters as character references, as a server that never checks
// its data sends them.
enum class TPacketChars { Xml, AsStored };
std::string WriteDataPacket(const TFieldDefs& defs, const TRecordStore& store, const TAttributeList& params,
                            TPacketChars chars = TPacketChars::Xml);

// Base64Encode comes from the crypto layer; packets may wrap their base64 over lines, so reading
// skips white space. False for a text that is not base64.
bool Base64Decode(std::string_view text, std::string& bytes);
