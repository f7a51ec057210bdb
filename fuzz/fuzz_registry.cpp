// The registry store's reader on arbitrary file contents: a damaged store may be refused, never
// crash the reader.
#include "platform/registry/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
const std::string& StoreFile() {
    static const std::string file = [] {
        std::string dir = "/tmp/qx-fuzz-registry-XXXXXX";
        if (!::mkdtemp(dir.data()))
            std::abort();
        return dir + "/registry.xml";
    }();
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(StoreFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        TRegistry reg(HKEY_CURRENT_USER, StoreFile());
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
