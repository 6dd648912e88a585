/*
 * Wraps OpenSSL's EVP interface for ciphers, digests, HMAC and Base64, and does hexadecimal by
 * hand. The public AES and digest functions pass straight to shared helpers that fetch the
 * algorithm by name and keep its handles in unique pointers. No call leaves state behind for the
 * next. A failure comes back as an empty optional, or as an empty string from the digest and HMAC
 * functions.
 */
#include "platform/crypto/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace Platform::Crypto {

namespace {

// These deleters let unique_ptr release OpenSSL handles, so each early return below frees what was
// already fetched.
struct CipherFree { void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); } };
struct CipherCtxFree { void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); } };
struct MdFree { void operator()(EVP_MD* m) const { EVP_MD_free(m); } };
struct MacFree { void operator()(EVP_MAC* m) const { EVP_MAC_free(m); } };
struct MacCtxFree { void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); } };

const unsigned char* Bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The null result for other lengths is how AesCbc refuses a bad key.
const char* AesName(std::size_t keyBytes)
{
    switch (keyBytes) {
    case 16: return "AES-128-CBC";
    case 24: return "AES-192-CBC";
    case 32: return "AES-256-CBC";
    default: return nullptr;
    }
}

// Shared body of both directions; the checks up front guarantee the lengths that the OpenSSL calls
// rely on.
std::optional<std::string> AesCbc(std::string_view key, std::string_view iv, std::string_view input, bool encrypt)
{
    const char* name = AesName(key.size());
    // OpenSSL takes and returns lengths as int. The margin of two blocks keeps input plus padding
    // within that range.
    if (name == nullptr || iv.size() != AES_BLOCK_BYTES || input.size() > static_cast<std::size_t>(INT_MAX) - 2 * AES_BLOCK_BYTES) {
        return std::nullopt;
    }
    // Padding adds at least one byte, so even an empty plain text encrypts to one full block; an
    // empty or uneven cipher text cannot be valid.
    if (!encrypt && (input.empty() || input.size() % AES_BLOCK_BYTES != 0)) {
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx) {
        return std::nullopt;
    }
    // PKCS7 padding is the EVP default.
    const int ok = encrypt
        ? EVP_EncryptInit_ex2(ctx.get(), cipher.get(), Bytes(key), Bytes(iv), nullptr)
        : EVP_DecryptInit_ex2(ctx.get(), cipher.get(), Bytes(key), Bytes(iv), nullptr);
    if (ok != 1) {
        return std::nullopt;
    }
    // Room for the largest padding, one whole block: 16 bytes of plain text become 32.
    std::string out(input.size() + AES_BLOCK_BYTES, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    const int inLen = static_cast<int>(input.size());
    if (encrypt) {
        // Update writes the complete blocks and Final the padded last one. For 20 bytes of input
        // that is 16 and then 16.
        if (EVP_EncryptUpdate(ctx.get(), outBytes, &written, Bytes(input), inLen) != 1
            || EVP_EncryptFinal_ex(ctx.get(), outBytes + written, &last) != 1) {
            return std::nullopt;
        }
    } else {
        // Update holds back the last block until Final has checked its padding. If that check
        // fails, the bytes already decrypted are discarded with the buffer.
        if (EVP_DecryptUpdate(ctx.get(), outBytes, &written, Bytes(input), inLen) != 1
            || EVP_DecryptFinal_ex(ctx.get(), outBytes + written, &last) != 1) {
            return std::nullopt;
        }
    }
    // Cuts the buffer to the real length: a 32-byte cipher text of 20 plain bytes gives 16 + 4.
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

// An empty result means failure and cannot be mistaken for a digest, since even empty data has a
// full-length one.
std::string Digest(const char* name, std::string_view data)
{
    std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, name, nullptr));
    if (!md) {
        return {};
    }
    unsigned char buffer[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), buffer, &length, md.get(), nullptr) != 1) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(buffer), length);
}

// Gives 0 to 63, or -1 for a character outside the alphabet. '=' also gives -1, so the caller must
// leave trailing padding out of its check.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Gives 0 to 15, or -1 for anything that is not a hexadecimal digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain)
{
    return AesCbc(key, iv, plain, true);
}

