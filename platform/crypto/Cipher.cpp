/*
 * Wraps OpenSSL's libcrypto for Base64 text, SHA-256 digests and Triple DES in CFB mode. A library
 * failure becomes ECryptoError carrying the library's reason text, and bad Base64 input becomes
 * EBase64Error. Large inputs reach the library in fixed-size chunks because its calls take int
 * lengths. FromKeyText derives a TTripleDESKey from key text, and that key is passed to the
 * encrypt and decrypt functions, which share one cipher routine.
 */
#include "platform/crypto/Cipher.h"

#include "platform/rtl/Scope.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace {

// Takes the earliest error queued on this thread and clears the rest, so a later failure does not
// report a stale reason.
std::string OpenSSLReason() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown error";
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

[[noreturn]] void RaiseCryptoError(const char* what) {
    throw ECryptoError(Format("%s failed: %s", what, OpenSSLReason()));
}

// This is the standard Base64 alphabet. Any other character gives -1, which is used only to reject
// text.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string RunCipher(const TTripleDESKey& key, std::string_view input, bool encrypt) {
    std::unique_ptr<EVP_CIPHER, TCDeleter<EVP_CIPHER_free>> cipher(
        EVP_CIPHER_fetch(nullptr, "DES-EDE3-CFB", nullptr));
    if (!cipher)
        RaiseCryptoError("Loading Triple DES");
    std::unique_ptr<EVP_CIPHER_CTX, TCDeleter<EVP_CIPHER_CTX_free>> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher.get(), key.Key.data(), key.IV.data(), encrypt ? 1 : 0,
                                   nullptr) != 1)
        RaiseCryptoError("Triple DES set-up");
    // CFB needs no padding, so the output is never longer than the input; the buffer is trimmed to
    // what was actually written.
    std::string output(input.size(), '\0');
    int written = 0;
    size_t total = 0;
    // CFB is a stream mode; OpenSSL takes at most INT_MAX bytes a call.
    constexpr size_t kChunk = 1 << 20;
    // For example, a 2.5 MiB input goes through three updates of 1 MiB, 1 MiB and 0.5 MiB.
    for (size_t done = 0; done < input.size(); done += kChunk) {
        const size_t n = std::min(kChunk, input.size() - done);
        if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + total, &written,
                             reinterpret_cast<const unsigned char*>(input.data()) + done,
                             static_cast<int>(n)) != 1)
            RaiseCryptoError("Triple DES");
        total += static_cast<size_t>(written);
    }
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + total, &written) != 1)
        RaiseCryptoError("Triple DES");
    total += static_cast<size_t>(written);
    output.resize(total);
    return output;
}

} // namespace

std::string Base64Encode(std::string_view bytes) {
    // The output has four characters for each started group of three bytes, so 4 bytes give 8
    // characters. The chunk size is a multiple of three, so only the last chunk produces '='
    // padding and the pieces join without gaps.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty())
        return out;
    constexpr size_t kChunk = 3 * (1 << 20);
    size_t at = 0;
    for (size_t done = 0; done < bytes.size(); done += kChunk) {
        const size_t n = std::min(kChunk, bytes.size() - done);
        const int written =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()) + at,
                            reinterpret_cast<const unsigned char*>(bytes.data()) + done, static_cast<int>(n));
        at += static_cast<size_t>(written);
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    // Validate and compact first, so that libcrypto only ever sees canonical, padded text.
    std::string compact;
    compact.reserve(text.size() + 2);
    size_t fill = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++fill;
        } else if (Base64Value(c) < 0 || fill > 0) {
            throw EBase64Error(Base64Value(c) < 0
                                   ? Format("Invalid base64 text: character %d at offset %d is not base64",
                                            static_cast<int>(static_cast<unsigned char>(c)), i)
                                   : Format("Invalid base64 text: data after the fill at offset %d", i));
        }
        compact += c;
    }
    const size_t digits = compact.size() - fill;
    // Rejects more than two '=' signs, a digit count that leaves one lone digit (such as 5
    // digits), and padding that does not complete a group of four ("QQ=").
    if (fill > 2 || digits % 4 == 1 || (fill > 0 && compact.size() % 4 != 0))
        throw EBase64Error(Format("Invalid base64 text: %d characters cannot be base64", compact.size()));
    // Any padding given is replaced by exactly the padding needed, so "QQ" becomes "QQ==" with pad
    // 2.
    compact.resize(digits);
    compact.append((4 - digits % 4) % 4, '=');
    const size_t pad = compact.size() - digits;
    std::string out(compact.size() / 4 * 3, '\0');
    // The chunk size is a multiple of four, so no group of four characters is split between calls.
    constexpr size_t kChunk = 4 * (1 << 20);
    size_t at = 0;
    for (size_t done = 0; done < compact.size(); done += kChunk) {
        const size_t n = std::min(kChunk, compact.size() - done);
        const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()) + at,
                                            reinterpret_cast<const unsigned char*>(compact.data()) + done,
                                            static_cast<int>(n));
        if (written < 0)
            throw EBase64Error("Invalid base64 text");
        at += static_cast<size_t>(written);
    }
    // The decoder writes three bytes for every group even where '=' fills it, so the padding count
    // is taken off: "QQ==" decodes to 3 bytes, which are trimmed to 1.
    out.resize(at - pad);
    return out;
}

std::array<uint8_t, 32> Sha256(std::string_view bytes) {
    return Sha256({bytes});
}

std::array<uint8_t, 32> Sha256(std::initializer_list<std::string_view> parts) {
    // Fetched once: a fetch per call would cost more than hashing a record.
    static const std::unique_ptr<EVP_MD, TCDeleter<EVP_MD_free>> sha256(
        EVP_MD_fetch(nullptr, "SHA256", nullptr));
    std::unique_ptr<EVP_MD_CTX, TCDeleter<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    std::array<uint8_t, 32> digest{};
    unsigned int length = 0;
    if (!sha256 || !ctx || EVP_DigestInit_ex(ctx.get(), sha256.get(), nullptr) != 1)
        RaiseCryptoError("Hashing");
    for (std::string_view part : parts)
        if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1)
            RaiseCryptoError("Hashing");
    // A digest length other than 32 is also treated as a failure.
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
        RaiseCryptoError("Hashing");
    return digest;
}

TTripleDESKey TTripleDESKey::FromKeyText(std::string_view keyText) {
    if (keyText.empty())
        throw ECryptoError("The cipher key text is empty");
    std::unique_ptr<EVP_MD, TCDeleter<EVP_MD_free>> sha256(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-256 gives 32 bytes. The first 24 become the three 8-byte DES keys, and the digest buffer
    // is wiped afterwards.
    if (!sha256 || EVP_Digest(keyText.data(), keyText.size(), digest, &length, sha256.get(), nullptr) != 1 ||
        length < 24)
        RaiseCryptoError("Deriving the cipher key");
    TTripleDESKey key;
    std::copy(digest, digest + 24, key.Key.begin());
    OPENSSL_cleanse(digest, sizeof digest);
    return key;
}

std::string TripleDESEncryptCFB(const TTripleDESKey& key, std::string_view clear) {
    return RunCipher(key, clear, true);
}

std::string TripleDESDecryptCFB(const TTripleDESKey& key, std::string_view enciphered) {
    return RunCipher(key, enciphered, false);
}
