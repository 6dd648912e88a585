/*
 * Runs an asset store over a small folder tree on disk and checks which file a path and a kind
 * lead to. The fixture writes the tree first and then hands the folder to the store, which goes on
 * answering from what it has read until a rescan. Assets added in memory are looked up by the same
 * rules and win over files. The last test covers how the data folder itself is chosen, which
 * depends on an environment variable shared by the whole process.
 */
#include "platform/assets/AssetStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Platform::AssetKind;
using Platform::AssetStore;

// A new fixture, and with it a new store, is made for each test, so memory assets and a folder
// already read do not carry over.
class AssetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("h24a-assets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        Write("csv/Settings.csv", "key,value\n");
        Write("Texture/Card/back.png", "PNGDATA");
        // Shares its path without extension with the picture above, so that the kind alone can
        // tell the two apart.
        Write("Texture/Card/back.txt", "a text beside the picture");
        Write("Sound/Click.ogg", "OGG");
        // The hex escape ends at the "r" because that is no hex digit; text starting with a to f
        // would be swallowed into it.
        Write("Task/lib/util.lua", "\xEF\xBB\xBFreturn {}");
        Write("Prefab/Shop.template", "{\"name\":\"Shop\"}");
        Write("notes/readme", "no extension: not an asset");
        store.SetDataFolder(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((folder / rel).parent_path());
        // Binary mode keeps the bytes as given, and the temporary stream closes before the next
        // statement reads the file.
        std::ofstream(folder / rel, std::ios::binary) << text;
    }
    fs::path folder;
    AssetStore store;
};

TEST_F(AssetStoreTest, PathsAreCaseBlindAndWithoutExtensionAndTheKindPicksTheFile) {
    EXPECT_EQ(store.LoadText("csv/Settings"), "key,value\n");
    EXPECT_EQ(store.LoadText("CSV/settings"), "key,value\n");
    // One folder spelt two ways by its callers.
    auto picture = store.LoadPicture("Texture/card/back");
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::string(picture->begin(), picture->end()), "PNGDATA");
    EXPECT_TRUE(store.Exists("texture/Card/Back", AssetKind::Picture));
    EXPECT_EQ(store.LoadText("Texture/Card/back"), "a text beside the picture");
    EXPECT_TRUE(store.LoadAudioClip("sound/click"));
    EXPECT_FALSE(store.LoadAudioClip("Texture/Card/back")) << "a picture is not a sound";
    EXPECT_EQ(store.LoadText("Task/lib/util"), "return {}") << "the byte-order mark is dropped";
    EXPECT_EQ(store.LoadTemplateText("prefab/shop"), "{\"name\":\"Shop\"}");
    EXPECT_FALSE(store.LoadText("notes/readme"));
    // The list gives the path as spelt on disk, without its extension, and the text of the same
    // name does not add an entry.
    EXPECT_EQ(store.List(AssetKind::Picture), (std::vector<std::string>{"Texture/Card/back"}));
}

TEST_F(AssetStoreTest, UnsafePathsFindNothing) {
    // Lands beside the data folder, so the file really exists and a path that climbed out would
    // find it. An empty answer then comes from the path being refused.
    Write("../outside.txt", "secret");
    for (const char* path : {"../outside", "csv/../../outside", "/etc/passwd", "", "csv\\..\\..\\outside"}) {
        EXPECT_FALSE(store.LoadText(path)) << path;
    }
    // Removed by hand, as TearDown deletes the data folder and not its parent's files.
    fs::remove(folder.parent_path() / "outside.txt");
    EXPECT_EQ(store.LoadText("csv\\Settings"), "key,value\n") << "a backslash counts as a separator";
    EXPECT_EQ(store.LoadText("./csv//Settings"), "key,value\n");
}

TEST_F(AssetStoreTest, MemoryAssetsComeFirstAndNewFilesNeedARescan) {
    // Differs in case from both the file on disk and the lookup below, yet must hide the file's
    // "PNGDATA".
    store.AddMemoryAsset("Texture/Card/Back", AssetKind::Picture, Platform::Bytes{'M'});
    EXPECT_EQ(store.LoadPicture("texture/card/back"), Platform::Bytes{'M'});
    EXPECT_TRUE(store.LoadText("csv/Settings"));  // the folder has been read now
    Write("csv/Late.csv", "late");
    EXPECT_FALSE(store.LoadText("csv/Late"));
    store.Rescan();
    EXPECT_EQ(store.LoadText("csv/Late"), "late");
}

TEST_F(AssetStoreTest, TheDataFolderComesFromTheEnvironmentThenBesideTheExecutableThenTheFallback) {
    // This folder is never created, so the fallback comes back without a check that it exists.
    const fs::path fallback = folder / "fallback";
    ::setenv("PALACE_DATA_DIR", folder.c_str(), 1);
    EXPECT_EQ(AssetStore::ResolveDataFolder(fallback), folder);
    ::unsetenv("PALACE_DATA_DIR");
    const fs::path beside = AssetStore::ExecutableFolder() / "data";
    // A build may or may not have a data folder beside its executable, so the expected value is
    // worked out from the disk.
    EXPECT_EQ(AssetStore::ResolveDataFolder(fallback), fs::is_directory(beside) ? beside : fallback);
    EXPECT_FALSE(AssetStore::ExecutableFolder().empty());
}

} // namespace
