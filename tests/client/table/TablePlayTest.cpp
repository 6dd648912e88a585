// The person-visible run of the Classic table: the shipped four-seat battle played to its result on the
// dummy video driver, the human seat played by the scripted pointer against three computer seats.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicTableScene.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/TablePointerPlayer.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/MatchFolder.h"
#include "engine/server/OfflineMatchHost.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "tests/client/table/TableTestSupport.h"

namespace PalaceClientTests {
namespace {

using Milestone = PalaceClient::TablePointerPlayer::Milestone;

// The battle folder's match through the engine's offline-match host, the human seat left to the pointer.
class OfflineBattle final : public PalaceClient::IOfflineMatchHost {
public:
    std::shared_ptr<GameplayEngine::GameplayInstance>
    StartGuideBattle(const std::string& folder, const std::string& humanID, int gameSpeed) override {
        GameplayEngine::OfflineMatchHost::Options options;
        options.mGameSpeed = gameSpeed;
        options.mHumanOnAISupport = false;
        mMatch = std::make_unique<GameplayEngine::OfflineMatchHost>(options);
        mMatch->StartFromScriptFolder(folder, {humanID, "200", "300", "400"});
        return mMatch->GetInstance(humanID);
    }
    void Stop() override {
        if (mMatch)
            mMatch->Stop();
        mMatch.reset();
    }
    ~OfflineBattle() override { Stop(); }

private:
    std::unique_ptr<GameplayEngine::OfflineMatchHost> mMatch;
};

std::filesystem::path ScreenFolder() {
    return std::filesystem::temp_directory_path() / "palace-table-screens";
}

void Save(const Platform::Gfx::PixelImage& image, const std::string& name) {
    // The pictures of one run only: an earlier run's must not pass for this one's.
    static const bool cleared = [] {
        std::filesystem::remove_all(ScreenFolder());
        return true;
    }();
    (void)cleared;
    SaveTablePicture(ScreenFolder(), name, image);
}

class TablePlayTest : public TableScreenFixture {
protected:
    void SetUp() override {
        TableScreenFixture::SetUp();
        // The test is about the table and the pointer going through the real hit test, not about pacing:
        // the engine runs fast, the computer seats do not pause before they present and do not look ahead.
        OpenTableScreen("REPLAY_SPEED,60\nAI_PRESENT_PAUSE_MS,0\nAI_LOOK_AHEAD_COUNT,0", "table test");
    }
    void TearDown() override {
        if (mHost)
            mHost->Stop();
        TableScreenFixture::TearDown();
    }

    std::shared_ptr<OfflineBattle> mHost;
};

TEST_F(TablePlayTest, ThePointerPlaysTheFourSeatBattleToTheResult) {
    PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
    data.isGuideMode = true;
    data.GuideBattleScriptFolder = "play/table/classic-4-short";
    mHost = std::make_shared<OfflineBattle>();
    auto socket = std::make_shared<FakeTableSocket>();
    std::vector<int> leftTo;
    PalaceClient::TableServices& services = PalaceClient::TableServices::Current();
    services.mOfflineHost = mHost;
    services.mSocket = socket;
    services.mLeaveTo = [&leftTo](int index) { leftTo.push_back(index); };
    PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
    PalaceClient::ClassicTableScene::Build(*mRuntime, true);

    auto* player =
        mRuntime->CreateObject("TablePointerPlayer")->AddComponent<PalaceClient::TablePointerPlayer>();
    player->mFramesPerAction = 6;
    player->mCooldownFrames = 30;
    std::map<Milestone, Platform::Gfx::PixelImage> shots;
    std::map<std::string, Platform::Gfx::PixelImage> named;
    Platform::UI::UISystem* ui = mUI.get();
    player->mOnMilestone = [&shots, &named, ui](Milestone milestone, const std::string& name) {
        ui->CaptureNextFrame([&shots, &named, milestone, name](const Platform::Gfx::PixelImage& frame) {
            shots[milestone] = frame;
            named[name] = frame;
        });
    };

    // The engine runs on its own threads in real time; between frames they get a moment. The bound only
    // ends a stalled run, with a picture of where it stood.
    const int bound = 20000;
    int frame = 0;
    for (; frame < bound && !(player->ResultShown() && shots.count(Milestone::Result)); ++frame) {
        mRuntime->Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const auto& [name, image] : named)
        Save(image, name);
    if (!player->ResultShown()) {
        Platform::Gfx::PixelImage stall;
        ui->CaptureNextFrame([&stall](const Platform::Gfx::PixelImage& f) { stall = f; });
        mRuntime->Step(1.0 / 60);
        std::string open;
        for (const std::string& name : player->OpenDialogs())
            open += (open.empty() ? "" : "+") + name;
        Save(stall, "stalled-" + (open.empty() ? std::string("no-dialog") : open));
        FAIL() << "the match stalled after " << frame << " frames with open dialogs [" << open << "]; see "
               << ScreenFolder();
    }

    ASSERT_TRUE(shots.count(Milestone::Registered));
    ASSERT_TRUE(shots.count(Milestone::Result));
    // Key regions: the own seat's panel and hand are drawn over the table, the result window over all.
    const auto& table = shots[Milestone::Registered];
    // The table's felt as the scene paints it: a dialog may already cover the middle of the first picture.
    const std::array<double, 3> felt{32, 92, 66};
    EXPECT_GT(ColourDistance(MeanColour(table, 60, 560, 100, 600), felt), 40) << "own seat panel";
    EXPECT_GT(ColourDistance(MeanColour(table, 470, 520, 540, 600), felt), 40) << "own hand";
    const auto& result = shots[Milestone::Result];
    EXPECT_GT(ColourDistance(MeanColour(result, 440, 250, 840, 270), felt), 40) << "result window";
    // The window was filled from the engine's result: one row per seat.
    for (int row = 0; row < 4; ++row) {
        Platform::SceneObject* item = mRuntime->Find(
            "UI Root (2D)/Camera/ClassicGameResultDialog/ResultWindow/Row" + std::to_string(row));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->ActiveSelf()) << "result row " << row;
    }
    // The human's turns went through the pointer: cards chosen and presented at their places.
    bool presented = false;
    for (const std::string& path : player->PressedPaths())
        presented = presented || path.find("PresentCardButton") != std::string::npos;
    EXPECT_TRUE(presented);
    std::printf("table screens: %s\n", ScreenFolder().c_str());
}

} // namespace
} // namespace PalaceClientTests
