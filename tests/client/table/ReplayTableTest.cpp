// Replay mode of the two tables on the real table scenes: a match recorded through the engine's offline
// host is chosen for replay, the table starts it on its first tick, draws it to the result without any
// input from the player (a shade takes every touch), and its exits lead to the menu and end the replay.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/table/ClassicTableScene.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/ReplayTable.h"
#include "client/table/UIBinding.h"
#include "client/table/vs/VSSceneManager.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "engine/server/OfflineMatchHost.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/table/TableTestSupport.h"

namespace PalaceClientTests {
namespace ReplayTableTests {
namespace {

// The client's replay flag as the game answers it: from the data model.
class DataModelReplayFlag : public GameplayEngine::IClientServices {
public:
    // Wraps the services that are already installed: text files, display names and the card
    // collection are passed on to them, while the two mode questions are answered here.
    explicit DataModelReplayFlag(std::shared_ptr<GameplayEngine::IClientServices> inner)
        : mInner(std::move(inner)) {}
    std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) override {
        return mInner->LoadTextFile(path, loadDefault);
    }
    // Both flags are read at the moment of the call, not copied in the constructor. SetUp installs
    // this wrapper before ChooseReplay sets isReplayMode, so a stored copy would still hold the
    // earlier value.
    bool IsReplayMode() const override { return PalaceClient::DataCtr::Instance().isReplayMode; }
    bool IsGuideMode() const override { return PalaceClient::DataCtr::Instance().isGuideMode; }
    std::string PlayerDisplayName(const std::string& playerID) const override {
        return mInner->PlayerDisplayName(playerID);
    }
    std::optional<std::string> PlayerCardCollection() const override {
        return mInner->PlayerCardCollection();
    }

private:
    // Shared ownership keeps the wrapped services alive for as long as this wrapper is installed.
    std::shared_ptr<GameplayEngine::IClientServices> mInner;
};

// Can be polled from the first frame on: a match without a manager or a result dialog yet counts
// as not showing its result. The guard is held until the return, so the dialog is looked up and
// read inside this instance's engine state.
bool ResultShows(GameplayEngine::GameplayInstance& instance) {
    GameplayEngine::EngineStateGuard guard(&instance);
    GameplayEngine::GameplayManagerBase* manager = instance.GetGameplayManager();
    auto* dialog = manager != nullptr ? manager->GetGameResultDialog() : nullptr;
    return dialog != nullptr && dialog->GetShow();
}

// Peeks without clearing the error, so the assertion after a wait can still print its message. The
// waits for a result include this check to stop as soon as the engine reports an error, not at
// their frame limit.
bool EngineFailed() {
    return GameplayEngine::QVExceptionWorker::PeekException().mShowException;
}

// This folder carries no process ID or test name and TearDown leaves it alone, so the pictures
// outlive the run, unlike mFolder.
std::filesystem::path ScreenFolder() {
    return std::filesystem::temp_directory_path() / "palace-replay-screens";
}

void Save(const Platform::Gfx::PixelImage& image, const std::string& name) {
    SaveTablePicture(ScreenFolder(), name, image);
}

// Replays go through a fixed order: a CommandList.txt is put into mFolder, by Record or by the
// test itself, then ChooseReplay points the data model at that folder, and then the table is built
// and stepped. Choosing must come before building, because the scene decides by the replay flag
// whether to make its own match.
class ReplayTableTest : public TableScreenFixture {
protected:
    void SetUp() override {
        TableScreenFixture::SetUp();
        // Computer moves that wait in game time only, so the replayed seat keeps step with the record.
        OpenTableScreen("REPLAY_SPEED,5000\nCOMBO_SWITCH,0\nAI_PRESENT_PAUSE_MS,0\nAI_LOOK_AHEAD_COUNT,0",
                        "replay test", false);
        // Taken after the base set-up and OpenTableScreen, so TearDown puts back exactly what was
        // installed before the wrapper.
        mPreviousServices = GameplayEngine::ClientServices::Get();
        GameplayEngine::ClientServices::Install(std::make_shared<DataModelReplayFlag>(mPreviousServices));
        // The process ID and test name keep runs in parallel apart: process 4711 running a test
        // called Foo would get "palace-replay-table-4711-Foo" in the temporary directory.
        mFolder = std::filesystem::temp_directory_path() /
                  ("palace-replay-table-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same ID may have left behind; a missing folder
        // is no error here. The tests rely on starting with an empty folder.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override {
        // The replay ends first, while the services and the runtime it runs on are still in place.
        // The replay log is closed before the folder that holds it is deleted. Stop is called
        // whether or not the test has already left its replay.
        PalaceClient::ReplayTable::Stop();
        GameplayEngine::ClientServices::Install(mPreviousServices);
        GameplayEngine::QVLogger::CloseReplayLog();
        TableScreenFixture::TearDown();
        std::filesystem::remove_all(mFolder);
    }

    // Plays a match through the engine's host, every seat on computer support, recorded into the
    // folder's command log as the game records one.
    void Record(bool vs) {
        using GameplayEngine::OfflineMatchHost;
        std::vector<GameplayEngine::OfflineSeat> seats;
        if (vs) {
            seats = OfflineMatchHost::VSSeats();
        } else {
            // The IDs come out as "100", "200", "300" and "400". The Classic test looks for "100",
            // the first of them, as the ID of the replayed instance.
            for (int i = 0; i < 4; ++i) {
                GameplayEngine::OfflineSeat seat;
                seat.mPlayerID = std::to_string(100 * (i + 1));
                seat.mDeck = {{"KingCard", 2}, {"QueenCard", 2}, {"MaidCard", 4}};
                seats.push_back(seat);
            }
        }
        // Keeps the order of the seats; the host gets this list alongside the set-up built from
        // the same seats.
        std::vector<std::string> ids;
        for (const auto& seat : seats)
            ids.push_back(seat.mPlayerID);
        // Closes a log that may still be open, so the recording goes to the new file alone.
        GameplayEngine::QVLogger::CloseReplayLog();
        // The file name matters: ChooseReplay hands over just the folder, and the tests that bring
        // their own recording store it under this same name.
        GameplayEngine::QVLogger::InitReplay((mFolder / "CommandList.txt").string(), false);
        OfflineMatchHost::Options options;
        options.mGameSpeed = 5000;
        // Nobody answers for the human seat while recording, so without computer support the match
        // would wait there for input.
        options.mHumanOnAISupport = true;
        OfflineMatchHost host(options);
        host.StartFromSetUp(
            vs ? OfflineMatchHost::VSSetUpEnvelope(seats, OfflineMatchHost::DefaultVSScenes(), 5)
               : OfflineMatchHost::ClassicSetUpEnvelope(seats, 5),
            ids);
        // Real time is the limit here, not frames: the host plays on by itself while this thread
        // sleeps between looks. A steady clock keeps the limit unaffected by changes to the system
        // time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!ResultShows(*host.GetHuman()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The loop ends on either the result or the deadline, so the result is looked at once more
        // to tell the two apart.
        ASSERT_TRUE(ResultShows(*host.GetHuman())) << "the recorded match did not end";
        // The host is stopped before the log is closed, so that the match is no longer running
        // when its file is finished and handed to the replay.
        host.Stop();
        GameplayEngine::QVLogger::CloseReplayLog();
    }

    // The replay chosen, as the match history leaves it for the table.
    void ChooseReplay(const std::filesystem::path& folder) {
        // The error state is process-wide. One left over from the recording would make
        // EngineFailed true and end the wait for the result at once.
        GameplayEngine::QVExceptionWorker::RestException();
        PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
        data.isGuideMode = false;
        data.isReplayMode = true;
        // Holds the path of the recording's folder here, not of the command file inside it.
        data.PlayerChooseToPlay = folder.string();
        mSocket = std::make_shared<FakeTableSocket>();
        mSocket->SetDryRun(true);
        // The fake socket counts as connected, so an empty mSent at the end cannot be put down to
        // a missing connection.
        mSocket->SetIfConnected(true);
        PalaceClient::TableServices& services = PalaceClient::TableServices::Current();
        services.mSocket = mSocket;
        // Leaving is noted down, not carried out: no other scene is loaded, and the test can go on
        // looking at the table afterwards.
        services.mLeaveTo = [this](int index) { mLeftTo.push_back(index); };
    }

    // What a tap at the object's centre reaches through the real hit test.
    Platform::SceneObject* HitAt(const std::string& path) {
        // The object returned is whatever receives the tap, which may be a different one from the
        // object at the path; that is how the shade is detected. The result is null when the
        // object has no centre or nothing is hit, so callers check it first.
        Platform::UI::UITestDriver driver(*mUI);
        const auto centre = driver.CenterOf(path);
        // A non-fatal check, since a fatal GoogleTest assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(centre.has_value()) << path;
        return centre ? mUI->HitTest(centre->x, centre->y) : nullptr;
    }

    std::shared_ptr<GameplayEngine::IClientServices> mPreviousServices;
    // Shared with the table services, so the test can read what was sent through the same socket
    // the table uses.
    std::shared_ptr<FakeTableSocket> mSocket;
    // Gets one entry for each call to leave, so comparing it with a one-element list also shows
    // that the table was left just once.
    std::vector<int> mLeftTo;
    std::filesystem::path mFolder;
};

TEST_F(ReplayTableTest, TheClassicTablePlaysARecordedFourSeatMatchToItsResultWithoutThePlayersInput) {
    Record(false);
    ChooseReplay(mFolder);
    PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
    PalaceClient::InGameSceneManager* scene = PalaceClient::ClassicTableScene::Build(*mRuntime, true);
    // The scene itself makes no instance in replay mode: the first tick starts the replay.
    StepFrames(1);
    // Passes while the replay has not started yet; it fails only if the scene claims a start
    // without having an instance. The wait below then allows some more frames for the start.
    EXPECT_FALSE(scene->isReplayStarted && scene->MainInstance() == nullptr);
    ASSERT_TRUE(StepUntil([&] { return scene->isReplayStarted; }, 30));
    ASSERT_NE(scene->MainInstance(), nullptr);
    EXPECT_EQ(scene->MainInstance()->GetID(), "100") << "the recording seat";
    EXPECT_TRUE(PalaceClient::ReplayTable::HasReplay());

    // While it plays, the shade lies over the table and its dialogs; the exit and the speed stay above it.
    ASSERT_TRUE(StepUntil([&] { return scene->isInitFinish; }, 600));
    ASSERT_NE(scene->ReplayShadow, nullptr);
    EXPECT_TRUE(scene->ReplayShadow->ActiveInHierarchy());
    EXPECT_TRUE(scene->GameSpeedButton->ActiveInHierarchy());
    Save(Capture(), "classic-replay-playing");
    const std::string camera = "UI Root (2D)/Camera/";
    for (const char* control : {"Buttons/TurnEndButton", "Buttons/PresentCardButton"}) {
        // The shade is compared by identity: the button is still there underneath, but the tap at
        // its centre must arrive at the shade.
        Platform::SceneObject* hit = HitAt(camera + control);
        ASSERT_NE(hit, nullptr) << control;
        EXPECT_EQ(hit, scene->ReplayShadow) << control << " must not take a tap during a replay";
    }
    // Checked by path, not by identity, because the hit may land on the button or on an object
    // below it in the tree.
    Platform::SceneObject* quit = HitAt(camera + "ReplayControls/QuitButton");
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(quit->Path().find("QuitButton"), std::string::npos);

    // Ends on the result or on an engine error, and the next assertion tells which, printing the
    // engine's own message for an error.
    ASSERT_TRUE(StepUntil([&] { return ResultShows(*scene->MainInstance()) || EngineFailed(); }, 6000))
        << "the replay did not reach its result";
    ASSERT_FALSE(EngineFailed()) << GameplayEngine::QVExceptionWorker::PeekException().mQVExceptionMessage;
    // The result dialog showing and the shade going away are waited for separately, since they
    // need not fall in the same frame.
    ASSERT_TRUE(StepUntil([&] { return !scene->ReplayShadow->ActiveSelf(); }, 600))
        << "the result takes the shade away";
    StepFrames(40);
    Save(Capture(), "classic-replay-result");
    // A replay's result leads back to the menu only: no "Play again", no countdown, nothing sent.
    Platform::SceneObject* again = mRuntime->Find(camera + "ClassicGameResultDialog/ResultWindow/BackToRoom");
    // The button must exist and yet be hidden. Without the null check, a wrong path would look
    // just like a hidden button.
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->ActiveInHierarchy());
    EXPECT_TRUE(mSocket->mSent.empty()) << "a replay sends nothing";

