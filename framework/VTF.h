#pragma once
// Value objects: counted holders of one typed value with its metadata, a change subject that tells
// observers of every change, equality and hashing, and dispatch to visitors by kind.
// Texts are bytes: lengths, positions and counts are byte counts, as the rest of the program's text.

#include "framework/Metadata.h"
#include "framework/Patterns.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Variants.h"

#include <cstdint>
#include <string>

struct IValue : virtual IInterface {
    QX_INTERFACE_ID("{5D3A083B-7699-4C20-B219-96F965899133}")
    // Made on first call by the value's CreateMetadata and kept.
    virtual IPtr<IMetadata> GetMetadata() = 0;
    virtual int32_t GetHashCode() = 0;
    // Raises EIntfCastError when other is not a value of the same kind.
    virtual bool Equals(const IInterfacePtr& other) = 0;
};

struct IValueString : virtual IValue {
    QX_INTERFACE_ID("{235B88A5-0171-46D9-9E86-E5891A2E78DB}")
    // The value in single quotes, inner single quotes doubled.
    virtual std::string GetQuotedValue() = 0;
    virtual void Clear() = 0;
    // Case-sensitive, byte by byte.
    virtual bool EqualsText(const std::string& s) = 0;
    virtual bool EqualsValue(const IPtr<IValueString>& other) = 0;
    virtual std::string GetValue() = 0;
    // Inserts before the 1-based index; past the end appends.
    virtual void Insert(int32_t index, const std::string& subStr) = 0;
    virtual bool IsEmpty() = 0;
    virtual int32_t GetLength() = 0;
    // Removes count bytes from the 1-based index, stopping at the end.
    virtual void Delete(int32_t index, int32_t count) = 0;
    // Replaces count bytes from the 1-based start by subStr.
    virtual void Replace(int32_t start, int32_t count, const std::string& subStr) = 0;
    // Ignoring the case of ASCII letters.
    virtual bool SameText(const std::string& s) = 0;
    // Cut to the metadata's Length when that is not 0; observers are told of every change.
    virtual void SetValue(const std::string& value) = 0;
    virtual void Assign(const IPtr<IValueString>& other) = 0;
    // count bytes from the 1-based index, fewer at the end.
    virtual std::string Copy(int32_t index, int32_t count) = 0;
    virtual void LowerCase() = 0;
    virtual void UpperCase() = 0;
};

struct IValueBoolean : virtual IValue {
    QX_INTERFACE_ID("{D7F22745-1666-4629-A268-060E641F6486}")
    virtual bool GetValue() = 0;
    virtual bool IsFalse() = 0;
    virtual bool IsTrue() = 0;
    virtual void SetValue(bool value) = 0;
    // Inverts the flag and returns the new value.
    virtual bool Toggle() = 0;
};

// A decimal number kept as digits and a scale: Unscaled / 10^Scale.
struct TBcd {
    int64_t Unscaled = 0;
    uint8_t Scale = 0;
};

// The kinds a SQL visitor can render that this framework has no value class for; each needs only
// the one reading operation the visitor uses.
struct IValueBCD : virtual IValue {
    QX_INTERFACE_ID("{1949AB1E-567C-4607-9FAD-85FC2506E6AE}")
    virtual TBcd GetBcd() = 0;
};
struct IValueCurrency : virtual IValue {
    QX_INTERFACE_ID("{C247AFBC-8BE7-478F-8059-4864C835304D}")
    virtual Currency GetCurrency() = 0;
};
struct IValueFloat : virtual IValue {
    QX_INTERFACE_ID("{E3C6B919-67FA-4C72-9F3A-0727CDAEE136}")
    virtual double GetFloat() = 0;
};
// Kinds that supply their own SQL text.
struct IValueText : virtual IValue {
    QX_INTERFACE_ID("{9E082B31-2770-4255-9087-53EA4E8BCB09}")
    virtual std::string GetText() = 0;
};
struct IValueBinary : virtual IValueText {
    QX_INTERFACE_ID("{FE27E6E9-4F54-42A4-847A-A259DBCD349A}")
};
struct IValueDate : virtual IValueText {
    QX_INTERFACE_ID("{30C6AE32-7211-4D82-8AA7-5B86BB9ABF6A}")
};
struct IValueInteger : virtual IValueText {
    QX_INTERFACE_ID("{B79AE08B-2B91-438E-844B-CC70BDF4582C}")
};
struct IValueInt64 : virtual IValueText {
    QX_INTERFACE_ID("{CC6DCA51-ACA7-4C0A-AE7B-81AE6A186B6E}")
};
struct IValueLiteral : virtual IValueText {
    QX_INTERFACE_ID("{431ED50E-F075-41FF-8B9E-3BB00F6C8820}")
};

struct IAnyValueVisitor : virtual IInterface {
    QX_INTERFACE_ID("{A09275D5-F58D-4C76-9782-62FF6AFB0410}")
    virtual void Visit(const IPtr<IValue>& value) = 0;
};

