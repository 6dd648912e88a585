/*
 * Runs ClassicSkillInfoReader over CSV fixture folders and checks when it reads the table, what
 * its records hold and how its failures are worded. The reader's table and hooks are static, so
 * the fixture clears both before a test body and resets them afterwards. A counting loader stands
 * between the reader and the folder loader: its count tells a cached table from a fresh read, and
 * its folder can be swapped in the middle of a test. The concurrency test at the end has no
 * fixture and does the same setup and cleanup itself.
 */
#include "engine/foundation/ClassicSkillInfoReader.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace GameplayEngine {
namespace {

using GameDataTest::FailureOf;
using GameDataTest::FixtureFolder;
using GameDataTest::ScopedLoader;

// A loader over a fixture folder that counts the loads of each path and can be switched to another
// folder, as a hot patch switches the file behind a path.
class CountingLoader : public ILoadCtr {
public:
    explicit CountingLoader(const std::string& folder)
        : mInner(std::make_shared<DataFolderLoadCtr>(folder)) {}

    // Counts the call before reading, so a load that finds nothing is counted too. The pointer is
    // copied under the lock and used outside it, so the file read does not hold up SwitchTo and
    // the old inner loader lives until the read returns.
    std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) override {
        mLoads.fetch_add(1);
        std::shared_ptr<DataFolderLoadCtr> inner;
        {
            std::lock_guard<std::mutex> lock(mLock);
            inner = mInner;
        }
        return inner->LoadTextFile(path, loadDefault);
    }

    // A load already running finishes from the old folder and later ones read the new one. The
    // count carries on across the switch, which lets a test add up the reads of both folders.
    void SwitchTo(const std::string& folder) {
        std::lock_guard<std::mutex> lock(mLock);
        mInner = std::make_shared<DataFolderLoadCtr>(folder);
    }

    std::atomic<int> mLoads{0};

private:
    // Guards mInner; mLoads is atomic and needs no lock.
    std::mutex mLock;
    std::shared_ptr<DataFolderLoadCtr> mInner;
};

// Empty functions switch the class checks and the factory off. The reader then accepts a class
// name such as BeheadSkill unchecked, which the fixture tables depend on.
void ClearHooks() {
    ClassicSkillInfoReader::SetSkillClassExistsHook({});
    ClassicSkillInfoReader::SetSkillClassDerivesHook({});
    ClassicSkillInfoReader::SetSkillObjectFactory({});
}

class ClassicSkillInfoReaderTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the counting loader is already in place. The reset
    // drops a table left by an earlier test, which would otherwise make the first Init a no-op and
    // leave the count at 0.
    void SetUp() override {
        ClearHooks();
        ClassicSkillInfoReader::ResetSkillInfo();
    }
    void TearDown() override {
        PalaceTest::RestoreTableHooks();
        ClassicSkillInfoReader::ResetSkillInfo();
        QVExceptionWorker::RestException();
    }

    // Must stay above mLoader: members are initialised in order of declaration, and mLoader takes
    // this pointer.
    std::shared_ptr<CountingLoader> mCounting = std::make_shared<CountingLoader>(FixtureFolder("basic"));
    ScopedLoader mLoader{mCounting};
};

TEST_F(ClassicSkillInfoReaderTest, LoadsEveryRowOnceUntilReset) {
    ClassicSkillInfoReader::InitClassicSkillInfo();
    ClassicSkillInfoReader::InitClassicSkillInfo();
    EXPECT_EQ(mCounting->mLoads.load(), 1);
    EXPECT_TRUE(ClassicSkillInfoReader::IsInited());

    const ClassicSkillInfo& strong = ClassicSkillInfoReader::GetSkillInfo("StrongBehead");
    EXPECT_EQ(strong.mPropertyID, "StrongBehead");
    EXPECT_EQ(strong.mType, "GameplayEngine.Cards.StrongBeheadSkill");
    // The type name is the part after the last dot of the full class name.
    EXPECT_EQ(strong.GetTypeName(), "StrongBeheadSkill");
    EXPECT_EQ(strong.mAttributesInfo, "Damage:5,Heal:1");
    EXPECT_EQ(strong.mBaseScore, 8);
    EXPECT_EQ(strong.mName, "STRING_StrongBehead");
    EXPECT_EQ(strong.mDescription, "STRING_StrongBehead_Desc");
    EXPECT_EQ(ClassicSkillInfoReader::GetSkillInfo("Inspect").mAttributesInfo, "");

    std::vector<std::string> ids;
    for (const ClassicSkillInfo* info : ClassicSkillInfoReader::GetAllSkillInfo()) {
        ids.push_back(info->mPropertyID);
    }
    // The comparison covers the order as well. StrongBehead comes before SceneBuff, so the list is
    // not sorted by ID.
    EXPECT_EQ(ids, (std::vector<std::string>{"Behead", "Inspect", "StrongBehead", "SceneBuff", "SceneDraw",
                                             "SceneGuard"}));
    // FindSkillInfo answers an unknown ID with null, while GetSkillInfo raises an error for it.
    EXPECT_EQ(ClassicSkillInfoReader::FindSkillInfo("Nobody"), nullptr);
    EXPECT_NE(FailureOf([] { ClassicSkillInfoReader::GetSkillInfo("Nobody"); }), "");
}

