// The registry store's reader on arbitrary file contents: a damaged store may be refused, never
// crash the reader.
#include "platform/registry/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// A folder of its own for each input, removed again: the fuzzer may end without running destructors.
struct TStoreFolder {
    std::string dir = "/tmp/qx-fuzz-registry-XXXXXX";
    TStoreFolder() {
        if (!::mkdtemp(dir.data()))
            std::abort();
    }
    ~TStoreFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string File() const { return dir + "/registry.xml"; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TStoreFolder folder;
    {
        std::ofstream out(folder.File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        TRegistry reg(HKEY_CURRENT_USER, folder.File());
        for (const char* key : {"\\", "\\A", "\\A\\B"}) {
            if (!reg.OpenKey(key, false))
                continue;
            for (const auto& name : reg.GetValueNames()) {
                TRegDataInfo info;
                if (!reg.GetDataInfo(name, info))
                    continue;
                try {
                    if (info.RegData == TRegDataType::Integer)
                        (void)reg.ReadInteger(name);
                    else if (info.RegData == TRegDataType::MultiString)
                        (void)reg.ReadMultiString(name);
                    else
                        (void)reg.ReadString(name);
                } catch (const ERegistryException&) {
                }
            }
            (void)reg.GetKeyNames();
        }
    } catch (const ERegistryException&) {
    }
    return 0;
}