struct IValueVisitor : virtual IInterface {
    QX_INTERFACE_ID("{1EC72B09-6E3D-49B6-8F46-03BD4124AF40}")
    virtual void VisitBCD(const IPtr<IValueBCD>& value) = 0;
    virtual void VisitBinary(const IPtr<IValueBinary>& value) = 0;
    virtual void VisitBoolean(const IPtr<IValueBoolean>& value) = 0;
    virtual void VisitCurrency(const IPtr<IValueCurrency>& value) = 0;
    virtual void VisitDate(const IPtr<IValueDate>& value) = 0;
    virtual void VisitFloat(const IPtr<IValueFloat>& value) = 0;
    virtual void VisitInteger(const IPtr<IValueInteger>& value) = 0;
    virtual void VisitInt64(const IPtr<IValueInt64>& value) = 0;
    virtual void VisitLiteral(const IPtr<IValueLiteral>& value) = 0;
    virtual void VisitNull() = 0;
    virtual void VisitString(const IPtr<IValueString>& value) = 0;
};

// Answers ISubject through a change subject made on first request.
class TValue : public TInterfacedObject,
               public IVisitable,
               public INotifyObserver,
               public TSubjectDelegate,
               public virtual IValue {
    QX_CLASS(TValue, TInterfacedObject, IVisitable, INotifyObserver, ISubject, IValue)
public:
    // Hands the value to a visitor answering IAnyValueVisitor; others are ignored.
    void Accept(const IInterfacePtr& visitor) override;
    virtual IPtr<IMetadata> CreateMetadata() = 0;
    // Updates the observer with this value.
    void NotifyObserver(const IPtr<IObserver>& observer) override;
    IPtr<IMetadata> GetMetadata() override;
    bool HasMetadata() const { return static_cast<bool>(metadata_); }

private:
    IPtr<IMetadata> metadata_;
};

class TValueCustomString : public TValue, public virtual IValueString {
    QX_CLASS(TValueCustomString, TValue, IValueString)
public:
    std::string GetQuotedValue() override;
    void Clear() override;
    bool EqualsText(const std::string& s) override;
    bool EqualsValue(const IPtr<IValueString>& other) override;
    void Insert(int32_t index, const std::string& subStr) override;
    bool IsEmpty() override;
    int32_t GetLength() override;
    void Delete(int32_t index, int32_t count) override;
    void Replace(int32_t start, int32_t count, const std::string& subStr) override;
    bool SameText(const std::string& s) override;
    void Assign(const IPtr<IValueString>& other) override;
    std::string Copy(int32_t index, int32_t count) override;
    void LowerCase() override;
    void UpperCase() override;
    // djb2 over the bytes: 5381, then hash * 33 + byte, wrapping at 32 bits.
    int32_t GetHashCode() override;
    bool Equals(const IInterfacePtr& other) override;
};

class TValueString : public TValueCustomString {
    QX_CLASS(TValueString, TValueCustomString)
public:
    explicit TValueString(const std::string& text = {});
    static IPtr<IValueString> New(const std::string& text);

    void Accept(const IInterfacePtr& visitor) override;
    IPtr<IMetadata> CreateMetadata() override;
    std::string GetValue() override { return text_; }
    void SetValue(const std::string& value) override;

private:
    std::string text_;
};

class TValueCustomBoolean : public TValue, public virtual IValueBoolean {
    QX_CLASS(TValueCustomBoolean, TValue, IValueBoolean)
public:
    bool IsFalse() override { return !GetValue(); }
    bool IsTrue() override { return GetValue(); }
    bool Toggle() override;
    int32_t GetHashCode() override { return GetValue() ? 1 : 0; }
    bool Equals(const IInterfacePtr& other) override;
};

class TValueBoolean : public TValueCustomBoolean {
    QX_CLASS(TValueBoolean, TValueCustomBoolean)
public:
    // Stores the flag as it is, without notifying.
    explicit TValueBoolean(bool value = false) : value_(value) {}

    void Accept(const IInterfacePtr& visitor) override;
    IPtr<IMetadata> CreateMetadata() override;
    bool GetValue() override { return value_; }
    void SetValue(bool value) override;

private:
    bool value_;
};

// Writes a value's SQL literal into Output (through Output's SetValue, so its limit and observers apply).
class TVisitor_ValueToSQLValue : public TInterfacedObject, public IValueVisitor {
    QX_CLASS(TVisitor_ValueToSQLValue, TInterfacedObject, IValueVisitor)
public:
    // Raises for no output.
    explicit TVisitor_ValueToSQLValue(const IPtr<IValueString>& output);

    void VisitBCD(const IPtr<IValueBCD>& value) override;
    void VisitBinary(const IPtr<IValueBinary>& value) override;
    void VisitBoolean(const IPtr<IValueBoolean>& value) override;
    void VisitCurrency(const IPtr<IValueCurrency>& value) override;
    void VisitDate(const IPtr<IValueDate>& value) override;
    void VisitFloat(const IPtr<IValueFloat>& value) override;
    void VisitInteger(const IPtr<IValueInteger>& value) override;
    void VisitInt64(const IPtr<IValueInt64>& value) override;
    void VisitLiteral(const IPtr<IValueLiteral>& value) override;
    void VisitNull() override;
    void VisitString(const IPtr<IValueString>& value) override;

private:
    IPtr<IValueString> output_;
};

// The value's SQL literal as the visitor writes it.
std::string ValueToSQLText(const IPtr<IVisitable>& value);
