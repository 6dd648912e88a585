// Look-ahead roll-outs: the predictor's names, the debug dumps, and a whole roll-out against a private
// local game server, which must leave no copy, server or thread behind, also after a time-out.

#include "engine/ai/AIPredictionManager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ai/ACDecisions.h"
#include "engine/ai/ACScriptInstaller.h"
#include "engine/ai/AIClientManager.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/StoryJsonParser.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/engine/match/stats/StatsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProcessThreads.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

using PalaceTest::ProcessThreadCount;

// Restores the counter (it only grows) and the wait after a test moved them.
class PredictorSettingsGuard {
public:
    PredictorSettingsGuard()
        : mCount(AIPredictionManager::gPredictorCount.load()),
          mWait(AIPredictionManager::GetWaitMilliseconds()) {}
    ~PredictorSettingsGuard() {
        int32_t now = AIPredictionManager::gPredictorCount.load();
        AIPredictionManager::gPredictorCount.store(std::max(now, mCount));
        AIPredictionManager::SetWaitMilliseconds(mWait);
        SettingsReader::CleanExtraSettings();
    }

private:
    int32_t mCount;
    int32_t mWait;
};

TEST(AIPredictionManagerTest, ThePredictorIDNamesTheDecidingThreadAndTheManagerCount) {
    PredictorSettingsGuard guard;
    AIPredictionManager::gPredictorCount.store(9);
    std::string predictorID;
    std::string copyID;
    std::string serverID;
    {
        AISupportThread thread("2_VSPresentCardPhase", nullptr, [&] {
            AIPredictionManager manager;
            predictorID = manager.GetPredictorID();
            copyID = manager.CopyID("5");
            serverID = manager.ServerID();
        });
        ASSERT_TRUE(thread.WaitForFinish(std::chrono::seconds(20)));
    }
    EXPECT_EQ(predictorID, "2_VSPresentCardPhase_10");
    EXPECT_EQ(copyID, "5_2_VSPresentCardPhase_10");
    EXPECT_EQ(serverID, "AS_2_VSPresentCardPhase_10");
    // Each new manager counts one up.
    AIPredictionManager next;
    EXPECT_EQ(next.GetPredictorID(), "_11");
}

TEST(AIPredictionManagerTest, DebugDumpsAreWrittenOnlyWhenVerbose) {
    PredictorSettingsGuard guard;
    PalaceTest::TempDataFolder folder;
    const std::string dumps = folder.FilePath("AIDebug");
    const ordered_json start = {{"PlayerList", ordered_json::array()}};
    {
        AIPredictionManager manager;
        manager.DebugPrint(manager.GetPredictorID(), &start, false);
    }
    EXPECT_FALSE(std::filesystem::exists(dumps));

    SettingsReader::AddExtraSettings("AI_VERBOSE_DEBUG,1\n");
    {
        AIPredictionManager manager;
        manager.DebugPrint(manager.GetPredictorID(), &start, false);
        manager.DebugPrint(manager.GetPredictorID(), nullptr, true);
        manager.DebugPrint(manager.GetPredictorID(), &start, true);
    }
    // The manager waits for its writers; a failed result writes nothing.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dumps)) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 2u);
    const int starts = std::count_if(names.begin(), names.end(),
                                     [](const std::string& name) { return name.ends_with("_s.txt"); });
    const int results = std::count_if(names.begin(), names.end(),
                                      [](const std::string& name) { return name.ends_with("_e.txt"); });
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(results, 1);
}

// A Classic match on a headless deciding instance (no engine thread of its own), from which roll-outs are
// played against a private server.
class RollOutFixture : public ClassicMatchTest::ClassicMatchFixture {
protected:
    void SetUp() override {
        StatsTest::EnsureTables();
        ClassicMatchFixture::SetUp();
        mStats = KeyDictHandler::Create<ClassicGameStatsComponent>(Instance());
        SetUpMatch();
    }

    // The deciding player's view in the middle of its own turn (the headless match never started one,
    // so the turns are named here as its instance would report them).
    ordered_json Predicted() {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        ordered_json start = mStats->GetPredictedJsonData();
        for (ordered_json& seat : start["PlayerList"]) {
            seat["CurrentTurn"] = seat["playerID"] == "1001" ? "ClassicNormalTurn" : "ClassicWaitTurn";
        }
        return start;
    }

    PredictorSettingsGuard mGuard;
    ClassicGameStatsComponent* mStats = nullptr;
};

