/*
 * Presents a company database as a tree of automation objects: a BizApp root hands out a DBManager
 * for read-only SQL, business objects that open, edit and save one record at a time, and report
 * objects that build one filtered query from their parameters. Every object of one app shares a
 * single session, holding the open database and a copy of the host settings. A business object's
 * state is shared by its dataset and field objects, so a field write shows in the next record
 * packet at once. Open must come before Edit, and Edit before any field write or Save; Save
 * rechecks the stored record inside the same transaction as its write.
 */
#include "host/Host.BizApp.h"

#include "host/Host.Database.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Diagnostics.h"
#include "host/Host.Packet.h"
#include "host/Host.Schema.h"
#include "host/Host.Settings.h"

#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// Made once per CreateBizApp and held through shared_ptr by every object of that app, so the
// database stays open while any of them lives.
struct THostSession {
    std::shared_ptr<TCompanyDatabase> db;
    THostSettings settings;
};
using TSessionPtr = std::shared_ptr<THostSession>;

// Orders names by CompareText, so maps using it keep one entry for names that CompareText finds
// equal.
struct TNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

// Every host object logs its calls and honours injected faults under "<Kind>.<Member>".
class THostObject : public TAutoServerObject {
    QX_CLASS(THostObject, TAutoServerObject)
protected:
    explicit THostObject(std::string kind) : kind_(std::move(kind)) {}
    // Runs before each member call, logging the call as kind and member joined by a dot, e.g.
    // "Param.AsBoolean", together with its arguments.
    void BeforeInvoke(const std::string& member, TDispatchKind, const TVariantArgs& args) override {
        THostDiagnostics::Instance().Enter(kind_ + "." + member, args);
    }
    // Wraps a child object in a Variant so that a member can hand it back to the caller.
    static Variant Obj(const IAutoDispatchPtr& obj) { return Variant(obj); }

private:
    std::string kind_;
};

// Answers the packet as it is, or cut short while the malformed-XML fault is on.
std::string Deliver(std::string packet) {
    // For example, a 100-byte packet is answered as its first 50 bytes.
    if (THostDiagnostics::Instance().MalformedXml())
        packet.resize(packet.size() / 2);
    return packet;
}

// A Blob variant is taken byte for byte as text; any other kind goes through VarToStr.
std::string BlobText(const Variant& v) {
    if (v.Type() == TVarType::Blob) {
        TBytes b = v.AsBlob();
        return std::string(b.begin(), b.end());
    }
    return VarToStr(v);
}

// ---------------------------------------------------------------------------------------------
// Parameters

enum class TParamType { Boolean, Date, Text };

// The initial value is what MakeParams puts into the state before any write.
struct TParamDef {
    std::string name;
    TParamType type;
    Variant initial;
};

// Values are keyed by each definition's name; Get uses map::at, so a name that has no entry throws
// std::out_of_range rather than Exception.
struct TParamState {
    std::vector<TParamDef> defs;
    std::map<std::string, Variant, TNameLess> values;
    std::string owner; // for messages

    // Linear search with SameText; the first matching definition wins, nullptr when there is none.
    const TParamDef* Def(std::string_view name) const {
        for (const TParamDef& d : defs)
            if (SameText(d.name, name))
                return &d;
        return nullptr;
    }
    const Variant& Get(const std::string& name) const { return values.at(name); }
    // A clear value reads as false rather than failing the conversion.
    bool Bool(const std::string& name) const {
        const Variant& v = Get(name);
        return v.IsClear() ? false : v.AsBoolean();
    }
    std::string Text(const std::string& name) const { return BlobText(Get(name)); }
};
using TParamStatePtr = std::shared_ptr<TParamState>;

// A view onto one entry of the shared parameter state: every TParam made for the same name reads
// and writes the same value.
class TParam : public THostObject {
    QX_CLASS(TParam, THostObject)
public:
    TParam(TParamStatePtr state, std::string name)
        : THostObject("Param"), state_(std::move(state)), name_(std::move(name)) {
        // Find builds a TParam with the definition's own spelling, so Name returns that spelling
        // and not the one the caller searched for.
        Member("Name", [this](const TVariantArgs&) { return Variant(name_); });
        // The setter converts to boolean first and Store then converts once more to the
        // parameter's own kind.
        Property(
            "AsBoolean", [this](const TVariantArgs&) { return Variant(state_->Bool(name_)); },
            [this](const TVariantArgs& a) { return Store(Variant(a.back().AsBoolean())); });
        Property(
            "AsDate",
            [this](const TVariantArgs&) {
                // A clear date reads as serial 0.
                const Variant& v = state_->Get(name_);
                return v.IsClear() ? Variant::FromDateTime(0) : Variant::FromDateTime(v.AsDateTime());
            },
            [this](const TVariantArgs& a) { return Store(Variant::FromDateTime(a.back().AsDateTime())); });
        // AsString and AsBlob read and write the same text; a Blob written here is kept as its
        // bytes in text form.
        Property(
            "AsString", [this](const TVariantArgs&) { return Variant(state_->Text(name_)); },
            [this](const TVariantArgs& a) { return Store(Variant(BlobText(a.back()))); });
        Property(
            "AsBlob", [this](const TVariantArgs&) { return Variant(state_->Text(name_)); },
            [this](const TVariantArgs& a) { return Store(Variant(BlobText(a.back()))); });
        // Value hands back the stored variant as it is; writes still go through Store and its
        // conversion.
        Property(
            "Value", [this](const TVariantArgs&) { return state_->Get(name_); },
            [this](const TVariantArgs& a) { return Store(a.back()); });
    }

private:
    // A value is kept in the parameter's own kind, so that a wrong kind fails at the write.
    Variant Store(const Variant& v) {
        // The only TParam constructor call here is in TParams::Find with a name that Def has just
        // found, so def is non-null on that path.
        const TParamDef* def = state_->Def(name_);
        switch (def->type) {
        case TParamType::Boolean:
            // A clear value is stored as false for a boolean and as serial 0 for a date, so
            // readers never see a clear value after a write.
            state_->values[name_] = v.IsClear() ? Variant(false) : Variant(v.AsBoolean());
            break;
        case TParamType::Date:
            state_->values[name_] = Variant::FromDateTime(v.IsClear() ? 0.0 : v.AsDateTime());
            break;
        case TParamType::Text:
            // Text parameters keep Blob input as its bytes and everything else as VarToStr text.
            state_->values[name_] = Variant(BlobText(v));
            break;
        }
        // A property setter returns an empty variant.
        return Variant();
    }
    TParamStatePtr state_;
    std::string name_;
};

