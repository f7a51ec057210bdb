#pragma once
// String lists and components: the platform's TStrings/TStringList and the owned, named,
// notifying TComponent.

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

QX_EXCEPTION(EStreamError, Exception)
QX_EXCEPTION(EFCreateError, EStreamError) // "Cannot create file "%s". %s"
QX_EXCEPTION(EFOpenError, EStreamError)   // "Cannot open file "%s". %s"
QX_EXCEPTION(EReadError, EStreamError)    // "Stream read error"
QX_EXCEPTION(EWriteError, EStreamError)   // "Stream write error"
QX_EXCEPTION(EStringListError, EListError)
QX_EXCEPTION(EComponentError, Exception)

// Line break written by Text and SaveToFile.
inline constexpr const char* sLineBreak = "\r\n";

// Reads a whole file as bytes; raises EFOpenError naming the file, with the system's reason, when
// it cannot be opened or read (a folder among them).
std::string ReadFileBytes(const std::string& fileName);
// Creates or truncates the file and writes the bytes; raises EFCreateError when it cannot be
// created and EWriteError when not every byte reached it, each naming the file and the system's
// reason.
void WriteFileBytes(const std::string& fileName, std::string_view bytes);
// The name of a temporary file beside fileName, for writing it and renaming it into place: the
// name followed by suffix (a mkstemp pattern, say), with the name cut short so that the result
// stays within the longest file name (255 bytes) whenever fileName's own name does.
std::string TempNameBeside(const std::string& fileName, std::string_view suffix);

// An ordered list of texts, each with an optional object pointer (never owned).
class TStrings : public TObject {
    QX_CLASS(TStrings, TObject)
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, std::string_view s);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* obj);
    virtual void Insert(int index, std::string_view s) = 0;
    virtual void InsertObject(int index, std::string_view s, TObject* obj);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // The index the text landed at.
    virtual int Add(std::string_view s);
    virtual int AddObject(std::string_view s, TObject* obj);
    void Append(std::string_view s) { Add(s); }
    void AddStrings(const TStrings& other);
    virtual void Assign(const TStrings& other);
    virtual void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    virtual void BeginUpdate() { ++updateCount_; }
    virtual void EndUpdate() {
        if (updateCount_ > 0)
            --updateCount_;
    }
    int UpdateCount() const { return updateCount_; }

    std::string Strings(int index) const { return Get(index); }
    std::string operator[](int index) const { return Get(index); }
    void SetStrings(int index, std::string_view s) { Put(index, s); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* obj) { PutObject(index, obj); }

    // -1 when absent; compares as CompareStrings does.
    virtual int IndexOf(std::string_view s) const;
    int IndexOfName(std::string_view name) const;
    int IndexOfObject(const TObject* obj) const;

    // Every line followed by CR LF; reading splits at CR LF, LF or CR.
    std::string Text() const;
    virtual void SetText(std::string_view text);
    // Items joined by the delimiter; an item holding the quote, the delimiter or (unless strict)
    // a blank or control character is quoted, its quotes doubled.
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // DelimitedText with "," and '"' and the strict mode off.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char c) { delimiter_ = c; }
    char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char c) { quoteChar_ = c; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool b) { strictDelimiter_ = b; }
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }

    // name=value lines: a line without the separator has an empty name and value.
    std::string Names(int index) const;
    std::string Values(std::string_view name) const;
    // An empty value removes the line.
    void SetValues(std::string_view name, std::string_view value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, std::string_view value);

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    std::vector<std::string> ToVector() const;

protected:
    // Zero when equal; ignores ASCII case unless a list says otherwise.
    virtual int CompareStrings(std::string_view a, std::string_view b) const { return CompareText(a, b); }
    [[noreturn]] static void Error(int index) { throw EStringListError(Format(SListIndexError, index)); }

private:
    std::string JoinDelimited(char delimiter, char quoteChar, bool strict) const;
    void SplitDelimited(std::string_view text, char delimiter, char quoteChar, bool strict);

    int updateCount_ = 0;
    char delimiter_ = ',';
    char quoteChar_ = '"';
    char nameValueSeparator_ = '=';
    bool strictDelimiter_ = false;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
    QX_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    explicit TStringList(std::string_view text) { SetText(text); }

    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Get(int index) const override;
    void Put(int index, std::string_view s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* obj) override;
    void Insert(int index, std::string_view s) override;
    void InsertObject(int index, std::string_view s, TObject* obj) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(std::string_view s) override;
    int AddObject(std::string_view s, TObject* obj) override;
    void Exchange(int index1, int index2) override;
    int IndexOf(std::string_view s) const override;
    void EndUpdate() override;
    void SetText(std::string_view text) override;
    void Assign(const TStrings& other) override;

    // Binary search of a sorted list: true when found; index is where it is or would go.
    bool Find(std::string_view s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool b);

    // Called after every change (and once at the end of an update block).
    std::function<void(TStringList&)> OnChange;
    std::function<void(TStringList&)> OnChanging;

