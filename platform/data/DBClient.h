#pragma once
// The client dataset: the program's in-memory table with a cursor, indexes, filters, a change log and
// XML data packets.

#include "platform/data/DB.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFilterExpression;

// Change-log flags of a stored record.
enum : uint8_t { rfInserted = 1, rfModified = 2, rfDeleted = 4 };

struct TRecordData {
    std::vector<TCell> values;
    // The values before the first logged change of a modified record.
    std::unique_ptr<std::vector<TCell>> original;
    uint8_t flags = 0;
};

// The rows of a dataset (or of one master record's nested field), in the order they were added.
struct TRecordStore {
    std::vector<std::unique_ptr<TRecordData>> rows;
    // Logged changes here and in nested rows.
    int ChangeCount() const;
    void MergeChangeLog();
};

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

class TClientDataSet : public TObject {
    QX_CLASS(TClientDataSet, TObject)
public:
    TClientDataSet();
    ~TClientDataSet() override;
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Structure
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int i) const;
    TField* FindField(std::string_view name) const;
    // Raises EDatabaseError "Field '%s' not found".
    TField* FieldByName(std::string_view name) const;

    // Opening and closing
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool value);
    // Empty, from the field definitions.
    void CreateDataSet();
    // Loads FileName when set; raises "Missing data provider or data packet" otherwise.
    void Open();
    // Discards the data; the field definitions stay.
    void Close();
    // Removes every record and the change log; stays open.
    void EmptyDataSet();
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

    TDataSetState State() const { return state_; }
    bool IsEmpty() const;

    // Cursor over the records that pass the filter, in index order.
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by distance records; returns how many it moved.
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecordCount() const;
    // The value of a visible record (0-based, in cursor order) without moving the cursor, for grid
    // models; a null cell outside the range.
    const TCell& RecordCell(int row, int fieldIndex) const;
    // 1-based; -1 for a record being inserted, 0 for none.
    int RecNo() const;
    void SetRecNo(int value);
    // keyFields "A;B"; one value per field, compared as the fields' values.
    bool Locate(std::string_view keyFields, const std::vector<TCell>& keyValues, TLocateOptions options = 0);
    bool Locate(std::string_view keyField, std::string_view keyText, TLocateOptions options = 0);
    bool Locate(std::string_view keyFields, const std::vector<Variant>& keyValues,
                TLocateOptions options = 0);

    // Order: field names separated by ";", ascending, equal keys keep their stored order.
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(std::string names);
    const std::string& Filter() const { return filter_; }
    void SetFilter(std::string filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool value);

    // Editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();

    // Change log
    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool value) { logChanges_ = value; }
    int ChangeCount() const;
    void MergeChangeLog();
    void CancelUpdates();

    // Events
    std::function<void(TClientDataSet&)> BeforeInsert;
    std::function<void(TClientDataSet&)> OnNewRecord;
    std::function<void(TClientDataSet&)> BeforePost;
    std::function<void(TClientDataSet&)> AfterPost;
    std::function<void(TClientDataSet&)> AfterScroll;
    std::function<void(TClientDataSet&)> AfterClose;

    // Controls: while disabled, observers hear nothing; enabling sends one layout change when anything
    // changed meanwhile.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    int AddObserver(std::function<void(TDataEvent)> observer);
    void RemoveObserver(int id);

    // Data packets. A packet that cannot be read raises EDBClient naming the fault and leaves the
    // dataset as it was.
    // Posts a pending edit first, as saving does.
    std::string XMLData();
    void SetXMLData(std::string_view packet);
    // Raises EInOutError naming the file and the system's reason when it cannot be read, and
    // EDBClient naming it when it holds no data packet.
    void LoadFromFile(const std::string& fileName);
    // Written to a temporary file beside and renamed over, so a failed write keeps the old file.
    void SaveToFile(const std::string& fileName);
    // DATAPACKET and METADATA/PARAMS attributes kept from the last packet.
    TAttributeList& PacketParams() { return params_; }
    const TAttributeList& PacketParams() const { return params_; }

    // For the packet layer and the fields.
    const TCell& CurrentCell(int fieldIndex) const;
    void SetCurrentCell(int fieldIndex, TCell value);
    const std::shared_ptr<TRecordStore>& Store() const { return store_; }
    void Attach(const TFieldDefs& defs, std::shared_ptr<TRecordStore> store, TAttributeList params);
    void NotifyDataChanged() { Notify(TDataEvent::DataChanged); }

