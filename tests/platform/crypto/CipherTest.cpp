/*
 * Tests the crypto helpers: Base64 with its tolerated and refused inputs, SHA-256 over one text
 * and over parts, and Triple DES in CFB mode keyed from a key text. Fixed vectors pin the exact
 * bytes, including one made with the openssl command line. Round trips over random data cover
 * lengths around the 8-byte block. The last test compares against the openssl command when it is
 * installed.
 */
#include "platform/crypto/Cipher.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Builds a byte string from listed values, keeping embedded zeros and high bytes.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Deterministic bytes: the same length and seed give the same string, using the low 8 bits of each
// Mersenne Twister output.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

TEST(Base64Test, EncodesAndDecodesKnownTexts) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Standard RFC 4648 vectors covering every fill length, plus bytes with zeros and high values.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {Bytes({0x00, 0xFF, 0xFE, 0x00}), "AP/+AA=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes);
    }
    // Line breaks, blanks and a missing fill are tolerated.
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmE"), "fooba");
    EXPECT_EQ(Base64Decode(" Zg \n"), "f");
    const std::string big = RandomBytes(10000, 1);
    EXPECT_EQ(Base64Decode(Base64Encode(big)), big);
}

TEST(Base64Test, RefusesMalformedText) {
    // Refused inputs: a character outside the alphabet, a non-ASCII byte, a lone character left in
    // a group, = before data ends, a fill of the wrong size, and data after a complete fill.
    for (const char* bad :
         {"Zm9v!", "Zm9v\x80", "Z", "Zm9vY", "Zm=v", "Zm9v=", "Zg=", "Zm===", "====", "Zg==Zg=="}) {
        SCOPED_TRACE(bad);
        try {
            (void)Base64Decode(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EBase64Error& e) {
            EXPECT_NE(e.Message().find("Invalid base64 text"), std::string::npos) << e.Message();
        }
    }
}

// Made with openssl 3.0:
//   KT='Kq7ZxP2mW9bVn4RtYs0Lc8Hd5Jf1Ge3Ua6Ow+Ni/Tk'
//   printf %s "$KT" | openssl dgst -sha256 -binary | head -c 24 | xxd -p
//   printf %s '<clear>' | openssl enc -des-ede3-cfb -K <key> -iv 0000000000000000 -nosalt | xxd -i
const char* const kKeyText = "Kq7ZxP2mW9bVn4RtYs0Lc8Hd5Jf1Ge3Ua6Ow+Ni/Tk";
// 43 bytes, not a multiple of the 8-byte block, so the vector covers a partial last block. The
// enciphered text is the same 43 bytes.
const char* const kClear = "0123456789ABCDEFGHIJKLMNOPQRSTUVs3cr3t P@ss";
const std::string kKey = Bytes({0x03, 0x65, 0xeb, 0x60, 0xbc, 0xee, 0x4b, 0xed, 0x43, 0xbc, 0x19, 0xaa,
                                0xf6, 0x21, 0x7b, 0x71, 0x55, 0x64, 0x31, 0xe2, 0xa7, 0xa5, 0xe0, 0x1b});
const std::string kEnciphered =
    Bytes({0xcc, 0x28, 0xef, 0xb3, 0x67, 0xba, 0x7c, 0xb6, 0x84, 0x05, 0xf3, 0x65, 0x6c, 0x69, 0x4d,
           0x12, 0x9b, 0x4b, 0x3d, 0x9e, 0xe8, 0xc2, 0xbf, 0x0e, 0xfa, 0xf6, 0x60, 0x47, 0x5c, 0x8e,
           0xd3, 0xa4, 0xe1, 0xbc, 0x81, 0xe5, 0xaf, 0x64, 0xa0, 0xa3, 0xe4, 0x5d, 0x33});

TEST(Sha256Test, GivesTheStandardDigests) {
    // The third input holds a zero byte, so its length must come from the string, not from a
    // terminator.
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto& [bytes, hex] : cases) {
        std::string got;
        // Each digest byte is written as two lowercase hex digits, high nibble first.
        for (uint8_t b : Sha256(bytes)) {
            got += "0123456789abcdef"[b >> 4];
            got += "0123456789abcdef"[b & 15];
        }
        EXPECT_EQ(got, hex) << bytes.size() << " bytes";
    }
}

