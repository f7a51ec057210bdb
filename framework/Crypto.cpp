/*
 * Deciphers a stored text and drops its 32 noise characters, so a 40-character clear text yields
 * 8. Cipher errors are rethrown with a prefixed message.
 */
#include "framework/Crypto.h"

namespace {
constexpr size_t kNoiseLength = 32;
}

std::string DecryptString(std::string_view key, std::string_view stored) {
    try {
        std::string clear = TripleDESDecryptCFB(TTripleDESKey::FromKeyText(key), Base64Decode(stored));
        return clear.size() <= kNoiseLength ? std::string() : clear.substr(kNoiseLength);
    } catch (ECryptoError& e) {
        e.SetMessage("Cannot decipher the stored text: " + e.Message());
        throw;
    }
}