private:
    friend class TDataSetField;
    friend class TDataSource;

    void CheckActive() const;
    void CreateFields();
    void BindNested();
    void RefreshNested();
    void RebuildView();
    bool PassesFilter(const TRecordData& rec) const;
    int CompareRecords(const std::vector<TCell>& a, const std::vector<TCell>& b) const;
    void PrepareIndex();
    void PrepareFilter();
    void SetCursor(int index);
    void Scrolled();
    void Notify(TDataEvent event);
    void DoNewRecord(bool append);
    size_t StoreIndexOf(const TRecordData* rec) const;
    void PlaceInView(TRecordData* rec);
    std::vector<TCell>& CurrentValues();
    const std::vector<TCell>* CurrentValuesOrNull() const;

    std::string name_;
    std::string fileName_;
    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::shared_ptr<TRecordStore> store_;
    TAttributeList params_;

    std::vector<TRecordData*> view_;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<TCell> buffer_;
    bool appending_ = false;

    std::string indexFieldNames_;
    std::vector<int> indexFields_;
    std::string filter_;
    bool filtered_ = false;
    std::unique_ptr<TFilterExpression> filterExpr_;
    bool logChanges_ = true;

    // A nested dataset follows its master's current record.
    TClientDataSet* master_ = nullptr;
    int masterField_ = -1;

    int disableCount_ = 0;
    bool pendingNotify_ = false;
    int nextObserver_ = 1;
    std::vector<std::pair<int, std::function<void(TDataEvent)>>> observers_;
    std::vector<TDataSource*> sources_;
};

// The dataset kind that carries data packets between the layers; a client dataset in all but name.
class TPacketDataSet : public TClientDataSet {
    QX_CLASS(TPacketDataSet, TClientDataSet)
};

// Variant bridges, kept inline so that the dataset links without the Variant implementation.

inline TCell TField::CellFromVariant(const Variant& v) const {
    if (v.IsClear())
        return {};
    switch (kind_) {
    case TValueKind::Text:
    case TValueKind::Blob:
        if (v.Type() == TVarType::Blob) {
            TBytes b = v.AsBlob();
            return std::string(b.begin(), b.end());
        }
        if (kind_ == TValueKind::Text)
            return std::string(v.AsString());
        return std::string(v.AsString());
    case TValueKind::Integer:
        return v.AsInt64();
    case TValueKind::Float:
        return v.AsFloat();
    case TValueKind::Boolean:
        return v.AsBoolean();
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
        if (v.Type() == TVarType::String)
            return CellFromText(v.AsString());
        return v.AsDateTime();
    case TValueKind::Nested:
        break;
    }
    throw EDatabaseError("Field '" + FieldName() + "' cannot hold a variant value");
}

inline Variant TField::AsVariant() const {
    const TCell& c = Cell();
    if (CellIsNull(c))
        return Variant::Null();
    switch (kind_) {
    case TValueKind::Text:
        return Variant(std::get<std::string>(c));
    case TValueKind::Blob: {
        const std::string& s = std::get<std::string>(c);
        if (DataType() == TFieldType::ftMemo || DataType() == TFieldType::ftFmtMemo ||
            DataType() == TFieldType::ftWideMemo)
            return Variant(s);
        return Variant(TBytes(s.begin(), s.end()));
    }
    case TValueKind::Integer: {
        int64_t i = std::get<int64_t>(c);
        if (i >= INT32_MIN && i <= INT32_MAX && DataType() != TFieldType::ftLargeint)
            return Variant(static_cast<int32_t>(i));
        return Variant(i);
    }
    case TValueKind::Float:
        if (DataType() == TFieldType::ftCurrency || DataType() == TFieldType::ftBCD)
            return Variant(Currency::FromDouble(std::get<double>(c)));
        return Variant(std::get<double>(c));
    case TValueKind::Boolean:
        return Variant(std::get<bool>(c));
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
        return Variant::FromDateTime(std::get<double>(c));
    case TValueKind::Nested:
        break;
    }
    return Variant::Null();
}

inline void TField::SetAsVariant(const Variant& value) {
    SetCell(CellFromVariant(value));
}

inline bool TClientDataSet::Locate(std::string_view keyFields, const std::vector<Variant>& keyValues,
                                   TLocateOptions options) {
    std::vector<TCell> cells;
    std::vector<TField*> fields;
    size_t start = 0;
    while (start <= keyFields.size()) {
        size_t end = keyFields.find(';', start);
        if (end == std::string_view::npos)
            end = keyFields.size();
        fields.push_back(FieldByName(keyFields.substr(start, end - start)));
        start = end + 1;
    }
    for (size_t i = 0; i < keyValues.size() && i < fields.size(); ++i)
        cells.push_back(fields[i]->CellFromVariant(keyValues[i]));
    return Locate(keyFields, cells, options);
}
