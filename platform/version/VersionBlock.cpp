/*
 * Finds a version block inside an ELF executable, either a file on disk or an image already in
 * memory, and parses it into key/value strings. TSource hides where the bytes come from.
 * TElfReader walks the ELF header, the section header table and the section name table through it,
 * and hands the bytes of the section named kVersionSectionName to ParseVersionBlock. A source that
 * is not ELF, has no section headers or lacks that section yields no block, while a damaged ELF
 * file or block throws EVersionInfoError. Offsets and lengths taken from the file are checked
 * against the source's size before anything is read or allocated.
 */
#include "platform/version/VersionBlock.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Limits that no real block or string table comes near; they keep a damaged header from making
// us allocate the size it claims.
constexpr uint64_t kMaxBlockSize = 1u << 20;
constexpr uint64_t kMaxNameTableSize = 64u << 20;

// ELF section type whose section occupies no bytes in the file, so its offset and size point at
// nothing to read.
constexpr uint32_t kShtNobits = 8;
// ELF marker in the header's name table index field: the real index is too large for it and sits
// in the link field of section header 0.
constexpr uint32_t kShnXindex = 0xFFFF;

// Random access to the bytes of a file or of an image in memory.
class TSource {
public:
    virtual ~TSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly count bytes at offset, which the caller has checked lie inside Size().
    virtual void Read(uint64_t offset, void* out, size_t count) const = 0;
};

// Reads straight from a caller's buffer, which must stay alive and unchanged while a reader uses
// it; bounds are checked by the reader, not here.
class TMemorySource : public TSource {
public:
    TMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    void Read(uint64_t offset, void* out, size_t count) const override {
        // Skips the copy when nothing is asked for, so an empty image with a null data pointer
        // never reaches memcpy.
        if (count)
            std::memcpy(out, data_ + offset, count);
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class TFileSource : public TSource {
public:
    explicit TFileSource(const std::string& name) : name_(name) {
        // Non-blocking, so that a FIFO given by name is refused below instead of waiting for a writer.
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            throw EVersionInfoError(Format("Could not open %s: %s", name, std::strerror(errno)));
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            // errno is saved first because close may overwrite it before the message is built.
            int err = errno;
            ::close(fd_);
            throw EVersionInfoError(Format("Could not read %s: %s", name, std::strerror(err)));
        }
        // Only a regular file has a size from fstat that pread can cover; devices, directories and
        // FIFOs are refused here.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw EVersionInfoError(Format("Could not read %s: not a regular file", name));
        }
        // The size is taken once at open; a file that gets shorter later is caught in Read.
        size_ = static_cast<uint64_t>(st.st_size);
    }
    ~TFileSource() override { ::close(fd_); }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    uint64_t Size() const override { return size_; }
    void Read(uint64_t offset, void* out, size_t count) const override {
        auto* p = static_cast<char*>(out);
        // pread may return fewer bytes than asked, so the loop resumes at the advanced offset
        // until all count bytes have arrived.
        while (count > 0) {
            ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means end of file before the size checked earlier, that is, the file shrank
            // after it was opened.
            if (n <= 0)
                throw EVersionInfoError(
                    Format("Could not read %s: %s", name_, n < 0 ? std::strerror(errno) : "the file shrank"));
            p += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<size_t>(n);
        }
    }

private:
    std::string name_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Keeps references to the source and the name, so it must not outlive either; each caller builds
// and runs it within one expression.
class TElfReader {
public:
    TElfReader(const TSource& src, const std::string& name) : src_(src), name_(name) {}

