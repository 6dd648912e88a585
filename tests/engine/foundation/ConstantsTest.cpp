#include "engine/foundation/Constants.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"

namespace GameplayEngine {
namespace {

std::string ShippedSettingsText() {
    std::ifstream file(std::string(PALACE_DATA_DIR) + "/csv/Settings.csv", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ConstantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsReader::ResetAll();
        SettingsReader::InitStringResources(ShippedSettingsText(), std::nullopt, "csv/Settings.csv");
    }
    void TearDown() override {
        SettingsReader::ResetAll();
        QVExceptionWorker::RestException();
    }
};

// The hot-patch key and vector are settings: the shipped table gives the development pair, and a local or
// extra table overrides them without a rebuild.
TEST_F(ConstantsTest, TheHotPatchKeyAndVectorAreSettings) {
    EXPECT_EQ(Constants::AES_KEY(), "PalaceCourtDevK1");
    EXPECT_EQ(Constants::AES_IV(), "PalaceCourtDevIV");
    SettingsReader::AddExtraSettings(
        "HOT_PATCH_AES_KEY,0123456789abcdef\nHOT_PATCH_AES_IV,fedcba9876543210\n");
    EXPECT_EQ(Constants::AES_KEY(), "0123456789abcdef");
    EXPECT_EQ(Constants::AES_IV(), "fedcba9876543210");
}

// A missing value or one of the wrong length is refused by the setting's name; the value itself, a
// secret, appears in no message.
TEST_F(ConstantsTest, AKeyOfTheWrongLengthIsRefusedWithoutShowingIt) {
    struct Case {
        const char* mName;
        const char* mRows;
        const char* mSetting;
    };
    const Case cases[] = {
        {"short key", "HOT_PATCH_AES_KEY,SecretKey123\n", "HOT_PATCH_AES_KEY"},
        {"long vector", "HOT_PATCH_AES_IV,SecretVector12345678\n", "HOT_PATCH_AES_IV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        SettingsReader::CleanExtraSettings();
        SettingsReader::AddExtraSettings(c.mRows);
        try {
            if (std::string(c.mSetting) == "HOT_PATCH_AES_KEY") {
                (void)Constants::AES_KEY();
            } else {
                (void)Constants::AES_IV();
            }
            ADD_FAILURE() << "accepted";
        } catch (const QVException& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.mSetting), std::string::npos) << message;
            EXPECT_EQ(message.find("Secret"), std::string::npos) << message;
        }
    }
    // Without the shipped rows (and no build pair) there is no key at all.
    SettingsReader::ResetAll();
#ifndef PALACE_AES_KEY
    EXPECT_THROW((void)Constants::AES_KEY(), QVException);
#endif
}

} // namespace
} // namespace GameplayEngine
