#pragma once
// Fields, field definitions and data sources of the client dataset.

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

QX_EXCEPTION(EDatabaseError, Exception)
// A data packet that cannot be read.
QX_EXCEPTION(EDBClient, EDatabaseError)

enum class TFieldType {
    ftUnknown,
    ftString,
    ftFixedChar,
    ftWideString,
    ftSmallint,
    ftShortint,
    ftByte,
    ftWord,
    ftInteger,
    ftLongWord,
    ftAutoInc,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftFMTBcd,
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftWideMemo,
    ftDataSet,
};

const char* FieldTypeName(TFieldType type);

// How a field's value is held in a record.
enum class TValueKind { Text, Integer, Float, Boolean, Date, Time, DateTime, Blob, Nested };
TValueKind ValueKindOf(TFieldType type);

struct TRecordStore;

// One value of a record: null, or the value in the kind its field holds. Texts and blobs are bytes;
// dates and times are date-time serials; a nested field holds its detail rows.
using TCell = std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<TRecordStore>>;
inline bool CellIsNull(const TCell& c) {
    return c.index() == 0;
}

// Ordered name/value pairs, for packet attributes kept as they were read.
using TAttributeList = std::vector<std::pair<std::string, std::string>>;

class TFieldDefs;

class TFieldDef {
public:
    TFieldDef() = default;
    TFieldDef(std::string name, TFieldType type, int size = 0, bool required = false)
        : Name(std::move(name)), DataType(type), Size(size), Required(required) {}

    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;      // strings: characters; BCD: decimals
    int Precision = 0; // BCD: digits
    bool Required = false;
    bool ReadOnly = false;
    std::vector<TFieldDef> ChildDefs; // a nested field's own fields

    // What a packet said of this field, written back as it was; empty for definitions made in code.
    TAttributeList PacketAttributes;
    // A nested field's PARAMS attributes.
    TAttributeList Params;
};

class TFieldDefs {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TFieldDef& operator[](int i);
    const TFieldDef& operator[](int i) const;
    TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
    TFieldDef& AddDef(TFieldDef def);
    void Delete(int i);
    void Clear() { items_.clear(); }
    // Case-insensitive; -1 when missing.
    int IndexOf(std::string_view name) const;
    const TFieldDef* Find(std::string_view name) const;
    std::vector<TFieldDef>& Items() { return items_; }
    const std::vector<TFieldDef>& Items() const { return items_; }

private:
    std::vector<TFieldDef> items_;
};

class TClientDataSet;