TEST_F(RollOutFixture, ARollOutDeletesEveryCopyServerAndThreadItMade) {
    const size_t gameplayBefore = InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY);
    const size_t serversBefore = InstanceManager::InstanceCount(InstanceManager::Registry::AS);
    const size_t threadsBefore = ProcessThreadCount();
    ACPresentCardDecision decision(nullptr, SeatOf("1001"), Instance());
    std::vector<std::string> installedOn;
    AIPredictionManager::ScriptInstaller previous = AIPredictionManager::SetScriptInstaller(
        [&](IGameplayInstance* copy, const ACScriptedCommandLists* lists) {
            installedOn.push_back(copy->GetID() + (lists != nullptr ? ":scripted" : ":plain"));
            ACScriptInstaller::InstallOnCopy(copy, lists);
        });
    AIPredictionManager manager;
    PalaceTest::LogCapture log;
    if (const char* keep = std::getenv("PALACE_KEEP_ROLLOUT_LOG")) {
        QVLogger::InitMemoryCacheLogger(keep, QVLogger::DEBUG);
    }
    for (int rollOut = 0; rollOut < 2; ++rollOut) {
        // Two roll-outs of one candidate reuse the same names.
        const std::optional<ordered_json> result =
            manager.TurnPredictor(Instance(), Predicted(), decision.mCACommandList);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ((*result)["PlayerList"].size(), 3u);
        EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), gameplayBefore);
        EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::AS), serversBefore);
        EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::AS, manager.ServerID()), nullptr);
        EXPECT_FALSE(QVLogger::HasMemoryCacheLogger());
    }
    AIPredictionManager::SetScriptInstaller(previous);
    EXPECT_EQ(ProcessThreadCount(), threadsBefore);
    ASSERT_EQ(installedOn.size(), 6u);
    // Seats in seat order (by player index): the owner 1001 sits first.
    EXPECT_EQ(installedOn[0], "1001_" + manager.GetPredictorID() + ":scripted");
    EXPECT_EQ(installedOn[1], "1002_" + manager.GetPredictorID() + ":plain");
    EXPECT_TRUE(log.Has("Predictor " + manager.GetPredictorID() + " Starts!"));
}

// The copies' log of a roll-out reaches the output folder only while the look-ahead's debugging is on.
TEST_F(RollOutFixture, TheCopiesLogIsWrittenOnlyWhileLookAheadDebuggingIsOn) {
    ACPresentCardDecision decision(nullptr, SeatOf("1001"), Instance());
    const std::filesystem::path root =
        QVSettings::HasOutputRootPath() ? QVSettings::GetOutputRootPath() : QVPaths::GetPersistentDataPath();
    auto copiesLogs = [&root] {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
            count += entry.path().filename().string().starts_with("Log_PredictorGP_") ? 1 : 0;
        }
        return count;
    };
    const int before = copiesLogs();
    for (const int verbose : {0, 1}) {
        SettingsReader::AddExtraSettings("AI_VERBOSE_DEBUG," + std::to_string(verbose) + "\n");
        AIPredictionManager manager;
        ASSERT_TRUE(manager.TurnPredictor(Instance(), Predicted(), decision.mCACommandList).has_value());
        EXPECT_FALSE(QVLogger::HasMemoryCacheLogger());
        EXPECT_EQ(copiesLogs(), before + verbose) << "AI_VERBOSE_DEBUG " << verbose;
    }
    SettingsReader::AddExtraSettings("AI_VERBOSE_DEBUG,0\n");
}

TEST_F(RollOutFixture, ARollOutThatTimesOutGivesNoneAndStillCleansUp) {
    const size_t gameplayBefore = InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY);
    const size_t serversBefore = InstanceManager::InstanceCount(InstanceManager::Registry::AS);
    const size_t threadsBefore = ProcessThreadCount();
    // No scripted archive request, so the private match cannot end before the (shortened) wait does.
    AIPredictionManager::SetWaitMilliseconds(1);
    AIPredictionManager manager;
    PalaceTest::LogCapture log;
    const std::optional<ordered_json> result = manager.TurnPredictor(Instance(), Predicted(), {});
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(log.Has("AI takes for more than 30s! Detect a potential hang!"));
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), gameplayBefore);
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::AS), serversBefore);
    EXPECT_EQ(ProcessThreadCount(), threadsBefore);
}

TEST_F(RollOutFixture, AFailingCopyCreationLeavesNoCopyBehind) {
    const size_t gameplayBefore = InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY);
    int installs = 0;
    AIPredictionManager::ScriptInstaller previous =
        AIPredictionManager::SetScriptInstaller([&](IGameplayInstance*, const ACScriptedCommandLists*) {
            if (++installs == 2) {
                throw QVException("copy set-up failed");
            }
        });
    AIPredictionManager manager;
    EXPECT_THROW(manager.TurnPredictor(Instance(), Predicted(), {}), QVException);
    AIPredictionManager::SetScriptInstaller(previous);
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), gameplayBefore);
    EXPECT_FALSE(QVLogger::HasMemoryCacheLogger());
}

TEST_F(RollOutFixture, ScriptedListsBecomeTriggersOfTheCopysRunner) {
    ACPresentCardDecision decision(
        dynamic_cast<Cards::CardBase*>(
            Instance()->GetKeyDictHandler()->GetRegisteredComponent("Card_1", true)),
        SeatOf("1001"), Instance());
    const auto triggers = ACScriptInstaller::ToTriggers(Instance(), decision.mCACommandList);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0]->mTargetPhase, "PresentCardPhase");
    ASSERT_EQ(triggers[0]->mConditionList.size(), 2u);
    EXPECT_EQ(triggers[0]->mConditionList[0].propertyID, mManager->GetPropertyID());
    EXPECT_EQ(triggers[0]->mConditionList[1].propertyID, "InGameStatus");
    ASSERT_EQ(triggers[0]->mResponseList.size(), 3u);
    EXPECT_EQ(triggers[0]->mResponseList[1]->GetClassName(), "WaitGameMSCommand");
    EXPECT_EQ(triggers[1]->mResponseList.size(), 1u);
}