    std::optional<TVersionBlock> Run() {
        uint8_t ident[16] = {};
        // Fewer than four bytes or a different magic means the source is not ELF at all, which
        // yields no block rather than an error.
        if (src_.Size() < 4)
            return std::nullopt;
        src_.Read(0, ident, 4);
        if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F')
            return std::nullopt;
        if (src_.Size() < 16)
            Fail("the ELF header is truncated");
        src_.Read(0, ident, 16);
        // Class 1 is 32-bit and 2 is 64-bit; byte order 1 is little-endian and 2 big-endian.
        if (ident[4] != 1 && ident[4] != 2)
            Fail(Format("unknown ELF class %d", ident[4]));
        if (ident[5] != 1 && ident[5] != 2)
            Fail(Format("unknown ELF byte order %d", ident[5]));
        is64_ = ident[4] == 2;
        bigEndian_ = ident[5] == 2;

        std::vector<uint8_t> header = Bytes(0, is64_ ? 64 : 52, "the ELF header");
        // Offsets per the ELF header layout: the section header offset at 40 (64-bit) or 32
        // (32-bit), then entry size, count and name table index as 2-byte fields.
        uint64_t shoff = is64_ ? Get(header, 40, 8) : Get(header, 32, 4);
        uint64_t shentsize = Get(header, is64_ ? 58 : 46, 2);
        uint64_t shnum = Get(header, is64_ ? 60 : 48, 2);
        uint64_t shstrndx = Get(header, is64_ ? 62 : 50, 2);
        if (shoff == 0)
            return std::nullopt;
        // The entry size must cover every field Section reads; larger entries are allowed and
        // simply stepped over.
        if (shentsize < (is64_ ? 64u : 40u))
            Fail(Format("section header size %d is too small", shentsize));
        shoff_ = shoff;
        shentsize_ = shentsize;
        if (shnum == 0 || shstrndx == kShnXindex) {
            // Counts too big for the header live in the first section header.
            TSection first = Section(0, 1);
            if (shnum == 0)
                shnum = first.size;
            if (shstrndx == kShnXindex)
                shstrndx = first.link;
        }
        if (shnum == 0 || shstrndx == 0)
            return std::nullopt;
        // Example: a 10000-byte file with headers at 9000 and entry size 64 has room for 15
        // headers, so a count of 16 fails; min keeps the subtraction from wrapping when the offset
        // lies past the end.
        if (shnum > (src_.Size() - std::min(shoff, src_.Size())) / shentsize)
            Fail("the section headers lie outside the file");
        if (shstrndx >= shnum)
            Fail(Format("the section name table index %d is out of range", shstrndx));

        TSection names = Section(shstrndx, shnum);
        if (names.type == kShtNobits)
            Fail("the section name table has no data");
        if (names.size > kMaxNameTableSize)
            Fail("the section name table is too large");
        std::vector<uint8_t> table = Bytes(names.offset, names.size, "the section name table");

        const std::string_view wanted(kVersionSectionName);
        // Index 0 is the null section; the first section whose name matches wins.
        for (uint64_t i = 1; i < shnum; ++i) {
            TSection s = Section(i, shnum);
            if (s.name >= table.size())
                continue;
            const auto* start = reinterpret_cast<const char*>(table.data() + s.name);
            size_t room = table.size() - static_cast<size_t>(s.name);
            // A room no larger than the wanted name leaves no byte for its terminator, and the NUL
            // check rejects names that merely begin with the wanted name.
            if (room <= wanted.size() || std::memcmp(start, wanted.data(), wanted.size()) != 0 ||
                start[wanted.size()] != '\0')
                continue;
            if (s.type == kShtNobits)
                Fail("the version section has no data");
            if (s.size > kMaxBlockSize)
                Fail("the version section is too large");
            std::vector<uint8_t> block = Bytes(s.offset, s.size, "the version section");
            return ParseVersionBlock(block.data(), block.size(), name_);
        }
        return std::nullopt;
    }

private:
    struct TSection {
        uint64_t name = 0, type = 0, offset = 0, size = 0, link = 0;
    };

    [[noreturn]] void Fail(const std::string& why) const {
        throw EVersionInfoError(Format("%s is a damaged ELF file: %s", name_, why));
    }

    std::vector<uint8_t> Bytes(uint64_t offset, uint64_t count, const char* what) const {
        if (offset > src_.Size() || count > src_.Size() - offset)
            Fail(Format("%s lies outside the file", what));
        std::vector<uint8_t> out(static_cast<size_t>(count));
        src_.Read(offset, out.data(), out.size());
        return out;
    }

