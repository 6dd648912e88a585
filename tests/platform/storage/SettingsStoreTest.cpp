/*
 * Checks that stored settings survive restarts, damaged files and failed writes, using real files
 * in a temporary folder. A restart is played by building a second SettingsStore on the same path,
 * since the constructor does the loading. Between the two, tests change the raw bytes and then ask
 * LastLoad how many records were read or dropped and where the damaged file was kept.
 */
#include "platform/storage/SettingsStore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Platform::SettingsStore;

std::string ReadAll(const fs::path& file) {
    // Binary mode keeps the bytes as they are on each platform; newline translation would shift
    // the offsets that the cut test relies on.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("h24a-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder name is the same on each run, so leftovers of an interrupted run are cleared
        // first. An old ".bad-1" would otherwise change the number the next kept file gets.
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / SettingsStore::DEFAULT_FILE_NAME;
    }
    void TearDown() override { fs::remove_all(folder); }
    // A store file with three records of each kind.
    std::string MakeFile() {
        // Six records in all: three strings, two ints and one float. The damage test below counts
        // on that total.
        SettingsStore s(file);
        s.SetString("QVLanguage", "Chinese");
        // Tab, newline and backslash would break a file made of lines with tab-separated fields
        // unless they are escaped, in the key as well as in the value.
        s.SetString("odd\tkey", "line one\nline two \\ end");
        s.SetString("empty", "");
        s.SetInt("BGM_MUTE", 1);
        // The smallest int, written as a subtraction because 2147483648 does not fit an int
        // literal.
        s.SetInt("negative", -2147483647 - 1);
        s.SetFloat("BGM_VOLUME", 0.35f);
        EXPECT_TRUE(s.Save());
        return ReadAll(file);
    }
    fs::path folder;
    fs::path file;
};

TEST_F(SettingsStoreTest, ValuesOfEveryKindComeBackAfterARestart) {
    MakeFile();
    EXPECT_FALSE(fs::exists(folder / (std::string(SettingsStore::DEFAULT_FILE_NAME) + ".tmp")));
    SettingsStore s(file);
    EXPECT_EQ(s.GetString("QVLanguage"), "Chinese");
    EXPECT_EQ(s.GetString("odd\tkey"), "line one\nline two \\ end");
    EXPECT_TRUE(s.HasKey("empty"));
    EXPECT_EQ(s.GetInt("BGM_MUTE"), 1);
    EXPECT_EQ(s.GetInt("negative"), -2147483647 - 1);
    EXPECT_FLOAT_EQ(s.GetFloat("BGM_VOLUME"), 0.35f);
    EXPECT_EQ(s.GetInt("missing", 7), 7);
    EXPECT_EQ(s.GetString("missing", "x"), "x");
    // Exact conversions only.
    EXPECT_FLOAT_EQ(s.GetFloat("BGM_MUTE"), 1.0f);
    // An int reads as a float, but 0.35 has no exact int form, so the caller's default comes back
    // and not a rounded 0.
    EXPECT_EQ(s.GetInt("BGM_VOLUME", -1), -1);
    EXPECT_EQ(s.GetInt("QVLanguage", -1), -1);
    EXPECT_FALSE(s.LastLoad().mKeptAside.has_value());

    s.DeleteKey("BGM_MUTE");
    EXPECT_TRUE(s.Save());
    EXPECT_FALSE(SettingsStore(file).HasKey("BGM_MUTE"));
}

// A cut anywhere keeps each record that lies whole before the cut, and nothing readable is lost:
// the damaged file is kept aside. The cuts tried are those around and inside every record.
TEST_F(SettingsStoreTest, AFileCutShortKeepsEveryWholeRecord) {
    const std::string full = MakeFile();
    std::vector<std::size_t> lineEnds;  // index of each record's newline
    // The first newline ends the header line. The search starts behind it, so the list holds the
    // ends of the six records only.
    for (std::size_t pos = full.find('\n'); (pos = full.find('\n', pos + 1)) != std::string::npos;) lineEnds.push_back(pos);
    std::vector<std::size_t> cuts;
    std::size_t lineStart = full.find('\n') + 1;
    for (std::size_t end : lineEnds) {
        // One byte into the record, its middle, one character short, complete without its newline,
        // and complete with it. For the last record the final cut equals the file size, which is
        // no cut, so the check below skips it.
        for (std::size_t cut : {lineStart + 1, (lineStart + end) / 2, end - 1, end, end + 1}) {
            if (cut < full.size()) cuts.push_back(cut);
        }
        lineStart = end + 1;
    }
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        // Start afresh for each cut, so that files kept aside by the previous one do not pile up.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string partial = full.substr(0, cut);
        WriteAll(file, partial);
        std::size_t whole = 0;
        for (std::size_t end : lineEnds) {
            // With a newline at index 40, a cut at 40 leaves bytes 0 to 39, the whole record, and
            // it counts. A cut at 39 loses the last character, and it does not.
            if (end <= cut) ++whole;  // the record's text is all there (its newline may be cut)
        }
        SettingsStore s(file);
        EXPECT_EQ(s.Keys().size(), whole);
        EXPECT_EQ(s.LastLoad().mRecordsRead, whole);
        if (s.LastLoad().mRecordsDropped > 0) {
            ASSERT_TRUE(s.LastLoad().mKeptAside.has_value());
            EXPECT_EQ(ReadAll(*s.LastLoad().mKeptAside), partial);
            // What was readable was written back whole: the next start reads it cleanly.
            SettingsStore again(file);
            EXPECT_EQ(again.Keys().size(), whole);
            EXPECT_EQ(again.LastLoad().mRecordsDropped, 0u);
        }
    }
}

