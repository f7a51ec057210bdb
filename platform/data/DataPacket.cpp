/*
 * Reads and writes the XML data packet of a client dataset: a DATAPACKET root holding METADATA
 * (FIELDS, then PARAMS) and ROWDATA. To write, TRowWriter renders every row into a separate string
 * first, collecting the change log as it goes; WriteFields then puts that log into PARAMS as
 * CHANGE_LOG ahead of the rows. To read, METADATA is loaded into a small TNode tree and turned
 * into field definitions by ReadFields, while TRowReader streams the rows through TPacketScanner,
 * using TFieldMatcher to find each attribute's field and ParseValue to turn its text into a cell.
 * Row states are 1 original, 2 deleted, 4 inserted, 8 modified, with 64 added when nested rows
 * changed. Every read fault goes through Fail as EDBClient.
 */
#include "platform/data/DataPacket.h"

#include "platform/data/PacketScanner.h"
#include "platform/rtl/XmlChars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A packet nested deeper than this is refused rather than walked on the stack.
constexpr int kMaxDepth = 32;

// Marked noreturn so callers can use it where a value or return would otherwise be needed; the
// prefix lets every read fault be recognised as one of the packet's.
[[noreturn]] void Fail(const std::string& what) {
    throw EDBClient("Invalid data packet: " + what);
}

// A field name is written as an attribute (and a nested one as an element), so it must be an XML name.
bool IsWritableName(std::string_view name) {
    // RowState is refused because rows carry it as an attribute of their own, so a field of that
    // name could not be told apart from the row state.
    if (name.empty() || SameName(name, "RowState"))
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Bytes from 0x80 up count as letters, so UTF-8 names pass byte by byte without decoding;
        // digits, '-' and '.' are allowed only after the first byte. For example "a-1" passes,
        // while "1a" fails at i = 0.
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Field types

struct TTypeName {
    const char* fieldtype;
    const char* subtype; // nullptr: none
    TFieldType type;
};

// The first entry of a type is the one written.
const TTypeName kTypes[] = {
    {"string", nullptr, TFieldType::ftString},
    {"string", "FixedChar", TFieldType::ftFixedChar},
    {"string.uni", nullptr, TFieldType::ftWideString},
    {"i1", nullptr, TFieldType::ftShortint},
    {"i2", nullptr, TFieldType::ftSmallint},
    {"i4", nullptr, TFieldType::ftInteger},
    {"i4", "Autoinc", TFieldType::ftAutoInc},
    {"i8", nullptr, TFieldType::ftLargeint},
    {"ui1", nullptr, TFieldType::ftByte},
    {"ui2", nullptr, TFieldType::ftWord},
    {"ui4", nullptr, TFieldType::ftLongWord},
    {"r8", nullptr, TFieldType::ftFloat},
    {"r8", "Money", TFieldType::ftCurrency},
    {"fixed", nullptr, TFieldType::ftBCD},
    {"fixedFMT", nullptr, TFieldType::ftFMTBcd},
    {"boolean", nullptr, TFieldType::ftBoolean},
    {"date", nullptr, TFieldType::ftDate},
    {"time", nullptr, TFieldType::ftTime},
    {"dateTime", nullptr, TFieldType::ftDateTime},
    {"SQLdateTime", nullptr, TFieldType::ftTimeStamp},
    {"bin.hex", "Binary", TFieldType::ftBlob},
    {"bin.hex", nullptr, TFieldType::ftBlob},
    {"bin.hex", "Text", TFieldType::ftMemo},
    {"bin.hex", "Graphics", TFieldType::ftGraphic},
    {"bin.hex", "Formatted", TFieldType::ftFmtMemo},
    {"bin.hex", "WideText", TFieldType::ftWideMemo},
    {"nested", nullptr, TFieldType::ftDataSet},
};

// An exact subtype match wins; otherwise the first entry of that fieldtype without a subtype is
// kept. For example ("bin.hex", "Text") gives ftMemo, ("bin.hex", "Other") falls back to ftBlob,
// and ("i4", "") gives ftInteger, because "" never equals "Autoinc".
TFieldType TypeFromPacket(std::string_view fieldtype, std::string_view subtype) {
    const TTypeName* plain = nullptr;
    for (const TTypeName& t : kTypes) {
        if (fieldtype != t.fieldtype)
            continue;
        if (t.subtype && subtype == t.subtype)
            return t.type;
        if (!t.subtype && !plain)
            plain = &t;
    }
    // A subtype we do not know keeps the plain type; the attribute itself is written back as read.
    return plain ? plain->type : TFieldType::ftUnknown;
}

// Returns the first entry for the type, so ftBlob is written as bin.hex with SUBTYPE Binary. A
// type missing from kTypes raises EDBClient rather than writing a packet that could not be read
// back.
const TTypeName& PacketNameOf(TFieldType type) {
    for (const TTypeName& t : kTypes)
        if (t.type == type)
            return t;
    throw EDBClient(std::string("Field type ") + FieldTypeName(type) + " cannot be written to a data packet");
}

// ---------------------------------------------------------------------------------------------
// Writing

// Tab, line feed and carriage return go as references, which keep them through a reader's
// normalisation. With Xml, what XML 1.0 cannot hold (other control characters, bytes that are not
// UTF-8) is written as U+FFFD; AsStored keeps every byte, as a server that never checks its data.
void AppendEscaped(std::string& out, std::string_view s, TPacketChars chars = TPacketChars::Xml) {
    // run marks the first byte not yet copied: stretches that need no escaping go out in one
    // append, either when a replacement is made or after the loop.
    size_t run = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        const char* rep = nullptr;
        char num[8];
        size_t length = 1;
        switch (c) {
        case '&':
            rep = "&amp;";
            break;
        case '<':
            rep = "&lt;";
            break;
        case '>':
            rep = "&gt;";
            break;
        case '"':
            rep = "&quot;";
            break;
        default:
            // With AsStored every byte below 0x20 becomes a numeric reference, for example byte 1
            // becomes "&#1;"; with Xml only tab, line feed and carriage return do ("&#9;",
            // "&#10;", "&#13;"). num holds at most "&#31;" and its terminator.
            if (c < 0x20 && (chars == TPacketChars::AsStored || c == '\t' || c == '\n' || c == '\r')) {
                std::snprintf(num, sizeof num, "&#%u;", static_cast<unsigned>(c));
                rep = num;
            } else if (chars == TPacketChars::Xml && (c < 0x20 || c >= 0x80)) {
                char32_t code = 0;
                length = Utf8SequenceAt(s, i, &code);
                if (length == 0 || !IsXmlChar(code)) {
                    rep = SReplacementChar.data();
                    // A byte that begins no sequence gives length 0; it is replaced as a single
                    // byte so the loop always moves forward.
                    length = std::max<size_t>(length, 1);
                }
            }
        }
        if (rep) {
            out.append(s.data() + run, i - run);
            out.append(rep);
            // Moving run past the replaced bytes keeps them out of the next copied stretch.
            run = i + length;
        }
        i += length;
    }
    out.append(s.data() + run, s.size() - run);
}

