/*
 * Checks how DeviceInfo maps locale names to a language, keeps a device id on disk and describes
 * the operating system. The locale table calls the static ParseLocale and needs no object. The
 * other tests build DeviceInfo objects through Make on a folder of their own, and building a
 * second object on the same folder stands for a second run of the program.
 */
#include "platform/device/DeviceInfo.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Platform::DeviceInfo;
using Platform::DeviceLanguage;

struct LocaleCase {
    const char* mLocale;
    const char* mTag;
    DeviceLanguage mLanguage;
};

// Test listings name the case, not its bytes.
void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.mLocale;
}

class DeviceLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DeviceLocaleTest, LocalesMapToATagAndALanguage) {
    auto [tag, language] = DeviceInfo::ParseLocale(GetParam().mLocale);
    EXPECT_EQ(tag, GetParam().mTag);
    EXPECT_EQ(language, GetParam().mLanguage);
}

// The encoding and the part after "@" do not affect the result. For Chinese the region picks the
// script, but a script that is written out wins: "zh-Hant-CN" is traditional although CN alone
// means simplified. An empty name, "C" and a path-like text fall back to English, while digits
// give "und".
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceLocaleTest,
    ::testing::Values(LocaleCase{"en_US.UTF-8", "en", DeviceLanguage::English},
                      LocaleCase{"C", "en", DeviceLanguage::English},
                      LocaleCase{"", "en", DeviceLanguage::English},
                      LocaleCase{"zh_CN.UTF-8", "zh-Hans", DeviceLanguage::ChineseSimplified},
                      LocaleCase{"zh-SG", "zh-Hans", DeviceLanguage::ChineseSimplified},
                      LocaleCase{"zh_TW.UTF-8", "zh-Hant", DeviceLanguage::ChineseTraditional},
                      LocaleCase{"zh-HK", "zh-Hant", DeviceLanguage::ChineseTraditional},
                      LocaleCase{"zh-Hant-CN", "zh-Hant", DeviceLanguage::ChineseTraditional},
                      LocaleCase{"fr_FR@euro", "fr", DeviceLanguage::Other},
                      LocaleCase{"../../x", "en", DeviceLanguage::English},
                      LocaleCase{"1234", "und", DeviceLanguage::Other}));

class DeviceInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps the tests out of each other's folders. A folder left
        // by an earlier run is removed, since an old device id in it would be picked up again.
        folder =
            fs::temp_directory_path() /
            ("h24a-device-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // Without an argument no override is set and the language comes from the environment.
    DeviceInfo Make(std::optional<std::string> language = std::nullopt) {
        DeviceInfo::Options o;
        o.mPersistentDataFolder = folder;
        o.mLanguageOverride = std::move(language);
        return DeviceInfo(o);
    }
    fs::path folder;
};

// The variable belongs to the whole process, so it is unset at the end to keep it from reaching
// later tests.
TEST_F(DeviceInfoTest, TheLanguageFlagWinsOverTheEnvironment) {
    ::setenv("PALACE_LANGUAGE", "en_GB", 1);
    EXPECT_EQ(Make().Language(), DeviceLanguage::English);
    EXPECT_EQ(Make("zh_TW").Language(), DeviceLanguage::ChineseTraditional);
    EXPECT_EQ(Make("zh_TW").LanguageName(), "ChineseTraditional");
    ::unsetenv("PALACE_LANGUAGE");
}

TEST_F(DeviceInfoTest, TheDeviceIdIsMadeOnceAndAMalformedOneIsReplaced) {
    DeviceInfo first = Make();
    // SetUp removed the folder and no id has been asked for yet, so construction alone must have
    // made it.
    EXPECT_TRUE(fs::is_directory(folder)) << "the persistent folder is created";
    const std::string id = first.DeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(first.DeviceId(), id);
    EXPECT_EQ(Make().DeviceId(), id) << "kept across runs";
    // The temporary stream closes at the end of this statement, so the bad text is in the file
    // before the next object reads it.
    std::ofstream(folder / "device-id") << "not-an-id\n";
    const std::string fresh = Make().DeviceId();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, id);
    // The replacement must be saved as well, or each run would make up a new id.
    EXPECT_EQ(Make().DeviceId(), fresh);
}

TEST_F(DeviceInfoTest, TheOperatingSystemTextsAreFilled) {
    DeviceInfo d = Make();
    EXPECT_EQ(d.OperatingSystemName(), "Linux");
    EXPECT_FALSE(d.OperatingSystemVersion().empty());
    // A search limited to position 0 is a prefix test: the full text may go on after the version.
    EXPECT_EQ(d.OperatingSystem().rfind("Linux " + d.OperatingSystemVersion(), 0), 0u);
    EXPECT_EQ(d.DeviceModel(), "Desktop");
}

} // namespace