    Platform::UI::UITestDriver driver(*mUI);
    ASSERT_TRUE(driver.Click(camera + "ClassicGameResultDialog/ResultWindow/BackToMain"));
    StepFrames(2);
    EXPECT_EQ(mLeftTo, std::vector<int>{PalaceClient::SceneControllerBase::MAIN_MENU});
    EXPECT_FALSE(PalaceClient::ReplayTable::HasReplay()) << "leaving ends the replay";
    // Looks in the engine's own registry as well: the replayed instance must be gone from there,
    // not merely forgotten by ReplayTable.
    EXPECT_EQ(GameplayEngine::InstanceManager::FindInstance(
                  GameplayEngine::InstanceManager::Registry::GAMEPLAY, "100"),
              nullptr);
    // The flag lives in the shared data model, so leaving has to clear it or the next table would
    // be taken for a replay too.
    EXPECT_FALSE(PalaceClient::DataCtr::Instance().isReplayMode);
}

TEST_F(ReplayTableTest, TheVSTableStartsTheReplayOnItsFirstTickAndReachesTheResult) {
    Record(true);
    ChooseReplay(mFolder);
    PalaceClient::VS::VSSceneManager::Register(*mRuntime);
    PalaceClient::VS::VSSceneManager* scene = nullptr;
    // The builder captures the local pointer by reference, so the scene has to be loaded while
    // this test function is still running. Going through the scene list, unlike the Classic test's
    // direct Build, also covers the table's registration.
    mRuntime->Scenes().RegisterScene(
        PalaceClient::VS::VSSceneManager::BUILD_INDEX, PalaceClient::VS::VSSceneManager::SCENE_NAME,
        [&scene](Platform::Runtime& rt) { scene = PalaceClient::VS::VSSceneManager::Build(rt, true); });
    mRuntime->Scenes().LoadScene(PalaceClient::VS::VSSceneManager::BUILD_INDEX);
    StepFrames(1);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(StepUntil([&] { return scene->isReplayStarted; }, 30));
    ASSERT_TRUE(PalaceClient::ReplayTable::HasReplay()) << "the VS starter is installed by the table";
    ASSERT_TRUE(StepUntil([&] { return scene->isInitFinish; }, 600));
    EXPECT_TRUE(scene->ReplayShadow->ActiveInHierarchy());
    Save(Capture(), "vs-replay-playing");
    Platform::SceneObject* hit = HitAt("UI Root (2D)/Camera/TurnEndButton");
    EXPECT_EQ(hit, scene->ReplayShadow) << "the end-turn button must not take a tap during a replay";

    // Holding a shared pointer keeps the instance valid through the long wait below, even if the
    // table lets go of it.
    std::shared_ptr<GameplayEngine::GameplayInstance> instance =
        PalaceClient::UIDictionary::Instance()->MainGameplayInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(StepUntil([&] { return ResultShows(*instance) || EngineFailed(); }, 6000))
        << "the replay did not reach its result";
    ASSERT_FALSE(EngineFailed()) << GameplayEngine::QVExceptionWorker::PeekException().mQVExceptionMessage;
    ASSERT_TRUE(StepUntil([&] { return !scene->ReplayShadow->ActiveSelf(); }, 600));
    StepFrames(60);
    Save(Capture(), "vs-replay-result");
    EXPECT_TRUE(mSocket->mSent.empty());
}

TEST_F(ReplayTableTest, AReplayThatCannotBePlayedShowsAnErrorAndLeavesNoInstance) {
    // The recording holds a single wait and no match set-up, so there is nothing to start a match
    // from. The temporary stream closes at the end of this statement, so the text is on disk
    // before the table reads it.
    std::ofstream(mFolder / "CommandList.txt") << "{\"Type\": \"Wait\", \"Content\": {\"Time\": 5}}\n";
    ChooseReplay(mFolder);
    GameplayEngine::QVExceptionWorker::RestException();
    PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
    PalaceClient::InGameSceneManager* scene = PalaceClient::ClassicTableScene::Build(*mRuntime, true);
    // The flag turns true for a failed start as well: it says that the start was tried, not that a
    // match is running. MainInstance and HasReplay below tell the two apart.
    ASSERT_TRUE(StepUntil([&] { return scene->isReplayStarted; }, 30));
    EXPECT_EQ(scene->MainInstance(), nullptr);
    EXPECT_FALSE(PalaceClient::ReplayTable::HasReplay());
    const auto pending = GameplayEngine::QVExceptionWorker::PeekException();
    EXPECT_TRUE(pending.mShowException);
    EXPECT_NE(pending.mQVExceptionMessage.find("Fail to start the replay"), std::string::npos);
    // The checks above work on the copy in pending, so the shared error can be cleared here before
    // the exit is tapped.
    GameplayEngine::QVExceptionWorker::RestException();
    // The exit above the shade still leaves the table.
    Platform::UI::UITestDriver driver(*mUI);
    EXPECT_TRUE(driver.Click("UI Root (2D)/Camera/ReplayControls/QuitButton"));
}

// The shipped recording of a four-seat Classic match, as the stand-ins serve it to the seeded players.
TEST_F(ReplayTableTest, TheReplaysSpeedControlShowsItsLevelAndEachTapMovesItOn) {
    // Without an overwrite option copy_file fails if the target exists, so this relies on SetUp
    // having emptied the folder.
    std::filesystem::copy_file(std::filesystem::path(PALACE_DATA_DIR) /
                                   "play/replays/classic-4/CommandList.txt",
                               mFolder / "CommandList.txt");
    // The game's own cards and settings (the recording was played with them) and its own pace: a
    // replay starts at speed 1, the control's first level.
    GameplayEngine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR, true);
    // Wraps whatever services are installed after the data folder is loaded, so the replay flag
    // still comes from the data model. TearDown goes back to mPreviousServices, which drops this
    // wrapper too.
    GameplayEngine::ClientServices::Install(
        std::make_shared<DataModelReplayFlag>(GameplayEngine::ClientServices::Get()));
    // The settings from SetUp, with their replay speed of 5000, must go first; cleaning after the
    // next line would throw away the speed of 1 as well.
    GameplayEngine::SettingsReader::CleanExtraSettings();
    GameplayEngine::SettingsReader::AddExtraSettings("REPLAY_SPEED,1", "replay speed test");
    ChooseReplay(mFolder);
    PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
    PalaceClient::InGameSceneManager* scene = PalaceClient::ClassicTableScene::Build(*mRuntime, true);
    ASSERT_TRUE(StepUntil([&] { return scene->isReplayStarted; }, 30));
    ASSERT_NE(scene->MainInstance(), nullptr);
    EXPECT_EQ(scene->MainInstance()->GetID(), "1001") << "the recording seat";
    ASSERT_TRUE(StepUntil([&] { return scene->isInitFinish; }, 600));
    const std::string speed = "UI Root (2D)/Camera/ReplayControls/GameSpeedButton/Speed";
    // Collects every level on show, not just the first, so that two levels visible at once, or
    // none, fail the comparison with a one-element list.
    const auto shownLevels = [&] {
        std::vector<int> shown;
        for (int level = 1; level <= 3; ++level) {
            Platform::SceneObject* button = mRuntime->Find(speed + std::to_string(level));
            if (button != nullptr && button->ActiveInHierarchy())
                shown.push_back(level);
        }
        return shown;
    };
    // Reads the speed from the match itself, inside its engine state, so the test can compare what
    // the control shows with what the match does.
    const auto managerSpeed = [&] {
        GameplayEngine::EngineStateGuard guard(scene->MainInstance().get());
        return scene->MainInstance()->GetGameplayManager()->GetGameSpeed();
    };
    ASSERT_TRUE(StepUntil([&] { return shownLevels() == std::vector<int>{1}; }, 120)) << "level 1 shows";
    Save(Capture(), "classic-replay-speed-1");

