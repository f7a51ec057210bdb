/*
 * Value objects built on the header's interfaces. TValue makes metadata lazily, updates observers
 * and hands itself to generic visitors. The string and boolean bases build every operation on the
 * subclass's GetValue and SetValue, so each change passes through one SetValue, which for strings
 * also cuts the text to the metadata length. TVisitor_ValueToSQLValue writes each value kind's SQL
 * literal into an output string value, and ValueToSQLText joins the two. Local helpers format
 * scaled decimals and copy text by 1-based positions.
 */
#include "framework/VTF.h"

#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Unscaled / 10^scale, trailing fraction zeros dropped.
std::string DecimalText(int64_t unscaled, int scale, char decimalSeparator) {
    // Work on the magnitude unsigned so INT64_MIN needs no special case.
    uint64_t magnitude = unscaled < 0 ? 0 - static_cast<uint64_t>(unscaled) : static_cast<uint64_t>(unscaled);
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        // Left-pad so at least one digit stays before the point: 5 at scale 3 becomes "0005",
        // split into "0" and "005", giving "0.005".
        if (digits.size() <= static_cast<size_t>(scale))
            digits.insert(0, static_cast<size_t>(scale) - digits.size() + 1, '0');
        size_t point = digits.size() - static_cast<size_t>(scale);
        std::string fraction = digits.substr(point);
        digits.resize(point);
        // 12300 at scale 4 splits into "1" and "2300", trimmed to "23", giving "1.23"; 500 at
        // scale 2 leaves an empty fraction and gives "5" with no separator.
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty())
            digits += decimalSeparator + fraction;
    }
    // The sign goes on after the digits are built, so -5 at scale 3 reads "-0.005".
    if (unscaled < 0)
        digits.insert(0, 1, '-');
    return digits;
}

// The platform's Copy on 1-based positions: an index below 1 reads from the start, a negative count
// gives nothing, and the copy stops at the end.
std::string CopyText(const std::string& s, int64_t index, int64_t count) {
    if (index < 1)
        index = 1;
    int64_t length = static_cast<int64_t>(s.size());
    if (index > length || count <= 0)
        return {};
    // The count is clipped to what remains: "abcde" from 4 for 10 gives "de".
    count = std::min(count, length - index + 1);
    return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// Returns the pointer unchanged, or raises through RaiseIntfCastError when it is null, so callers
// can chain on the result.
template <class T> IPtr<T> Required(const IPtr<T>& p) {
    if (!p)
        RaiseIntfCastError();
    return p;
}

} // namespace

// TValue

void TValue::Accept(const IInterfacePtr& visitor) {
    // The string and boolean Accept overrides in this file call this first and then make their
    // typed visit.
    if (IPtr<IAnyValueVisitor> any = QueryAs<IAnyValueVisitor>(visitor))
        any->Visit(IPtr<IValue>(this));
}

void TValue::NotifyObserver(const IPtr<IObserver>& observer) {
    if (observer)
        observer->Update(IPtr<IValue>(this));
}

IPtr<IMetadata> TValue::GetMetadata() {
    // Built once through the subclass's CreateMetadata and then cached for every later call.
    if (!metadata_)
        metadata_ = CreateMetadata();
    return metadata_;
}

// TValueCustomString

std::string TValueCustomString::GetQuotedValue() {
    return QuotedStr(GetValue());
}

void TValueCustomString::Clear() {
    SetValue(std::string());
}

bool TValueCustomString::EqualsText(const std::string& s) {
    return GetValue() == s;
}

bool TValueCustomString::EqualsValue(const IPtr<IValueString>& other) {
    return GetValue() == Required(other)->GetValue();
}

void TValueCustomString::Insert(int32_t index, const std::string& subStr) {
    std::string text = GetValue();
    // Clamping sends an index below 1 to the front and one past the end to an append: on "abc",
    // Insert(0, "x") gives "xabc" and Insert(9, "x") gives "abcx".
    int64_t at = std::clamp<int64_t>(index, 1, static_cast<int64_t>(text.size()) + 1);
    text.insert(static_cast<size_t>(at - 1), subStr);
    SetValue(text);
}