// Lookup object over one parameter state, shared by business and report objects alike.
class TParams : public THostObject {
    QX_CLASS(TParams, THostObject)
public:
    explicit TParams(TParamStatePtr state) : THostObject("Params"), state_(std::move(state)) {
        Member("Find", [this](const TVariantArgs& a) {
            // The match is case-insensitive through Def, and the error names the owner, e.g.
            // "Agent has no parameter 'X'".
            std::string name = VarToStr(Arg(a, 0, "Find"));
            const TParamDef* def = state_->Def(name);
            if (!def)
                throw Exception(Format("%s has no parameter '%s'", state_->owner, name));
            // Each Find call makes a fresh TParam over the same shared state.
            return Obj(MakeAs<IAutoDispatch, TParam>(state_, def->name));
        });
        Member("Count",
               [this](const TVariantArgs&) { return Variant(static_cast<int32_t>(state_->defs.size())); });
    }

private:
    TParamStatePtr state_;
};

// Seeds every value from its definition's initial value; under duplicate names the last initial
// value is the one kept, while Def still returns the first definition.
TParamStatePtr MakeParams(std::string owner, std::vector<TParamDef> defs) {
    auto state = std::make_shared<TParamState>();
    state->owner = std::move(owner);
    state->defs = std::move(defs);
    for (const TParamDef& d : state->defs)
        state->values[d.name] = d.initial;
    return state;
}

// ---------------------------------------------------------------------------------------------
// Business objects

struct TBizState {
    // The session is held here as well, so datasets and fields outlive nothing they depend on.
    TSessionPtr session;
    const TBizObjectDef* def = nullptr;
    TParamStatePtr params;
    // Open is set only by a Load that fully succeeded; editing is set by Edit and cleared by Save,
    // Cancel, Close and a new Open.
    bool open = false;
    bool editing = false;
    // Field access reads rows[0] directly, which is why every such path calls RequireOpen first.
    TPacketTable master;     // one row while open
    TPacketTable detail;     // documents: the lines
    std::vector<bool> dirty; // master columns changed since Edit
    // The master row as it was loaded, before any change of this client, and what had been
    // written to the file before it was read.
    std::vector<std::optional<std::string>> loaded;
    // Taken from the database just before the record's read; ChangedSinceLoad compares it with the
    // current mark to skip a reread when nothing has been written since.
    TCompanyDatabase::TWriteMark loadedMark;
    // Where the open record lives: the object's own table, or a document posted to it.
    const TTableDef* recordTable = nullptr;

    const TTableDef& Table() const { return *def->table; }
    // Falls back to the object's own table while no record has been found.
    const TTableDef& RecordTable() const { return recordTable ? *recordTable : Table(); }
    void RequireOpen() const {
        if (!open)
            throw Exception(Format("%s: no record is open", def->name));
    }
    // Case-insensitive search among the loaded columns; a record must be open, and an unknown name
    // throws naming the object.
    int FieldIndex(std::string_view name) const {
        RequireOpen();
        for (size_t i = 0; i < master.fields.size(); ++i)
            if (SameText(master.fields[i].name, name))
                return static_cast<int>(i);
        throw Exception(Format("%s: field '%s' not found", def->name, name));
    }
    // Copies the master row and, for a record whose table has lines, adds a nested field
    // "cdsDocDetail" whose single nested table on row 0 is the loaded lines.
    std::string RecordPacket() const {
        RequireOpen();
        TPacketTable out = master;
        if (!RecordTable().detailTable.empty()) {
            TPacketField nested;
            nested.name = "cdsDocDetail";
            nested.fieldType = "nested";
            nested.nested = detail.fields;
            out.fields.push_back(nested);
            out.rows[0].nested.push_back(detail);
        }
        return WritePacket(out, def->name);
    }
};
using TBizStatePtr = std::shared_ptr<TBizState>;

// Keeps the field's name, not its position, and looks the position up on each access, so it
// follows whatever record is open and throws while none is.
class TField : public THostObject {
    QX_CLASS(TField, THostObject)
public:
    TField(TBizStatePtr state, std::string name)
        : THostObject("Field"), state_(std::move(state)), name_(std::move(name)) {
        Member("FieldName", [this](const TVariantArgs&) {
            return Variant(state_->master.fields[static_cast<size_t>(state_->FieldIndex(name_))].name);
        });
        auto get = [this](const TVariantArgs&) {
            // A null column value comes back as a Null variant.
            const auto& v = state_->master.rows[0].values[static_cast<size_t>(state_->FieldIndex(name_))];
            return v ? Variant(*v) : Variant::Null();
        };
        auto put = [this](const TVariantArgs& a) {
            // The index lookup runs first, so with no record open the error is "no record is open"
            // rather than the edit-mode message.
            int i = state_->FieldIndex(name_);
            if (!state_->editing)
                throw Exception("Dataset not in edit or insert mode");
            // When the schema has no column for the packet field, col is null and the key check is
            // skipped.
            const TColumnDef* col =
                state_->RecordTable().FindColumn(state_->master.fields[static_cast<size_t>(i)].name);
            if (col && SameText(col->name, state_->RecordTable().keyField))
                throw Exception(Format("Field '%s' cannot be modified", col->name));
            const Variant& v = a.back();
            // A clear value becomes SQL null; any other value is kept as VarToStr text and is
            // validated only at Save, by StoredValue.
            state_->master.rows[0].values[static_cast<size_t>(i)] =
                v.IsClear() ? std::nullopt : std::optional<std::string>(VarToStr(v));
            state_->dirty[static_cast<size_t>(i)] = true;
            return Variant();
        };
        // AsString and Value share the same getter and setter.
        Property("AsString", get, put);
        Property("Value", get, put);
    }

private:
    TBizStatePtr state_;
    std::string name_;
};

