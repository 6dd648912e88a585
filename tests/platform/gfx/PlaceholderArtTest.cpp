// The build's placeholder art tool (tools/artgen), run as the build runs it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/PixelImage.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector and no error,
// so callers have to check what they got.
std::vector<uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Maps each regular file below the root to its bytes. The keys are relative and use forward
// slashes, so trees under different roots can be compared path by path; an empty directory leaves
// no trace in the map.
std::map<std::string, std::vector<uint8_t>> ReadTree(const fs::path& root) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
        }
    }
    return files;
}

// Runs the tool through the shell, with program, manifest, tables and output folder filled in from
// build macros and arguments. Each path is quoted because it may contain spaces. Normal output is
// dropped, while error messages still reach the test log. The result is the raw status from
// std::system, so only a comparison with 0 is meaningful.
int RunArtTool(const fs::path& out, const fs::path& manifest = PALACE_ART_MANIFEST) {
    const std::string command = std::string("\"") + PALACE_ARTGEN + "\" --manifest \"" + manifest.string() +
                                "\" --tables \"" PALACE_DATA_DIR "\" --out \"" + out.string() + "\" > /dev/null";
    return std::system(command.c_str());
}

// The tool runs twice for the whole suite (it draws every picture of the manifest each time).
class PlaceholderArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // output.
        sRoot = fs::temp_directory_path() / ("palace-art-" + std::to_string(::getpid()));
        fs::remove_all(sRoot);
        fs::create_directories(sRoot);
        // Both runs read the same manifest and tables, so any difference between the trees comes
        // from the tool itself. The exit statuses are kept for the tests to assert, as this
        // function makes no checks.
        sFirst = RunArtTool(sRoot / "one");
        sSecond = RunArtTool(sRoot / "two");
    }
    // Also removes the manifest and output folder that the broken-manifest test puts under the
    // same root.
    static void TearDownTestSuite() { fs::remove_all(sRoot); }
    static fs::path sRoot;
    static int sFirst;
    static int sSecond;
};
fs::path PlaceholderArt::sRoot;
// Stays at -1 until the tool has run, so a missing run cannot pass for a successful one.
int PlaceholderArt::sFirst = -1;
int PlaceholderArt::sSecond = -1;

} // namespace

TEST_F(PlaceholderArt, TwoRunsWriteTheSameBytes) {
    ASSERT_EQ(sFirst, 0);
    ASSERT_EQ(sSecond, 0);
    const auto one = ReadTree(sRoot / "one");
    const auto two = ReadTree(sRoot / "two");
    // Two empty trees would compare equal, so a minimum size comes first.
    ASSERT_GT(one.size(), 300u);
    // Equal counts, together with every path of the first tree being found in the second, mean
    // that neither has an extra file.
    ASSERT_EQ(one.size(), two.size());
    for (const auto& [path, bytes] : one) {
        auto it = two.find(path);
        ASSERT_NE(it, two.end()) << path;
        EXPECT_EQ(bytes, it->second) << path;
    }
    // Every path the screens name by pattern is there, pictures decode and sounds are WAV.
    for (const char* path : {"Texture/card/card_m_KingCard.png", "Texture/card/card_m_VSMaidQinCard.png",
                             "Texture/CardDisplay/CardContents/card-content-RoyalCat-King.png",
                             "Texture/CardDisplay/CardFrames/frame_royal_gold.png",
                             "Texture/CardDisplay/CardAttributes/card_level_10.png",
                             "Texture/SceneCardDisplay/SceneImgs/SceneImg_Court.png", "Texture/UserIcon/usericon_14.png",
                             "Texture/UserIcon/usericon_index.csv", "Texture/emoji/emoji_1.png",
                             "Texture/common/FullCharacters/FullCharacterList.csv", "Texture/Item/item_default.png",
                             "Music/MainTheme.wav", "Sound/click.wav"}) {
        // Fatal on purpose: the at() calls below would throw if their path were missing.
        ASSERT_TRUE(one.count(path)) << path;
    }
    EXPECT_TRUE(Platform::Gfx::PixelImage::Decode(one.at("Texture/card/card_m_KingCard.png")).has_value());
    const auto& wav = one.at("Sound/click.wav");
    // A plain PCM WAV header takes 44 bytes, so a longer file has something after the header.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
}

TEST_F(PlaceholderArt, CardsOfDifferentClassCategoryAndRarityLookDifferent) {
    ASSERT_EQ(sFirst, 0);
    // A picture that does not decode records a failure and becomes an empty image, so the lambda
    // can still return a value.
    auto load = [&](const std::string& path) {
        auto image = Platform::Gfx::PixelImage::Decode(ReadFile(sRoot / "one" / path));
        EXPECT_TRUE(image.has_value()) << path;
        return image.value_or(Platform::Gfx::PixelImage());
    };
    const auto king = load("Texture/card/card_m_KingCard.png");
    const auto queen = load("Texture/card/card_m_QueenCard.png");
    const auto baron = load("Texture/card/card_m_BaronCard.png");
    // Not bare tiles: many colours in one picture, and pictures far apart from each other.
    for (const auto* pair : {&queen, &baron}) {
        const auto c = Platform::Gfx::CompareImages(king, *pair, 4);
        // More than a quarter of the king's pixel count must differ by over 4 in some channel, so
        // a small change such as another label is not enough.
        EXPECT_GT(c.mDifferingPixels, king.Width() * king.Height() / 4);
    }
    std::map<uint32_t, int> colours;
    for (int y = 0; y < king.Height(); ++y) {
        for (int x = 0; x < king.Width(); ++x) {
            const uint8_t* p = king.At(x, y);
            // Keeps the top 4 bits of each channel, so near shades count as one colour: (0x12,
            // 0x34, 0xab) becomes 0x13a. Light noise or a faint gradient therefore adds few
            // entries.
            colours[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)]++;
        }
    }
    EXPECT_GT(colours.size(), 20u);
}

TEST_F(PlaceholderArt, ABrokenManifestLineFailsTheRunAndUnsafePathsAreRefused) {
    const fs::path manifest = sRoot / "bad.txt";
    // One good line, then a path that climbs out of the output folder, a column that does not
    // exist and an unknown keyword. The temporary stream is closed before the tool reads the file.
    std::ofstream(manifest) << "picture Texture/ok style=tile label=ok\n"
                               "picture ../outside style=tile\n"
                               "picture Texture/{NoSuchColumn} style=tile from=csv/SceneInfo.csv\n"
                               "teapot Texture/x\n";
    EXPECT_NE(RunArtTool(sRoot / "out", manifest), 0);
    // The good line's picture is written even though the run as a whole reports failure.
    EXPECT_TRUE(fs::exists(sRoot / "out" / "Texture/ok.png"));
    // This is where "../outside" would end up when taken from the "out" folder.
    EXPECT_FALSE(fs::exists(sRoot / "outside.png"));
}
