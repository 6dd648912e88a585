/*
 * Checks AES-CBC, the digests, HMAC-SHA1, Base64, hex and random bytes, mostly against fixed
 * answers from an outside tool, so that a mistake shared by an encoder and its decoder cannot go
 * unseen. Binary data travels in std::string and is turned to hex for comparison. Functions that
 * can fail return an optional, and malformed input must give an empty optional rather than an
 * empty string, which is a valid result.
 */
#include "platform/crypto/Crypto.h"

#include <ostream>

#include <gtest/gtest.h>

#include <string>

// Known answers below were made with the openssl command-line tool, e.g.
//   printf 'Palace Court; hot patch text' | openssl enc -aes-128-cbc -K <key> -iv <iv> | xxd -p
//   printf 'PUT\n\ntext/plain\nnow' | openssl dgst -sha1 -hmac 'secret key'

namespace {

using namespace Platform::Crypto;

// Decodes a hex constant of the tests. Malformed hex records a failure and gives an empty string,
// so the calling test goes on instead of reading an empty optional.
std::string Hex(const std::string& hex) {
    auto bytes = HexDecode(hex);
    EXPECT_TRUE(bytes.has_value()) << hex;
    return bytes.value_or(std::string());
}

// Lengths matter here: 32 hex digits are a 16-byte key and 64 are a 32-byte key. The same
// functions serve both sizes, so the key length alone selects AES-128 or AES-256. The IV is one
// 16-byte block.
const std::string KEY128 = "00112233445566778899aabbccddeeff";
const std::string KEY256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string IV = "0f0e0d0c0b0a09080706050403020100";

struct AesCase {
    const char* name;
    std::string keyHex;
    std::string plain;
    std::string cipherHex;
};

// Test listings name the case, not its bytes.
void PrintTo(const AesCase& c, std::ostream* out) {
    *out << c.name;
}

class CryptoAesKnownAnswer : public ::testing::TestWithParam<AesCase> {};

TEST_P(CryptoAesKnownAnswer, EncryptAndDecryptMatchTheOpensslTool) {
    const AesCase& c = GetParam();
    const auto cipher = AesCbcEncrypt(Hex(c.keyHex), Hex(IV), c.plain);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(HexEncode(*cipher), c.cipherHex);
    // Decryption starts from the expected bytes, not from the result above, so each direction is
    // proved on its own.
    const auto plain = AesCbcDecrypt(Hex(c.keyHex), Hex(IV), Hex(c.cipherHex));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, c.plain);
}

// The 28-byte text is padded with 4 bytes to two blocks of 16, which makes 64 hex digits of cipher
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CryptoAesKnownAnswer,
    ::testing::Values(AesCase{"Aes128", KEY128, "Palace Court; hot patch text",
                              "30e592ce2fdf0f27f81cee0522fd5d60e3d85ace3b3b2dd590a3cb4f4f9ff7c4"},
                      AesCase{"Aes256", KEY256, "Palace Court; hot patch text",
                              "dec5179616b13cbb5160f049076a71954f03dbe427eb1a3bd1836e07227bde33"},
                      // An empty text still gets one whole block of padding; a whole block gets a second one.
                      AesCase{"EmptyText", KEY128, "", "d8f43fc6392d8dced3af48947afeeee4"},
                      AesCase{"WholeBlock", KEY128, "0123456789abcdef",
                              "f04fa6de816345dc1914f6f04dc8fc393df5bef2e8f0e0c1b823d57de1a6a5ca"}),
    [](const ::testing::TestParamInfo<AesCase>& info) { return std::string(info.param.name); });

