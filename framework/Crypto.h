#pragma once
// Deciphering of the texts the suite stores enciphered (remembered passwords).

#include "platform/crypto/Cipher.h"

#include <string>
#include <string_view>

// The clear text of a stored value: base64-decoded, deciphered with Triple DES in CFB mode keyed
// with Key (see platform/crypto/Cipher.h for how a key text becomes the cipher key), and without
// its first 32 characters, which the enciphering side fills with noise. 32 characters or fewer
// give an empty text. The result is not checked: a value enciphered under another key yields
// meaningless text, not an error.
// Stored text that is not base64 raises EBase64Error, an empty Key raises ECryptoError; their
// messages never carry the key or the stored text.
std::string DecryptString(std::string_view key, std::string_view stored);