protected:
    int CompareStrings(std::string_view a, std::string_view b) const override {
        return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
    }

private:
    struct TItem {
        std::string text;
        TObject* object = nullptr;
    };
    void Changing();
    void Changed();
    void CheckIndex(int index) const {
        if (index < 0 || index >= Count())
            Error(index);
    }
    void InsertItem(int index, std::string_view s, TObject* obj);
    [[noreturn]] static void SortedError();

    std::vector<TItem> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    bool changedInUpdate_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// ---------------------------------------------------------------------------------------------
// Components

class TComponent;

enum TOperation { opInsert, opRemove };

// Class references of components: class-level creation with an owner, for forms and frames
// chosen by class at run time.
class TComponentMeta : public TMetaClass {
public:
    using TMetaClass::TMetaClass;
    // A new instance owned by owner (or by the caller when owner is null).
    virtual TComponent* Create(TComponent* owner) const = 0;
};
using TComponentClass = const TComponentMeta*;

template <class Self> class TComponentMetaOf : public TMetaClassOf<Self, TComponentMeta> {
public:
    using TMetaClassOf<Self, TComponentMeta>::TMetaClassOf;
    TComponent* Create(TComponent* owner) const override {
        if constexpr (std::is_constructible_v<Self, TComponent*> && !std::is_abstract_v<Self>)
            return new Self(owner);
        else
            throw EAbstractError(Format("Cannot create an instance of %s", this->ClassName()));
    }
};

// Component state bits.
inline constexpr unsigned csLoading = 1, csDestroying = 8;

// A named object that may own others and destroys them with itself, and tells those that asked
// (FreeNotification) when it goes. Implements IInterface without reference counting: an
// interface reference never frees a component.
class TComponent : public TObject, public virtual IInterface {
    QX_CLASS(TComponent, TObject, IInterface)
public:
    template <class S> using MetaOf = TComponentMetaOf<S>;

    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    const std::string& Name() const { return name_; }
    // Raises EComponentError for a name that is no identifier or is taken within the owner.
    virtual void SetName(std::string_view name);
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    // Raises EListError for an index out of range.
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // By name, ignoring ASCII case; null when none.
    TComponent* FindComponent(std::string_view name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Destroys every owned component, last first.
    void DestroyComponents();

    // Asks for a Notification(this-one, opRemove) on component when this one is destroyed,
    // and the other way round.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    unsigned ComponentState() const { return state_; }
    bool IsDestroying() const { return (state_ & csDestroying) != 0; }
    int64_t Tag = 0;

    // The class reference of this component, for creation by class.
    TComponentClass ComponentClass() const { return static_cast<TComponentClass>(ClassType()); }

protected:
    // Tells this component that component was inserted into or is leaving its owner, or (for
    // opRemove) is being destroyed; passed on to the owned components.
    virtual void Notification(TComponent* component, TOperation operation);
    // Marks the component and its owned ones as being destroyed.
    virtual void Destroying();

private:
    void InsertOwned(TComponent* component);
    void RemoveOwned(TComponent* component);
    void ValidateRename(TComponent* component, std::string_view currentName, std::string_view newName) const;

    std::string name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    unsigned state_ = 0;
};

bool IsValidIdent(std::string_view ident);

// Creation and release of components: an owned component is freed by its owner; an unowned one
// is held by the unique_ptr MakeComponent returns.
template <class T, class... Args> T* NewComponent(TComponent* owner, Args&&... args) {
    Assert(owner != nullptr, "NewComponent needs an owner; use MakeComponent");
    return new T(owner, std::forward<Args>(args)...);
}
template <class T, class... Args> std::unique_ptr<T> MakeComponent(Args&&... args) {
    return std::unique_ptr<T>(new T(nullptr, std::forward<Args>(args)...));
}
// Frees a component (owned or not) ahead of its owner and clears the pointer.
template <class T> void FreeAndNil(T*& component) {
    static_assert(std::is_base_of_v<TComponent, T>);
    delete std::exchange(component, nullptr);
}
