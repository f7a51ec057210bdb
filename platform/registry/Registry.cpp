/*
 * Keeps the registry in one XML file and turns TRegistry calls into reads and rewrites of it. Each
 * operation builds a fresh TStoreDocument, which loads and checks the whole file before anything
 * is looked up. FindKey and Child locate key and value nodes by name, ignoring ASCII case. A write
 * edits that in-memory document and saves it whole with WriteAtomically. TRegistry itself holds
 * only the root key, the open key's path and an open flag, so nothing is cached between calls.
 */
#include "platform/registry/Registry.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The decoded form of one <value>; only the field that matches type is filled. ReadValue returns a
// default one, of type Unknown, for a value that is absent.
struct TStoredValue {
    TRegDataType type = TRegDataType::Unknown;
    std::string text;               // String, ExpandString
    uint32_t dword = 0;             // Integer
    std::vector<std::string> items; // MultiString
};

// The format attribute of <registry>: written into a new store and required by Load, which treats
// any other value as damage.
constexpr const char* kFormat = "1";

// ERegistryDamaged is what SetAsideDamagedStore catches to tell a broken file from one that merely
// could not be read.
[[noreturn]] void Damaged(const std::string& file, const std::string& why) {
    throw ERegistryDamaged(Format("The registry file %s is damaged: %s", file, why));
}

// Used for every key and value lookup and for the duplicate check, so "Count" and "COUNT" name the
// same entry.
bool SameName(std::string_view a, std::string_view b) {
    return SameText(a, b); // ASCII letters folded, nothing else
}

// Empty components are dropped: "\A\\B\" gives {"A", "B"}, while "" and "\" both give nothing,
// which means the root key itself.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

// The inverse of SplitPath, with no leading or doubled separators, so CurrentPath always comes out
// in this form.
std::string JoinPath(const std::vector<std::string>& parts) {
    std::string path;
    for (const auto& p : parts) {
        if (!path.empty())
            path += '\\';
        path += p;
    }
    return path;
}