// A field of the current record. Reads and writes go to the dataset's current record, or to its edit
// buffer while it is being edited or inserted.
class TField : public TObject {
    QX_CLASS(TField, TObject)
public:
    TField(TClientDataSet* dataSet, const TFieldDef& def, int index);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TClientDataSet* DataSet() const { return dataSet_; }
    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TValueKind Kind() const { return kind_; }
    int Size() const { return size_; }
    int Index() const { return index_; }
    int FieldNo() const { return index_ + 1; }
    bool Required() const { return required_; }
    void SetRequired(bool value) { required_ = value; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    // The label grids show; the field name unless set.
    const std::string& DisplayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
    void SetDisplayLabel(std::string value) { displayLabel_ = std::move(value); }
    // A literal ('text', a number, True or False) given to the field of every new record.
    const std::string& DefaultExpression() const { return defaultExpression_; }
    void SetDefaultExpression(std::string value);

    bool IsNull() const;
    void Clear();

    std::string AsString() const;
    void SetAsString(std::string_view value);
    int32_t AsInteger() const;
    void SetAsInteger(int32_t value) { SetAsLargeInt(value); }
    int64_t AsLargeInt() const;
    void SetAsLargeInt(int64_t value);
    double AsFloat() const;
    void SetAsFloat(double value);
    Currency AsCurrency() const { return Currency::FromDouble(AsFloat()); }
    void SetAsCurrency(Currency value) { SetAsFloat(value.ToDouble()); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    TBytes AsBytes() const;
    void SetAsBytes(const TBytes& value);

    // Null for a null field; otherwise the value in the variant kind of the field.
    Variant AsVariant() const;
    void SetAsVariant(const Variant& value);
    Variant Value() const { return AsVariant(); }
    void SetValue(const Variant& value) { SetAsVariant(value); }

    // The raw value of the current record.
    const TCell& Cell() const;
    void SetCell(TCell value);

    // The value a text means for this field; raises EConvertError for a text it cannot hold.
    TCell CellFromText(std::string_view text) const;
    std::string CellToText(const TCell& cell) const;
    TCell CellFromVariant(const Variant& value) const;

private:
    TClientDataSet* dataSet_;
    std::string name_;
    TFieldType type_;
    TValueKind kind_;
    int size_;
    int index_;
    bool required_;
    bool readOnly_;
    bool visible_ = true;
    std::string displayLabel_;
    std::string defaultExpression_;
};

class TStringField : public TField {
    QX_CLASS(TStringField, TField)
public:
    using TField::TField;
};

class TNumericField : public TField {
    QX_CLASS(TNumericField, TField)
public:
    using TField::TField;
};

class TIntegerField : public TNumericField {
    QX_CLASS(TIntegerField, TNumericField)
public:
    using TNumericField::TNumericField;
};

class TSmallintField : public TIntegerField {
    QX_CLASS(TSmallintField, TIntegerField)
public:
    using TIntegerField::TIntegerField;
};

class TAutoIncField : public TIntegerField {
    QX_CLASS(TAutoIncField, TIntegerField)
public:
    using TIntegerField::TIntegerField;
};

class TLargeintField : public TNumericField {
    QX_CLASS(TLargeintField, TNumericField)
public:
    using TNumericField::TNumericField;
};

class TFloatField : public TNumericField {
    QX_CLASS(TFloatField, TNumericField)
public:
    using TNumericField::TNumericField;
};

class TCurrencyField : public TFloatField {
    QX_CLASS(TCurrencyField, TFloatField)
public:
    using TFloatField::TFloatField;
};

class TBCDField : public TNumericField {
    QX_CLASS(TBCDField, TNumericField)
public:
    using TNumericField::TNumericField;
};

// Binary-coded decimal of the "fixedFMT" kind.
class TFMTBCDField : public TBCDField {
    QX_CLASS(TFMTBCDField, TBCDField)
public:
    using TBCDField::TBCDField;
};

class TBooleanField : public TField {
    QX_CLASS(TBooleanField, TField)
public:
    using TField::TField;
};

class TDateTimeField : public TField {
    QX_CLASS(TDateTimeField, TField)
public:
    using TField::TField;
};

class TDateField : public TDateTimeField {
    QX_CLASS(TDateField, TDateTimeField)
public:
    using TDateTimeField::TDateTimeField;
};

// Date-time of the "SQLdateTime" kind.
class TSQLTimeStampField : public TDateTimeField {
    QX_CLASS(TSQLTimeStampField, TDateTimeField)
public:
    using TDateTimeField::TDateTimeField;
};

class TTimeField : public TDateTimeField {
    QX_CLASS(TTimeField, TDateTimeField)
public:
    using TDateTimeField::TDateTimeField;
};

class TBlobField : public TField {
    QX_CLASS(TBlobField, TField)
public:
    using TField::TField;
    // Raises EInOutError naming the file when it cannot be read or written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
};

class TMemoField : public TBlobField {
    QX_CLASS(TMemoField, TBlobField)
public:
    using TBlobField::TBlobField;
};

// A field whose value is a nested dataset: the detail rows of the current master record.
class TDataSetField : public TField {
    QX_CLASS(TDataSetField, TField)
public:
    TDataSetField(TClientDataSet* dataSet, const TFieldDef& def, int index);
    ~TDataSetField() override;
    // Follows the master's current record; edits go to that record's detail rows.
    TClientDataSet* NestedDataSet() const { return nested_.get(); }

private:
    std::unique_ptr<TClientDataSet> nested_;
};

std::unique_ptr<TField> CreateField(TClientDataSet* dataSet, const TFieldDef& def, int index);

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// What observers of a dataset hear: values changed, the cursor moved, the shape (fields, rows,
// order, filter) changed, or the state changed.
enum class TDataEvent { DataChanged, RecordMoved, LayoutChanged, StateChanged };

// Links data-aware controls to a dataset.
class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TClientDataSet* dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TClientDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TClientDataSet* dataSet);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool value) { autoEdit_ = value; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    TDataSetState State() const;
    // A control about to change a value calls this: with AutoEdit the dataset goes into edit mode;
    // without it the change is refused with "Dataset not in edit or insert mode".
    void Edit();

    std::function<void(TDataSource&, TDataEvent)> OnDataChange;

private:
    friend class TClientDataSet;
    void DataSetGone() {
        dataSet_ = nullptr;
        observer_ = 0;
    }

    TClientDataSet* dataSet_ = nullptr;
    int observer_ = 0;
    bool autoEdit_ = true;
    bool enabled_ = true;
};

// Case-insensitive comparison of ASCII names.
bool SameName(std::string_view a, std::string_view b);

// Date-time serials from and to calendar parts (days since 30 Dec 1899, fraction = time of day).
TDateTime SerialFromParts(int year, int month, int day, int hour, int minute, int second, int msec);
void SerialToParts(TDateTime serial, int& year, int& month, int& day, int& hour, int& minute, int& second,
                   int& msec);
bool ValidDate(int year, int month, int day);

// Shortest decimal text with "." that reads back to the same double.
std::string FloatText(double value);
bool ParseFloatText(std::string_view text, double& value);
bool ParseIntText(std::string_view text, int64_t& value);