bool TValueCustomString::IsEmpty() {
    return GetValue().empty();
}

int32_t TValueCustomString::GetLength() {
    return static_cast<int32_t>(GetValue().size());
}

void TValueCustomString::Delete(int32_t index, int32_t count) {
    std::string text = GetValue();
    int64_t length = static_cast<int64_t>(text.size());
    // An index out of range or a count of zero or less returns before SetValue, so observers are
    // not told.
    if (index < 1 || index > length || count <= 0)
        return;
    int64_t n = std::min<int64_t>(count, length - index + 1);
    text.erase(static_cast<size_t>(index - 1), static_cast<size_t>(n));
    SetValue(text);
}

void TValueCustomString::Replace(int32_t start, int32_t count, const std::string& subStr) {
    // Start and count are added in 64 bits; on "abcdef", Replace(3, 2, "X") joins "ab", "X" and
    // "ef" into "abXef".
    std::string text = GetValue();
    // The text before start, subStr, then the text from start + count on.
    std::string result =
        CopyText(text, 1, static_cast<int64_t>(start) - 1) + subStr +
        CopyText(text, static_cast<int64_t>(start) + count, std::numeric_limits<int64_t>::max());
    SetValue(result);
}

bool TValueCustomString::SameText(const std::string& s) {
    return ::SameText(GetValue(), s);
}

void TValueCustomString::Assign(const IPtr<IValueString>& other) {
    SetValue(Required(other)->GetValue());
}

std::string TValueCustomString::Copy(int32_t index, int32_t count) {
    return CopyText(GetValue(), index, count);
}

void TValueCustomString::LowerCase() {
    SetValue(::LowerCase(GetValue()));
}

void TValueCustomString::UpperCase() {
    SetValue(::UpperCase(GetValue()));
}

int32_t TValueCustomString::GetHashCode() {
    uint32_t hash = 5381;
    for (unsigned char c : GetValue())
        hash = hash * 33 + c;
    return static_cast<int32_t>(hash);
}

bool TValueCustomString::Equals(const IInterfacePtr& other) {
    return IntfCast<IValueString>(other)->GetValue() == GetValue();
}

// TValueString

TValueString::TValueString(const std::string& text) {
    // The qualified call applies the length limit here; an empty text equals the empty text_ and
    // returns early, so it makes no metadata and sends no notice.
    TValueString::SetValue(text);
}

IPtr<IValueString> TValueString::New(const std::string& text) {
    return MakeAs<IValueString, TValueString>(text);
}

void TValueString::Accept(const IInterfacePtr& visitor) {
    TValue::Accept(visitor);
    // A visitor answering both interfaces gets Visit first and then VisitString.
    if (IPtr<IValueVisitor> v = QueryAs<IValueVisitor>(visitor))
        v->VisitString(IPtr<IValueString>(this));
}

IPtr<IMetadata> TValueString::CreateMetadata() {
    // A length of 0 means SetValue below cuts nothing.
    return MakeAs<IMetadata, TMetadata_String>(0);
}

void TValueString::SetValue(const std::string& value) {
    // An equal text returns early, so observers hear only of values that differ from the stored
    // one.
    if (value == text_)
        return;
    IPtr<IMetadataString> metadata = IntfCast<IMetadataString>(GetMetadata());
    size_t n = value.size();
    int32_t limit = metadata->GetLength();
    // With a Length of 5, "abcdefg" is stored as "abcde".
    if (limit != 0 && static_cast<size_t>(limit) < n)
        n = static_cast<size_t>(limit);
    text_.assign(value, 0, n);
    Notify();
}

// TValueCustomBoolean

bool TValueCustomBoolean::Toggle() {
    // Reads back through GetValue, so the result is whatever SetValue stored.
    SetValue(!GetValue());
    return GetValue();
}