// The main dataset: a live view of whatever record the business object has open.
class TMainDataSet : public THostObject {
    QX_CLASS(TMainDataSet, THostObject)
public:
    explicit TMainDataSet(TBizStatePtr state) : THostObject("DataSet"), state_(std::move(state)) {
        // FieldIndex is called only to validate: an unknown field, or no open record, throws here,
        // so FindField and FieldByName behave alike.
        auto field = [this](const TVariantArgs& a) {
            std::string name = VarToStr(Arg(a, 0, "FindField"));
            state_->FieldIndex(name);
            return Obj(MakeAs<IAutoDispatch, TField>(state_, name));
        };
        Member("FindField", field);
        Member("FieldByName", field);
        Member("XMLData", [this](const TVariantArgs&) { return Variant(Deliver(state_->RecordPacket())); });
        // Reports one record while a record is open and zero otherwise.
        Member("RecordCount", [this](const TVariantArgs&) { return Variant(int32_t(state_->open ? 1 : 0)); });
        Member("Name", [](const TVariantArgs&) { return Variant("MainDataSet"); });
    }

private:
    TBizStatePtr state_;
};

// Holds exactly one dataset: Find accepts only "MainDataSet", compared case-insensitively, and
// Items only index 0.
class TBizDataSets : public THostObject {
    QX_CLASS(TBizDataSets, THostObject)
public:
    explicit TBizDataSets(TBizStatePtr state)
        : THostObject("DataSets"), main_(MakeAs<IAutoDispatch, TMainDataSet>(state)) {
        Member("Find", [this](const TVariantArgs& a) {
            std::string name = VarToStr(Arg(a, 0, "Find"));
            if (!SameText(name, "MainDataSet"))
                throw Exception(Format("DataSet '%s' not found", name));
            return Obj(main_);
        });
        Member("Items", [this](const TVariantArgs& a) {
            int index = Arg(a, 0, "Items").AsInteger();
            if (index != 0)
                RaiseListIndexError(index);
            return Obj(main_);
        });
        Member("Count", [](const TVariantArgs&) { return Variant(int32_t(1)); });
    }

private:
    IAutoDispatchPtr main_;
};

