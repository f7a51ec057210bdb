#pragma once
// The host's side of the XML data packet: writing listings and records, and reading the key
// selections the program sends as report parameters.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TPacketField {
    std::string name;
    std::string fieldType; // "string", "i4", "r8", "date", "nested", ...
    int width = 0;
    std::string subType;
    std::vector<TPacketField> nested;
};

struct TPacketTable {
    struct TRow {
        std::vector<std::optional<std::string>> values; // value texts; nullopt is null
        std::vector<TPacketTable> nested;               // one per nested field, in field order
    };
    std::vector<TPacketField> fields;
    std::vector<TRow> rows;
};

// The packet text, written by the data layer; the same table always gives the same text. A value
// that does not read as its field's kind raises naming the row's document: owner (the business
// object) with the row's DocNo, or its CODE for a master record.
std::string WritePacket(const TPacketTable& table, std::string_view owner = {});

// The keys of a selection: key lines (one per line, each ended by CR LF) or a selection packet
// with one key field (rows whose CHECKED field is present and not "T" are not chosen). Raises
// Exception naming the problem for a packet that cannot be read.
std::vector<std::string> ParseSelection(std::string_view text);

// Dates as the host reads them: "yyyy-mm-dd" (what it stores), "yyyymmdd" and "dd mmm yyyy"
// (what conditions carry). Answers yyyy*10000+mm*100+dd, or nullopt.
std::optional<int> ParseDateText(std::string_view text);
// "yyyy-mm-dd".
std::string IsoDate(int ymd);
// "yyyymmdd", as packet rows carry dates; years before 1000 keep their leading zeros.
std::string PacketDate(int ymd);