    // Example: little-endian bytes 34 12 with width 2: k runs 1 then 0, giving 0x12 and then
    // 0x1234.
    uint64_t Get(const std::vector<uint8_t>& b, size_t at, size_t width) const {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) {
            size_t k = bigEndian_ ? i : width - 1 - i;
            v = (v << 8) | b[at + k];
        }
        return v;
    }

    TSection Section(uint64_t index, uint64_t count) const {
        if (index >= count)
            Fail("section index out of range");
        // shoff + index * shentsize, without overflow.
        if (index > (UINT64_MAX - shoff_) / shentsize_)
            Fail("the section headers lie outside the file");
        std::vector<uint8_t> h = Bytes(shoff_ + index * shentsize_, is64_ ? 64 : 40, "a section header");
        TSection s;
        s.name = Get(h, 0, 4);
        s.type = Get(h, 4, 4);
        // A 32-bit header holds offset, size and link at 16, 20 and 24; a 64-bit header at 24, 32
        // and 40, with 8-byte offset and size.
        s.offset = is64_ ? Get(h, 24, 8) : Get(h, 16, 4);
        s.size = is64_ ? Get(h, 32, 8) : Get(h, 20, 4);
        s.link = is64_ ? Get(h, 40, 4) : Get(h, 24, 4);
        return s;
    }

    const TSource& src_;
    const std::string& name_;
    bool is64_ = false;
    bool bigEndian_ = false;
    uint64_t shoff_ = 0;
    uint64_t shentsize_ = 1;
};

bool SameKey(std::string_view a, std::string_view b) {
    return SameText(a, b); // ASCII letters folded, nothing else
}

} // namespace

// Returns the first pair whose key matches ignoring ASCII case, so a later duplicate key is never
// found; the pointer lasts while Strings is unchanged.
const std::string* TVersionBlock::Find(std::string_view key) const {
    for (const auto& [k, v] : Strings)
        if (SameKey(k, key))
            return &v;
    return nullptr;
}

// Layout: "QXVB", format byte 1, then NUL-terminated texts alternating key and value until an
// empty key. Example: QXVB, 1, "A\0x\0\0" gives one pair, A and x.
TVersionBlock ParseVersionBlock(const uint8_t* data, size_t size, const std::string& name) {
    auto fail = [&](const char* why) -> void {
        throw EVersionInfoError(Format("The version block of %s is damaged: %s", name, why));
    };
    if (size < 5 || std::memcmp(data, "QXVB", 4) != 0)
        fail("it does not begin with QXVB");
    if (data[4] != 1)
        fail("unknown format");
    TVersionBlock block;
    size_t pos = 5;
    auto next = [&]() {
        // memchr searches only the bytes left, and pos equal to size means no text remains, so a
        // missing terminator fails instead of reading past the end.
        const void* nul = pos < size ? std::memchr(data + pos, 0, size - pos) : nullptr;
        if (!nul)
            fail("a text is not terminated");
        size_t end = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
        std::string text(reinterpret_cast<const char*>(data + pos), end - pos);
        pos = end + 1;
        return text;
    };
    for (;;) {
        std::string key = next();
        // Bytes after the empty key are ignored; a key whose value is missing fails inside next.
        if (key.empty())
            break;
        std::string value = next();
        block.Strings.emplace_back(std::move(key), std::move(value));
    }
    return block;
}

std::optional<TVersionBlock> ReadVersionBlockFromImage(const uint8_t* data, size_t size,
                                                       const std::string& name) {
    TMemorySource src(data, size);
    return TElfReader(src, name).Run();
}

std::optional<TVersionBlock> ReadVersionBlock(const std::string& fileName) {
    TFileSource src(fileName);
    return TElfReader(src, fileName).Run();
}

std::string CurrentExecutableFileName() {
    std::string buf(4096, '\0');
    // readlink writes no terminator, and a result that fills the whole buffer may have been cut
    // short, so it is refused.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size())
        throw EVersionInfoError(Format("Could not find the running executable: %s", std::strerror(errno)));
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::optional<TVersionBlock> CurrentVersionBlock() {
    // /proc/self/exe still opens the running image when its file was replaced or renamed.
    TFileSource src("/proc/self/exe");
    return TElfReader(src, "the running executable").Run();
}
