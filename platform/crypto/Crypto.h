#pragma once

// The cryptographic helpers the client needs: AES-CBC with PKCS7 padding, MD5, SHA-256,
// HMAC-SHA1, Base64, hexadecimal text and random bytes. Bytes travel in std::string (any byte
// value, embedded zeros included). Every call that can meet bad input returns std::optional and
// gives nothing for it; none of them throws or aborts on what it is given.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Crypto {

inline constexpr std::size_t AES_BLOCK_BYTES = 16;

// AES in CBC mode with PKCS7 padding. The key length picks the cipher: 16 bytes AES-128,
// 24 bytes AES-192, 32 bytes AES-256; the initialisation vector has 16 bytes. Nothing is
// returned for any other key or vector length, for a cipher text that is not a whole number of
// blocks, or when the padding is wrong (which is also what a wrong key usually gives).
std::optional<std::string> AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain);
std::optional<std::string> AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher);

// Digests, as raw bytes (16, 32 and 20 bytes).
std::string Md5(std::string_view data);
std::string Sha256(std::string_view data);
std::string HmacSha1(std::string_view key, std::string_view data);

// Standard Base64 (alphabet A-Z a-z 0-9 + /, '=' padding, no line breaks).
std::string Base64Encode(std::string_view bytes);
// Strict: the length must be a multiple of 4, only the alphabet, and '=' only as the last one or
// two characters. Anything else gives nothing.
std::optional<std::string> Base64Decode(std::string_view text);

// Two hexadecimal digits per byte, in byte order.
std::string HexEncode(std::string_view bytes, bool upperCase = false);
// Accepts upper- and lower-case digits; an odd length or another character gives nothing.
std::optional<std::string> HexDecode(std::string_view text);

// Bytes from the system's cryptographic random source; nothing when the source fails.
std::optional<std::string> RandomBytes(std::size_t count);

}  // namespace Platform::Crypto
