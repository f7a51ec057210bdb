/*
 * Holds the file helpers, the string-list classes and the component tree. ReadFileBytes and
 * WriteFileBytes move whole files as bytes; WriteFileBytes writes a temporary named by
 * TempNameBeside and renames it over the target. TStrings builds every operation (line text,
 * delimited text, name=value access, file load and save) on a few virtual primitives (Count, Get,
 * Insert, Delete, Clear, and optionally object access), and TStringList supplies them over a
 * vector, adding sorting, duplicate rules and change events that are held back inside
 * BeginUpdate/EndUpdate blocks. TComponent keeps a two-way owner/owned link and symmetric
 * free-notification links, and unhooks both as components are inserted, moved or destroyed.
 */
#include "platform/rtl/Classes.h"

#include "platform/rtl/Scope.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlankOrControl(char c) {
    // Unsigned compare, so bytes 0 to 32 count as blanks while UTF-8 bytes (128 and up) do not.
    return static_cast<unsigned char>(c) <= ' ';
}

// 0 once every byte is written, else the system's error.
int WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal before anything is written is retried, not reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // Treats a write that makes no progress as an I/O error rather than looping forever.
        if (n == 0)
            return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

std::string ReadFileBytes(const std::string& fileName) {
    auto fail = [&](int err) {
        return EFOpenError(Format("Cannot open file \"%s\". %s", fileName, std::strerror(err)));
    };
    // The handle closes through fclose on every exit, thrown ones included.
    std::unique_ptr<std::FILE, TCDeleter<std::fclose>> f(std::fopen(fileName.c_str(), "rb"));
    if (!f)
        throw fail(errno);
    // A folder opens like a file here; only reading it fails.
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode))
        throw fail(EISDIR);
    std::string data;
    char buf[65536];
    size_t n;
    // Cleared so that a failed read can be told from a stale errno; EIO stands in when fread set
    // none.
    errno = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        data.append(buf, n);
    if (std::ferror(f.get()))
        throw fail(errno ? errno : EIO);
    return data;
}

std::string TempNameBeside(const std::string& fileName, std::string_view suffix) {
    constexpr size_t kLongestName = 255; // NAME_MAX of the usual file systems
    const size_t slash = fileName.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t nameEnd = fileName.size();
    // Example: the 8-byte ".~XXXXXX" leaves room for 247 bytes, so a 300-byte name is cut to 247
    // bytes plus the suffix; a suffix of 255 bytes or more leaves no room at all.
    const size_t room = suffix.size() < kLongestName ? kLongestName - suffix.size() : 0;
    if (nameEnd - nameStart > room) {
        nameEnd = nameStart + room;
        // Cut before a whole character, not inside one.
        while (nameEnd > nameStart && (static_cast<unsigned char>(fileName[nameEnd]) & 0xC0) == 0x80)
            --nameEnd;
    }
    // Only the last path element is shortened; the directory part is kept, so the temporary stays
    // in the target's folder.
    return fileName.substr(0, nameEnd) + std::string(suffix);
}

void WriteFileBytes(const std::string& fileName, std::string_view bytes) {
    // Written beside the target and renamed over it only when every byte is down, so a failure
    // leaves the old file as it was. A symbolic link is written through, as opening it would.
    std::string target = fileName;
    std::error_code ec;
    // Resolved so that the rename replaces the file the link points at rather than the link
    // itself; if resolving fails, the link path is used as given.
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec)
            target = resolved.string();
    }
    // Computed only when a message needs it, and names the file as the caller gave it, made
    // absolute where possible.
    auto fullName = [&] {
        auto abs = std::filesystem::absolute(fileName, ec);
        return ec ? fileName : abs.string();
    };
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw EFCreateError(Format("Cannot create file \"%s\". %s", fullName(), std::strerror(EISDIR)));
        // An existing file keeps its permission bits on the replacement.
        mode = st.st_mode & 07777;
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe is written in place; it cannot be replaced by a file.
            int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0)
                throw EFCreateError(
                    Format("Cannot create file \"%s\". %s", fullName(), std::strerror(errno)));
            int err = WriteAll(fd, bytes);
            if (::close(fd) != 0 && !err)
                err = errno;
            if (err)
                throw EWriteError(Format("Cannot create file \"%s\". %s", fullName(), std::strerror(err)));
            return;
        }
    } else {
        // umask can only be read by setting it, so it is restored at once; a new file gets the
        // usual 0666 less the mask.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp = TempNameBeside(target, ".~XXXXXX");
    // mkstemp fills in the Xs in place and creates the file exclusively, with mode 0600; the
    // fchmod below applies the chosen mode.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EFCreateError(Format("Cannot create file \"%s\". %s", fullName(), std::strerror(errno)));
    (void)::fchmod(fd, mode); // a file system without modes still takes the bytes
    int err = WriteAll(fd, bytes);
    // A failed close can still lose buffered bytes (a full disk, a network share).
    if (::close(fd) != 0 && !err)
        err = errno;
    if (err) {
        ::unlink(temp.c_str());
        throw EWriteError(Format("Cannot create file \"%s\". %s", fullName(), std::strerror(err)));
    }
    // Within one folder rename replaces the target in a single step, so readers see either the old
    // or the new file.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        throw EFCreateError(Format("Cannot create file \"%s\". %s", fullName(), std::strerror(err)));
    }
}

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::Put(int index, std::string_view s) {
    // The default Put keeps the line's object by fetching it before the line is deleted and
    // reinserted.
    TObject* obj = GetObject(index);
    Delete(index);
    InsertObject(index, s, obj);
}

