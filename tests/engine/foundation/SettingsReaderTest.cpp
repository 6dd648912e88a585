/*
 * Checks how settings are read from three layers: the shipped table, a local file that overrides
 * it row by row, and an extra table that is looked up before both. QVSettings finds the files and
 * copies some values into its own variables, while SettingsReader parses the text, stores the rows
 * and converts values on each typed read. Both keep static state, so the fixture resets it around
 * every test. Much of the checking concerns failures: a bad table must leave the previous one in
 * force, and a bad value must name its setting.
 */
#include "engine/foundation/SettingsReader.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/Constants.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "tests/engine/foundation/GameDataTestSupport.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine {
namespace {

using GameDataTest::FailureOf;
using GameDataTest::FixtureFolder;
using GameDataTest::ScopedLoader;

class SettingsReaderTest : public ::testing::Test {
protected:
    // Tests start with no table loaded at all. Each one loads what it needs, and the first test
    // depends on that emptiness.
    void SetUp() override { SettingsReader::ResetAll(); }
    void TearDown() override {
        SettingsReader::ResetAll();
        // The output root points at this test's temporary folder, which goes with the test.
        QVSettings::ForgetOutputRootPath();
        // InitFromSettings overwrites these process-wide variables, so they are put back by hand
        // for whatever test runs next.
        QVSettings::TIP_MSG_DEFAULT_SHOWTIME = 150;
        QVSettings::GAME_WAIT_RESULT_TIME = 90;
        QVExceptionWorker::RestException();
    }

    // Puts the local file into the temporary data folder. It has no effect until InitFromSettings
    // runs again.
    void CopyLocalSettings() {
        std::filesystem::copy_file(FixtureFolder("basic") + "/LocalSettings.csv",
                                   mDataFolder.FilePath("LocalSettings.csv"));
    }

