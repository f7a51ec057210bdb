/*
 * Turns a TPacketTable of value texts into the data layer's XML data packet, and reads key
 * selections and date texts. WritePacket builds field definitions with DefOf, then converts each
 * row through RecordOf and CellOf, recursing into nested tables through StoreOf. It wraps any
 * conversion error with the row's name from RowName before handing definitions and store to
 * WriteDataPacket. ParseDateText accepts three date forms and validates the calendar through
 * Checked, while IsoDate and PacketDate format the same packed yyyymmdd integer back to text.
 * ParseSelection reads either plain key lines or a packet parsed with pugixml.
 */
#include "host/Host.Packet.h"

#include "platform/data/DataPacket.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// An "r8" with subtype "Money" becomes currency, and width is used only for strings. A nested
// field recurses into its children, and an unknown type name throws naming the field.
TFieldDef DefOf(const TPacketField& f) {
    TFieldDef def;
    def.Name = f.name;
    if (f.fieldType == "string") {
        def.DataType = TFieldType::ftString;
        def.Size = f.width;
    } else if (f.fieldType == "i4") {
        def.DataType = TFieldType::ftInteger;
    } else if (f.fieldType == "i8") {
        def.DataType = TFieldType::ftLargeint;
    } else if (f.fieldType == "r8") {
        def.DataType = f.subType == "Money" ? TFieldType::ftCurrency : TFieldType::ftFloat;
    } else if (f.fieldType == "date") {
        def.DataType = TFieldType::ftDate;
    } else if (f.fieldType == "nested") {
        def.DataType = TFieldType::ftDataSet;
        for (const TPacketField& child : f.nested)
            def.ChildDefs.push_back(DefOf(child));
    } else {
        throw Exception(Format("Field %s: no packet type for '%s'", f.name, f.fieldType));
    }
    return def;
}

// Declared ahead because RecordOf and StoreOf call each other for nested tables.
std::shared_ptr<TRecordStore> StoreOf(const TPacketTable& table, const std::vector<TFieldDef>& defs);

// A value text in the kind its field holds; a text that does not read as that kind is an error,
// never a wrong value.
TCell CellOf(const TFieldDef& def, const std::string& text) {
    // from_chars must consume the whole text, so "12a" or " 12" fails instead of reading 12. A
    // number beyond int64 sets ec and fails too.
    switch (ValueKindOf(def.DataType)) {
    case TValueKind::Integer: {
        int64_t n = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            throw Exception(Format("Field %s: '%s' is not a whole number", def.Name, text));
        return n;
    }
    case TValueKind::Float: {
        double d = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), d);
        // An infinity or NaN reads here but has no packet text a reader takes back.
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d))
            throw Exception(Format("Field %s: '%s' is not a number", def.Name, text));
        return d;
    }
    case TValueKind::Date: {
        std::optional<int> ymd = ParseDateText(text);
        if (!ymd)
            throw Exception(Format("Field %s: '%s' is not a date", def.Name, text));
        // The packed value is split back, e.g. 20240315 gives year 2024, month 3, day 15.
        return EncodeDate(*ymd / 10000, *ymd / 100 % 100, *ymd % 100);
    }
    // String kinds keep the text exactly as given.
    default:
        return text;
    }
}

// Plain values are taken by field position. Nested tables are taken in order by their own counter,
// so the second nested field uses row.nested[1] whatever its field index. A missing nested table
// gives an empty store, and a missing or null value gives an empty cell.
std::unique_ptr<TRecordData> RecordOf(const TPacketTable::TRow& row, const std::vector<TFieldDef>& defs) {
    auto data = std::make_unique<TRecordData>();
    size_t nested = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].DataType == TFieldType::ftDataSet) {
            data->values.emplace_back(nested < row.nested.size()
                                          ? StoreOf(row.nested[nested], defs[i].ChildDefs)
                                          : std::make_shared<TRecordStore>());
            ++nested;
        } else if (i < row.values.size() && row.values[i]) {
            data->values.push_back(CellOf(defs[i], *row.values[i]));
        } else {
            data->values.emplace_back();
        }
    }
    return data;
}

std::shared_ptr<TRecordStore> StoreOf(const TPacketTable& table, const std::vector<TFieldDef>& defs) {
    auto store = std::make_shared<TRecordStore>();
    for (const TPacketTable::TRow& row : table.rows)
        store->rows.push_back(RecordOf(row, defs));
    return store;
}

// The row as the user knows it: the document by its number, a master record by its code.
std::string RowName(const TPacketTable& table, size_t row, std::string_view owner) {
    // Finds a field by case-insensitive name, and only when the row holds a non-null value for it.
    auto valueOf = [&](std::string_view field) -> const std::optional<std::string>* {
        const std::vector<std::optional<std::string>>& values = table.rows[row].values;
        for (size_t i = 0; i < table.fields.size() && i < values.size(); ++i)
            if (SameText(table.fields[i].name, field) && values[i])
                return &values[i];
        return nullptr;
    };
    // With owner "SL_IV" and DocNo "IV-001" this gives "SL_IV document IV-001". With no owner it
    // gives "Document IV-001". With neither DocNo nor CODE, row index 4 gives "Row 5".
    std::string name(owner);
    if (const auto* docNo = valueOf("DocNo"))
        name += (name.empty() ? "Document " : " document ") + **docNo;
    else if (const auto* code = valueOf("CODE"))
        name += (name.empty() ? "Record " : " record ") + **code;
    else
        name += (name.empty() ? "Row " : " row ") + std::to_string(row + 1);
    return name;
}