// A deciding thread stopped while its roll-out waits for the private server ends without waiting out
// the time: the wait ends on the stop, the roll-out tears its private match down and unwinds, and
// nothing of it is left.
class RollOutStopConcurrency : public RollOutFixture {};

TEST_F(RollOutStopConcurrency, StoppingTheDecidingThreadEndsTheWaitAndTearsTheRollOutDown) {
    const size_t gameplayBefore = InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY);
    const size_t serversBefore = InstanceManager::InstanceCount(InstanceManager::Registry::AS);
    const size_t threadsBefore = ProcessThreadCount();
    // No scripted archive request: the private match runs until the wait ends, which here is far off.
    AIPredictionManager::SetWaitMilliseconds(10 * 60 * 1000);
    const ordered_json start = Predicted();
    std::atomic<bool> returned{false};
    {
        AISupportThread thread("1001_PresentCardPhase", Instance(), [&] {
            AIPredictionManager manager;
            manager.TurnPredictor(Instance(), start, {});
            returned.store(true);
        });
        // Bounds against a roll-out that never starts its server, not timings.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (InstanceManager::InstanceCount(InstanceManager::Registry::AS) == serversBefore &&
               std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(InstanceManager::InstanceCount(InstanceManager::Registry::AS), serversBefore);
        thread.Cancel();
        ASSERT_TRUE(thread.WaitForFinish(std::chrono::seconds(60)));
    }
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), gameplayBefore);
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::AS), serversBefore);
    EXPECT_FALSE(QVLogger::HasMemoryCacheLogger());
    EXPECT_EQ(ProcessThreadCount(), threadsBefore);
}

} // namespace

namespace {

// The deck described exactly (2 Kings and 6 Maids, 5 of them dealt), so the statistics are trustworthy
// and a present choice plays its roll-outs; the combo switch is on, as it is whenever presents are chosen.
class RollOutChoiceConcurrency : public RollOutFixture {
protected:
    void SetUp() override {
        StatsTest::EnsureTables();
        ClassicMatchFixture::SetUp();
        mStats = KeyDictHandler::Create<ClassicGameStatsComponent>(Instance());
        DigestEnvelope("MatchInitAction", ClassicGameplayManager::NAME,
                       ClassicMatchTest::MatchInitContent(DefaultSeats(), 0, 1, 3));
        ASSERT_TRUE(mStats->HasValidRemainingDeck());
        // The owner's own turn is under way, as it is whenever a present is chosen; the predictions then
        // name it, and the copies resume it.
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        SeatOf("1001")->StartNewTurn(std::make_shared<ClassicNormalTurn>(SeatOf("1001"), Instance()));
        ASSERT_EQ(SeatOf("1001")->GetCurrentTurnType(), "ClassicNormalTurn");
    }
};

TEST_F(RollOutChoiceConcurrency, APresentChoiceOnASupportThreadPlaysItsRollOutsAndLeavesNothingBehind) {
    const size_t gameplayBefore = InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY);
    const size_t serversBefore = InstanceManager::InstanceCount(InstanceManager::Registry::AS);
    const size_t threadsBefore = ProcessThreadCount();
    // The king: a card without a skill, so that the roll-outs play presents only.
    auto* card = dynamic_cast<Cards::CardBase*>(
        Instance()->GetKeyDictHandler()->GetRegisteredComponent("Card_1", true));
    std::vector<ACDecisionPtr> candidates{
        std::make_shared<ACPresentCardDecision>(card, SeatOf("1001"), Instance()),
        std::make_shared<ACPresentCardDecision>(nullptr, SeatOf("1001"), Instance())};
    PalaceTest::LogCapture log;
    ACDecisionPtr chosen;
    std::string threadError;
    {
        AISupportThread thread("1001_PresentCardPhase", Instance(), [&] {
            AIClientManager core(Instance());
            chosen = core.MakeDecision(SeatOf("1001"), candidates);
        });
        ASSERT_TRUE(thread.WaitForFinish(std::chrono::seconds(240)));
    }
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(log.Has("Make Decision: " + chosen->GetDebugStr()));
    // Five roll-outs per candidate, each under the candidate's own predictor.
    std::string timeOuts;
    for (const std::string& line : log.Matching("copies at the time-out")) {
        timeOuts += "\n" + line;
    }
    EXPECT_EQ(log.Count("Predictor 1001_PresentCardPhase_"), 10) << timeOuts;
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), gameplayBefore);
    EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::AS), serversBefore);
    EXPECT_EQ(ProcessThreadCount(), threadsBefore);
}

} // namespace