// Lists without objects keep these defaults: every object reads as null and stores are dropped.
TObject* TStrings::GetObject(int) const {
    return nullptr;
}
void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int index, std::string_view s, TObject* obj) {
    Insert(index, s);
    PutObject(index, obj);
}

int TStrings::Add(std::string_view s) {
    // The base Add always appends; a sorted list overrides it to insert in order.
    int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(std::string_view s, TObject* obj) {
    int index = Add(s);
    PutObject(index, obj);
    return index;
}

void TStrings::AddStrings(const TStrings& other) {
    // The bracket makes a list with change events report the whole batch once; the catch keeps the
    // update count balanced when a step throws.
    BeginUpdate();
    try {
        // Read first: other may be this list.
        int n = other.Count();
        // Because n is fixed first, adding a list to itself doubles it once instead of never
        // ending.
        for (int i = 0; i < n; ++i)
            AddObject(other.Get(i), other.GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
    if (&other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        // The format settings are copied before the lines, so the copy splits and joins text as
        // the source does.
        delimiter_ = other.delimiter_;
        quoteChar_ = other.quoteChar_;
        nameValueSeparator_ = other.nameValueSeparator_;
        strictDelimiter_ = other.strictDelimiter_;
        AddStrings(other);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Exchange(int index1, int index2) {
    // Both texts and objects are copied before anything is written, as the first Put changes
    // index1.
    std::string s1 = Get(index1), s2 = Get(index2);
    TObject *o1 = GetObject(index1), *o2 = GetObject(index2);
    Put(index1, s2);
    PutObject(index1, o2);
    Put(index2, s1);
    PutObject(index2, o1);
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    std::string s = Get(curIndex);
    TObject* obj = GetObject(curIndex);
    // newIndex is checked against the count that still includes the moved line, so 0 to Count-1
    // stays valid for the insert after the Delete.
    if (newIndex < 0 || newIndex >= Count())
        Error(newIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, obj);
}

int TStrings::IndexOf(std::string_view s) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0, n = Count(); i < n; ++i) {
        std::string s = Get(i);
        // Only the part before the first separator is compared; lines without one never match.
        size_t p = s.find(nameValueSeparator_);
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (GetObject(i) == obj)
            return i;
    return -1;
}

std::string TStrings::Text() const {
    std::string out;
    for (int i = 0, n = Count(); i < n; ++i) {
        // The last line also gets a break, so an empty list gives "" and one empty line gives
        // "\r\n".
        out += Get(i);
        out += sLineBreak;
    }
    return out;
}

void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    try {
        Clear();
        size_t i = 0;
        while (i < text.size()) {
            size_t start = i;
            while (i < text.size() && text[i] != '\r' && text[i] != '\n')
                ++i;
            // CR LF counts as one break, while LF CR counts as two; "a\r\nb\n" gives "a" and "b",
            // with no empty line for the trailing break, and "\n\n" gives two empty lines.
            Add(text.substr(start, i - start));
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::JoinDelimited(char delimiter, char quoteChar, bool strict) const {
    int n = Count();
    // A single empty line is written as two quotes, as "" would otherwise read back as an empty
    // list.
    if (n == 1 && Get(0).empty())
        return std::string(2, quoteChar);
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::string s = Get(i);
        // With the defaults, a b and x"y join as "a b","x""y"; an empty item among others stays
        // unquoted, so "" and a give ,a.
        bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == '\0' || c == quoteChar || c == delimiter || (!strict && IsBlankOrControl(c));
        });
        if (quote) {
            std::string q(1, quoteChar);
            for (char c : s) {
                q += c;
                if (c == quoteChar)
                    q += c;
            }
            q += quoteChar;
            s = std::move(q);
        }
        if (i > 0)
            out += delimiter;
        out += s;
    }
    return out;
}

void TStrings::SplitDelimited(std::string_view text, char delimiter, char quoteChar, bool strict) {
    // Blanks include the NUL byte here so that no byte stops the scan: the text is bytes, not a
    // terminated string.
    auto skippable = [&](size_t p) { return p < text.size() && !strict && IsBlankOrControl(text[p]); };
    BeginUpdate();
    try {
        Clear();
        size_t p = 0;
        while (skippable(p))
            ++p;
        while (p < text.size()) {
            std::string item;
            // A quoted item ends at a lone quote and a doubled quote gives one; an unterminated
            // quote takes the rest of the text, and any text right after the closing quote starts
            // a new item, so "a"b gives a and b.
            if (text[p] == quoteChar) {
                ++p;
                while (p < text.size()) {
                    if (text[p] == quoteChar) {
                        if (p + 1 < text.size() && text[p + 1] == quoteChar) {
                            item += quoteChar;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    item += text[p++];
                }
            } else {
                size_t start = p;
                // Unless strict, a blank also ends an unquoted item, so "a b" splits into a and b.
                while (p < text.size() && text[p] != delimiter && (strict || !IsBlankOrControl(text[p])))
                    ++p;
                item.assign(text.substr(start, p - start));
            }
            Add(item);
            while (skippable(p))
                ++p;
            if (p < text.size() && text[p] == delimiter) {
                // A delimiter that is the text's very last byte adds a final empty item, so "a,"
                // gives a and an empty item.
                if (p + 1 == text.size())
                    Add("");
                ++p;
                while (skippable(p))
                    ++p;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::DelimitedText() const {
    return JoinDelimited(delimiter_, quoteChar_, strictDelimiter_);
}

void TStrings::SetDelimitedText(std::string_view text) {
    SplitDelimited(text, delimiter_, quoteChar_, strictDelimiter_);
}

std::string TStrings::CommaText() const {
    return JoinDelimited(',', '"', false);
}

void TStrings::SetCommaText(std::string_view text) {
    SplitDelimited(text, ',', '"', false);
}

std::string TStrings::Names(int index) const {
    std::string s = Get(index);
    size_t p = s.find(nameValueSeparator_);
    // A line without the separator has an empty name.
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::Values(std::string_view name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    // A new line goes to the end; an existing one is replaced in place, spelled with the name as
    // given now.
    if (!value.empty()) {
        std::string line = std::string(name) + nameValueSeparator_ + std::string(value);
        if (i < 0)
            Add(line);
        else
            Put(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStrings::ValueFromIndex(int index) const {
    if (index < 0)
        return {};
    std::string s = Get(index);
    size_t p = s.find(nameValueSeparator_);
    // A line without the separator has no value (not the line less its first character).
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, std::string_view value) {
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0) {
        // With no line to change, a line with an empty name is appended, such as "=value".
        Add(std::string(1, nameValueSeparator_) + std::string(value));
        return;
    }
    // The current name is kept and only the value is replaced.
    Put(index, Names(index) + nameValueSeparator_ + std::string(value));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    // Any line break style is accepted on loading, while saving writes CR LF.
    SetText(ReadFileBytes(fileName));
}

void TStrings::SaveToFile(const std::string& fileName) const {
    WriteFileBytes(fileName, Text());
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> out;
    for (int i = 0, n = Count(); i < n; ++i)
        out.push_back(Get(i));
    return out;
}

// ---------------------------------------------------------------------------------------------
// TStringList

void TStringList::SortedError() {
    throw EStringListError("Operation not allowed on sorted list");
}

void TStringList::Changing() {
    // Inside an update block OnChanging is not called, not even once for the block.
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(*this);
}

void TStringList::Changed() {
    if (UpdateCount() > 0) {
        // Recorded so that EndUpdate can fire OnChange once for the whole block.
        changedInUpdate_ = true;
        return;
    }
    if (OnChange)
        OnChange(*this);
}

void TStringList::EndUpdate() {
    TStrings::EndUpdate();
    // Only the outermost EndUpdate fires the held change.
    if (UpdateCount() == 0 && changedInUpdate_) {
        changedInUpdate_ = false;
        if (OnChange)
            OnChange(*this);
    }
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, std::string_view s) {
    // A new text could break the sorted order, so a sorted list refuses it.
    if (sorted_)
        SortedError();
    CheckIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].text = std::string(s);
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* obj) {
    CheckIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].object = obj;
    Changed();
}

void TStringList::InsertItem(int index, std::string_view s, TObject* obj) {
    Changing();
    // Takes the index on trust; callers check it, or take it from Find, which keeps it within 0 to
    // Count.
    items_.insert(items_.begin() + index, TItem{std::string(s), obj});
    Changed();
}

void TStringList::Insert(int index, std::string_view s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, std::string_view s, TObject* obj) {
    if (sorted_)
        SortedError();
    // Count itself is allowed and appends.
    if (index < 0 || index > Count())
        Error(index);
    InsertItem(index, s, obj);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no events.
    if (items_.empty())
        return;
    Changing();
    items_.clear();
    Changed();
}

int TStringList::Add(std::string_view s) {
    return AddObject(s, nullptr);
}

int TStringList::AddObject(std::string_view s, TObject* obj) {
    int index;
    if (!sorted_) {
        index = Count();
    } else if (Find(s, index)) {
        switch (duplicates_) {
        case TDuplicates::dupIgnore:
            // The existing item's index is returned and nothing is inserted.
            return index;
        case TDuplicates::dupError:
            throw EStringListError("String list does not allow duplicates");
        case TDuplicates::dupAccept:
            // With dupAccept, Find returns the first of the equal run, so the new item goes before
            // its equals.
            break;
        }
    }
    InsertItem(index, s, obj);
    return index;
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    Changed();
}

int TStringList::IndexOf(std::string_view s) const {
    if (!sorted_)
        return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(std::string_view s, int& index) const {
    // The search relies on the list being in CompareStrings order; on an unsorted list the result
    // means nothing.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without dupAccept any equal item will do and lo = mid ends the loop at once;
                // with dupAccept the search keeps going left to the first equal. Example: in a, b,
                // c, "b" gives index 1 and true, and "bb" gives index 2 and false.
                if (duplicates_ != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    if (items_.size() < 2)
        return;
    Changing();
    // Stable, so items comparing equal (say, differing only in case) keep their order.
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const TItem& a, const TItem& b) { return CompareStrings(a.text, b.text) < 0; });
    Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
    if (sorted_ || items_.size() < 2)
        return;
    // Sort an index permutation so that the callback sees the list as it stands.
    std::vector<int> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Comparison happens before Changing, so a callback that throws leaves the list and its events
    // untouched.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    Changing();
    std::vector<TItem> sorted;
    sorted.reserve(items_.size());
    for (int i : order)
        sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
    items_ = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    if (sorted_ == sorted)
        return;
    // Turning sorting on sorts first; turning it off keeps the current order.
    if (sorted)
        Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool b) {
    if (caseSensitive_ == b)
        return;
    caseSensitive_ = b;
    // The order depends on the comparison, so a sorted list is re-sorted under the new rule.
    if (sorted_)
        Sort();
}

void TStringList::SetText(std::string_view text) {
    // The constructor's call lands here and runs the base line splitting.
    TStrings::SetText(text);
}

void TStringList::Assign(const TStrings& other) {
    if (&other == this)
        return;
    if (auto* list = dynamic_cast<const TStringList*>(&other)) {
        // Take the items before the flags, as the source's order already suits its own flags.
        BeginUpdate();
        Clear();
        // Unsorted while copying, AddObject appends in the source's order with no searching or
        // duplicate checks; the flag is then set directly, so no re-sort follows.
        sorted_ = false;
        duplicates_ = list->duplicates_;
        caseSensitive_ = list->caseSensitive_;
        TStrings::Assign(other);
        sorted_ = list->sorted_;
        // The outer bracket makes the whole assignment fire OnChange at most once.
        EndUpdate();
        return;
    }
    TStrings::Assign(other);
}

// ---------------------------------------------------------------------------------------------
// TComponent

bool IsValidIdent(std::string_view ident) {
    if (ident.empty())
        return false;
    // Only ASCII letters and underscore start a name; any other byte, UTF-8 included, is refused.
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(ident[0]))
        return false;
    return std::all_of(ident.begin() + 1, ident.end(),
                       [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

TComponent::TComponent(TComponent* owner) {
    // A new component is unnamed, so inserting it into its owner never meets a name clash.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The whole owned tree is marked before anything is freed, so notified code can see
    // IsDestroying on any part.
    Destroying();
    // Tell every holder that asked; each drops its pointer in Notification.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        // This component is taken off the other's list first, so the RemoveFreeNotification in its
        // Notification finds nothing left to erase here.
        std::erase(other->freeNotifies_, this);
        other->Notification(this, opRemove);
    }
    // Owned components go before this one leaves its owner, and each one's destructor runs this
    // same sequence.
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
    // The guard stops a subtree that is already marked from being walked again.
    if (state_ & csDestroying)
        return;
    state_ |= csDestroying;
    for (TComponent* c : components_)
        c->Destroying();
}

HRESULT TComponent::QueryInterface(const TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

void TComponent::ValidateRename(TComponent* component, std::string_view currentName,
                                std::string_view newName) const {
    // A change of case only, or to an empty name, skips the lookup, as FindComponent would find
    // the component itself or nothing.
    if (component && !SameText(currentName, newName) && component->owner_ == this && !newName.empty() &&
        FindComponent(newName))
        throw EComponentError(Format("A component named %s already exists", newName));
}

void TComponent::SetName(std::string_view name) {
    if (name_ == name)
        return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(Format("'%s' is not a valid component name", name));
    // Checked before the assignment, so a clash leaves the old name in place.
    if (owner_)
        owner_->ValidateRename(this, name_, name);
    name_ = std::string(name);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        RaiseListIndexError(index);
    return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!owner_)
        return -1;
    // A linear search of the owner's list; -1 when unowned.
    auto it = std::find(owner_->components_.begin(), owner_->components_.end(), this);
    return it == owner_->components_.end() ? -1 : static_cast<int>(it - owner_->components_.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty())
        return nullptr;
    // Only directly owned components are searched, and the first case-insensitive match wins.
    for (TComponent* c : components_)
        if (SameText(c->name_, name))
            return c;
    return nullptr;
}

void TComponent::InsertOwned(TComponent* component) {
    // These two only link and unlink both sides, with no checks or notifications; InsertComponent
    // and RemoveComponent add those.
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::RemoveOwned(TComponent* component) {
    std::erase(components_, component);
    component->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    Assert(component != nullptr && component != this, "A component cannot own itself");
    // Inserting into the current owner again changes nothing.
    if (component->owner_ == this)
        return;
    // Walks up from this owner; for example, if A owns B, B->InsertComponent(A) meets A on the way
    // and throws.
    for (TComponent* o = this; o; o = o->owner_)
        if (o == component)
            throw EComponentError("A component cannot own one of its owners");
    // Checked here too: two owned components of one name would make FindComponent ambiguous.
    if (!component->name_.empty() && FindComponent(component->name_))
        throw EComponentError(Format("A component named %s already exists", component->name_));
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    InsertOwned(component);
    // This owner and its owned components, the newcomer among them, are told of the insert.
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->owner_ != this)
        return;
    // Told before unlinking, so the leaving component is still listed and hears about itself.
    Notification(component, opRemove);
    RemoveOwned(component);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Unlinked first, so the destructor finds no owner and does not remove itself again.
        RemoveComponent(c);
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this)
        return;
    // Components of one owner already hear of each other through it.
    if (owner_ && component->owner_ == owner_)
        return;
    // Links go both ways and are never duplicated, so either side's destruction reaches the other.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component)
        return;
    std::erase(freeNotifies_, component);
    // Both directions are dropped, so neither side is told later.
    std::erase(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // Last first, re-checking the bound: a notified component may remove others.
    size_t i = components_.size();
    while (i > 0) {
        --i;
        components_[i]->Notification(component, operation);
        // Clamped because the call may have shrunk the list; the loop then goes on from the new
        // end.
        i = std::min(i, components_.size());
    }
}