    // Each tap, through the hit test above the shade, moves the level on and back to 1 after 3; the
    // match runs at twice the level.
    const auto tick = [&] { return scene->MainInstance()->GetTimeRegulator()->GetTick(); };
    Platform::UI::UITestDriver driver(*mUI);
    // Starts one throttle gap before zero, so the first wait asks merely for a tick above 0: with
    // a gap of 10, that is -10 + 10.
    int64_t lastTap = -GameplayEngine::QVSettings::CLICK_THROTTLE_GAPTICK;
    // These are the levels expected after each tap. The button to tap is the one showing before
    // it: 1 for level 2, 2 for level 3, and 3 for the step back to level 1.
    for (const int level : {2, 3, 1}) {
        const int before = level == 1 ? 3 : level - 1;
        // A person's taps: the button ignores a second tap within its throttle of a few ticks.
        ASSERT_TRUE(StepUntil(
            [&] { return tick() > lastTap + GameplayEngine::QVSettings::CLICK_THROTTLE_GAPTICK; }, 6000));
        // Counted in the match's own ticks, not in frames, and noted just before the click so the
        // next wait measures from this tap.
        lastTap = tick();
        Platform::SceneObject* hit = HitAt(speed + std::to_string(before));
        ASSERT_NE(hit, nullptr);
        EXPECT_NE(hit->Path().find("Speed" + std::to_string(before)), std::string::npos) << hit->Path();
        ASSERT_TRUE(driver.Click(speed + std::to_string(before)));
        ASSERT_TRUE(StepUntil([&] { return shownLevels() == std::vector<int>{level}; }, 120))
            << "level " << level << " shows after a tap on level " << before
            << "; shown: " << ::testing::PrintToString(shownLevels()) << ", the match's speed "
            << managerSpeed();
        // Level 2 gives speed 4, level 3 gives 6, and back at level 1 it is 2.
        EXPECT_EQ(managerSpeed(), 2 * level);
        if (level == 3)
            Save(Capture(), "classic-replay-speed-3");
    }
    EXPECT_TRUE(mSocket->mSent.empty()) << "the speed is the viewer's own: nothing is sent";
}

// The replay's match label names the replay in each language the text tables carry, never by its key.
TEST_F(ReplayTableTest, TheReplaysMatchLabelShowsTheReplayTextInEveryShippedLanguage) {
    // The folder is empty, which does no harm: no frame is stepped in this test, so the replay is
    // not started and just the label is looked at.
    ChooseReplay(mFolder);
    PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
    PalaceClient::InGameSceneManager* scene = PalaceClient::ClassicTableScene::Build(*mRuntime, true);
    ASSERT_NE(scene->MatchId, nullptr);
    // Two of the languages expect the same text, so the label alone could not show that the switch
    // worked; the current language is therefore asserted as well.
    const struct {
        const char* mLanguage;
        const char* mText;
    } cases[] = {{"Chinese", "回放"}, {"English", "Replay"}, {"Traditional-Chinese", "回放"}};
    PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
    words.loadInitString();
    for (const auto& c : cases) {
        // As the settings change the language: the choice, then the tables read again.
        words.SetCurrentLanguage(c.mLanguage);
        words.ResetStringLoadState();
        words.loadString();
        ASSERT_EQ(words.GetCurrentLanguage(), c.mLanguage);
        // Called again for each language, so the label is written from the tables just read.
        scene->ShowMatchInfo();
        EXPECT_EQ(scene->MatchId->Text(), c.mText) << c.mLanguage;
    }
    // Drops the shared parser with the last language chosen, so that a later test does not inherit
    // it.
    PalaceClient::WordParser::ResetInstance();
}

} // namespace
} // namespace ReplayTableTests
} // namespace PalaceClientTests
