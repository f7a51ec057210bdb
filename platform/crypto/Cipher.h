#pragma once
// Base64 and Triple DES in cipher-feedback mode, on OpenSSL's libcrypto (default provider).
// Bytes travel in std::string, as every byte text of the program does.
//
// How a key text becomes a cipher key: the cipher takes all bytes of the key text, as they
// stand, as key material. They are hashed with SHA-256 and the first 24 bytes of the digest are
// the three DES keys (DES-EDE3: K1, K2, K3 in that order). No vector is given by the callers, so
// the cipher's default vector is used: eight zero bytes. The feedback width is the full 64-bit
// block (OpenSSL's "DES-EDE3-CFB"; not CFB8 or CFB1), so the same bytes come out of
//   K=$(printf %s "$KEYTEXT" | openssl dgst -sha256 -binary | head -c 24 | xxd -p -c 48)
//   openssl enc -des-ede3-cfb -nosalt -iv 0000000000000000 -K $K
// CFB needs no padding: the enciphered text is exactly as long as the clear text.

#include "platform/rtl/SysUtils.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

QX_EXCEPTION(ECryptoError, Exception)
QX_EXCEPTION(EBase64Error, ECryptoError)

// Standard alphabet with "=" fill, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Blanks and line breaks are skipped; the fill may be left out. Any other character outside the
// alphabet, a fill anywhere but at the end, or a length that cannot be base64 raises EBase64Error.
std::string Base64Decode(std::string_view text);

struct TTripleDESKey {
    std::array<uint8_t, 24> Key{};
    std::array<uint8_t, 8> IV{};

    // See the head of this file. An empty key text raises ECryptoError.
    static TTripleDESKey FromKeyText(std::string_view keyText);
};

// SHA-256 of the bytes, or of the parts' bytes one after the other.
std::array<uint8_t, 32> Sha256(std::string_view bytes);
std::array<uint8_t, 32> Sha256(std::initializer_list<std::string_view> parts);

std::string TripleDESEncryptCFB(const TTripleDESKey& key, std::string_view clear);
std::string TripleDESDecryptCFB(const TTripleDESKey& key, std::string_view enciphered);