TEST(Sha256Test, PartsAreHashedAsTheirBytesOneAfterTheOther) {
    using namespace std::string_view_literals;
    // Parts are hashed as if joined: an empty part adds nothing. "\0b"sv keeps its zero byte
    // because the literal carries its length.
    EXPECT_EQ(Sha256({"ab"sv, ""sv, "c"sv}), Sha256("abc"));
    EXPECT_EQ(Sha256({"a"sv, "\0b"sv}), Sha256(std::string("a\0b", 3)));
    EXPECT_NE(Sha256({"ab"sv, "c"sv}), Sha256({"ab"sv, "d"sv}));
}

TEST(TripleDESTest, MatchesTheOpenSSLCommandLineVector) {
    const TTripleDESKey key = TTripleDESKey::FromKeyText(kKeyText);
    EXPECT_EQ(std::string(key.Key.begin(), key.Key.end()), kKey);
    // The IV is eight zero bytes, matching -iv 0000000000000000 in the commands above.
    EXPECT_EQ(std::string(key.IV.begin(), key.IV.end()), std::string(8, '\0'));
    EXPECT_EQ(TripleDESEncryptCFB(key, kClear), kEnciphered);
    EXPECT_EQ(TripleDESDecryptCFB(key, kEnciphered), kClear);
    EXPECT_EQ(Base64Encode(kEnciphered), "zCjvs2e6fLaEBfNlbGlNEptLPZ7owr8O+vZgR1yO06ThvIHlr2Sgo+RdMw==");
}

TEST(TripleDESTest, RoundTripsEveryLengthAndDependsOnTheWholeKeyText) {
    const TTripleDESKey key = TTripleDESKey::FromKeyText(kKeyText);
    // Lengths around the block size: empty, under, exactly, just over, and many blocks. CFB adds
    // no padding, so the output length equals the input length.
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 31u, 1000u}) {
        SCOPED_TRACE(n);
        const std::string clear = RandomBytes(n, static_cast<unsigned>(n));
        const std::string enciphered = TripleDESEncryptCFB(key, clear);
        EXPECT_EQ(enciphered.size(), n);
        EXPECT_EQ(TripleDESDecryptCFB(key, enciphered), clear);
    }
    // A key text differing only in its last byte is another key: every byte counts.
    std::string other = kKeyText;
    other.back() = 'l';
    EXPECT_NE(TripleDESEncryptCFB(TTripleDESKey::FromKeyText(other), kClear), kEnciphered);
    // An empty key text is refused rather than turned into a key.
    EXPECT_THROW((void)TTripleDESKey::FromKeyText(""), ECryptoError);
}

TEST(TripleDESTest, AgreesWithTheOpenSSLCommand) {
    // Skipped, not failed, where no openssl command exists.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl command not installed";
    const TTempFolder folder("cipher");
    const std::filesystem::path dir = folder.Path();
    const std::string clear = RandomBytes(777, 7);
    std::ofstream(dir / "in", std::ios::binary) << clear;
    const TTripleDESKey key = TTripleDESKey::FromKeyText("another key text");
    std::string hex;
    // -K takes the key as hex, two lowercase digits per byte.
    for (uint8_t b : key.Key) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    // Paths are single-quoted for the shell. -nosalt and the zero IV make the command use exactly
    // the key and IV of TTripleDESKey.
    const std::string command = "openssl enc -des-ede3-cfb -nosalt -iv 0000000000000000 -K " + hex +
                                " -in '" + (dir / "in").string() + "' -out '" + (dir / "out").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "out", std::ios::binary);
    const std::string fromCommand((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fromCommand, TripleDESEncryptCFB(key, clear));
}

} // namespace