// Widths count characters; the text is UTF-8.
int Utf8Length(std::string_view s) {
    // Counts every byte that is not a continuation byte (bit pattern 10xxxxxx); for example "é",
    // encoded as C3 A9, counts as one character.
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Splits on commas, trims each item and drops empty ones; " Code, ,Name," gives Code and Name, the
// last pass reading the empty tail at position 13 and then stopping.
std::vector<std::string> SplitFields(const std::string& list) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        std::string item =
            Trim(list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (!item.empty())
            out.push_back(item);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return out;
}

// A business object over one schema definition: its parameters choose a record, Open loads it,
// fields edit it and Save writes the changed columns back.
class TBizObject : public THostObject {
    QX_CLASS(TBizObject, THostObject)
public:
    TBizObject(TSessionPtr session, const TBizObjectDef* def)
        : THostObject("BizObject"), state_(std::make_shared<TBizState>()) {
        state_->session = std::move(session);
        state_->def = def;
        const TTableDef& t = *def->table;
        // A ledger's object also opens the documents posted to it, which share its keys.
        tables_ = {&t};
        // The schema's tables posted to this ledger follow the own table; Load and FindKeyByRef
        // search them in this order.
        for (const TTableDef* posted : TCompanySchema::Instance().PostedTo(t.name))
            tables_.push_back(posted);
        // The first parameter names the key, shown as "Code" when the key column is CODE; a table
        // keyed otherwise that also has CODE gets a second "Code" parameter, e.g. DocKey then
        // Code.
        std::vector<TParamDef> params = {
            {t.keyField == "CODE" ? "Code" : t.keyField, TParamType::Text, Variant("")}};
        if (t.keyField != "CODE" && t.HasColumn("CODE"))
            params.push_back({"Code", TParamType::Text, Variant("")});
        state_->params = MakeParams(def->name, params);
        params_ = MakeAs<IAutoDispatch, TParams>(state_->params);
        dataSets_ = MakeAs<IAutoDispatch, TBizDataSets>(state_);

        Member("Params", [this](const TVariantArgs&) { return Obj(params_); });
        Member("DataSets", [this](const TVariantArgs&) { return Obj(dataSets_); });
        Member("Open", [this](const TVariantArgs&) { return Open(); });
        // Close drops the record and edit mode; dirty flags and the loaded copy are left alone and
        // replaced by the next Load.
        Member("Close", [this](const TVariantArgs&) {
            state_->open = state_->editing = false;
            state_->master = {};
            state_->detail = {};
            state_->recordTable = nullptr;
            return Variant();
        });
        // Edit does not reset dirty flags; those are reset only by Load and Save.
        Member("Edit", [this](const TVariantArgs&) {
            state_->RequireOpen();
            state_->editing = true;
            return Variant();
        });
        Member("Cancel", [this](const TVariantArgs&) {
            if (state_->editing) {
                state_->editing = false;
                // Discarding an edit rereads the record by the key of the last Load, which also
                // discards every field write.
                Reload();
            }
            return Variant();
        });
        Member("Save", [this](const TVariantArgs&) { return Save(); });
        Member("XMLData", [this](const TVariantArgs&) { return Variant(Deliver(state_->RecordPacket())); });
        Member("Select", [this](const TVariantArgs& a) { return Select(a); });
        // Takes the field name and the value to look for, in that order.
        Member("FindKeyByRef", [this](const TVariantArgs& a) {
            return FindKeyByRef(VarToStr(Arg(a, 0, "FindKeyByRef")), Arg(a, 1, "FindKeyByRef"));
        });
    }

private:
    const TTableDef& Table() const { return state_->Table(); }
    TCompanyDatabase& Db() const { return *state_->session->db; }
    std::string Name() const { return state_->def->name; }

    // The cash book's receipts and payments each see only their own vouchers.
    std::string Scope(const char* joiner) const {
        // Empty unless the definition has a docType; otherwise the joiner followed by the clause,
        // e.g. " AND DocType = ?".
        return state_->def->docType.empty() ? std::string() : std::string(joiner) + "DocType = ?";
    }
    // Binds the docType at index and returns the next free index; without a docType the index
    // comes back unchanged.
    int BindScope(TStatement& stmt, int index) const {
        if (!state_->def->docType.empty())
            stmt.Bind(index++, state_->def->docType);
        return index;
    }

    const TColumnDef& Column(const std::string& name) const { return Column(Table(), name); }
    // Both overloads throw naming the business object when the table lacks the column.
    const TColumnDef& Column(const TTableDef& table, const std::string& name) const {
        const TColumnDef* c = table.FindColumn(name);
        if (!c)
            throw Exception(Format("%s has no field '%s'", Name(), name));
        return *c;
    }

    Variant Open() {
        // An edit not saved is dropped, as a new Open replaces the record.
        state_->open = state_->editing = false;
        const TParamState& p = *state_->params;
        // The key parameter is always the first definition, as built in the constructor.
        std::string keyParam = p.defs[0].name;
        // Keys are used exactly as given: a code may hold blanks of its own.
        std::string key = p.Text(keyParam);
        std::string column = Table().keyField;
        // A blank key falls back to the Code parameter when one exists and holds text; for
        // example, DocKey blank and Code "INV-1" load by CODE.
        if (Trim(key).empty() && p.defs.size() > 1 && !Trim(p.Text("Code")).empty()) {
            keyParam = "Code";
            key = p.Text("Code");
            column = "CODE";
        }
        // Whitespace-only keys are refused, although nonblank keys are used untrimmed.
        if (Trim(key).empty())
            throw Exception(Format("%s: parameter %s is empty, no record to open", Name(), keyParam));
        Load(column, key);
        return Variant();
    }

    void Load(const std::string& column, const std::string& key) {
        const TColumnDef& col = Column(column);
        int64_t number = 0;
        // Integer keys are parsed after trimming and refused when they are not numbers; text keys
        // are bound exactly as given.
        if (col.type == TColumnType::Integer && !TryStrToInt64(Trim(key), number))
            throw Exception(Format("%s: %s '%s' is not a number", Name(), col.name, key));
        // The mark is taken before the reads, so any write landing during them leaves the marks
        // unequal and makes Save compare the stored record for real.
        const TCompanyDatabase::TWriteMark mark = Db().WriteMark();
        TPacketTable master;
        const TTableDef* found = nullptr;
        // Tables lacking the key column are skipped; the first table that returns a row holds the
        // record.
        for (const TTableDef* table : tables_) {
            if (!table->HasColumn(col.name))
                continue;
            TStatement stmt = Db().PrepareCached("SELECT * FROM " + QuoteIdent(table->name) + " WHERE " +
                                                 QuoteIdent(col.name) + " = ?" + Scope(" AND "));
            if (col.type == TColumnType::Integer)
                stmt.Bind(1, number);
            else
                stmt.Bind(1, key);
            BindScope(stmt, 2);
            master = Db().Query(stmt);
            if (!master.rows.empty()) {
                found = table;
                break;
            }
        }
        if (!found)
            throw Exception(Format("%s: no record with %s '%s'", Name(), col.name, key));
        TPacketTable detail;
        // The lines are looked up by the first column of the found row, taken as the document key.
        if (!found->detailTable.empty())
            detail = Lines(*found, *master.rows[0].values[0]);
        // The state is replaced only after every read has succeeded, so a throwing Load leaves the
        // earlier row and flags as they were.
        state_->recordTable = found;
        state_->master = std::move(master);
        state_->detail = std::move(detail);
        state_->dirty.assign(state_->master.fields.size(), false);
        state_->loaded = state_->master.rows[0].values;
        state_->loadedMark = mark;
        state_->open = true;
        loadedKeyColumn_ = col.name;
        loadedKey_ = key;
    }

    // Uses the column and key of the last successful Load, which may be the Code fallback rather
    // than the first parameter.
    void Reload() { Load(loadedKeyColumn_, loadedKey_); }

    // A document's lines as the company holds them now, in their order.
    TPacketTable Lines(const TTableDef& table, const std::string& docKey) {
        TStatement lines = Db().PrepareCached("SELECT * FROM " + QuoteIdent(table.detailTable) +
                                              " WHERE DocKey = ? ORDER BY Seq, DtlKey");
        // The document key is read as a 64-bit integer.
        lines.Bind(1, StrToInt64(docKey));
        return Db().Query(lines);
    }

    // The open record's master row as the company holds it now.
    TPacketTable StoredMaster() {
        const TTableDef& table = state_->RecordTable();
        const TColumnDef& keyCol = Column(table, table.keyField);
        // The key comes from the row as loaded, found through the current field positions.
        const std::string& key = *state_->loaded[static_cast<size_t>(state_->FieldIndex(keyCol.name))];
        TStatement stmt = Db().PrepareCached("SELECT * FROM " + QuoteIdent(table.name) + " WHERE " +
                                             QuoteIdent(keyCol.name) + " = ?");
        if (keyCol.type == TColumnType::Integer)
            stmt.Bind(1, StrToInt64(key));
        else
            stmt.Bind(1, key);
        return Db().Query(stmt);
    }

    // Whether the company holds the open record otherwise than it was loaded: another program
    // changed or removed it, or one of its lines.
    bool ChangedSinceLoad() {
        // Nothing was written since the record was read: it is as it was.
        if (Db().WriteMark() == state_->loadedMark)
            return false;
        const TTableDef& table = state_->RecordTable();
        const TPacketTable now = StoredMaster();
        // The record counts as changed when it is gone, duplicated, or any column differs from its
        // loaded value.
        if (now.rows.size() != 1 || now.rows[0].values != state_->loaded)
            return true;
        if (table.detailTable.empty())
            return false;
        // The four-iterator std::equal also fails on a different number of lines, so an added or
        // removed line counts as a change.
        const TPacketTable nowLines = Lines(table, *state_->loaded[0]);
        return !std::equal(nowLines.rows.begin(), nowLines.rows.end(), state_->detail.rows.begin(),
                           state_->detail.rows.end(),
                           [](const auto& a, const auto& b) { return a.values == b.values; });
    }

    // Writes only the columns marked dirty, after checking inside one transaction that no other
    // program changed the record since it was loaded.
    Variant Save() {
        state_->RequireOpen();
        if (!state_->editing)
            throw Exception(Format("%s: record is not in edit mode", Name()));
        std::string sets;
        std::vector<std::optional<std::string>> values;
        std::vector<const TColumnDef*> columns;
        // Each dirty column is validated and normalised by StoredValue; a null value skips that
        // check and is written as SQL null.
        for (size_t i = 0; i < state_->master.fields.size(); ++i) {
            if (!state_->dirty[i])
                continue;
            const TColumnDef& col = Column(state_->RecordTable(), state_->master.fields[i].name);
            std::optional<std::string> v = state_->master.rows[0].values[i];
            if (v)
                v = StoredValue(col, *v);
            sets += (sets.empty() ? "" : ", ") + QuoteIdent(col.name) + " = ?";
            values.push_back(v);
            columns.push_back(&col);
        }
        if (!sets.empty()) {
            // The check and the write are one transaction, so that no other program's change
            // between them is saved over.
            Db().PrepareCached("BEGIN IMMEDIATE").Step();
            bool committed = false;
            // Rolls back on any exception thrown before the commit, including the change check and
            // the saved-record check.
            TScopeExit rollback([&] {
                if (!committed)
                    sqlite3_exec(Db().Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            });
            if (ChangedSinceLoad())
                throw Exception(
                    Format("%s: the record was changed by another program since it was opened", Name()));
            const TTableDef& table = state_->RecordTable();
            const TColumnDef& keyCol = Column(table, table.keyField);
            TStatement stmt = Db().PrepareCached("UPDATE " + QuoteIdent(table.name) + " SET " + sets +
                                                 " WHERE " + QuoteIdent(keyCol.name) + " = ?");
            // The SET values are bound in column order and the key follows them, e.g. two dirty
            // columns bind 1 and 2 and the key binds 3.
            int index = 1;
            for (size_t i = 0; i < values.size(); ++i, ++index) {
                if (!values[i])
                    stmt.BindNull(index);
                else if (columns[i]->type == TColumnType::Integer)
                    stmt.Bind(index, StrToInt64(*values[i]));
                else if (columns[i]->type == TColumnType::Float || columns[i]->type == TColumnType::Money)
                    stmt.Bind(index, StrToFloat(*values[i], TFormatSettings{}));
                else
                    stmt.Bind(index, *values[i]);
            }
            int keyIndex = state_->FieldIndex(keyCol.name);
            // The key is read from the edited row; field writes refuse the key column, so it
            // equals the loaded key.
            const std::string& key = *state_->master.rows[0].values[static_cast<size_t>(keyIndex)];
            if (keyCol.type == TColumnType::Integer)
                stmt.Bind(index, StrToInt64(key));
            else
                stmt.Bind(index, key);
            stmt.Step();
            // The record as stored now; its lines are as they were loaded, as checked above. Text is
            // stored exactly as it was bound, so a save of text fields alone (the export mark) is
            // the record as edited; numbers and dates are read back as the company keeps them.
            const bool textOnly = std::all_of(columns.begin(), columns.end(), [](const TColumnDef* c) {
                return c->type == TColumnType::String;
            });
            TPacketTable master;
            // With text columns alone, exactly one changed row keeps the edited row; any other
            // count leaves master empty and the save fails below as gone.
            if (textOnly && sqlite3_changes(Db().Handle()) == 1)
                master = state_->master;
            else if (!textOnly)
                master = StoredMaster();
            if (master.rows.size() != 1)
                throw Exception(Format("%s: the saved record is gone", Name()));
            // The mark is taken after this client's own write, so that write alone does not count
            // as another program's change at the next Save.
            const TCompanyDatabase::TWriteMark mark = Db().WriteMark();
            Db().Commit();
            committed = true;
            state_->master = std::move(master);
            state_->dirty.assign(state_->master.fields.size(), false);
            state_->loaded = state_->master.rows[0].values;
            state_->loadedMark = mark;
            state_->editing = false;
            return Variant();
        }
        // With no column marked dirty nothing is written; edit mode ends and the record is reread
        // from the company.
        state_->editing = false;
        Reload();
        return Variant();
    }

    // The text to store for a written value; refuses what the column cannot hold.
    std::string StoredValue(const TColumnDef& col, const std::string& v) const {
        // Text must fit the column's width in characters; integer and number texts are only
        // checked and returned unchanged; dates are rewritten in IsoDate's stored form.
        switch (col.type) {
        case TColumnType::String:
            if (Utf8Length(v) > col.width)
                throw Exception(
                    Format("%s: value for %s is longer than %d characters", Name(), col.name, col.width));
            return v;
        case TColumnType::Integer: {
            int64_t n;
            if (!TryStrToInt64(v, n))
                throw Exception(Format("%s: '%s' is not a valid integer for %s", Name(), v, col.name));
            return v;
        }
        case TColumnType::Float:
        case TColumnType::Money: {
            double d;
            if (!TryStrToFloat(v, d, TFormatSettings{}))
                throw Exception(Format("%s: '%s' is not a valid number for %s", Name(), v, col.name));
            return v;
        }
        case TColumnType::Date: {
            std::optional<int> ymd = ParseDateText(v);
            if (!ymd)
                throw Exception(Format("%s: '%s' is not a valid date for %s", Name(), v, col.name));
            return IsoDate(*ymd);
        }
        }
        // Reached only by a column type that none of the cases names, returned unchanged.
        return v;
    }

    Variant Select(const TVariantArgs& a) {
        // Every listed field must be a column of the object's own table, and each is selected
        // under its own name.
        std::vector<std::string> fields = SplitFields(VarToStr(Arg(a, 0, "Select")));
        std::string condition = a.size() > 1 ? Trim(VarToStr(a[1])) : "";
        std::string order = a.size() > 2 ? Trim(VarToStr(a[2])) : "";
        if (fields.empty())
            throw Exception(Format("%s: Select needs a field list", Name()));
        std::string sql = "SELECT ";
        for (size_t i = 0; i < fields.size(); ++i) {
            const TColumnDef& col = Column(fields[i]);
            sql += (i ? ", " : "") + QuoteIdent(col.name) + " AS " + QuoteIdent(col.name);
        }
        sql += " FROM " + QuoteIdent(Table().name);
        // The condition and order are the caller's texts; they only ever run inside one
        // read-only statement.
        std::string where = condition.empty() ? "" : "(" + condition + ")";
        if (!state_->def->docType.empty())
            where += (where.empty() ? "" : " AND ") + std::string("DocType = ?");
        if (!where.empty())
            sql += " WHERE " + where;
        if (!order.empty())
            sql += " ORDER BY " + order;
        TStatement stmt = Db().PrepareReadOnly(sql);
        // The scope's value is bound at 1 whenever the definition has a docType.
        BindScope(stmt, 1);
        return Variant(Deliver(WritePacket(Db().Query(stmt), Name())));
    }

    // The field must be a column of the object's own table, even when only a posted table holds a
    // match; a clear value returns Null without any query.
    Variant FindKeyByRef(const std::string& field, const Variant& value) {
        const TColumnDef& col = Column(field);
        const TColumnDef& keyCol = Column(Table().keyField);
        if (value.IsClear())
            return Variant::Null();
        // The object's own records first, then the documents posted to it, as Open finds them.
        for (const TTableDef* table : tables_) {
            if (!table->HasColumn(col.name))
                continue;
            TStatement stmt =
                Db().PrepareCached("SELECT " + QuoteIdent(keyCol.name) + " FROM " + QuoteIdent(table->name) +
                                   " WHERE " + QuoteIdent(col.name) + " = ?" + Scope(" AND ") + " LIMIT 1");
            // The value is always bound as text, whatever the column's type.
            stmt.Bind(1, VarToStr(value));
            BindScope(stmt, 2);
            if (!stmt.Step())
                continue;
            // Integer keys come back as integers, any other key as text.
            if (keyCol.type == TColumnType::Integer)
                return Variant(stmt.Int(0));
            return Variant(*stmt.Text(0));
        }
        return Variant::Null();
    }

    TBizStatePtr state_;
    std::vector<const TTableDef*> tables_; // the own table first
    IAutoDispatchPtr params_, dataSets_;
    std::string loadedKeyColumn_, loadedKey_;
};

// Find keeps one object per business object name, so repeated Finds return the same object with
// its open record and parameters.
class TBizObjects : public THostObject {
    QX_CLASS(TBizObjects, THostObject)
public:
    explicit TBizObjects(TSessionPtr session) : THostObject("BizObjects"), session_(std::move(session)) {
        Member("Find", [this](const TVariantArgs& a) {
            std::string name = Trim(VarToStr(Arg(a, 0, "Find")));
            const TBizObjectDef* def = TCompanySchema::Instance().FindBizObject(name);
            if (!def)
                throw Exception(Format("Business object '%s' not found", name));
            // The reference inserts an empty slot on first use, which is filled on the next line.
            IAutoDispatchPtr& obj = objects_[def->name];
            if (!obj)
                obj = MakeAs<IAutoDispatch, TBizObject>(session_, def);
            return Obj(obj);
        });
    }

private:
    TSessionPtr session_;
    std::map<std::string, IAutoDispatchPtr, TNameLess> objects_;
};

// ---------------------------------------------------------------------------------------------
// Report objects

class TResultDataSet : public THostObject {
    // Shares its result slot with its report object; XMLData throws until CalculateReport has
    // stored a result.
    QX_CLASS(TResultDataSet, THostObject)
public:
    explicit TResultDataSet(std::shared_ptr<std::optional<std::string>> result)
        : THostObject("DataSet"), result_(std::move(result)) {
        Member("XMLData", [this](const TVariantArgs&) {
            if (!*result_)
                throw Exception("The report has not been calculated");
            return Variant(Deliver(**result_));
        });
        Member("Name", [](const TVariantArgs&) { return Variant("Main"); });
    }

private:
    std::shared_ptr<std::optional<std::string>> result_;
};

class TRptDataSets : public THostObject {
    QX_CLASS(TRptDataSets, THostObject)
public:
    // Holds one dataset, found by "Main" or "MainDataSet" or by index 0.
    explicit TRptDataSets(std::shared_ptr<std::optional<std::string>> result)
        : THostObject("DataSets"), main_(MakeAs<IAutoDispatch, TResultDataSet>(std::move(result))) {
        Member("Items", [this](const TVariantArgs& a) {
            int index = Arg(a, 0, "Items").AsInteger();
            if (index != 0)
                RaiseListIndexError(index);
            return Obj(main_);
        });
        Member("Find", [this](const TVariantArgs& a) {
            std::string name = VarToStr(Arg(a, 0, "Find"));
            if (!SameText(name, "Main") && !SameText(name, "MainDataSet"))
                throw Exception(Format("DataSet '%s' not found", name));
            return Obj(main_);
        });
        Member("Count", [](const TVariantArgs&) { return Variant(int32_t(1)); });
    }

private:
    IAutoDispatchPtr main_;
};

// Turns a date serial into the year-month-day number IsoDate takes, with two digits each for month
// and day.
std::string IsoOfSerial(TDateTime serial) {
    int y, m, d;
    DecodeDate(serial, y, m, d);
    return IsoDate(y * 10000 + m * 100 + d);
}

// TRptObjects::Find makes a new report object on every call, so parameters and result always start
// fresh.
class TRptObject : public THostObject {
    QX_CLASS(TRptObject, THostObject)
public:
    TRptObject(TSessionPtr session, const TReportDef* def)
        : THostObject("RptObject"), session_(std::move(session)), def_(def),
          result_(std::make_shared<std::optional<std::string>>()) {
        // Parameters come in this order: the two date bounds at serial 0, then flags, then an
        // all/data pair for each filter, then texts.
        std::vector<TParamDef> params = {{"DateFrom", TParamType::Date, Variant::FromDateTime(0)},
                                         {"DateTo", TParamType::Date, Variant::FromDateTime(0)}};
        // Names beginning with "All" or "Print", and "IncludeCancelled", default to true, except
        // "PrintDocumentStyle"; every other flag defaults to false.
        auto flag = [](const std::string& name) {
            bool on = name.rfind("All", 0) == 0 || name.rfind("Print", 0) == 0 || name == "IncludeCancelled";
            if (name == "PrintDocumentStyle")
                on = false;
            return TParamDef{name, TParamType::Boolean, Variant(on)};
        };
        for (const std::string& f : def->flags)
            params.push_back(flag(f));
        for (const TReportFilterDef& f : def->filters) {
            // A filter selected when its all-parameter is true starts with that parameter false;
            // any other filter takes the flag default.
            params.push_back(f.selectWhenTrue ? TParamDef{f.allParam, TParamType::Boolean, Variant(false)}
                                              : flag(f.allParam));
            params.push_back({f.dataParam, TParamType::Text, Variant("")});
        }
        for (const std::string& t : def->texts)
            params.push_back({t, TParamType::Text, Variant("")});
        params_ = MakeParams(def->name, params);
        paramsObj_ = MakeAs<IAutoDispatch, TParams>(params_);
        dataSets_ = MakeAs<IAutoDispatch, TRptDataSets>(result_);
        Member("Params", [this](const TVariantArgs&) { return Obj(paramsObj_); });
        Member("DataSets", [this](const TVariantArgs&) { return Obj(dataSets_); });
        // A throwing Calculate leaves the previous result in place.
        Member("CalculateReport", [this](const TVariantArgs&) {
            *result_ = Calculate();
            return Variant();
        });
    }

private:
    std::string Calculate() {
        const TTableDef& t = *def_->table;
        const TParamState& p = *params_;
        std::string sql = "SELECT ";
        for (size_t i = 0; i < def_->listFields.size(); ++i) {
            const TColumnDef* c = t.FindColumn(def_->listFields[i]);
            sql += (i ? ", " : "") + QuoteIdent(c->name) + " AS " + QuoteIdent(c->name);
        }
        // "WHERE 1=1" lets each filter below simply append " AND" clauses.
        sql += " FROM " + QuoteIdent(t.name) + " WHERE 1=1";
        std::vector<std::string> binds;
        // The date range applies only when SelectDate is set; both bounds are bound as ISO text
        // and BETWEEN includes them.
        if (p.Bool("SelectDate")) {
            sql += " AND " + QuoteIdent(def_->dateColumn) + " BETWEEN ? AND ?";
            binds.push_back(IsoOfSerial(p.Get("DateFrom").AsDateTime()));
            binds.push_back(IsoOfSerial(p.Get("DateTo").AsDateTime()));
        }
        for (const TReportFilterDef& f : def_->filters) {
            // A filter narrows the rows when its all-parameter is true for select-when-true
            // filters, or false for the others.
            bool active = f.selectWhenTrue ? p.Bool(f.allParam) : !p.Bool(f.allParam);
            if (!active || (f.column.empty() && f.subquery.empty()))
                continue;
            std::vector<std::string> keys;
            try {
                // A selection parse error is raised again with the report and parameter names
                // before its message.
                keys = ParseSelection(p.Text(f.dataParam));
            } catch (const Exception& e) {
                throw Exception(Format("%s: parameter %s: %s", def_->name, f.dataParam, e.Message()));
            }
            // An active filter with an empty selection matches nothing.
            if (keys.empty()) {
                sql += " AND 0=1";
                continue;
            }
            std::string marks;
            // One placeholder per key: three keys give "?,?,?".
            for (size_t i = 0; i < keys.size(); ++i)
                marks += i ? ",?" : "?";
            if (!f.column.empty())
                sql += " AND " + QuoteIdent(f.column) + " IN (" + marks + ")";
            else
                sql += " AND " + StringReplace(f.subquery, "%s", marks, rfNone);
            binds.insert(binds.end(), keys.begin(), keys.end());
        }
        // Each nonblank, trimmed text parameter that also names a column of the table adds an
        // equality filter.
        for (const std::string& text : def_->texts) {
            std::string v = Trim(p.Text(text));
            if (!v.empty() && t.HasColumn(text)) {
                sql += " AND " + QuoteIdent(text) + " = ?";
                binds.push_back(v);
            }
        }
        auto has = [&](const char* name) { return p.Def(name) != nullptr; };
        // Applies only to reports that define IncludeCancelled; a null Cancelled counts as not
        // cancelled.
        if (has("IncludeCancelled") && !p.Bool("IncludeCancelled"))
            sql += " AND COALESCE(Cancelled, 'F') <> 'T'";
        // Each flag turned off removes its kind: PrintActive off with PrintInActive on keeps only
        // items not marked 'T'; with both off, no item remains.
        if (def_->kind == TReportKind::StockItems) {
            if (!p.Bool("PrintActive"))
                sql += " AND COALESCE(ISACTIVE, 'F') <> 'T'";
            if (!p.Bool("PrintInActive"))
                sql += " AND ISACTIVE = 'T'";
            if (!p.Bool("PrintStockControl"))
                sql += " AND COALESCE(StockControl, 'F') <> 'T'";
            if (!p.Bool("PrintNonStockControl"))
                sql += " AND StockControl = 'T'";
            sql += " ORDER BY CODE";
        } else {
            sql += " ORDER BY DocNo";
        }
        TStatement stmt = session_->db->Prepare(sql);
        // Every bound value is text, bound in the order the clauses were added.
        for (size_t i = 0; i < binds.size(); ++i)
            stmt.Bind(static_cast<int>(i + 1), binds[i]);
        // Every document table is a business object of its own name.
        return WritePacket(session_->db->Query(stmt), t.name);
    }

    TSessionPtr session_;
    const TReportDef* def_;
    TParamStatePtr params_;
    std::shared_ptr<std::optional<std::string>> result_;
    IAutoDispatchPtr paramsObj_, dataSets_;
};

class TRptObjects : public THostObject {
    QX_CLASS(TRptObjects, THostObject)
public:
    explicit TRptObjects(TSessionPtr session) : THostObject("RptObjects"), session_(std::move(session)) {
        Member("Find", [this](const TVariantArgs& a) {
            std::string name = Trim(VarToStr(Arg(a, 0, "Find")));
            const TReportDef* def = TCompanySchema::Instance().FindReport(name);
            if (!def)
                throw Exception(Format("Report object '%s' not found", name));
            return Obj(MakeAs<IAutoDispatch, TRptObject>(session_, def));
        });
    }

private:
    TSessionPtr session_;
};

// Runs caller SQL only through a read-only prepared statement and answers its rows as an unnamed
// packet.
class TDBManager : public THostObject {
    QX_CLASS(TDBManager, THostObject)
public:
    explicit TDBManager(TSessionPtr session) : THostObject("DBManager"), session_(std::move(session)) {
        Member("Execute", [this](const TVariantArgs& a) {
            std::string sql = VarToStr(Arg(a, 0, "Execute"));
            TStatement stmt = session_->db->PrepareReadOnly(sql);
            return Variant(Deliver(WritePacket(session_->db->Query(stmt))));
        });
    }

private:
    TSessionPtr session_;
};

class TBizApp : public THostObject {
    QX_CLASS(TBizApp, THostObject)
public:
    explicit TBizApp(TSessionPtr session)
        : THostObject("BizApp"), session_(session), dbManager_(MakeAs<IAutoDispatch, TDBManager>(session)),
          bizObjects_(MakeAs<IAutoDispatch, TBizObjects>(session)),
          rptObjects_(MakeAs<IAutoDispatch, TRptObjects>(session)) {
        // Reports logged in unless the settings say logged out.
        Member("IsLogin", [this](const TVariantArgs&) { return Variant(!session_->settings.loggedOut); });
        Member("BuildNo",
               [this](const TVariantArgs&) { return Variant(int32_t(session_->settings.buildNo)); });
        Member("DBManager", [this](const TVariantArgs&) { return Obj(dbManager_); });
        // The open company's file, so that no export takes its place; absolute as opened, since the
        // caller's folder is not the server's.
        Member("CompanyFile", [file = std::filesystem::absolute(session->db->Path()).string()](
                                  const TVariantArgs&) { return Variant(file); });
        // The file the company's database keeps open, links resolved: its journal files lie beside
        // this one, not beside a link the company was reached through.
        Member("CompanyRealFile",
               [file = session->db->OpenedFile()](const TVariantArgs&) { return Variant(file); });
        Member("BizObjects", [this](const TVariantArgs&) { return Obj(bizObjects_); });
        Member("RptObjects", [this](const TVariantArgs&) { return Obj(rptObjects_); });
    }

private:
    TSessionPtr session_;
    IAutoDispatchPtr dbManager_, bizObjects_, rptObjects_;
};

} // namespace

// Copies the current host settings, so a later settings change affects only apps created
// afterwards; an empty database path opens the default demo company built from the seed and
// document count.
IAutoDispatchPtr CreateBizApp() {
    auto session = std::make_shared<THostSession>();
    session->settings = CurrentHostSettings();
    std::string path = session->settings.companyDatabase;
    if (path.empty())
        path = TDemoCompany::EnsureDefault(session->settings.demoSeed, session->settings.demoDocuments);
    session->db = TCompanyDatabase::Open(path);
    return MakeAs<IAutoDispatch, TBizApp>(session);
}

void RegisterBizAppServer() {
    // Every creation through the ProgID makes a new app with its own session and database
    // connection.
    RegisterProgID(HostProgID, [] { return CreateBizApp(); });
}