// Three-letter month names match in any case. An unknown name gives 0, which the caller treats as
// a failed parse.
int MonthOfName(std::string_view name) {
    static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (SameText(name, names[i]))
            return i + 1;
    return 0;
}

bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Impossible days fail through DaysInAMonth: 2023-02-29 gives nullopt, while 2024-02-29 gives
// 20240229.
std::optional<int> Checked(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInAMonth(y, m))
        return std::nullopt;
    return y * 10000 + m * 100 + d;
}

} // namespace

std::string WritePacket(const TPacketTable& table, std::string_view owner) {
    TFieldDefs defs;
    for (const TPacketField& f : table.fields)
        defs.AddDef(DefOf(f));
    TRecordStore store;
    for (size_t i = 0; i < table.rows.size(); ++i) {
        try {
            store.rows.push_back(RecordOf(table.rows[i], defs.Items()));
        } catch (const Exception& e) {
            // A bad value in a row gives a message such as "SL_IV document IV-001: Field Qty: 'x'
            // is not a number".
            throw Exception(Format("%s: %s", RowName(table, i, owner), e.Message()));
        }
    }
    // Values go out as stored, unchecked, as the accounting application sends them.
    return WriteDataPacket(defs, store, {}, TPacketChars::AsStored);
}

// The text is trimmed first. The ISO form may carry a trailing time after a space or 'T', which is
// ignored. Eight bare digits read as yyyymmdd.
std::optional<int> ParseDateText(std::string_view text) {
    std::string t = Trim(text);
    std::string_view s = t;
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && AllDigits(s.substr(0, 4)) &&
        AllDigits(s.substr(5, 2)) && AllDigits(s.substr(8, 2)) &&
        (s.size() == 10 || s[10] == ' ' || s[10] == 'T'))
        return Checked(std::stoi(std::string(s.substr(0, 4))), std::stoi(std::string(s.substr(5, 2))),
                       std::stoi(std::string(s.substr(8, 2))));
    if (s.size() == 8 && AllDigits(s))
        return Checked(std::stoi(std::string(s.substr(0, 4))), std::stoi(std::string(s.substr(4, 2))),
                       std::stoi(std::string(s.substr(6, 2))));
    // dd mmm yyyy
    size_t a = s.find(' ');
    // Without a first space, b stays npos and the text is rejected.
    size_t b = a == std::string_view::npos ? a : s.find(' ', a + 1);
    // Exactly two spaces are needed, so "5 Mar 2024" gives 20240305. A third space fails, and a
    // doubled space leaves an empty month name that MonthOfName rejects.
    if (b == std::string_view::npos || s.find(' ', b + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view day = s.substr(0, a), mon = s.substr(a + 1, b - a - 1), year = s.substr(b + 1);
    int m = MonthOfName(mon);
    if (!m || !AllDigits(day) || day.size() > 2 || !AllDigits(year) || year.size() != 4)
        return std::nullopt;
    return Checked(std::stoi(std::string(year)), m, std::stoi(std::string(day)));
}

std::string IsoDate(int ymd) {
    char buf[16];
    // The year is taken modulo 10000 so the text stays within ten characters, which the 16-byte
    // buffer holds with its terminator.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ymd / 10000 % 10000, ymd / 100 % 100, ymd % 100);
    return buf;
}

std::string PacketDate(int ymd) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", ymd / 10000 % 10000, ymd / 100 % 100, ymd % 100);
    return buf;
}

std::vector<std::string> ParseSelection(std::string_view text) {
    std::vector<std::string> keys;
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return keys;
    // Text that does not start with '<' after whitespace is read as key lines. A trailing CR is
    // cut and empty lines are dropped, so "A\r\nB\r\n" gives {"A", "B"}.
    if (text[first] != '<') {
        size_t pos = 0;
        // The loop ends through the break on the last segment, which has no newline after it.
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            std::string_view line =
                text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!line.empty())
                keys.emplace_back(line);
            if (end == std::string_view::npos)
                break;
            pos = end + 1;
        }
        return keys;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed)
        throw Exception(Format("Selection is not a well-formed data packet: %s at offset %d",
                               parsed.description(), static_cast<int64_t>(parsed.offset)));
    pugi::xml_node packet = doc.child("DATAPACKET");
    pugi::xml_node fields = packet.child("METADATA").child("FIELDS");
    pugi::xml_node rows = packet.child("ROWDATA");
    if (!packet || !fields || !rows)
        throw Exception("Selection packet lacks DATAPACKET, METADATA/FIELDS or ROWDATA");
    std::string keyField, checkedField;
    // The first field not named CHECKED (in any case) becomes the key. Further fields are ignored.
    for (pugi::xml_node f : fields.children("FIELD")) {
        std::string name = f.attribute("attrname").value();
        if (SameText(name, "CHECKED"))
            checkedField = name;
        else if (keyField.empty())
            keyField = name;
    }
    if (keyField.empty())
        throw Exception("Selection packet has no key field");
    // Attribute names in rows are matched case-insensitively against the field names.
    auto attributeOf = [](pugi::xml_node row, const std::string& name) -> pugi::xml_attribute {
        for (pugi::xml_attribute a : row.attributes())
            if (SameText(a.name(), name))
                return a;
        return {};
    };
    for (pugi::xml_node row : rows.children("ROW")) {
        // While a CHECKED field exists, a row is taken only if its attribute reads "T" in any
        // case. A row without the attribute reads as empty and is skipped.
        if (!checkedField.empty() && !SameText(attributeOf(row, checkedField).value(), "T"))
            continue;
        pugi::xml_attribute key = attributeOf(row, keyField);
        // Rows lacking the key attribute add nothing.
        if (key)
            keys.emplace_back(key.value());
    }
    return keys;
}