TEST_F(ClassicSkillInfoReaderTest, AfterResetTheNextLoadReadsThePatchedFile) {
    ClassicSkillInfoReader::InitClassicSkillInfo();
    // Kept across the reset on purpose, to read the old record once the table has been replaced.
    const ClassicSkillInfo* oldBehead = &ClassicSkillInfoReader::GetSkillInfo("Behead");
    mCounting->SwitchTo(FixtureFolder("patched"));
    // Has to do nothing although the folder has changed, because the table is still loaded. The
    // score stays 5, and the count of 2 further down is made up of the first load and the one
    // after the reset.
    ClassicSkillInfoReader::InitClassicSkillInfo();
    EXPECT_EQ(ClassicSkillInfoReader::GetSkillInfo("Behead").mBaseScore, 5) << "reloaded without a reset";

    ClassicSkillInfoReader::ResetSkillInfo();
    EXPECT_FALSE(ClassicSkillInfoReader::IsInited());
    ClassicSkillInfoReader::InitClassicSkillInfo();
    EXPECT_EQ(mCounting->mLoads.load(), 2);
    EXPECT_EQ(ClassicSkillInfoReader::GetSkillInfo("Behead").mBaseScore, 7);
    EXPECT_NE(ClassicSkillInfoReader::FindSkillInfo("Patched"), nullptr);
    // The new table replaces the old one and is not merged into it, so a row missing from the
    // patched file is gone.
    EXPECT_EQ(ClassicSkillInfoReader::FindSkillInfo("Inspect"), nullptr);
    // Card records of the old table still point at the old skill records, which stay readable.
    EXPECT_EQ(oldBehead->mBaseScore, 5);
}

TEST_F(ClassicSkillInfoReaderTest, EachInstanceGetsOneSkillObjectPerIDFromTheFactory) {
    // The skill classes live in a later layer; a token object stands in for each skill and is never
    // dereferenced.
    auto token = std::make_shared<int>(0);
    std::vector<std::string> made;
    // The lambda refers to locals of this test, while the reader's factory is static. The factory
    // set further down captures nothing, so no reference to these locals is left when the body
    // ends.
    ClassicSkillInfoReader::SetSkillObjectFactory([&](const ClassicSkillInfo& info, IGameplayInstance*) {
        made.push_back(info.mPropertyID + "=" + info.mAttributesInfo);
        // This shared_ptr constructor shares ownership of the token but hands out the cast
        // address. When the last copy goes, the int is deleted and no SkillBase destructor runs.
        return std::shared_ptr<Cards::SkillBase>(token, reinterpret_cast<Cards::SkillBase*>(token.get()));
    });
    // The overload taking an instance loads the table if needed and then calls the factory for the
    // rows in table order.
    const SkillObjectDict skills = ClassicSkillInfoReader::InitClassicSkillInfo(nullptr);
    EXPECT_EQ(made, (std::vector<std::string>{"Behead=Damage:3", "Inspect=", "StrongBehead=Damage:5,Heal:1",
                                              "SceneBuff=RewardHP:2", "SceneDraw=Count:1", "SceneGuard="}));
    EXPECT_EQ(skills.size(), 6u);
    EXPECT_EQ(skills.count("StrongBehead"), 1u);

    // A factory that cannot make a skill is reported, not skipped.
    ClassicSkillInfoReader::SetSkillObjectFactory(
        [](const ClassicSkillInfo&, IGameplayInstance*) { return std::shared_ptr<Cards::SkillBase>(); });
    // The table is already loaded here, so the error comes from making the objects, and it names
    // Behead because that is the first row.
    EXPECT_EQ(FailureOf([] { ClassicSkillInfoReader::InitClassicSkillInfo(nullptr); }),
              "Cannot create the skill Behead of class GameplayEngine.Cards.BeheadSkill");
}

