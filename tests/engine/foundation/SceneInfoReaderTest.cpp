/*
 * Checks the scene table: lookup by name and by type ID, the link from scenes to skills, and the
 * refusal of repeated or malformed loads. The fixture loads the basic tables before each test and
 * forgets them afterwards, because the reader keeps its table in static state. Skills have to be
 * loaded before scenes, since each skill ID in a scene row is resolved against the skill table.
 */
#include "engine/foundation/SceneInfoReader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"

namespace GameplayEngine {
namespace {

using GameDataTest::ConsoleCapture;
using GameDataTest::FailureOf;
using GameDataTest::LoadBasicTables;
using GameDataTest::ScopedLoader;

class SceneInfoReaderTest : public ::testing::Test {
protected:
    void SetUp() override { LoadBasicTables(); }
    // Clears the tables and also any pending exception, which the failing loads may have left
    // behind.
    void TearDown() override {
        GameDataTest::ForgetBasicTables();
        QVExceptionWorker::RestException();
    }

    ScopedLoader mLoader{"basic"};
};

// Turns the skill pointers into IDs in list order, so a comparison checks the order as well as the
// content.
std::vector<std::string> SkillIDs(const SceneBaseInfo& scene) {
    std::vector<std::string> ids;
    for (const ClassicSkillInfo* skill : scene.mSkillList) {
        ids.push_back(skill->mPropertyID);
    }
    return ids;
}

TEST_F(SceneInfoReaderTest, RecordsAreFoundByNameAndTypeIDWithEverySkillColumn) {
    const SceneBaseInfo* hall = SceneInfoReader::GetSceneInfoFromNameID("ThroneHall");
    ASSERT_NE(hall, nullptr);
    // Compares addresses: both lookups must lead to the same record, not to equal copies.
    EXPECT_EQ(hall, SceneInfoReader::GetSceneInfoFromTypeID(2));
    EXPECT_EQ(hall->mTypeID, 2);
    EXPECT_EQ(hall->GetSceneNameID(), "ThroneHall");
    EXPECT_EQ(hall->GetSettlementHP(), 45);
    EXPECT_EQ(hall->GetRarity(), Rarity::SSR);
    // Columns 4 to 9: past the four named skill columns, every non-empty cell is a skill too.
    EXPECT_EQ(SkillIDs(*hall), (std::vector<std::string>{"SceneBuff", "SceneDraw", "SceneGuard", "Behead",
                                                         "Inspect", "StrongBehead"}));
    // The scene points at the skill reader's own record, so the skill table must stay loaded as
    // long as scenes are used.
    EXPECT_EQ(hall->mSkillList[0], &ClassicSkillInfoReader::GetSkillInfo("SceneBuff"));
    EXPECT_EQ(SkillIDs(*SceneInfoReader::GetSceneInfoFromNameID("Garden")),
              (std::vector<std::string>{"SceneBuff"}));
    EXPECT_TRUE(SceneInfoReader::GetSceneInfoFromTypeID(3)->mSkillList.empty());

    EXPECT_EQ(SceneInfoReader::GetSceneInfoFromNameID("Garden")->GetDisplayCardName(), "Garden");
    // This scene has no display text in the loaded strings, so the name falls back to a marker
    // that contains the missing key.
    EXPECT_EQ(hall->GetDisplayCardName(), "Invalid_STRING_ThroneHall");
}

TEST_F(SceneInfoReaderTest, MissingScenesLogAnAssertionAndYieldNone) {
    ConsoleCapture console;
    EXPECT_EQ(SceneInfoReader::GetSceneInfoFromNameID("Moon"), nullptr);
    EXPECT_TRUE(console.Has("Invalid Scene name:Moon"));
    EXPECT_EQ(SceneInfoReader::GetSceneInfoFromTypeID(77), nullptr);
    EXPECT_TRUE(console.Has("Invalid Scene Type ID:77"));
}

TEST_F(SceneInfoReaderTest, ASecondLoadIsRefusedAndKeepsTheFirstTable) {
    ConsoleCapture console;
    // The text is a valid table, so the refusal is due only to the earlier load. It is logged, not
    // thrown, and the three original scenes remain.
    SceneInfoReader::InitStaticSceneInfo("TypeID,NameID,Rarity,HP\n9,Stable,N,5\n");
    EXPECT_TRUE(console.Has("[DEBUG]\tSceneInfoReader has already inited"));
    EXPECT_NE(SceneInfoReader::GetSceneInfoFromNameID("ThroneHall"), nullptr);
    EXPECT_EQ(SceneInfoReader::GetAllSceneInfo().size(), 3u);
}

TEST_F(SceneInfoReaderTest, MalformedTablesFailNamingTheRow) {
    ConsoleCapture console;
    const std::string header = "TypeID,NameID,Rarity,HP,Skill1,Skill2,Skill3,Skill4\n";
    struct BadCase {
        std::string mRows;
        std::string mExpected;
    };
    const std::vector<BadCase> cases = {
        {"1,A,N,5\n1,B,N,5\n",
         "Failed to load csv/SceneInfo.csv line 3: the type ID 1 occurs twice (first on line 2)"},
        {"1,A,N,5\n2,A,N,5\n",
         "Failed to load csv/SceneInfo.csv line 3: the name ID A occurs twice (first on line 2)"},
        {"1,A,N\n", "Failed to load csv/SceneInfo.csv line 2: the row has 3 cells, 4 are needed"},
        {"1,A,N,many\n",
         "Failed to load csv/SceneInfo.csv line 2: column HP: the text \"many\" is not a whole number"},
        {"1,A,N,5,,SceneBuff,Ghost\n",
         "Failed to load csv/SceneInfo.csv line 2: the skill ID Ghost is not in the skill table"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.mRows);
        // Needed before every case: while a table is loaded, a further load is refused before its
        // rows could raise the expected error.
        SceneInfoReader::ResetStaticSceneInfo();
        EXPECT_EQ(FailureOf([&] { SceneInfoReader::InitStaticSceneInfo(header + c.mRows); }), c.mExpected);
        // A failed load leaves the reader unloaded, so a mended table can still be loaded.
        EXPECT_FALSE(SceneInfoReader::IsInited());
    }
    EXPECT_TRUE(console.Has("Ghost"));
    // Loads without another reset, which works only because the last failure left the reader
    // unloaded.
    SceneInfoReader::InitStaticSceneInfo(header + "1,A,N,5\n");
    EXPECT_TRUE(SceneInfoReader::IsInited());
}

} // namespace
} // namespace GameplayEngine
