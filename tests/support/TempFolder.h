#pragma once
// A private temporary folder and an environment variable set for one scope: what many tests need
// before they can write a file or point the program at a folder of their own.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A fresh folder below the temporary folder, removed with everything in it when the helper goes.
// Links inside are removed, never followed, so a test that links to a file elsewhere cannot lose it.
class TTempFolder {
public:
    explicit TTempFolder(std::string_view prefix = "qx") {
        std::string templ =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("cannot make a temporary folder below " +
                                     std::filesystem::temp_directory_path().string());
        path_ = templ;
    }
    ~TTempFolder() {
        std::error_code ec;
        // A test may have taken rights away to make a write fail; give them back first.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// Sets (or, with nullptr, removes) an environment variable for one scope and puts it back after.
class TEnvGuard {
public:
    TEnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    TEnvGuard(const char* name, const std::string& value) : TEnvGuard(name, value.c_str()) {}
    ~TEnvGuard() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A folder at path in which no file can be created, for as long as the helper lives: an empty
// read-only file system mounted there (with keepFiles, the folder itself mounted again read-only,
// so what it holds stays readable), or, where the test may not mount one, a folder without write
// rights. Root ignores those rights, so Ready() is false then and Why() says why.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const std::string& path, bool keepFiles = false) : path_(path) {
        std::filesystem::create_directories(path);
        if (keepFiles ? MountOverItselfReadOnly()
                      : ::mount("tmpfs", path.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0) {
            mounted_ = true;
        } else if (::geteuid() != 0) {
            chmodded_ = ::chmod(path.c_str(), 0555) == 0;
        } else {
            why_ = std::string("no read-only file system can be mounted here (") + std::strerror(errno) +
                   ") and root writes into any folder";
        }
    }
    ~TReadOnlyFolder() {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        if (chmodded_)
            ::chmod(path_.c_str(), 0755);
    }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    bool Ready() const { return mounted_ || chmodded_; }
    // The system's text for a file refused there.
    const char* Cause() const { return mounted_ ? "Read-only file system" : "Permission denied"; }
    const std::string& Why() const { return why_; }

private:
    bool MountOverItselfReadOnly() {
        if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
            return true;
        const int error = errno;
        ::umount2(path_.c_str(), MNT_DETACH);
        errno = error;
        return false;
    }

    std::string path_;
    bool mounted_ = false;
    bool chmodded_ = false;
    std::string why_;
};