bool TValueCustomBoolean::Equals(const IInterfacePtr& other) {
    return IntfCast<IValueBoolean>(other)->GetValue() == GetValue();
}

// TValueBoolean

void TValueBoolean::Accept(const IInterfacePtr& visitor) {
    TValue::Accept(visitor);
    if (IPtr<IValueVisitor> v = QueryAs<IValueVisitor>(visitor))
        v->VisitBoolean(IPtr<IValueBoolean>(this));
}

IPtr<IMetadata> TValueBoolean::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_Boolean>();
}

void TValueBoolean::SetValue(bool value) {
    if (value == value_)
        return;
    value_ = value;
    Notify();
}

// TVisitor_ValueToSQLValue

TVisitor_ValueToSQLValue::TVisitor_ValueToSQLValue(const IPtr<IValueString>& output) : output_(output) {
    if (!output_)
        throw Exception("TVisitor_ValueToSQLValue: Output is nil");
}

void TVisitor_ValueToSQLValue::VisitBCD(const IPtr<IValueBCD>& value) {
    TBcd bcd = value->GetBcd();
    // The separator comes from the global FormatSettings; Unscaled 12345 at Scale 2 gives "123.45"
    // with a '.' separator.
    output_->SetValue(DecimalText(bcd.Unscaled, bcd.Scale, FormatSettings.DecimalSeparator));
}

void TVisitor_ValueToSQLValue::VisitBinary(const IPtr<IValueBinary>& value) {
    output_->SetValue(value->GetText());
}

void TVisitor_ValueToSQLValue::VisitBoolean(const IPtr<IValueBoolean>& value) {
    // Takes the first configured word for the flag and falls back to the default constant when the
    // list is empty.
    const std::vector<std::string>& words =
        value->GetValue() ? FormatSettings.TrueBoolStrs : FormatSettings.FalseBoolStrs;
    const char* fallback = value->GetValue() ? DefaultTrueBoolStr : DefaultFalseBoolStr;
    output_->SetValue(words.empty() ? std::string(fallback) : words.front());
}

void TVisitor_ValueToSQLValue::VisitCurrency(const IPtr<IValueCurrency>& value) {
    // The scaled amount is read as scaled / 10^4, so 15000 renders as "1.5".
    output_->SetValue(DecimalText(value->GetCurrency().scaled, 4, FormatSettings.DecimalSeparator));
}

void TVisitor_ValueToSQLValue::VisitDate(const IPtr<IValueDate>& value) {
    // Dates are quoted around their own text, while the integer, Int64, binary and literal kinds
    // pass their text through unquoted.
    output_->SetValue(QuotedStr(value->GetText()));
}

void TVisitor_ValueToSQLValue::VisitFloat(const IPtr<IValueFloat>& value) {
    output_->SetValue(FloatToStr(value->GetFloat()));
}

void TVisitor_ValueToSQLValue::VisitInteger(const IPtr<IValueInteger>& value) {
    output_->SetValue(value->GetText());
}

void TVisitor_ValueToSQLValue::VisitInt64(const IPtr<IValueInt64>& value) {
    output_->SetValue(value->GetText());
}

void TVisitor_ValueToSQLValue::VisitLiteral(const IPtr<IValueLiteral>& value) {
    output_->SetValue(value->GetText());
}

void TVisitor_ValueToSQLValue::VisitNull() {
    // NULL is written bare, without quotes.
    output_->SetValue("NULL");
}

void TVisitor_ValueToSQLValue::VisitString(const IPtr<IValueString>& value) {
    output_->SetValue(value->GetQuotedValue());
}

std::string ValueToSQLText(const IPtr<IVisitable>& value) {
    // A fresh string value, whose metadata length of 0 cuts nothing, collects the literal; a null
    // value raises in Required before any visit.
    IPtr<IValueString> output = MakeAs<IValueString, TValueString>();
    IPtr<IValueVisitor> visitor = MakeAs<IValueVisitor, TVisitor_ValueToSQLValue>(output);
    Required(value)->Accept(visitor);
    return output->GetValue();
}