std::optional<std::string> AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher)
{
    return AesCbc(key, iv, cipher, false);
}

std::string Md5(std::string_view data) { return Digest("MD5", data); }

std::string Sha256(std::string_view data) { return Digest("SHA256", data); }

// Returns an empty string if any step fails; a real result has 20 bytes.
std::string HmacSha1(std::string_view key, std::string_view data)
{
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac) {
        return {};
    }
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
    if (!ctx) {
        return {};
    }
    // A writable array, because the parameter constructor takes a non-const pointer. The parameter
    // refers to this text without copying it, so it must live until EVP_MAC_init has run; the size
    // 0 below makes OpenSSL measure it.
    char digestName[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty key is legal HMAC; OpenSSL wants a non-null pointer for it.
    static const unsigned char emptyKey[1] = {0};
    const unsigned char* keyBytes = key.empty() ? emptyKey : Bytes(key);
    if (EVP_MAC_init(ctx.get(), keyBytes, key.size(), params) != 1
        || EVP_MAC_update(ctx.get(), Bytes(data), data.size()) != 1) {
        return {};
    }
    unsigned char buffer[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (EVP_MAC_final(ctx.get(), buffer, &length, sizeof buffer) != 1) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(buffer), length);
}

std::string Base64Encode(std::string_view bytes)
{
    std::string out;
    // EVP_EncodeBlock takes an int length; encode in slices of whole 3-byte groups.
    constexpr std::size_t SLICE = 3 * 1024 * 1024;
    // Each group of three bytes, full or not, becomes four characters: 4 bytes give (4 + 2) / 3 *
    // 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    // The slice size is divisible by 3, so only the last slice can end in '=' and the joined
    // pieces form one valid text.
    for (std::size_t pos = 0; pos < bytes.size(); pos += SLICE) {
        const std::size_t n = std::min(SLICE, bytes.size() - pos);
        // The extra byte takes the terminating zero that EVP_EncodeBlock writes but does not
        // count.
        std::string chunk((n + 2) / 3 * 4 + 1, '\0');
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(chunk.data()),
                                            Bytes(bytes.substr(pos, n)), static_cast<int>(n));
        out.append(chunk.data(), static_cast<std::size_t>(written));
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    if (text.empty()) {
        return std::string();
    }
    std::size_t padding = 0;
    // The text has at least four characters here, so looking at the second last is within range.
    // "TQ==" has padding 2: it decodes to three bytes, and two are removed at the end.
    if (text.back() == '=') {
        padding = (text[text.size() - 2] == '=') ? 2 : 1;
    }
    // Checked by hand because EVP_DecodeBlock tolerates surrounding white space. This also refuses
    // '=' anywhere but in the trailing padding.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (Base64Value(text[i]) < 0) {
            return std::nullopt;
        }
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    // Divisible by 4, so no group of four characters is split between slices.
    constexpr std::size_t SLICE = 4 * 1024 * 1024;
    for (std::size_t pos = 0; pos < text.size(); pos += SLICE) {
        const std::size_t n = std::min(SLICE, text.size() - pos);
        std::string chunk(n / 4 * 3, '\0');
        const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(chunk.data()),
                                            Bytes(text.substr(pos, n)), static_cast<int>(n));
        if (written < 0) {
            return std::nullopt;
        }
        out.append(chunk.data(), static_cast<std::size_t>(written));
    }
    // EVP_DecodeBlock writes the padding as zero bytes and counts them: take them off again.
    out.resize(out.size() - padding);
    return out;
}

std::string HexEncode(std::string_view bytes, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Without the cast, a byte of 0x80 or more could be negative where char is signed and
        // would index outside the digits.
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// One bad pair rejects the whole text; the part decoded so far is not returned.
std::optional<std::string> HexDecode(std::string_view text)
{
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // The first digit is the high half: "4f" gives 4 * 16 + 15 = 79.
        out += static_cast<char>((high << 4) | low);
    }
    return out;
}

std::optional<std::string> RandomBytes(std::size_t count)
{
    // RAND_bytes takes its length as an int.
    if (count > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    std::string out(count, '\0');
    // A count of 0 succeeds with an empty string and does not call the random source.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        return std::nullopt;
    }
    return out;
}

}  // namespace Platform::Crypto