// Having no factory is allowed and gives an empty map, unlike a factory that returns null, which
// is an error.
TEST_F(ClassicSkillInfoReaderTest, WithoutAFactoryTheInstanceMapIsEmptyButTheTableLoads) {
    EXPECT_TRUE(ClassicSkillInfoReader::InitClassicSkillInfo(nullptr).empty());
    EXPECT_TRUE(ClassicSkillInfoReader::IsInited());
}

TEST_F(ClassicSkillInfoReaderTest, MalformedTablesFailNamingTheRowAndKeepThePreviousTable) {
    ClassicSkillInfoReader::InitClassicSkillInfo();
    const std::string header = "SKILL,TYPE,ATTRIBUTES,SCORE,NAME,DESCRIPTION\n";
    struct BadCase {
        std::string mRows;
        std::string mExpected;
    };
    const std::vector<BadCase> cases = {
        {"Aa,ASkill,,1,n,d\nBb,BSkill,,1,n,d\nAa,CSkill,,1,n,d\n",
         "Failed to load skills.csv line 4: the skill ID Aa occurs twice (first on line 2)"},
        {"Aa,ASkill,,1,n\n", "Failed to load skills.csv line 2: the row has 5 cells, 6 are needed"},
        {"Aa,ASkill,,lots,n,d\n",
         "Failed to load skills.csv line 2: column SCORE: the text \"lots\" is not a whole number"},
        {"5,ASkill,,1,n,d\n", "Failed to load skills.csv line 2: column SKILL: expected a text, found a "
                              "whole number (5); put the cell in "
                              "quotes to keep it as text"},
        {"Aa,,,1,n,d\n", "Failed to load skills.csv line 2: the skill class \"\" does not exist"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.mRows);
        // LoadFromText parses at once even when a table is loaded, where InitClassicSkillInfo
        // would return early.
        EXPECT_EQ(FailureOf([&] { ClassicSkillInfoReader::LoadFromText(header + c.mRows, "skills.csv"); }),
                  c.mExpected);
        // None of the bad rows contains Behead, so finding it proves that the table from before
        // the failure is still in use.
        EXPECT_NE(ClassicSkillInfoReader::FindSkillInfo("Behead"), nullptr);
    }
    // Quoted, a numeric skill ID is text.
    ClassicSkillInfoReader::LoadFromText(header + "\"5\",ASkill,,1,n,d\n", "skills.csv");
    EXPECT_NE(ClassicSkillInfoReader::FindSkillInfo("5"), nullptr);
}

TEST_F(ClassicSkillInfoReaderTest, AnUnknownSkillClassFailsOnceClassesAreKnown) {
    ClassicSkillInfoReader::SetSkillClassExistsHook(
        [](const std::string& fullName) { return fullName != "GameplayEngine.Cards.SceneDrawSkill"; });
    EXPECT_EQ(
        FailureOf([] { ClassicSkillInfoReader::InitClassicSkillInfo(); }),
        "Failed to load csv/ClassicSkillInfo.csv line 6: the skill class \"SceneDrawSkill\" does not exist");
    EXPECT_FALSE(ClassicSkillInfoReader::IsInited());
}

TEST(ClassicSkillInfoReaderConcurrency, InstancesConstructedAtOnceLoadTheTableOnce) {
    auto counting = std::make_shared<CountingLoader>(FixtureFolder("basic"));
    ScopedLoader loader{counting};
    // The fixture names skill classes that do not exist.
    ClearHooks();
    ClassicSkillInfoReader::ResetSkillInfo();
    // Holds the threads back until all eight exist, so that their Init calls overlap as far as
    // possible.
    std::atomic<bool> go{false};
    std::atomic<int> found{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            ClassicSkillInfoReader::InitClassicSkillInfo(nullptr);
            // A thread that did not do the load itself must still see the finished table once its
            // Init returns, so eight finds go with one load.
            if (ClassicSkillInfoReader::FindSkillInfo("Behead") != nullptr) {
                found.fetch_add(1);
            }
        });
    }
    go = true;
    // Destroying a jthread joins it, so both counters are final after this. The gate has to be
    // open by then, or the join would wait forever.
    threads.clear();
    EXPECT_EQ(counting->mLoads.load(), 1);
    EXPECT_EQ(found.load(), 8);
    ClassicSkillInfoReader::ResetSkillInfo();
    PalaceTest::RestoreTableHooks();
}

} // namespace
} // namespace GameplayEngine