TEST(CryptoAes, BadInputGivesNothing) {
    const std::string key = Hex(KEY128);
    const std::string iv = Hex(IV);
    const std::string cipher = Hex("30e592ce2fdf0f27f81cee0522fd5d60e3d85ace3b3b2dd590a3cb4f4f9ff7c4");
    EXPECT_FALSE(AesCbcEncrypt("short key", iv, "x").has_value());
    EXPECT_FALSE(AesCbcEncrypt(key, "short iv", "x").has_value());
    // 17 bytes are one block and one byte over.
    EXPECT_FALSE(AesCbcDecrypt(key, iv, cipher.substr(0, 17)).has_value()) << "not whole blocks";
    // An empty cipher text is refused because padding makes even an empty text one block long.
    EXPECT_FALSE(AesCbcDecrypt(key, iv, "").has_value());
    // The last block decrypted with another key has no valid padding.
    std::string otherKey = key;
    // The key keeps its valid length, so the refusal has to come from the padding check after
    // decryption. All inputs are fixed, which makes the outcome the same on every run.
    otherKey[0] = static_cast<char>(otherKey[0] ^ 0x55);
    EXPECT_FALSE(AesCbcDecrypt(otherKey, iv, cipher).has_value());
    std::string damaged = cipher;
    // A changed bit in the last cipher block garbles the whole last block of plain text, including
    // its padding.
    damaged.back() = static_cast<char>(damaged.back() ^ 0x01);
    EXPECT_FALSE(AesCbcDecrypt(key, iv, damaged).has_value());
}

TEST(CryptoDigest, DigestsMatchTheOpensslTool) {
    // The two escapes are the UTF-8 bytes of one letter: the digest works on bytes, not on
    // characters.
    EXPECT_EQ(HexEncode(Md5("p@ss w\xc3\xb6rd")), "6874f2c432cc731b4240fa0e06adbee3");
    EXPECT_EQ(HexEncode(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(HexEncode(Md5(""), true), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(HexEncode(Sha256("device-42")),
              "03eb6abfefd46cd099f54e630936fb95d0148182475cac947533270eeb111269");
    EXPECT_EQ(HexEncode(Sha256("device-421700000000")),
              "a98a676af602068ab66001ff1c1adbcea15d34fc9779e47f588d676216c2c357");
    EXPECT_EQ(HexEncode(HmacSha1("secret key", "PUT\n\ntext/plain\nnow")),
              "1fa6263cb32ae7506ed0c2f9f03269de3389a7d4");
    // SHA-1 gives 20 bytes, and Base64 writes 4 characters for each started group of 3: 7 groups,
    // 28 characters.
    EXPECT_EQ(Base64Encode(HmacSha1("secret key", "x")).size(), 28u) << "a signature header is 28 characters";
}

TEST(CryptoBase64, PaddingIsNotCountedAsBytes) {
    // The last row states its length because a plain literal would end at its leading zero byte.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\x00\xff\x10", 3), "AP8Q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        const auto decoded = Base64Decode(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(*decoded, c.bytes) << c.text;
    }
    // 100000 is 3 * 33333 + 1, so the long text also ends in a group with two padding characters.
    const std::string big(100000, '\x7f');
    EXPECT_EQ(Base64Decode(Base64Encode(big)).value_or(""), big);
}

TEST(CryptoBase64, MalformedTextGivesNothing) {
    // Covers missing, surplus and misplaced padding, white space, and a character outside the
    // alphabet. Nothing is skipped or repaired.
    for (const char* bad : {"YQ=", "Y===", "YQ=a", "Y Q=", "YW\nI=", "YW*=", "=YWI", "YWI"}) {
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
    }
}

TEST(CryptoHex, RoundTripAndMalformedText) {
    EXPECT_EQ(HexEncode(std::string("\x00\x7f\x80\xff", 4)), "007f80ff");
    EXPECT_EQ(HexDecode("007F80fF").value_or(""), std::string("\x00\x7f\x80\xff", 4));
    // An odd number of digits is refused, and so is an even number of characters that are not hex
    // digits.
    EXPECT_FALSE(HexDecode("abc").has_value());
    EXPECT_FALSE(HexDecode("zz").has_value());
    // The fallback "x" tells a successful empty result from a failure; the zero-byte random
    // request below uses the same trick.
    EXPECT_EQ(HexDecode("").value_or("x"), "");
}

TEST(CryptoRandom, GivesTheCountAskedFor) {
    const auto a = RandomBytes(32);
    const auto b = RandomBytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    // Two equal draws of 32 random bytes are too unlikely to happen by chance.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(RandomBytes(0).value_or("x"), "");
}

} // namespace
