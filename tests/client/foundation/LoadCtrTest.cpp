/*
 * Checks which copy of a text or picture the loader picks among downloaded, built-in,
 * language-prefixed and fallback ones, and how downloaded copies are decrypted. The fixture fills
 * a data folder with built-in files; its download helpers write encrypted records to the
 * persistent folder and register them under their resource paths, which is how the loader finds
 * them. Loader and word parser are singletons, so the test that walks through several languages
 * and copies resets both for each case. The last test cuts a circle from pixel data without any
 * files.
 */
#include "client/foundation/LoadCtr.h"
#include "engine/foundation/IClientServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/WordParser.h"
#include "platform/crypto/Crypto.h"
#include "platform/gfx/PixelImage.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::ClientSprite;
using PalaceClient::LoadCtr;
using PalaceClient::WordParser;

const std::string kKey = "PalaceCourtDevK1";
const std::string kIv = "PalaceCourtDevIV";

// A temporary data folder with English under "en/", and downloaded copies written the way the hot
// patch stores them.
class LoadCtrTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        UseOwnDataFolder();
        // The third column is the path prefix. It is empty for Chinese, so only English looks
        // under "en/" before the plain path.
        WriteData("csv/UIi18nSupportedLanguages.txt",
                  "Code,Name,Prefix\nChinese,中文,\nEnglish,English,en/\n");
        WriteData("csv/UILabelStrings.txt", "Key,Text,Font\n");
        WriteData("csv/Table.txt", "built-in plain");
        WriteData("en/csv/Table.txt", "built-in english");
        WriteData("Texture/Item/item_default.png", Png(2, 2));
        WriteData("Texture/Item/item_7.png", Png(2, 2));
        WriteData("Texture/Card/king.png", Png(3, 3));
    }
    // Built from a range and not from a C string, because PNG data contains zero bytes that would
    // cut the text short.
    static std::string Png(int w, int h) {
        const std::vector<uint8_t> bytes =
            Platform::Gfx::PixelImage(w, h, Platform::Gfx::Color::White()).EncodePng();
        return std::string(bytes.begin(), bytes.end());
    }
    // Writes an encrypted text resource and registers it under the resource path.
    void Download(const std::string& resourcePath, const std::string& fileName, const std::string& text) {
        nlohmann::ordered_json record;
        // The encrypted bytes are not valid JSON text, hence the Base64 step. The loader has to
        // undo the two in reverse order.
        record["data"] = Platform::Crypto::Base64Encode(*Platform::Crypto::AesCbcEncrypt(kKey, kIv, text));
        mPersistent.Write("external-resources/" + fileName, record.dump());
        LoadCtr::Instance()->RegisterExternalResource(resourcePath, "external-resources/" + fileName);
    }
    // Differs from a text record in that the size stands unencrypted beside the encrypted PNG.
    void DownloadPicture(const std::string& resourcePath, const std::string& fileName, int w, int h) {
        nlohmann::ordered_json record;
        record["width"] = w;
        record["height"] = h;
        record["data"] =
            Platform::Crypto::Base64Encode(*Platform::Crypto::AesCbcEncrypt(kKey, kIv, Png(w, h)));
        mPersistent.Write("external-resources/" + fileName, record.dump());
        LoadCtr::Instance()->RegisterExternalResource(resourcePath, "external-resources/" + fileName);
    }
    void UseEnglish() { WordParser::Instance().SetCurrentLanguage("English"); }
};