TEST_F(SettingsStoreTest, ADamagedRecordLosesOnlyItselfAndTheFileIsKeptAside) {
    std::string text = MakeFile();
    const std::size_t at = text.find("Chinese");
    text[at] = 'X';  // the record's checksum no longer matches
    // Goes in right after the header. The byte above was changed first, because this insertion
    // moves everything behind it.
    text.insert(text.find('\n') + 1, "garbage line without tabs\n");
    WriteAll(file, text);
    SettingsStore s(file);
    EXPECT_FALSE(s.HasKey("QVLanguage"));
    // Six records less the altered one leave 5, while two lines are dropped: the altered record
    // and the garbage line.
    EXPECT_EQ(s.Keys().size(), 5u);
    EXPECT_EQ(s.LastLoad().mRecordsDropped, 2u);
    ASSERT_TRUE(s.LastLoad().mKeptAside);
    EXPECT_EQ(s.LastLoad().mKeptAside->filename(), std::string(SettingsStore::DEFAULT_FILE_NAME) + ".bad-1");
    EXPECT_EQ(ReadAll(*s.LastLoad().mKeptAside), text);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    WriteAll(file, std::string("\x89PNG\r\n\x1a\n\0\0binary", 16));
    WriteAll(folder / (std::string(SettingsStore::DEFAULT_FILE_NAME) + ".bad-1"), "an older bad file");
    SettingsStore s(file);
    EXPECT_TRUE(s.LastLoad().mUnreadable);
    EXPECT_TRUE(s.Keys().empty());
    ASSERT_TRUE(s.LastLoad().mKeptAside);
    EXPECT_EQ(s.LastLoad().mKeptAside->filename(), std::string(SettingsStore::DEFAULT_FILE_NAME) + ".bad-2")
        << "an earlier kept file is never overwritten";
    EXPECT_EQ(ReadAll(folder / (std::string(SettingsStore::DEFAULT_FILE_NAME) + ".bad-1")), "an older bad file");
    // The store is usable straight after a bad load, and saving puts a readable file at the
    // original path.
    s.SetInt("fresh", 3);
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(SettingsStore(file).GetInt("fresh"), 3);
}

TEST_F(SettingsStoreTest, AFailedSaveKeepsTheOldFileAndTheChanges) {
    MakeFile();
    SettingsStore s(file);
    s.SetString("QVLanguage", "English");
    // A folder where the temporary file should go makes the write fail.
    fs::create_directories(folder / (std::string(SettingsStore::DEFAULT_FILE_NAME) + ".tmp"));
    std::string error;
    EXPECT_FALSE(s.Save(&error));
    EXPECT_FALSE(error.empty());
    // Staying dirty is what lets the later Save write the change without setting it again.
    EXPECT_TRUE(s.Dirty());
    // The old value is still on disk because the new text goes to the ".tmp" path first, and that
    // step failed.
    EXPECT_EQ(SettingsStore(file).GetString("QVLanguage"), "Chinese");
    fs::remove_all(folder / (std::string(SettingsStore::DEFAULT_FILE_NAME) + ".tmp"));
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(SettingsStore(file).GetString("QVLanguage"), "English");
}

TEST_F(SettingsStoreTest, AStoreSavesItsChangesWhenItGoesAway) {
    {
        // The block ends the store's life without a call to Save, so only its destructor can have
        // written the value.
        SettingsStore s(file);
        s.SetInt("userAgreement", 1);
    }
    EXPECT_EQ(SettingsStore(file).GetInt("userAgreement"), 1);
}

} // namespace