    // A fresh folder for each test, so there is no local settings file unless CopyLocalSettings
    // adds one.
    PalaceTest::TempDataFolder mDataFolder;
    ScopedLoader mLoader{"basic"};
};

TEST_F(SettingsReaderTest, ReadsBeforeAnyTableYieldTheCallersDefault) {
    EXPECT_EQ(SettingsReader::GetInt("TIP_MSG_DEFAULT_SHOWTIME", 42), 42);
    EXPECT_EQ(SettingsReader::GetString("HUMAN_ID", "fallback"), "fallback");
    EXPECT_TRUE(SettingsReader::GetBool("LOCAL_GP_TEST", true));
    EXPECT_EQ(SettingsReader::GetTargetDict("TIP_MSG_DEFAULT_SHOWTIME"), nullptr);
    // Predefined keys carry their own default, so Read() needs no fallback argument and works
    // before any table is loaded.
    EXPECT_EQ(SettingKeys::AI_VS_PRESENT_CASE_COUNT.Read(), 18);
    EXPECT_EQ(SettingKeys::HUMAN_ID.Read(), "100");
}

TEST_F(SettingsReaderTest, InitFromSettingsSkipsTheHeaderAndCopiesDerivedValues) {
    QVSettings::InitFromSettings();
    // Getting the fallback back shows that the header row was not stored as a setting named Key.
    EXPECT_EQ(SettingsReader::GetString("Key", "not a setting"), "not a setting");
    // Checks the copied variable, not the table: it is written during InitFromSettings and does
    // not follow later table changes by itself.
    EXPECT_EQ(QVSettings::TIP_MSG_DEFAULT_SHOWTIME.load(), 200);
    EXPECT_EQ(QVSettings::GAME_WAIT_RESULT_TIME.load(), 45);
    EXPECT_EQ(QVSettings::GetOutputRootPath(), mDataFolder.Path());
    EXPECT_EQ(Constants::GetOutputRootPath(), mDataFolder.Path());
    // Further cells of a row are ignored: the value is the second cell only.
    EXPECT_EQ(SettingsReader::GetInt("TIP_MSG_DEFAULT_SHOWTIME", 0), 200);
    // The shipped table has no comments: a key that starts with "//" is a key like any other.
    EXPECT_EQ(SettingsReader::GetString("//NOT_A_COMMENT", "skipped"), "main");
}

TEST_F(SettingsReaderTest, LocalSettingsOverrideRowByRowWithCommentsSkipped) {
    QVSettings::InitFromSettings();
    // Read once without the local file, so the changed value further down can only come from the
    // override.
    EXPECT_EQ(SettingsReader::GetString("OVERRIDDEN", ""), "main");
    EXPECT_EQ(SettingsReader::GetString("LOCAL_ONLY", "absent"), "absent");

    CopyLocalSettings();
    QVSettings::InitFromSettings();
    // Of two rows with the same key the later wins; the commented row between them is skipped.
    EXPECT_EQ(SettingsReader::GetString("OVERRIDDEN", ""), "local-last");
    EXPECT_EQ(SettingsReader::GetInt("LOCAL_ONLY", 0), 5);
    // The local file has no header: its first row is a setting.
    EXPECT_EQ(SettingsReader::GetInt("FIRST_LOCAL_ROW", 0), 1);
    // The fallback comes back because the commented row was dropped. The same kind of key in the
    // shipped table would have been stored.
    EXPECT_EQ(SettingsReader::GetString("//OVERRIDDEN", "skipped"), "skipped");
    // Keys the local file does not name keep their shipped values.
    EXPECT_EQ(SettingsReader::GetInt("GAME_WAIT_RESULT_TIME", 0), 45);
}

TEST_F(SettingsReaderTest, TypedReadsConvertTheStoredValue) {
    QVSettings::InitFromSettings();
    struct IntCase {
        const char* mKey;
        int mExpected;
    };
    // HALF_DOWN holds 2.5 and reads as 2, so an exact half is not simply rounded up. Surrounding
    // blanks and leading zeros do not matter: " 12 " gives 12 and 007 gives 7. The word True
    // counts as 1, and a single letter gives its character code.
    for (const IntCase& c : std::vector<IntCase>{{"HALF_DOWN", 2},
                                                 {"HALF_UP", 4},
                                                 {"HALF_NEGATIVE", -2},
                                                 {"NEAR_HALF", 3},
                                                 {"PADDED_ZERO", 7},
                                                 {"QUOTED_ZERO", 7},
                                                 {"PADDED_TEXT", 12},
                                                 {"FLAG_WORD", 1},
                                                 {"LETTER", 'X'}}) {
        SCOPED_TRACE(c.mKey);
        // The fallback -999 is no expected result, so a key missing from the table fails the check
        // instead of passing by chance.
        EXPECT_EQ(SettingsReader::GetInt(c.mKey, -999), c.mExpected);
    }
    struct TextCase {
        const char* mKey;
        const char* mExpected;
    };
    // Text reads show the stored form. An unquoted number has lost its padding and reads as 7,
    // while a quoted one keeps 007 even though both give the integer 7.
    for (const TextCase& c : std::vector<TextCase>{{"PADDED_ZERO", "7"},
                                                   {"QUOTED_ZERO", "007"},
                                                   {"HALF_DOWN", "2.5"},
                                                   {"FLAG_WORD", "True"},
                                                   {"FLAG_YES", "yes"},
                                                   {"LETTER", "X"},
                                                   {"PADDED_TEXT", " 12 "}}) {
        SCOPED_TRACE(c.mKey);
        EXPECT_EQ(SettingsReader::GetString(c.mKey, "?"), c.mExpected);
    }
    // Each fallback is the opposite of the expected answer, so a missing key cannot pass. Any
    // non-zero number counts as true, as 2.5 does in the last line.
    EXPECT_TRUE(SettingsReader::GetBool("FLAG_ONE", false));
    EXPECT_FALSE(SettingsReader::GetBool("FLAG_ZERO", true));
    EXPECT_TRUE(SettingsReader::GetBool("FLAG_WORD", false));
    EXPECT_FALSE(SettingsReader::GetBool("FLAG_PADDED_WORD", true));
    EXPECT_TRUE(SettingsReader::GetBool("HALF_DOWN", false));
}

TEST_F(SettingsReaderTest, AValueThatCannotBeConvertedRaisesTheSettingError) {
    QVSettings::InitFromSettings();
    struct FailCase {
        const char* mKey;
        bool mAsBool;
        const char* mStored;
    };
    // Whether a value fails depends on the type asked for. The letter X reads as an integer in the
    // test above but not as a bool, and 3000000000 is a number that does not fit into 32 bits.
    for (const FailCase& c : std::vector<FailCase>{{"FLAG_YES", true, "yes"},
                                                   {"LETTER", true, "X"},
                                                   {"TOO_BIG", false, "3000000000"},
                                                   {"OVERRIDDEN", false, "main"}}) {
        SCOPED_TRACE(c.mKey);
        const std::string failure = FailureOf([&] {
            if (c.mAsBool) {
                SettingsReader::GetBool(c.mKey, false);
            } else {
                SettingsReader::GetInt(c.mKey, 0);
            }
        });
        // The message has the form "Error with Setting LETTER X: reason!", with the key first and
        // then the stored text.
        const std::string prefix = std::string("Error with Setting ") + c.mKey + " " + c.mStored + ": ";
        EXPECT_EQ(failure.rfind(prefix, 0), 0u) << failure;
        // Asks for at least one character of reason between the prefix and the closing exclamation
        // mark. It stops the test on failure, so the next check never reads an empty string.
        ASSERT_GT(failure.size(), prefix.size() + 1) << "the reason is missing: " << failure;
        EXPECT_EQ(failure.back(), '!') << failure;
    }
}

TEST_F(SettingsReaderTest, TheExtraTableIsLookedUpFirstEvenWhenItsValueDoesNotConvert) {
    QVSettings::InitFromSettings();
    QVSettings::AddExtraSettings(std::string("guide/ExtraSettings.csv"));
    EXPECT_EQ(SettingsReader::GetString("EXTRA_WINS", ""), "extra");
    // Compares addresses to show which of the two tables answers for a key.
    EXPECT_EQ(SettingsReader::GetTargetDict("EXTRA_WINS"), &SettingsReader::GetExtraSettingsDict());
    EXPECT_EQ(SettingsReader::GetTargetDict("OVERRIDDEN"), &SettingsReader::GetSettingsDict());
    // Comments are skipped in extra files as in local ones.
    EXPECT_EQ(SettingsReader::GetString("//EXTRA_WINS", "skipped"), "skipped");
    // The main table's 5 does not rescue the extra table's abc.
    const std::string failure = FailureOf([] { SettingsReader::GetInt("BAD_IN_EXTRA", 0); });
    EXPECT_EQ(failure.rfind("Error with Setting BAD_IN_EXTRA abc: ", 0), 0u) << failure;

    // Reloading the main table leaves the extra table in place ...
    QVSettings::InitFromSettings();
    EXPECT_EQ(SettingsReader::GetString("EXTRA_WINS", ""), "extra");
    // The main table says 45. The reload copies its variables through the normal lookup, which
    // sees the extra table first, so 12 is what arrives here.
    EXPECT_EQ(QVSettings::GAME_WAIT_RESULT_TIME.load(), 12);
    // ... until it is cleaned.
    SettingsReader::CleanExtraSettings();
    EXPECT_EQ(SettingsReader::GetString("EXTRA_WINS", ""), "main");
    EXPECT_EQ(SettingsReader::GetInt("BAD_IN_EXTRA", 0), 5);
}

TEST_F(SettingsReaderTest, ExtraSettingsWithoutAFileOrPathAddNothing) {
    // Neither an absent path nor a file that does not exist is an error: both leave the extra
    // table empty.
    QVSettings::AddExtraSettings(std::nullopt);
    QVSettings::AddExtraSettings(std::string("guide/NoSuchFile.csv"));
    EXPECT_TRUE(SettingsReader::GetExtraSettingsDict().empty());
    SettingsReader::AddExtraSettings(std::nullopt);
    EXPECT_TRUE(SettingsReader::GetExtraSettingsDict().empty());
}

TEST_F(SettingsReaderTest, MalformedTablesFailNamingTheRowAndKeepThePreviousTable) {
    // The table that must survive. KEEP is read again after each failed load.
    SettingsReader::InitStringResources("Key,Value\nKEEP,1\n", std::nullopt);
    struct BadCase {
        const char* mMain;
        std::optional<const char*> mLocal;
        const char* mExpected;
    };
    const std::vector<BadCase> cases = {
        {"Key,Value\nA,1\nB,2\nA,3\n", std::nullopt,
         "Failed to load csv/Settings.csv line 4: the key A occurs twice (first on line 2)"},
        {"Key,Value\nA,1\n\nB,2\n", std::nullopt,
         "Failed to load csv/Settings.csv line 3: a setting row needs a key and a value"},
        {"Key,Value\nA\n", std::nullopt,
         "Failed to load csv/Settings.csv line 2: a setting row needs a key and a value"},
        // A comment row of the shipped table is a row like any other, so it needs its value.
        {"Key,Value\n//A\n", std::nullopt,
         "Failed to load csv/Settings.csv line 2: a setting row needs a key and a value"},
        {"Key,Value\nA,1\n", "B,2\nC\n",
         "Failed to load LocalSettings.csv line 2: a setting row needs a key and a value"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.mMain);
        const std::string failure = FailureOf([&] {
            if (c.mLocal.has_value()) {
                SettingsReader::InitStringResources(c.mMain, std::string_view(*c.mLocal));
            } else {
                SettingsReader::InitStringResources(c.mMain, std::nullopt);
            }
        });
        EXPECT_EQ(failure, c.mExpected);
        EXPECT_EQ(SettingsReader::GetInt("KEEP", 0), 1);
        // None of the failed table may show. In the last case A was valid in the main text, so its
        // rows must not take effect before the local text has been parsed as well.
        EXPECT_EQ(SettingsReader::GetTargetDict("A"), nullptr);
    }
}

TEST_F(SettingsReaderTest, LocalRowsWithTheSameKeyLetTheLaterWinAndALaterExtraTextWins) {
    // A starts as main, becomes 1 with the first local row and ends as 2 with the second.
    SettingsReader::InitStringResources("Key,Value\nA,main\n", std::string_view("A,1\nA,2\n"));
    EXPECT_EQ(SettingsReader::GetInt("A", 0), 2);
    // Separate calls add to the same table, and a key given again replaces the earlier value. Only
    // a repeat within one text is refused.
    SettingsReader::AddExtraSettings(std::string_view("B,1\n"));
    SettingsReader::AddExtraSettings(std::string_view("B,4\n"));
    EXPECT_EQ(SettingsReader::GetInt("B", 0), 4);
}

// One extra file naming a key twice is a slip in a hand-written folder: refused with the file and the
// line, and nothing of it is added.
TEST_F(SettingsReaderTest, AnExtraTextWithAKeyTwiceIsRefusedWhole) {
    const std::string text = FailureOf([] {
        SettingsReader::AddExtraSettings(std::string_view("C,1\nAI_COUNT,1\nAI_COUNT,3\n"),
                                         "ExtraSettings.csv");
    });
    EXPECT_NE(text.find("ExtraSettings.csv line 3"), std::string::npos) << text;
    EXPECT_NE(text.find("the key AI_COUNT occurs twice (first on line 2)"), std::string::npos) << text;
    // C stood on a sound row before the duplicate, yet it is absent: the text is checked in full
    // before any of it is stored.
    EXPECT_EQ(SettingsReader::GetTargetDict("C"), nullptr);
}

TEST_F(SettingsReaderTest, AMissingShippedTableRaisesNamingIt) {
    // Takes the place of the fixture's loader for this test. The folder named here has no
    // csv/Settings.csv, and unlike a missing extra file that is an error.
    ScopedLoader emptyFolder{"patched"};
    EXPECT_EQ(FailureOf([] { QVSettings::InitFromSettings(); }), "Cannot find the table csv/Settings.csv");
}

} // namespace
} // namespace GameplayEngine