// With English the order is prefixed download, prefixed built-in, plain download, plain built-in.
// The second case has no prefixed download, so it stops at the second place although a plain
// download exists. Chinese has no prefix and starts at the third.
TEST_F(LoadCtrTest, TextLookupOrderPrefixFirstThenPlainDownloadedBeforeBuiltIn) {
    auto loader = LoadCtr::Instance();
    struct Case {
        bool mEnglish;
        bool mPrefixedCopy;
        bool mPlainCopy;
        const char* mExpected;
    } cases[] = {
        {true, true, true, "downloaded english"},
        {true, false, true, "built-in english"}, // the prefixed built-in asset beats the plain download
        {false, true, true, "downloaded plain"},
        {false, false, false, "built-in plain"},
    };
    for (const Case& c : cases) {
        // Fresh singletons keep registrations and already decrypted texts of one case from
        // deciding the next.
        LoadCtr::ResetInstance();
        WordParser::ResetInstance();
        loader = LoadCtr::Instance();
        // The settings store outlives the reset, so the language is put back before the parser is
        // used again.
        mStored->SetString("QVLanguage", "Chinese");
        if (c.mEnglish)
            UseEnglish();
        if (c.mPrefixedCopy)
            Download("en/csv/Table.txt", "en~csv~Table.txt", "downloaded english");
        if (c.mPlainCopy)
            Download("csv/Table.txt", "csv~Table.txt", "downloaded plain");
        EXPECT_EQ(loader->LoadTextFile("csv/Table.txt", false).value_or("none"), c.mExpected) << c.mExpected;
    }
    EXPECT_FALSE(loader->LoadTextFile("csv/NoSuchTable.txt", false).has_value());
}

TEST_F(LoadCtrTest, OnlyLoadAssetFileIgnoresDownloadedCopies) {
    mSettings["ONLY_LOAD_ASSET_FILE"] = "1";
    Reinstall();
    // The copy is registered and readable, so the built-in result comes from the setting and not
    // from a missing download.
    Download("csv/Table.txt", "csv~Table.txt", "downloaded plain");
    EXPECT_EQ(LoadCtr::Instance()->LoadTextFile("csv/Table.txt", false).value_or("none"), "built-in plain");
}

TEST_F(LoadCtrTest, ADownloadedTextIsDecryptedOncePerPath) {
    Download("csv/Table.txt", "csv~Table.txt", "downloaded plain");
    auto loader = LoadCtr::Instance();
    EXPECT_EQ(loader->LoadTextFile("csv/Table.txt", false).value_or(""), "downloaded plain");
    EXPECT_EQ(loader->LoadTextFile("csv/Table.txt", false).value_or(""), "downloaded plain");
    // The second load is answered from the text kept by the first, so the count stays at 1.
    EXPECT_EQ(loader->DecryptionCount(), 1);
}

TEST_F(LoadCtrTest, AMissingDownloadedFileFallsBackAndADamagedOneIsAnError) {
    auto loader = LoadCtr::Instance();
    // Registering does not require the file to exist. A file that is gone is treated like no
    // download at all, whereas one that is present but unreadable throws.
    loader->RegisterExternalResource("csv/Table.txt", "external-resources/gone.txt");
    EXPECT_EQ(loader->LoadTextFile("csv/Table.txt", false).value_or(""), "built-in plain");
    mPersistent.Write("external-resources/bad.txt", R"({"data":"not base64!"})");
    loader->RegisterExternalResource("csv/Bad.txt", "external-resources/bad.txt");
    EXPECT_THROW(loader->LoadTextFile("csv/Bad.txt", false), std::runtime_error);
    // A wrong key cannot open a resource.
    Download("csv/Other.txt", "other.txt", "secret");
    // The replacement key has the same length, so the failure comes from decrypting and not from
    // an unusable key. This path has not been loaded before, so no text kept from an earlier load
    // can hide it.
    loader->SetKey("WrongKeyWrongKey", kIv);
    EXPECT_THROW(loader->LoadExternalFile("csv/Other.txt"), std::runtime_error);
}