// Metadata attributes always use the Xml rule through AppendEscaped's default; only row values
// follow the caller's TPacketChars.
void AppendAttr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out.append(name);
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

// Fills the digits from the right with zero padding, exactly width of them: value 7 at width 2
// gives "07", and 12345 at width 4 gives "2345", because higher digits are dropped. The buffer
// allows widths up to 12.
void AppendDigits(std::string& out, int value, int width) {
    char b[12];
    for (int i = width - 1; i >= 0; --i) {
        b[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(b, static_cast<size_t>(width));
}

// Null cells never reach this function, because Row skips them. Doubles use to_chars' shortest
// form, which reads back as the same value.
void AppendValue(std::string& out, const TFieldDef& def, const TCell& cell, TPacketChars chars) {
    switch (ValueKindOf(def.DataType)) {
    case TValueKind::Text:
        AppendEscaped(out, std::get<std::string>(cell), chars);
        return;
    case TValueKind::Blob:
        out += Base64Encode(std::get<std::string>(cell));
        return;
    case TValueKind::Integer: {
        char b[24];
        auto r = std::to_chars(b, b + sizeof b, std::get<int64_t>(cell));
        out.append(b, r.ptr);
        return;
    }
    case TValueKind::Float: {
        char b[64];
        auto r = std::to_chars(b, b + sizeof b, std::get<double>(cell));
        out.append(b, r.ptr);
        return;
    }
    case TValueKind::Boolean:
        out += std::get<bool>(cell) ? "TRUE" : "FALSE";
        return;
    case TValueKind::Date:
    case TValueKind::Time:
    // Date is written as yyyymmdd, Time as hhnnsszzz with no separators, and DateTime as
    // yyyymmddThh:nn:sszzz, which are the forms ParseValue accepts. For example hour 9, minute 5,
    // second 3 and 7 ms give "090503007" for a Time.
    case TValueKind::DateTime: {
        int y, mo, d, h, mi, s, ms;
        SerialToParts(std::get<double>(cell), y, mo, d, h, mi, s, ms);
        TValueKind kind = ValueKindOf(def.DataType);
        if (kind != TValueKind::Time) {
            AppendDigits(out, y, 4);
            AppendDigits(out, mo, 2);
            AppendDigits(out, d, 2);
        }
        if (kind == TValueKind::DateTime)
            out += 'T';
        if (kind == TValueKind::Time) {
            AppendDigits(out, h, 2);
            AppendDigits(out, mi, 2);
            AppendDigits(out, s, 2);
            AppendDigits(out, ms, 3);
        } else if (kind == TValueKind::DateTime) {
            AppendDigits(out, h, 2);
            out += ':';
            AppendDigits(out, mi, 2);
            out += ':';
            AppendDigits(out, s, 2);
            AppendDigits(out, ms, 3);
        }
        return;
    }
    // A nested cell has no attribute; its rows are written as child elements by TRowWriter::Row.
    case TValueKind::Nested:
        return;
    }
}

// The attributes a definition made in code gets.
TAttributeList CanonicalAttributes(const TFieldDef& def) {
    const TTypeName& t = PacketNameOf(def.DataType);
    TAttributeList a{{"attrname", def.Name}, {"fieldtype", t.fieldtype}};
    if (def.Required)
        a.emplace_back("required", "true");
    if (def.ReadOnly)
        a.emplace_back("readonly", "true");
    if (t.subtype)
        a.emplace_back("SUBTYPE", t.subtype);
    if (def.DataType == TFieldType::ftBCD || def.DataType == TFieldType::ftFMTBcd) {
        a.emplace_back("DECIMALS", std::to_string(def.Size));
        a.emplace_back("WIDTH", std::to_string(def.Precision > 0 ? def.Precision : 32));
    } else if (def.DataType == TFieldType::ftWideString) {
        a.emplace_back("WIDTH", std::to_string(def.Size * 2));
    } else if (ValueKindOf(def.DataType) == TValueKind::Text) {
        a.emplace_back("WIDTH", std::to_string(def.Size));
    }
    return a;
}

// The attributes as a packet gave them, in their order, with the values the definition holds now: a
// definition copied and changed in code is written as it now is.
TAttributeList FieldAttributes(const TFieldDef& def) {
    // Attributes this code does not own are written exactly as read. Owned keys take the
    // definition's current value, or are dropped when the canonical list has none, as "required"
    // is once cleared. If a ftBlob was read as ("bin.hex", SUBTYPE "Custom"), TypeFromPacket still
    // gives ftBlob, so sameType holds and "Custom" is written back; the canonical "Binary" is then
    // not added, because out already has a SUBTYPE.
    TAttributeList canonical = CanonicalAttributes(def);
    if (def.PacketAttributes.empty())
        return canonical;
    auto find = [](const TAttributeList& list, std::string_view key) -> const std::string* {
        for (const auto& [k, v] : list)
            if (k == key)
                return &v;
        return nullptr;
    };
    const std::string* fieldtype = find(def.PacketAttributes, "fieldtype");
    const std::string* subtype = find(def.PacketAttributes, "SUBTYPE");
    bool sameType = fieldtype && TypeFromPacket(*fieldtype, subtype ? *subtype : "") == def.DataType;
    TAttributeList out;
    for (const auto& [k, v] : def.PacketAttributes) {
        bool owned = k == "attrname" || k == "WIDTH" || k == "DECIMALS" || k == "required" ||
                     k == "readonly" || (!sameType && (k == "fieldtype" || k == "SUBTYPE"));
        if (!owned)
            out.emplace_back(k, v);
        else if (const std::string* now = find(canonical, k))
            out.emplace_back(k, *now);
    }
    // Canonical keys the packet lacked, such as "readonly" set in code after reading, are appended
    // after the attributes as read.
    for (const auto& [k, v] : canonical)
        if (!find(out, k))
            out.emplace_back(k, v);
    return out;
}

// Recursive: a nested field's FIELD element holds its own FIELDS and PARAMS. Nested levels get an
// empty change log, because only the outer level keeps one. An unwritable name raises before any
// attribute of that field is written.
void WriteFields(std::string& out, const std::vector<TFieldDef>& defs, const TAttributeList& params,
                 const std::string& changeLog) {
    out += "<FIELDS>";
    for (const TFieldDef& def : defs) {
        if (!IsWritableName(def.Name))
            throw EDBClient("Field name '" + def.Name + "' cannot be written to a data packet");
        out += "<FIELD";
        for (const auto& [name, value] : FieldAttributes(def))
            AppendAttr(out, name, value);
        if (def.DataType == TFieldType::ftDataSet) {
            out += '>';
            WriteFields(out, def.ChildDefs, def.Params, {});
            out += "</FIELD>";
        } else {
            out += "/>";
        }
    }
    // PARAMS is always written, even when it has no attributes.
    out += "</FIELDS><PARAMS";
    for (const auto& [name, value] : params)
        AppendAttr(out, name, value);
    if (!changeLog.empty())
        AppendAttr(out, "CHANGE_LOG", changeLog);
    out += "/>";
}

// rowNo counts every row element this writer emits, original rows of modified records included;
// the change log refers to records by these numbers. Nested writers start again from zero and keep
// no log.
struct TRowWriter {
    std::string& out;
    std::string* changeLog; // only the outer level keeps the log
    TPacketChars chars;
    int rowNo = 0;

    // Appends the triple "row original state", separated by spaces. For example, a modified record
    // written as rows 3 (original) and 4 (current) logs "4 3 8".
    void Log(int row, int original, int state) {
        if (!changeLog)
            return;
        if (!changeLog->empty())
            *changeLog += ' ';
        *changeLog += std::to_string(row) + ' ' + std::to_string(original) + ' ' + std::to_string(state);
    }

    void Row(const std::vector<TFieldDef>& defs, const std::vector<TCell>& values, const std::string& elem,
             int state, bool withDetails) {
        ++rowNo;
        out += '<';
        out += elem;
        // State 0 is left out; the reader takes a missing RowState as 0.
        if (state != 0) {
            out += " RowState=\"";
            out += std::to_string(state);
            out += '"';
        }
        bool hasDetails = false;
        for (size_t i = 0; i < defs.size() && i < values.size(); ++i) {
            const TCell& c = values[i];
            if (defs[i].DataType == TFieldType::ftDataSet) {
                const auto* nested = std::get_if<std::shared_ptr<TRecordStore>>(&c);
                // Nested rows are written only when withDetails is set and the store has rows.
                // Original and deleted rows pass false, so the detail rows never appear twice for
                // one record.
                hasDetails = hasDetails || (withDetails && nested && *nested && !(*nested)->rows.empty());
                continue;
            }
            // A null cell gets no attribute at all; on reading, an absent field keeps the cell as
            // resize created it.
            if (CellIsNull(c))
                continue;
            out += ' ';
            out += defs[i].Name;
            out += "=\"";
            AppendValue(out, defs[i], c, chars);
            out += '"';
        }
        if (!hasDetails) {
            out += "/>";
            return;
        }
        out += '>';
        for (size_t i = 0; i < defs.size() && i < values.size(); ++i) {
            if (defs[i].DataType != TFieldType::ftDataSet)
                continue;
            const auto* nested = std::get_if<std::shared_ptr<TRecordStore>>(&values[i]);
            if (!nested || !*nested || (*nested)->rows.empty())
                continue;
            out += '<';
            out += defs[i].Name;
            out += '>';
            // Nested rows get their own writer with no log. A field Orders, for example, has its
            // rows written as <ROWOrders> inside <Orders>, which is the name the reader demands.
            TRowWriter inner{out, nullptr, chars};
            inner.Rows(defs[i].ChildDefs, **nested, "ROW" + defs[i].Name);
            out += "</";
            out += defs[i].Name;
            out += '>';
        }
        out += "</";
        out += elem;
        out += '>';
    }

    void Rows(const std::vector<TFieldDef>& defs, const TRecordStore& store, const std::string& elem) {
        for (const auto& rec : store.rows) {
            // 64 is added to the state when any nested store of the record has changes. An
            // unchanged master row with changed details is therefore written and logged with state
            // 64, and an inserted one with 68.
            int detail = 0;
            for (size_t i = 0; i < defs.size() && i < rec->values.size(); ++i)
                if (defs[i].DataType == TFieldType::ftDataSet)
                    if (const auto* n = std::get_if<std::shared_ptr<TRecordStore>>(&rec->values[i]))
                        if (*n && (*n)->ChangeCount() > 0)
                            detail = 64;
            if (rec->flags & rfDeleted) {
                // A deleted record is written from its original values when it keeps them, with
                // state 2 and no details, and is logged with original 0.
                Row(defs, rec->original ? *rec->original : rec->values, elem, 2, false);
                Log(rowNo, 0, 2);
            } else if (rec->flags & rfInserted) {
                Row(defs, rec->values, elem, 4 | detail, true);
                Log(rowNo, 0, 4 | detail);
            } else if ((rec->flags & rfModified) && rec->original) {
                // The original row (state 1) goes directly before the current one (8 plus the
                // detail flag); the reader pairs them in exactly this order, and the log names
                // both row numbers.
                Row(defs, *rec->original, elem, 1, false);
                int originalRow = rowNo;
                Row(defs, rec->values, elem, 8 | detail, true);
                Log(rowNo, originalRow, 8 | detail);
            } else {
                Row(defs, rec->values, elem, detail, true);
                if (detail)
                    Log(rowNo, 0, detail);
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Reading

// METADATA is small: it is read into a little tree first; the rows are read straight off the text.
struct TNode {
    std::string name;
    TAttributeList attrs;
    std::vector<TNode> children;

    // Returns the first child of that name, so a later duplicate, such as a second FIELDS, is
    // never seen.
    const TNode* Child(std::string_view n) const {
        for (const TNode& c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    const std::string* Attr(std::string_view n) const {
        for (const auto& [k, v] : attrs)
            if (k == n)
                return &v;
        return nullptr;
    }
};

// Consumes the element the scanner stands on with all its descendants, copying names and values
// out of the text so that the tree keeps its own strings.
TNode ReadTree(TPacketScanner& s) {
    TNode node;
    node.name = s.Name();
    std::string_view n, v;
    while (s.NextAttribute(n, v))
        node.attrs.emplace_back(std::string(n), std::string(v));
    while (s.NextChild())
        node.children.push_back(ReadTree(s));
    return node;
}

// Accepts 0 through 2147483647, so "-1", "3000000000" and "abc" all fail with the field and
// attribute named.
int ParseWidth(const TFieldDef& def, std::string_view name, std::string_view text) {
    int64_t v = 0;
    if (!ParseIntText(text, v) || v < 0 || v > 0x7FFFFFFF)
        Fail("field '" + def.Name + "' has " + std::string(name) + " \"" + std::string(text) +
             "\", not a whole number");
    return static_cast<int>(v);
}

// `params`, when given, takes the attributes of the first PARAMS after `fieldsNode` among `siblings`.
void ReadFields(const TNode& fieldsNode, const std::vector<TNode>& siblings, std::vector<TFieldDef>& out,
                TAttributeList* params, int depth) {
    // Each level of nested FIELDS adds one to depth, so a packet cannot drive the recursion past
    // kMaxDepth.
    if (depth > kMaxDepth)
        Fail("nested fields go deeper than " + std::to_string(kMaxDepth) + " levels");
    // Definitions are collected in a TFieldDefs so that IndexOf can catch a name given twice
    // before they are moved into out.
    TFieldDefs defs;
    for (const TNode& f : fieldsNode.children) {
        if (f.name != "FIELD")
            Fail("unexpected element <" + f.name + "> in FIELDS");
        TFieldDef def;
        const std::string* nameAttr = f.Attr("attrname");
        if (!nameAttr || nameAttr->empty())
            Fail("a FIELD has no attrname");
        def.Name = *nameAttr;
        if (!IsWritableName(def.Name))
            Fail("the field name '" + def.Name + "' is not usable as an attribute name");
        const std::string* typeAttr = f.Attr("fieldtype");
        if (!typeAttr)
            Fail("field '" + def.Name + "' has no fieldtype");
        const std::string* subtype = f.Attr("SUBTYPE");
        // A missing SUBTYPE becomes an empty view, so only entries without a subtype can match.
        def.DataType = TypeFromPacket(*typeAttr, subtype ? std::string_view(*subtype) : std::string_view());
        if (def.DataType == TFieldType::ftUnknown)
            Fail("field '" + def.Name + "' has the unknown fieldtype \"" + *typeAttr + "\"");
        // Every attribute, known or not, is kept in PacketAttributes in its order for
        // FieldAttributes to write back. WIDTH means bytes for a wide string (40 gives Size 20)
        // and precision for BCD types, whose DECIMALS goes into Size.
        for (const auto& [n, v] : f.attrs) {
            def.PacketAttributes.emplace_back(n, v);
            if (n == "WIDTH") {
                int w = ParseWidth(def, n, v);
                if (def.DataType == TFieldType::ftWideString)
                    def.Size = w / 2;
                else if (def.DataType == TFieldType::ftBCD || def.DataType == TFieldType::ftFMTBcd)
                    def.Precision = w;
                else
                    def.Size = w;
            } else if (n == "DECIMALS") {
                def.Size = ParseWidth(def, n, v);
            } else if (n == "required") {
                // SameName is the letter-case-blind comparison, so "TRUE" counts; any other text
                // means false rather than an error.
                def.Required = SameName(v, "true");
            } else if (n == "readonly") {
                def.ReadOnly = SameName(v, "true");
            }
        }
        // A nested field's own FIELDS and PARAMS are read from among the FIELD element's children,
        // one level deeper.
        if (def.DataType == TFieldType::ftDataSet) {
            const TNode* childFields = f.Child("FIELDS");
            if (!childFields)
                Fail("nested field '" + def.Name + "' has no FIELDS");
            ReadFields(*childFields, f.children, def.ChildDefs, &def.Params, depth + 1);
        }
        if (defs.IndexOf(def.Name) >= 0)
            Fail("field '" + def.Name + "' is defined twice");
        defs.AddDef(std::move(def));
    }
    // An empty FIELDS is refused, so every level read has at least one field.
    if (defs.Count() == 0)
        Fail("FIELDS defines no field");
    out = std::move(defs.Items());
    if (!params)
        return;
    // Only a PARAMS that follows this FIELDS among its siblings counts. CHANGE_LOG is dropped
    // because WriteDataPacket builds it afresh from the row states.
    bool after = false;
    for (const TNode& sibling : siblings) {
        if (&sibling == &fieldsNode) {
            after = true;
        } else if (after && sibling.name == "PARAMS") {
            for (const auto& [n, v] : sibling.attrs)
                if (n != "CHANGE_LOG")
                    params->emplace_back(n, v);
            return;
        }
    }
}

// Field lookup for row attributes: they usually come in field order, so try the next one first.
class TFieldMatcher {
public:
    // names_ holds views into the definitions' names, so defs must outlive the matcher.
    explicit TFieldMatcher(const std::vector<TFieldDef>& defs) {
        names_.reserve(defs.size());
        for (const TFieldDef& d : defs) {
            names_.emplace_back(d.Name);
            types_.push_back(d.DataType);
            kinds_.push_back(ValueKindOf(d.DataType));
            hasNested_ = hasNested_ || d.DataType == TFieldType::ftDataSet;
        }
    }
    // What a row needs of each field, kept together so that reading a value does not touch its
    // whole definition.
    TFieldType Type(size_t i) const { return types_[i]; }
    TValueKind Kind(size_t i) const { return kinds_[i]; }
    bool HasNested() const { return hasNested_; }
    // The first pass starts at next_ and compares exact bytes, so attributes in field order match
    // at k = 0. Since next_ never exceeds n, i stays below 2n and one subtraction wraps it. With
    // fields A, B, C and next_ = 1, "B" is found at once and next_ becomes 2; "a" has no exact
    // match and the second pass finds index 0.
    int Find(std::string_view name) {
        const size_t n = names_.size();
        // Exact spelling first; other letter case only when that fails.
        for (size_t k = 0; k < n; ++k) {
            size_t i = next_ + k;
            if (i >= n)
                i -= n;
            if (SameBytes(names_[i], name)) {
                next_ = i + 1;
                return static_cast<int>(i);
            }
        }
        for (size_t i = 0; i < n; ++i)
            if (SameName(names_[i], name)) {
                next_ = i + 1;
                return static_cast<int>(i);
            }
        return -1;
    }
    void Reset() { next_ = 0; }
    // The field expected next, for the scanner to try first; Take accepts it.
    // next_ never passes the count, so wrapping is one compare (a division here cost more than the rest).
    std::string_view Expected() const { return names_.empty() ? std::string_view() : names_[NextIndex()]; }
    // Accepts the field Expected named and moves on to the one after it.
    size_t Take() {
        size_t i = NextIndex();
        next_ = i + 1;
        return i;
    }

private:
    // next_ equals the count after the last field was taken; that wraps to 0 here.
    size_t NextIndex() const { return next_ >= names_.size() ? 0 : next_; }

    std::vector<std::string_view> names_;
    std::vector<TFieldType> types_;
    std::vector<TValueKind> kinds_;
    bool hasNested_ = false;
    size_t next_ = 0;
};

// Up to 18 plain digits, the usual key or count, without a call; anything else is left to
// ParseIntText.
bool ParseShortDigits(std::string_view text, int64_t& value) {
    // Eighteen digits stay below 10^18, well inside int64_t, so v cannot overflow. Signs, spaces
    // and longer texts such as "-5" return false and are left to ParseIntText.
    if (text.empty() || text.size() > 18)
        return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Into a cell that holds nothing yet.
void ParseValue(const TFieldDef& def, TFieldType type, TValueKind kind, std::string_view text, int rowNo,
                TCell& out) {
    // The message quotes at most 60 characters of the text, with the row number and field name.
    auto bad = [&](const char* what) {
        Fail("row " + std::to_string(rowNo) + ", field '" + def.Name + "': \"" +
             std::string(text.substr(0, 60)) + "\" is not " + what);
    };
    // The cell is expected to hold nothing yet; each case emplaces its own alternative.
    switch (kind) {
    case TValueKind::Text:
        out.emplace<std::string>(text);
        return;
    case TValueKind::Blob: {
        std::string bytes;
        if (!Base64Decode(text, bytes))
            bad("base64");
        out.emplace<std::string>(std::move(bytes));
        return;
    }
    case TValueKind::Integer: {
        int64_t v = 0;
        if (!ParseShortDigits(text, v) && !ParseIntText(text, v))
            bad("a whole number");
        // Integers are checked against their type's range: "300" fails for ftShortint, while
        // ftLargeint and other types take anything that parsed.
        bool ok = true;
        switch (type) {
        case TFieldType::ftShortint:
            ok = v >= -128 && v <= 127;
            break;
        case TFieldType::ftByte:
            ok = v >= 0 && v <= 255;
            break;
        case TFieldType::ftSmallint:
            ok = v >= -32768 && v <= 32767;
            break;
        case TFieldType::ftWord:
            ok = v >= 0 && v <= 65535;
            break;
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc:
            ok = v >= INT32_MIN && v <= INT32_MAX;
            break;
        case TFieldType::ftLongWord:
            ok = v >= 0 && v <= 4294967295LL;
            break;
        default:
            break;
        }
        if (!ok)
            bad("in the field's range");
        out.emplace<int64_t>(v);
        return;
    }
    case TValueKind::Float: {
        double v = 0;
        if (!ParseFloatText(text, v))
            bad("a number");
        out.emplace<double>(v);
        return;
    }
    case TValueKind::Boolean:
        if (SameName(text, "TRUE") || SameName(text, "FALSE")) {
            // The comparison ignores letter case, and "TRUE" has four letters while "FALSE" has
            // five, so the length alone tells which one matched: "true" gives true.
            out.emplace<bool>(text.size() == 4);
            return;
        }
        bad("TRUE or FALSE");
        return;
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime: {
        size_t pos = 0;
        // The date defaults give a Time value a fixed date part, because the Time branch reads no
        // date digits.
        int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, ms = 0;
        auto num = [&](int width, int& v) {
            if (pos + static_cast<size_t>(width) > text.size())
                return false;
            v = 0;
            for (int k = 0; k < width; ++k) {
                char c = text[pos++];
                if (c < '0' || c > '9')
                    return false;
                v = v * 10 + (c - '0');
            }
            return true;
        };
        auto lit = [&](char c) { return pos < text.size() && text[pos++] == c; };
        bool ok = true;
        if (kind != TValueKind::Time)
            ok = num(4, y) && num(2, mo) && num(2, d) && ValidDate(y, mo, d);
        if (ok && kind == TValueKind::Time)
            ok = num(2, h) && num(2, mi) && num(2, s) && num(3, ms);
        // The time part of a DateTime is optional, and so are its milliseconds: "yyyymmdd" alone
        // reads as midnight, and "yyyymmddThh:nn:ss" reads with 0 ms.
        if (ok && kind == TValueKind::DateTime && pos < text.size()) {
            ok = lit('T') && num(2, h) && lit(':') && num(2, mi) && lit(':') && num(2, s);
            if (ok && pos < text.size())
                ok = num(3, ms);
        }
        // pos != size catches trailing characters. The hour, minute and second are range-checked
        // here, while three digits of milliseconds cannot exceed 999.
        if (!ok || pos != text.size() || h > 23 || mi > 59 || s > 59)
            bad(kind == TValueKind::Date   ? "a date (yyyymmdd)"
                       : kind == TValueKind::Time ? "a time (hhnnsszzz)"
                                                  : "a date-time (yyyymmddThh:nn:sszzz)");
        out.emplace<double>(SerialFromParts(y, mo, d, h, mi, s, ms));
        return;
    }
    case TValueKind::Nested:
        break;
    }
    bad("a value");
}

// One reader serves all levels, so rowNo counts rows in document order, nested ones included, and
// error messages number them that way.
struct TRowReader {
    explicit TRowReader(TPacketScanner& s) : scanner(s) {}

    TPacketScanner& scanner;
    int rowNo = 0;
    // One vector per nesting depth, so a nested row never overwrites the vector of the row that
    // holds it.
    std::vector<std::vector<char>> seenByDepth; // reused across rows of more than 64 fields

    void ReadField(const std::vector<TFieldDef>& defs, const TFieldMatcher& matcher, size_t i,
                   std::string_view value, std::vector<TCell>& values, std::vector<char>* seen, uint64_t& seenBits,
                   int thisRow) {
        // A nested field's rows come only as child elements; an attribute of that name is refused.
        if (matcher.Type(i) == TFieldType::ftDataSet)
            Fail("row " + std::to_string(thisRow) + " has the attribute \"" + defs[i].Name +
                 "\", which names no field");
        // For up to 64 fields bit i of seenBits records field i; beyond that the per-depth vector
        // does.
        bool twice = seen ? (*seen)[i] != 0 : (seenBits >> i) & 1;
        if (twice)
            Fail("row " + std::to_string(thisRow) + " gives field '" + defs[i].Name + "' twice");
        if (seen)
            (*seen)[i] = 1;
        else
            seenBits |= uint64_t(1) << i;
        ParseValue(defs[i], matcher.Type(i), matcher.Kind(i), value, thisRow, values[i]);
    }

    // Reads the row element the scanner has just opened into `values`.
    void Row(const std::vector<TFieldDef>& defs, TFieldMatcher& matcher, std::vector<TCell>& values,
             int& state, int depth) {
        ++rowNo;
        int thisRow = rowNo;
        const size_t n = defs.size();
        // The values of a new record start as default cells; fields the row omits keep them.
        values.resize(n);
        // Which fields the row gave: a bit each where they fit in one word.
        uint64_t seenBits = 0;
        std::vector<char>* seen = nullptr;
        if (n > 64) {
            if (seenByDepth.size() <= static_cast<size_t>(depth))
                seenByDepth.resize(static_cast<size_t>(depth) + 1);
            seen = &seenByDepth[static_cast<size_t>(depth)];
            seen->assign(n, 0);
        }
        state = 0;
        matcher.Reset();
        std::string_view name, value;
        bool expected = false;
        // The scanner is told which field is expected next and, when it reports a match, the
        // lookup in Find is skipped.
        while (scanner.NextAttribute(name, value, matcher.Expected(), &expected)) {
            if (expected) {
                ReadField(defs, matcher, matcher.Take(), value, values, seen, seenBits, thisRow);
                continue;
            }
            // RowState is handled before Find, so it never counts as an unknown field; its value
            // must be 0 through 255.
            if (name == "RowState") {
                int64_t v = 0;
                if (!ParseIntText(value, v) || v < 0 || v > 255)
                    Fail("row " + std::to_string(thisRow) + " has RowState \"" + std::string(value) + "\"");
                state = static_cast<int>(v);
                continue;
            }
            int found = matcher.Find(name);
            if (found < 0)
                Fail("row " + std::to_string(thisRow) + " has the attribute \"" + std::string(name) +
                     "\", which names no field");
            ReadField(defs, matcher, static_cast<size_t>(found), value, values, seen, seenBits, thisRow);
        }
        // Every nested field gets an empty store before its child elements are read, so a row
        // without that element still holds a store.
        if (matcher.HasNested())
            for (size_t i = 0; i < n; ++i)
                if (matcher.Type(i) == TFieldType::ftDataSet)
                    values[i] = std::make_shared<TRecordStore>();
        while (scanner.NextChild()) {
            std::string_view child = scanner.Name();
            int found = -1;
            // Child elements match nested fields in any letter case; the loop keeps the last
            // match.
            for (size_t k = 0; k < n; ++k)
                if (matcher.Type(k) == TFieldType::ftDataSet && SameName(defs[k].Name, child))
                    found = static_cast<int>(k);
            if (found < 0)
                Fail("row " + std::to_string(thisRow) + " holds <" + std::string(child) +
                     ">, which is no nested field");
            const TFieldDef& def = defs[static_cast<size_t>(found)];
            auto& store = std::get<std::shared_ptr<TRecordStore>>(values[static_cast<size_t>(found)]);
            // A repeat is refused only once the first element filled the store; a first element
            // with no rows leaves the store empty, and so a repeat of it passes.
            if (!store->rows.empty())
                Fail("row " + std::to_string(thisRow) + " holds <" + std::string(child) + "> twice");
            Rows(def.ChildDefs, *store, depth + 1);
        }
    }

    // Reads the rows of the element the scanner has just opened (ROWDATA or a nested field's).
    void Rows(const std::vector<TFieldDef>& defs, TRecordStore& store, int depth) {
        // Each nested level adds one to depth, so rows cannot recurse past kMaxDepth.
        if (depth > kMaxDepth)
            Fail("nested rows go deeper than " + std::to_string(kMaxDepth) + " levels");
        TFieldMatcher matcher(defs);
        // Top-level rows must be named exactly "ROW"; nested ones "ROW" followed by the parent's
        // name, the prefix in exact case and the rest in any case. Inside <Orders>, <ROWorders>
        // passes and <rowOrders> fails.
        bool nested = depth > 0;
        std::string parentName(scanner.Name());
        std::unique_ptr<TRecordData> pendingOriginal;
        while (scanner.NextChild()) {
            std::string_view name = scanner.Name();
            bool ok = nested ? (name.size() == 3 + parentName.size() && name.substr(0, 3) == "ROW" &&
                                SameName(name.substr(3), parentName))
                             : name == "ROW";
            if (!ok)
                Fail("unexpected element <" + std::string(name) + "> in <" + parentName + ">");
            int state = 0;
            const size_t rowStart = scanner.Offset();
            auto rec = std::make_unique<TRecordData>();
            Row(defs, matcher, rec->values, state, depth);
            int thisRow = rowNo;
            // The detail flag 64 is stripped, so the state decides only the kind of row.
            int base = state & ~64;
            // An original row must be followed directly by its modified row; any other state while
            // one is pending is refused.
            if (pendingOriginal && base != 8)
                Fail("row " + std::to_string(thisRow - 1) +
                     " is an original row (RowState 1) not followed by "
                     "its modified row (RowState 8)");
            switch (base) {
            case 0:
                break;
            case 1:
                // The original row is not stored; its values become the original of the next row.
                pendingOriginal = std::move(rec);
                continue;
            case 2:
                // A deleted row carries only the old values, so they are copied into original as
                // well.
                rec->original = std::make_unique<std::vector<TCell>>(rec->values);
                rec->flags = rfDeleted;
                break;
            case 4:
                rec->flags = rfInserted;
                break;
            case 8:
                if (!pendingOriginal)
                    Fail("row " + std::to_string(thisRow) +
                         " is a modified row (RowState 8) without its original");
                rec->original = std::make_unique<std::vector<TCell>>(std::move(pendingOriginal->values));
                rec->flags = rfModified;
                pendingOriginal.reset();
                break;
            default:
                Fail("row " + std::to_string(thisRow) + " has RowState " + std::to_string(state) +
                     ", which is no known row state");
            }
            // For example, a first row of 100 bytes with 1,000,000 bytes left reserves room for
            // 10,001 rows. The floor of 16 keeps tiny rows from inflating the estimate and rules
            // out dividing by zero.
            if (store.rows.empty() && !nested) {
                // Listings are rows of much the same length: room for as many more as the first one
                // says fit in the rest of the text saves growing the list step by step.
                size_t rowLength = std::max<size_t>(scanner.Offset() - rowStart, 16);
                store.rows.reserve(1 + (scanner.Size() - scanner.Offset()) / rowLength);
            }
            store.rows.push_back(std::move(rec));
        }
        if (pendingOriginal)
            Fail("the last row is an original row (RowState 1) without its modified row");
    }
};

} // namespace

// Spaces, tabs and line breaks are removed before decoding. The library's EBase64Error becomes
// false with bytes cleared, as does a length that is no multiple of four: "QUJD" decodes, while
// "QUJ" fails.
bool Base64Decode(std::string_view text, std::string& bytes) {
    std::string packed;
    packed.reserve(text.size());
    for (char ch : text)
        if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t')
            packed += ch;
    // Packets always carry the fill, so a length that is no multiple of four is damage.
    if (packed.size() % 4 != 0) {
        bytes.clear();
        return false;
    }
    try {
        bytes = ::Base64Decode(packed);
        return true;
    } catch (const EBase64Error&) {
        bytes.clear();
        return false;
    }
}

// Only the first METADATA and the first ROWDATA are used; any other element is skipped. If ROWDATA
// comes first, a copy of the scanner is kept at its start, the element is skipped, and its rows
// are read from that copy once the root has been scanned.
TDataPacketContent ReadDataPacket(std::string_view xml) {
    TPacketScanner scanner(xml);
    scanner.Root();
    if (scanner.Name() != "DATAPACKET")
        Fail("the root element is <" + std::string(scanner.Name()) + ">, not <DATAPACKET>");
    TDataPacketContent content;
    std::optional<TNode> meta;
    // ROWDATA is read as it comes when METADATA came first, as it always does in written packets;
    // otherwise it is passed over and read again from where it began.
    std::optional<TPacketScanner> rowsAhead;
    bool rowsRead = false;
    // ReadFields moves the definitions into content.defs, and the rows go into a fresh store.
    auto prepareFields = [&] {
        const TNode* fields = meta->Child("FIELDS");
        if (!fields)
            Fail("METADATA/FIELDS is missing");
        ReadFields(*fields, meta->children, content.defs.Items(), &content.params, 0);
        content.store = std::make_shared<TRecordStore>();
    };
    auto readRows = [&](TPacketScanner& s) {
        TRowReader reader(s);
        reader.Rows(content.defs.Items(), *content.store, 0);
        rowsRead = true;
    };
    while (scanner.NextChild()) {
        std::string_view name = scanner.Name();
        // A second METADATA is skipped, because meta is already set.
        if (name == "METADATA" && !meta) {
            meta = ReadTree(scanner);
        } else if (name == "ROWDATA" && !rowsRead && !rowsAhead) {
            if (meta) {
                prepareFields();
                readRows(scanner);
            } else {
                rowsAhead = scanner;
                scanner.SkipElement();
            }
        } else {
            scanner.SkipElement();
        }
    }
    scanner.End();
    if (!meta)
        Fail("METADATA is missing");
    if (!rowsRead) {
        // FIELDS is checked before ROWDATA so that a packet lacking both reports the missing
        // FIELDS.
        if (!meta->Child("FIELDS"))
            Fail("METADATA/FIELDS is missing");
        if (!rowsAhead)
            Fail("ROWDATA is missing");
        prepareFields();
        readRows(*rowsAhead);
    }
    return content;
}

// The rows are written first, into their own string, because CHANGE_LOG goes into PARAMS ahead of
// ROWDATA and is only known once every row has been written.
std::string WriteDataPacket(const TFieldDefs& defs, const TRecordStore& store, const TAttributeList& params,
                            TPacketChars chars) {
    std::string rows;
    std::string changeLog;
    TRowWriter writer{rows, &changeLog, chars};
    writer.Rows(defs.Items(), store, "ROW");

    std::string out;
    out.reserve(rows.size() + 512);
    out += "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>";
    WriteFields(out, defs.Items(), params, changeLog);
    out += "</METADATA><ROWDATA>";
    out += rows;
    out += "</ROWDATA></DATAPACKET>";
    return out;
}
