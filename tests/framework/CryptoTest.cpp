/*
 * Checks DecryptString, which base64-decodes the stored text, deciphers it with a key made from
 * the key text, and drops the first 32 characters. A wrong key returns other text of the same
 * length without raising, while malformed base64 or an empty key raises. The error message repeats
 * neither the input nor the key.
 */
#include "framework/Crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kKey = "Kq7ZxP2mW9bVn4RtYs0Lc8Hd5Jf1Ge3Ua6Ow+Ni/Tk";

// Builds stored text the same way the deciphering side expects it, with kKey unless another key is
// given.
std::string Stored(const std::string& clear, const char* key = kKey) {
    return Base64Encode(TripleDESEncryptCFB(TTripleDESKey::FromKeyText(key), clear));
}

TEST(DecryptStringTest, DropsTheNoiseAndKeepsTheRest) {
    const std::string noise = "0123456789ABCDEFGHIJKLMNOPQRSTUV"; // 32 characters
    struct Case {
        const char* name;
        std::string stored;
        std::string expected;
    };
    // In "bytes kept as they are" the literal ends at its NUL when appended, so only "p\xe4ss w"
    // is enciphered. Input shorter than the 32-character noise gives empty text.
    const Case cases[] = {
        // Enciphered by the openssl command line (des-ede3-cfb, zero vector, SHA-256 of the key text).
        {"openssl vector", "zCjvs2e6fLaEBfNlbGlNEptLPZ7owr8O+vZgR1yO06ThvIHlr2Sgo+RdMw==", "s3cr3t P@ss"},
        {"one character", Stored(noise + "x"), "x"},
        {"bytes kept as they are", Stored(noise + "p\xe4ss w\0rd"), "p\xe4ss w"},
        {"noise only", Stored(noise), ""},
        {"shorter than the noise", Stored("short"), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecryptString(kKey, c.stored), c.expected);
    }
    // Embedded NULs survive.
    const std::string withNul = noise + std::string("a\0b", 3);
    // The text is built with an explicit length of 3, so the NUL and the "b" after it are
    // enciphered and must come back.
    EXPECT_EQ(DecryptString(kKey, Stored(withNul)), std::string("a\0b", 3));
}

TEST(DecryptStringTest, AnotherKeyGivesOtherTextWithoutError) {
    const std::string stored = Stored(std::string(32, '#') + "password", "the right key");
    EXPECT_EQ(DecryptString("the right key", stored), "password");
    std::string wrong;
    EXPECT_NO_THROW(wrong = DecryptString("the wrong key", stored));
    // The wrong key still gives 8 characters, the length of "password" once the 32 noise
    // characters are dropped.
    EXPECT_EQ(wrong.size(), 8u);
    EXPECT_NE(wrong, "password");
}

TEST(DecryptStringTest, RefusesMalformedInputWithoutRevealingIt) {
    const std::string secretLooking = "c2VjcmV0!";
    try {
        (void)DecryptString(kKey, secretLooking);
        ADD_FAILURE() << "accepted";
    } catch (const EBase64Error& e) {
        EXPECT_EQ(e.Message().rfind("Cannot decipher the stored text: Invalid base64 text", 0), 0u)
            << e.Message();
        // The message must not repeat the input or the key.
        EXPECT_EQ(e.Message().find(secretLooking), std::string::npos);
        EXPECT_EQ(e.Message().find(kKey), std::string::npos);
    }
    EXPECT_THROW((void)DecryptString("", Stored("x")), ECryptoError);
    EXPECT_THROW((void)DecryptString(kKey, "Zg=\x01"), EBase64Error);
}

} // namespace