TEST_F(LoadCtrTest, PictureLookupOrderEndsWithTheFallbackAndTheBlankSprite) {
    auto loader = LoadCtr::Instance();
    // A built-in picture: the path before its first ".".
    ClientSprite builtIn = loader->CreateSpriteFromExternalResources("Texture/Card/king.png", "", false);
    EXPECT_EQ(builtIn.mSource, ClientSprite::Source::BuiltIn);
    EXPECT_EQ(builtIn.mPath, "Texture/Card/king");
    // Nothing and no fallback: the blank 10 x 10 sprite.
    ClientSprite blank = loader->CreateSpriteFromExternalResources("Texture/none.png", "", false);
    EXPECT_EQ(blank.mSource, ClientSprite::Source::Blank);
    EXPECT_EQ(blank.mWidth, 10);
    EXPECT_EQ(blank.mHeight, 10);
    // Nothing but a fallback that exists.
    ClientSprite fallback =
        loader->CreateSpriteFromExternalResources("Texture/none.png", "Texture/Card/king.png", false);
    EXPECT_EQ(fallback.mPath, "Texture/Card/king");
    // A downloaded picture wins over the built-in one and is decrypted once.
    DownloadPicture("Texture/Card/king.png", "king.png", 4, 6);
    ClientSprite downloaded = loader->CreateSpriteFromExternalResources("Texture/Card/king.png", "", false);
    EXPECT_EQ(downloaded.mSource, ClientSprite::Source::Downloaded);
    // The download is 4 by 6 and the built-in picture 3 by 3, so the size confirms which one was
    // used. The earlier built-in load did not stop the later registration from taking effect.
    EXPECT_EQ(downloaded.mWidth, 4);
    EXPECT_EQ(downloaded.mHeight, 6);
    loader->CreateSpriteFromExternalResources("Texture/Card/king.png", "", false);
    EXPECT_EQ(loader->DecryptionCount(), 1);
    // Item pictures fall back to the default item.
    EXPECT_EQ(loader->LoadItemSprite("7", false).mPath, "Texture/Item/item_7");
    // The fixture has no picture for item 8, while item 7 has its own.
    EXPECT_EQ(loader->LoadItemSprite("8", false).mPath, "Texture/Item/item_default");
}

TEST_F(LoadCtrTest, TheEngineReadsItsTablesThroughTheClientsLoader) {
    LoadCtr::InstallAsEngineLoader();
    Download("csv/Table.txt", "csv~Table.txt", "patched");
    // The built-in table holds a different text, so "patched" can only have come through the
    // client's loader and its registered download.
    EXPECT_EQ(GameplayEngine::ClientServices::LoadRequiredTextFile("csv/Table.txt"), "patched");
}

TEST_F(LoadCtrTest, TheCircleCutKeepsTheInscribedCircleFromTheLowerLeftCorner) {
    // A 4 wide, 6 high picture: rows from the top; the lower 4 rows are the cut square.
    Platform::Gfx::PixelImage source(4, 6, Platform::Gfx::Color::Black());
    source.Set(0, 2, Platform::Gfx::Color::Bytes(255, 0, 0)); // top-left of the square: outside the circle
    source.Set(2, 4, Platform::Gfx::Color::Bytes(0, 255, 0)); // near the centre: kept
    source.Set(1, 0, Platform::Gfx::Color::Bytes(0, 0, 255)); // above the square: not part of it
    // The side is the smaller dimension, 4, and the cut begins 6 - 4 = 2 rows down, so circle row
    // y is source row y + 2. Source (0, 2) lands on (0, 0) and (2, 4) on (2, 2).
    const Platform::Gfx::PixelImage circle = LoadCtr::RectangleToCircle(source);
    ASSERT_EQ(circle.Width(), 4);
    ASSERT_EQ(circle.Height(), 4);
    // The middle of this pixel lies 1.5 from the centre both ways, about 2.1 in all, which is
    // beyond the radius of 2.
    EXPECT_EQ(circle.At(0, 0)[3], 0);   // corner: transparent
    EXPECT_EQ(circle.At(0, 0)[0], 255); // white
    EXPECT_EQ(circle.At(2, 2)[1], 255); // the centre pixel came from source row 4
    EXPECT_EQ(circle.At(2, 2)[3], 255);
}

} // namespace
} // namespace PalaceClientTests