// Texts that XML attributes keep exactly: valid UTF-8 without control characters.
bool IsPlainText(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Sequence length from the lead byte: C2–DF two, E0–EF three, F0–F4 four. Continuation
        // bytes, C0/C1 (overlong two-byte leads) and F5–FF give 0 and fail.
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        // Keeps the payload bits of the lead byte; each continuation byte then adds 6 bits. For C3
        // A9 that is 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, UTF-16 surrogates, U+FFFE/U+FFFF and
        // anything above U+10FFFF.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// Reads text in BinToHex form, either letter case, two digits per byte: "610962" gives "a", tab,
// "b". An odd length or a non-hex character gives nullopt, which Text reports as damage.
std::optional<std::string> FromHex(std::string_view s) {
    if (s.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string out;
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Texts that fail IsPlainText, such as "a\tb" with its tab, are stored as hex="610962", so any
// byte string can be read back unchanged.
void PutText(pugi::xml_node node, const std::string& text) {
    if (IsPlainText(text))
        node.append_attribute("data").set_value(text.c_str());
    else
        node.append_attribute("hex").set_value(BinToHex(text, true).c_str());
}

// Names go into attributes as they are, so they must be texts XML keeps exactly.
void CheckName(const std::string& name, const char* what) {
    // Names have no hex form, so an unfit name is refused before any node is made; the message
    // shows it in hex because it may not be printable.
    if (!IsPlainText(name))
        throw ERegistryException(
            Format("Invalid registry %s name (hex %s): control characters or invalid UTF-8", what,
                   BinToHex(name, true)));
}

// The spelling in a value's type attribute; Unknown has none.
const char* TypeName(TRegDataType type) {
    switch (type) {
    case TRegDataType::String:
        return "SZ";
    case TRegDataType::ExpandString:
        return "EXPAND_SZ";
    case TRegDataType::Integer:
        return "DWORD";
    case TRegDataType::MultiString:
        return "MULTI_SZ";
    default:
        return "";
    }
}

// Compared exactly, with case: any other spelling, or a missing attribute, gives Unknown, which
// Decode treats as damage.
TRegDataType TypeFromName(std::string_view name) {
    for (auto t :
         {TRegDataType::String, TRegDataType::ExpandString, TRegDataType::Integer, TRegDataType::MultiString})
        if (name == TypeName(t))
            return t;
    return TRegDataType::Unknown;
}

// The store file parsed and checked; a missing file is an empty store.
class TStoreDocument {
public:
    // Loading and checking happen here, so the constructor throws for a damaged or unreadable file
    // and each instance is a snapshot of the file taken now.
    explicit TStoreDocument(std::string file) : file_(std::move(file)) { Load(); }

    const std::string& File() const { return file_; }

    // The key node for a root and a path below it, created on the way when create is set.
    pugi::xml_node FindKey(const std::string& rootName, const std::vector<std::string>& parts, bool create) {
        // Level one below <registry> is the root key, named for instance "HKEY_CURRENT_USER". With
        // create set, each missing level is appended in turn.
        pugi::xml_node node = Child(doc_.document_element(), "key", rootName, create);
        for (const auto& p : parts) {
            // Without create, the first missing level ends the walk with a null node.
            if (!node)
                return {};
            node = Child(node, "key", p, create);
        }
        return node;
    }

    // Returns the first matching child; CheckKey refuses duplicates on load, so at most one can
    // match. A newly appended child keeps the caller's spelling of the name.
    static pugi::xml_node Child(pugi::xml_node parent, const char* element, const std::string& name,
                                bool create) {
        if (!parent)
            return {};
        for (pugi::xml_node c : parent.children(element))
            if (SameName(c.attribute("name").value(), name))
                return c;
        if (!create)
            return {};
        pugi::xml_node c = parent.append_child(element);
        c.append_attribute("name").set_value(name.c_str());
        return c;
    }

    // Public so that ReadValue can decode a node it found.
    TStoredValue Decode(pugi::xml_node value) const;

    void Save() const {
        std::ostringstream out;
        // Two-space indent, UTF-8; pugixml escapes the attribute text as it writes.
        doc_.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
        WriteAtomically(out.str());
    }

private:
    void Load();
    void CheckKey(pugi::xml_node key, int depth) const;
    std::string Text(pugi::xml_node node, const char* what) const;
    void WriteAtomically(const std::string& content) const;

    std::string file_;
    // Owns every node; the xml_node handles that FindKey and Child return are valid only while
    // this document lives.
    pugi::xml_document doc_;
};

void TStoreDocument::Load() {
    struct stat st {};
    // A missing file (ENOENT) becomes an empty store in memory; nothing is written until Save. Any
    // other stat error is a read failure, not damage.
    if (::stat(file_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw ERegistryException(
                Format("Could not read the registry file %s: %s", file_, std::strerror(errno)));
        doc_.append_child("registry").append_attribute("format").set_value(kFormat);
        return;
    }
    // A folder or device at the store's path counts as damage.
    if (!S_ISREG(st.st_mode))
        Damaged(file_, "not a regular file");
    // Only escape and line-end handling are on, so attribute values are not whitespace-converted.
    pugi::xml_parse_result result = doc_.load_file(file_.c_str(), pugi::parse_escapes | pugi::parse_eol);
    // I/O and memory failures stay plain ERegistryExceptions, so SetAsideDamagedStore does not
    // move a file that only could not be read.
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error ||
        result.status == pugi::status_out_of_memory)
        throw ERegistryException(
            Format("Could not read the registry file %s: %s", file_, result.description()));
    // Every other parse failure is damage and reports its byte offset; this includes an empty
    // file, which has no document element.
    if (!result)
        Damaged(file_, Format("%s at offset %d", result.description(), static_cast<int64_t>(result.offset)));
    pugi::xml_node root = doc_.document_element();
    if (std::strcmp(root.name(), "registry") != 0)
        Damaged(file_, "the root element is not <registry>");
    if (std::strcmp(root.attribute("format").value(), kFormat) != 0)
        Damaged(file_, Format("unknown format \"%s\"", root.attribute("format").value()));
    // Depth 0 is <registry> itself, where only <key> children are allowed.
    CheckKey(root, 0);
}

void TStoreDocument::CheckKey(pugi::xml_node key, int depth) const {
    // Caps the depth of this recursive walk.
    if (depth > 512)
        Damaged(file_, "keys nested too deeply");
    std::vector<std::string> keys, values;
    for (pugi::xml_node c : key.children()) {
        if (c.type() != pugi::node_element) {
            const char* text = c.value();
            // Text made only of spaces, tabs and line ends is allowed between elements; any other
            // text is damage.
            if (c.type() == pugi::node_pcdata && text[std::strspn(text, " \t\r\n")] != 0)
                Damaged(file_, Format("stray text in key \"%s\"", key.attribute("name").value()));
            continue;
        }
        std::string name = c.attribute("name").value();
        bool isKey = std::strcmp(c.name(), "key") == 0;
        bool isValue = !isKey && depth > 0 && std::strcmp(c.name(), "value") == 0;
        if (!isKey && !isValue)
            Damaged(file_, Format("unexpected element <%s>", c.name()));
        if (!c.attribute("name"))
            Damaged(file_, Format("a <%s> without a name", c.name()));
        // Keys are checked only against keys and values only against values, so a key and a value
        // may share a name.
        auto& seen = isKey ? keys : values;
        for (const auto& s : seen)
            if (SameName(s, name))
                Damaged(file_, Format("%s \"%s\" appears twice", c.name(), name));
        seen.push_back(name);
        if (isKey) {
            // An empty name or one holding "\" could never be reached through SplitPath.
            if (name.empty() || name.find('\\') != std::string::npos)
                Damaged(file_, Format("invalid key name \"%s\"", name));
            CheckKey(c, depth + 1);
        } else {
            // Decoded only for its checks, so one bad value anywhere fails the load of the whole
            // file.
            Decode(c);
        }
    }
}

std::string TStoreDocument::Text(pugi::xml_node node, const char* what) const {
    // With neither attribute the result is empty, because a missing pugixml attribute's value is
    // "".
    pugi::xml_attribute data = node.attribute("data"), hex = node.attribute("hex");
    if (data && hex)
        Damaged(file_, Format("%s has both data and hex", what));
    if (hex) {
        auto bytes = FromHex(hex.value());
        if (!bytes)
            Damaged(file_, Format("%s has malformed hex \"%s\"", what, hex.value()));
        return *bytes;
    }
    return data.value();
}

TStoredValue TStoreDocument::Decode(pugi::xml_node value) const {
    std::string name = value.attribute("name").value();
    std::string what = Format("value \"%s\"", name);
    TStoredValue v;
    v.type = TypeFromName(value.attribute("type").value());
    switch (v.type) {
    case TRegDataType::String:
    case TRegDataType::ExpandString:
        v.text = Text(value, what.c_str());
        break;
    case TRegDataType::Integer: {
        std::string text = value.attribute("data").value();
        uint64_t n = 0;
        // One to ten ASCII digits with no sign, then a range check: "4294967295" passes,
        // "4294967296" fails. Ten digits cannot overflow the 64-bit sum.
        bool ok = !text.empty() && text.size() <= 10;
        for (char c : text) {
            if (c < '0' || c > '9')
                ok = false;
            else
                n = n * 10 + static_cast<uint64_t>(c - '0');
        }
        if (!ok || n > 0xFFFFFFFFull)
            Damaged(file_, Format("%s holds no DWORD: \"%s\"", what, text));
        v.dword = static_cast<uint32_t>(n);
        break;
    }
    case TRegDataType::MultiString:
        // Items keep their file order; non-element children are skipped, and any element other
        // than <item> is damage.
        for (pugi::xml_node item : value.children()) {
            if (item.type() != pugi::node_element)
                continue;
            if (std::strcmp(item.name(), "item") != 0)
                Damaged(file_, Format("%s has an unexpected element <%s>", what, item.name()));
            v.items.push_back(Text(item, what.c_str()));
            // A NUL could only come from hex, and would break the raw form, where a NUL ends each
            // item.
            if (v.items.back().find('\0') != std::string::npos)
                Damaged(file_, Format("%s has an item with a NUL", what));
        }
        break;
    // Unknown lands here: a missing or misspelled type attribute.
    default:
        Damaged(file_, Format("%s has an unknown type \"%s\"", what, value.attribute("type").value()));
    }
    return v;
}

// Makes each prefix ending before a '/', then the whole path. For "/h/u" that is "/h", then
// "/h/u". Searching from pos + 1 skips a leading slash. Folders that already exist are accepted.
void MakeFolders(const std::string& folder) {
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        path = folder.substr(0, pos);
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw ERegistryException(
                Format("Could not create the folder %s: %s", path, std::strerror(errno)));
    }
}

// The temporary file sits beside the store, so the rename stays on one file system and replaces
// the store in one step. The fsync puts the data on disk before the name points at it.
void TStoreDocument::WriteAtomically(const std::string& content) const {
    size_t slash = file_.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolders(file_.substr(0, slash));
    std::string temp = TempNameBeside(file_, ".XXXXXX");
    // mkstemp fills in the XXXXXX in place and creates the file exclusively.
    int fd = ::mkstemp(temp.data());
    // errno is saved before close and unlink can change it. The temporary file is removed, so a
    // failed save leaves the old store untouched.
    auto fail = [&](const char* step) {
        int err = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        throw ERegistryException(
            Format("Could not write the registry file %s: %s (%s)", file_, std::strerror(err), step));
    };
    if (fd < 0) {
        int err = errno;
        throw ERegistryException(
            Format("Could not write the registry file %s: %s", file_, std::strerror(err)));
    }
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        // An interrupted write is retried; a write of zero bytes counts as failure so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("write");
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        fail("fsync");
    int closing = ::close(fd);
    // Set before the result is checked so that fail does not close the descriptor a second time.
    fd = -1;
    if (closing != 0)
        fail("close");
    if (::rename(temp.c_str(), file_.c_str()) != 0)
        fail("rename");
}

// Only an absolute value counts; unset, empty or relative gives "", and the caller falls back.
std::string EnvPath(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

} // namespace

// These names are the top-level <key> names; the function also serves as the check that a root key
// is valid.
std::string RootKeyName(HKEY rootKey) {
    switch (rootKey) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    default:
        throw ERegistryException(Format("Unknown root key %x", rootKey));
    }
}

// The root key is checked at construction; no file is read yet.
TRegistry::TRegistry(HKEY rootKey, std::string storeFile)
    : rootKey_(rootKey), storeFile_(storeFile.empty() ? DefaultStoreFileName() : std::move(storeFile)) {
    RootKeyName(rootKey_);
}

// Tries XDG_CONFIG_HOME, then HOME, then the home folder from the password database. Trailing
// slashes are trimmed, so "/cfg/" gives "/cfg/quorvel-export/registry.xml".
std::string TRegistry::DefaultStoreFileName() {
    std::string base = EnvPath("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = EnvPath("HOME");
        if (home.empty())
            if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
                home = pw->pw_dir;
        if (home.empty())
            throw ERegistryException(
                "Could not find the configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
        base = home + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/quorvel-export/registry.xml";
}

// The new key is checked before anything changes, so an invalid one leaves the open key as it was.
void TRegistry::SetRootKey(HKEY rootKey) {
    RootKeyName(rootKey);
    CloseKey();
    rootKey_ = rootKey;
}

namespace {
// With "A\B" open, key "C" gives {A, B, C} and "\C" gives {C}. With no open key the path starts
// from the root, and an empty key while open resolves to the open key itself.
std::vector<std::string> Resolve(const std::string& current, bool open, const std::string& key) {
    std::vector<std::string> parts;
    if (open && (key.empty() || key[0] != '\\'))
        parts = SplitPath(current);
    for (auto& p : SplitPath(key))
        parts.push_back(std::move(p));
    return parts;
}
} // namespace

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    std::vector<std::string> parts = Resolve(currentPath_, open_, key);
    TStoreDocument doc(storeFile_);
    // Looks first without creating, so opening an existing key never writes the file.
    pugi::xml_node node = doc.FindKey(RootKeyName(rootKey_), parts, false);
    if (!node) {
        if (!canCreate)
            return false;
        // Every component is checked, existing ones too, before any node is created.
        for (const auto& p : parts)
            CheckName(p, "key");
        doc.FindKey(RootKeyName(rootKey_), parts, true);
        doc.Save();
    }
    // Keeps the caller's spelling; later lookups ignore ASCII case, so it still finds the stored
    // key.
    currentPath_ = JoinPath(parts);
    open_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key) const {
    TStoreDocument doc(storeFile_);
    // For "\" on a new store this is false until the root key has a node.
    return static_cast<bool>(doc.FindKey(RootKeyName(rootKey_), Resolve(currentPath_, open_, key), false));
}

bool TRegistry::DeleteKey(const std::string& key) {
    std::vector<std::string> parts = Resolve(currentPath_, open_, key);
    if (parts.empty())
        throw ERegistryException("A root key cannot be deleted");
    TStoreDocument doc(storeFile_);
    pugi::xml_node node = doc.FindKey(RootKeyName(rootKey_), parts, false);
    if (!node)
        return false;
    // Removes the whole subtree.
    node.parent().remove_child(node);
    doc.Save();
    return true;
}

void TRegistry::RequireOpenKey() const {
    if (!open_)
        throw ERegistryException("No registry key is open");
}

namespace {
pugi::xml_node OpenNode(TStoreDocument& doc, HKEY root, const std::string& path, bool create) {
    return doc.FindKey(RootKeyName(root), SplitPath(path), create);
}
} // namespace

namespace {
// A missing key or value yields a default TStoredValue of type Unknown; Child returns null when
// given a null parent.
TStoredValue ReadValue(const TRegistry& reg, const std::string& name) {
    if (!reg.HasOpenKey())
        throw ERegistryException("No registry key is open");
    TStoreDocument doc(reg.StoreFileName());
    pugi::xml_node value =
        TStoreDocument::Child(OpenNode(doc, reg.RootKey(), reg.CurrentPath(), false), "value", name, false);
    if (!value)
        return {};
    return doc.Decode(value);
}

void WriteValue(TRegistry& reg, const std::string& name, const TStoredValue& v) {
    if (!reg.HasOpenKey())
        throw ERegistryException("No registry key is open");
    CheckName(name, "value");
    TStoreDocument doc(reg.StoreFileName());
    // The open key may have been deleted meanwhile; writing brings it back, as a created key would.
    pugi::xml_node key = OpenNode(doc, reg.RootKey(), reg.CurrentPath(), true);
    pugi::xml_node old = TStoreDocument::Child(key, "value", name, false);
    // A replacement is inserted before the old node and takes its stored name, so writing "COUNT"
    // over "Count" keeps "Count" and its place among the key's values. The type may change.
    pugi::xml_node value = old ? key.insert_child_before("value", old) : key.append_child("value");
    value.append_attribute("name").set_value(old ? old.attribute("name").value() : name.c_str());
    if (old)
        key.remove_child(old);
    value.append_attribute("type").set_value(TypeName(v.type));
    switch (v.type) {
    case TRegDataType::Integer:
        value.append_attribute("data").set_value(std::to_string(v.dword).c_str());
        break;
    case TRegDataType::MultiString:
        for (const auto& item : v.items)
            PutText(value.append_child("item"), item);
        break;
    default:
        PutText(value, v.text);
    }
    doc.Save();
}
} // namespace

bool TRegistry::ValueExists(const std::string& name) const {
    return ReadValue(*this, name).type != TRegDataType::Unknown;
}

// Sizes are in bytes of the decoded data: "abc" gives 3, and a MULTI_SZ {"a", "bc"} gives 1 + 2 +
// 3 = 6.
bool TRegistry::GetDataInfo(const std::string& name, TRegDataInfo& info) const {
    TStoredValue v = ReadValue(*this, name);
    info = {};
    if (v.type == TRegDataType::Unknown)
        return false;
    info.RegData = v.type;
    switch (v.type) {
    case TRegDataType::Integer:
        info.DataSize = 4;
        break;
    case TRegDataType::MultiString:
        info.DataSize = 1;
        for (const auto& item : v.items)
            info.DataSize += static_cast<int64_t>(item.size()) + 1;
        break;
    default:
        info.DataSize = static_cast<int64_t>(v.text.size());
    }
    return true;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
    return ReadValue(*this, name).type;
}

// Names come in file order and stored spelling; if the open key has been deleted, the null node
// has no children and the list is empty.
std::vector<std::string> TRegistry::GetValueNames() const {
    RequireOpenKey();
    TStoreDocument doc(storeFile_);
    std::vector<std::string> names;
    for (pugi::xml_node v : OpenNode(doc, rootKey_, currentPath_, false).children("value"))
        names.emplace_back(v.attribute("name").value());
    return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    RequireOpenKey();
    TStoreDocument doc(storeFile_);
    std::vector<std::string> names;
    for (pugi::xml_node k : OpenNode(doc, rootKey_, currentPath_, false).children("key"))
        names.emplace_back(k.attribute("name").value());
    return names;
}

// A missing key or value returns false without writing the file.
bool TRegistry::DeleteValue(const std::string& name) {
    RequireOpenKey();
    TStoreDocument doc(storeFile_);
    pugi::xml_node key = OpenNode(doc, rootKey_, currentPath_, false);
    pugi::xml_node value = TStoreDocument::Child(key, "value", name, false);
    if (!value)
        return false;
    key.remove_child(value);
    doc.Save();
    return true;
}

namespace {
[[noreturn]] void InvalidType(const std::string& name) {
    throw ERegistryException(Format("Invalid data type for '%s'", name));
}
} // namespace

std::string TRegistry::ReadString(const std::string& name) const {
    TStoredValue v = ReadValue(*this, name);
    if (v.type == TRegDataType::Unknown)
        return {};
    // An ExpandString is returned as stored, unexpanded.
    if (v.type != TRegDataType::String && v.type != TRegDataType::ExpandString)
        InvalidType(name);
    return v.text;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
    TStoredValue v = ReadValue(*this, name);
    if (v.type != TRegDataType::Integer)
        InvalidType(name);
    // The stored value is reinterpreted as signed: 4294967295 reads as -1.
    return static_cast<int32_t>(v.dword);
}

std::vector<std::string> TRegistry::ReadMultiString(const std::string& name) const {
    TStoredValue v = ReadValue(*this, name);
    if (v.type != TRegDataType::MultiString)
        InvalidType(name);
    return v.items;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    TStoredValue v;
    v.type = TRegDataType::String;
    v.text = value;
    WriteValue(*this, name, v);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    TStoredValue v;
    v.type = TRegDataType::ExpandString;
    v.text = value;
    WriteValue(*this, name, v);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
    TStoredValue v;
    v.type = TRegDataType::Integer;
    // The conversion wraps, so -1 is stored as "4294967295".
    v.dword = static_cast<uint32_t>(value);
    WriteValue(*this, name, v);
}

void TRegistry::WriteMultiString(const std::string& name, const std::vector<std::string>& items) {
    // Checked before the file is opened, so a refused list leaves the store untouched.
    for (const auto& item : items)
        if (item.find('\0') != std::string::npos)
            throw ERegistryException(Format("An item of the list '%s' holds a NUL character", name));
    TStoredValue v;
    v.type = TRegDataType::MultiString;
    v.items = items;
    WriteValue(*this, name, v);
}

std::string SetAsideDamagedStore(const std::string& storeFile, std::string* why) {
    try {
        // A sound or missing store answers empty; read failures other than damage propagate out of
        // this call.
        TStoreDocument check(storeFile);
        return {};
    } catch (const ERegistryDamaged& e) {
        if (why)
            *why = e.what();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    const std::string base = storeFile + ".damaged-" + date;
    // RenameNoReplace's result is 0 when the file was moved and EEXIST when the name is taken, so
    // the loop tries the plain name, then "~2" up to "~999".
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "~" + std::to_string(n);
        const int error = RenameNoReplace(storeFile, name);
        if (error == 0)
            return name;
        if (error != EEXIST)
            throw ERegistryException(Format("Could not set the damaged registry file %s aside: %s", storeFile,
                                            std::strerror(error)));
    }
    throw ERegistryException(
        Format("Could not set the damaged registry file %s aside: no free name", storeFile));
}
