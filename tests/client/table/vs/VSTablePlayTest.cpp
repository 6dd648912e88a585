// The person-visible run of the VS table: the shipped two-seat battles played to their result on the dummy
// video driver, the human seat played by the scripted pointer through the real hit test against a
// computer seat.

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/vs/VSBoardViews.h"
#include "client/table/vs/VSSceneManager.h"
#include "client/table/vs/VSTablePointerPlayer.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/MatchFolder.h"
#include "engine/server/OfflineMatchHost.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/table/TableTestSupport.h"

namespace PalaceClientTests {
namespace {

using Milestone = PalaceClient::VS::VSTablePointerPlayer::Milestone;
using Platform::Gfx::PixelImage;

// The battle folder's match through the engine's offline-match host, the human seat left to the pointer.
class OfflineVSBattle final : public PalaceClient::IOfflineMatchHost {
public:
    std::shared_ptr<GameplayEngine::GameplayInstance>
    StartGuideBattle(const std::string& folder, const std::string& humanID, int gameSpeed) override {
        GameplayEngine::OfflineMatchHost::Options options;
        options.mGameSpeed = gameSpeed;
        options.mHumanOnAISupport = false;
        mMatch = std::make_unique<GameplayEngine::OfflineMatchHost>(options);
        mMatch->StartFromScriptFolder(folder, {humanID, "200"});
        return mMatch->GetInstance(humanID);
    }
    void Stop() override {
        if (mMatch)
            mMatch->Stop();
        mMatch.reset();
    }
    ~OfflineVSBattle() override { Stop(); }

private:
    std::unique_ptr<GameplayEngine::OfflineMatchHost> mMatch;
};

std::filesystem::path VSScreenFolder() {
    return std::filesystem::temp_directory_path() / "palace-vs-table-screens";
}

void SaveVSShot(const PixelImage& image, const std::string& name) {
    SaveTablePicture(VSScreenFolder(), name, image);
}

struct PixelBox {
    int x0, y0, x1, y1;
};

// The mean colour of a rectangle of the frame (clipped to the picture).
std::array<double, 3> MeanColour(const PixelImage& image, PixelBox box) {
    return PalaceClientTests::MeanColour(image, box.x0, box.y0, box.x1, box.y1);
}

class VSTablePlayTest : public TableScreenFixture {
protected:
    void SetUp() override {
        TableScreenFixture::SetUp();
        // The test is about the table and the pointer going through the real hit test, not about pacing:
        // the engine runs fast, the computer seat does not pause before it presents and does not look
        // ahead.
        OpenTableScreen("REPLAY_SPEED,60\nAI_PRESENT_PAUSE_MS,0\nAI_LOOK_AHEAD_COUNT,0", "VS table test");
    }
    void TearDown() override {
        if (mHost)
            mHost->Stop();
        TableScreenFixture::TearDown();
    }
    // An object's tap area on the screen, in pixels.
    PixelBox ScreenBox(const std::string& path, float halfWidth, float halfHeight) {
        Platform::UI::UITestDriver driver(*mUI);
        const auto centre = driver.CenterOf(path);
        EXPECT_TRUE(centre.has_value()) << path;
        if (!centre)
            return {0, 0, 1, 1};
        const float pixelsPerUnit = static_cast<float>(HEIGHT) / 1080.0f;
        const int cx = static_cast<int>(WIDTH / 2 + centre->x * pixelsPerUnit);
        const int cy = static_cast<int>(HEIGHT / 2 - centre->y * pixelsPerUnit);
        const int hw = static_cast<int>(halfWidth * pixelsPerUnit);
        const int hh = static_cast<int>(halfHeight * pixelsPerUnit);
        return {cx - hw, cy - hh, cx + hw, cy + hh};
    }

    std::shared_ptr<OfflineVSBattle> mHost;
};

// A shipped battle folder and what its run must show.
struct VSBattle {
    const char* mFolder;
    const char* mName;
    // The human's deck opens with three Barons, so most runs rob: the rob's window is pictured with the
    // opponent's cards, a card is taken and one given back before the turn goes on.
    bool mHumanRobs;
};

void PrintTo(const VSBattle& battle, std::ostream* out) {
    *out << battle.mFolder;
}

class VSTableBattleTest : public VSTablePlayTest, public ::testing::WithParamInterface<VSBattle> {};

TEST_P(VSTableBattleTest, ThePointerPlaysTheBattleToTheResult) {
    const VSBattle& battle = GetParam();
    PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
    data.isGuideMode = true;
    data.isVSAIMode = true;
    data.GuideBattleMode = PalaceClient::DataCtr::GameMode::VS;
    data.GuideBattleScriptFolder = battle.mFolder;
    mHost = std::make_shared<OfflineVSBattle>();
    std::vector<int> leftTo;
    PalaceClient::TableServices& services = PalaceClient::TableServices::Current();
    services.mOfflineHost = mHost;
    services.mSocket = std::make_shared<FakeTableSocket>();
    services.mLeaveTo = [&leftTo](int index) { leftTo.push_back(index); };
    PalaceClient::VS::VSSceneManager::Register(*mRuntime);
    mRuntime->Scenes().RegisterScene(
        PalaceClient::VS::VSSceneManager::BUILD_INDEX, PalaceClient::VS::VSSceneManager::SCENE_NAME,
        [](Platform::Runtime& rt) { PalaceClient::VS::VSSceneManager::Build(rt, true); });
    mRuntime->Scenes().LoadScene(PalaceClient::VS::VSSceneManager::BUILD_INDEX);

    Platform::SceneObject* driver = mRuntime->CreateObject("VSTablePointerPlayer");
    driver->DontDestroyOnLoad();
    auto* player = driver->AddComponent<PalaceClient::VS::VSTablePointerPlayer>();
    // A stall is a run in which nothing happens for this many frames (no press, no drop, no change of the
    // match reaching the views); the test then fails with a picture. A whole battle takes about a
    // thousand frames.
    player->mStallFrames = 60 * 30;
    std::map<Milestone, PixelImage> shots;
    // What the drag's picture must show: the location under the card, highlighted.
    bool hoverHighlighted = false;
    std::string hoveredLocation;
    // The rob's window as it opened: how many of the opponent's cards it offers.
    int robSlotsShown = 0;
    Platform::UI::UISystem* ui = mUI.get();
    Platform::Runtime* rt = mRuntime.get();
    player->mOnMilestone = [&](Milestone milestone) {
        const auto capture = [&shots, ui, milestone] {
            ui->CaptureNextFrame([&shots, milestone](const PixelImage& frame) { shots[milestone] = frame; });
        };
        if (milestone == Milestone::DragOverLocation) {
            // The card is held over the location now; the drop comes a few frames later.
            capture();
            Platform::SceneObject* parent = rt->FindByName("VSLocationParentObject", true);
            for (Platform::SceneObject* location :
                 parent != nullptr ? parent->Children() : std::vector<Platform::SceneObject*>{}) {
                auto* display = location->FindChild("vs_location_display")
                                    ->GetComponent<PalaceClient::VS::VSSceneLocationDisplayController>();
                if (display != nullptr && display->mIsHighlighted) {
                    hoverHighlighted = true;
                    hoveredLocation = location->Path();
                }
            }
        } else if (milestone == Milestone::Rob) {
            capture();
            if (Platform::SceneObject* slots = rt->Find(
                    "UI Root (2D)/UIDictionary/vs_hand_card_select_dialog/Window/SelectCardWindow")) {
                for (Platform::SceneObject* slot : slots->Children())
                    robSlotsShown += slot->ActiveInHierarchy() && slot->Name().rfind("Slot", 0) == 0 ? 1 : 0;
            }
        } else if (milestone == Milestone::Effect) {
            // An effect fades in: the picture is taken once it stands.
            rt->PostAfterFrames(20, capture);
        } else if (milestone == Milestone::Result) {
            // The window opens over a moment's fade; the end-of-match effects no longer show over it.
            rt->PostAfterFrames(30, capture);
        } else {
            capture();
        }
    };

    // The engine runs on its own threads in real time; between frames they get a moment. The pointer
    // reports a stall once nothing has happened for its stall frames (no press, no drop, no change of the
    // match reaching the views); the bound only ends a run that neither finishes nor stalls (the pointer
    // tapping round in a loop), far above a whole battle's frames.
    const int bound = 20000;
    int frame = 0;
    const auto done = [&] {
        return (player->ResultShown() && shots.count(Milestone::Result)) || shots.count(Milestone::Stalled);
    };
    for (; frame < bound && !done(); ++frame) {
        mRuntime->Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string prefix = std::string(battle.mName) + "-";
    for (const auto& [milestone, image] : shots)
        SaveVSShot(image, prefix + (milestone == Milestone::Registered         ? "registered"
                                    : milestone == Milestone::DragOverLocation ? "drag"
                                    : milestone == Milestone::Effect           ? "effect"
                                    : milestone == Milestone::Stalled          ? "stalled"
                                    : milestone == Milestone::Rob              ? "rob"
                                                                               : "result"));
    if (!player->ResultShown()) {
        if (!shots.count(Milestone::Stalled)) {
            PixelImage stall;
            ui->CaptureNextFrame([&stall](const PixelImage& f) { stall = f; });
            mRuntime->Step(1.0 / 60);
            SaveVSShot(stall, prefix + "stalled");
        }
        std::string last;
        const auto& log = player->Log();
        for (size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i)
            last += "\n  " + log[i];
        FAIL() << "the battle stalled after " << frame << " frames; last pointer actions:" << last << "\nsee "
               << VSScreenFolder();
    }

    ASSERT_TRUE(shots.count(Milestone::Registered));
    ASSERT_TRUE(shots.count(Milestone::DragOverLocation));
    ASSERT_TRUE(shots.count(Milestone::Result));
    std::printf("%s: the result after %d frames\n", battle.mName, frame);
    const auto& board = shots[Milestone::Registered];
    const auto felt = MeanColour(board, {600, 460, 680, 480}); // the board band between locations and hand
    // Key regions: the locations and the own hand are drawn over the board; the panels at the left.
    EXPECT_GT(
        ColourDistance(MeanColour(board, ScreenBox("UI Root (2D)/Camera/HandPileMyself", 300, 60)), felt), 30)
        << "own hand";
    EXPECT_GT(
        ColourDistance(MeanColour(board, ScreenBox("UI Root (2D)/Camera/player_1/Plate", 150, 50)), felt), 30)
        << "own panel";
    Platform::SceneObject* locations = mRuntime->FindByName("VSLocationParentObject", true);
    ASSERT_NE(locations, nullptr);
    ASSERT_EQ(locations->ChildCount(), 3u);
    for (Platform::SceneObject* location : locations->Children()) {
        const PixelBox box = ScreenBox(location->Path() + "/vs_location_display/LocationBackground", 150, 60);
        EXPECT_GT(ColourDistance(MeanColour(board, box), felt), 30) << location->Path();
    }

    // The drag: a card held over a location lights that location's frame, on the screen too.
    EXPECT_TRUE(hoverHighlighted);
    if (hoverHighlighted) {
        const auto& drag = shots[Milestone::DragOverLocation];
        // The top edge of the frame: the highlighted frame's gold differs from the plain one of the
        // registered board.
        const PixelBox edge = ScreenBox(hoveredLocation + "/vs_location_display/LocationFrame", 150, 128);
        const PixelBox topEdge{edge.x0, edge.y0, edge.x1, edge.y0 + 3};
        EXPECT_GT(ColourDistance(MeanColour(drag, topEdge), MeanColour(board, topEdge)), 60)
            << hoveredLocation;
    }
    if (shots.count(Milestone::Effect)) {
        const auto& effect = shots[Milestone::Effect];
        Platform::UI::UITestDriver probe(*mUI);
        EXPECT_GT(
            ColourDistance(MeanColour(effect, {540, 250, 740, 300}), MeanColour(board, {540, 250, 740, 300})),
            20)
            << "effect over the board";
    }
    const auto& result = shots[Milestone::Result];
    Platform::SceneObject* effects = mRuntime->FindByName("EffectCamera", true);
    ASSERT_NE(effects, nullptr);
    EXPECT_FALSE(effects->ActiveSelf()) << "no effect plays over the result";
    EXPECT_GT(
        ColourDistance(MeanColour(result, {440, 330, 840, 350}), MeanColour(board, {440, 330, 840, 350})), 20)
        << "result window";
    // The result window was filled from the engine's result: one row per seat.
    for (int row = 0; row < 2; ++row) {
        Platform::SceneObject* item = mRuntime->FindByName("Row" + std::to_string(row), true);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->ActiveSelf()) << "result row " << row;
    }
    // The human's turns went through the pointer: cards were dragged and dropped onto the board.
    EXPECT_GT(player->Drops(), 0);
    // Whenever the human robbed, the rob went through the window's controls: the window offered the
    // opponent's cards, one was taken and one of the own given back, and the turn went on to the result.
    // (Whether a Baron still stands on the board when its rob comes depends on the run.)
    if (shots.count(Milestone::Rob)) {
        EXPECT_GT(robSlotsShown, 0) << "the rob's window offers the opponent's cards";
        bool returned = false;
        for (const std::string& line : player->Log())
            returned = returned || line.find("VSRobReturnCardButton") != std::string::npos;
        EXPECT_TRUE(returned) << "a card was given back";
    } else if (battle.mHumanRobs) {
        std::printf("%s: no rob came in this run\n", battle.mName);
    }
    std::printf("VS table screens: %s\n", VSScreenFolder().c_str());
}

INSTANTIATE_TEST_SUITE_P(ShippedBattles, VSTableBattleTest,
                         ::testing::Values(VSBattle{"play/table/vs-2", "vs-2", false},
                                           VSBattle{"play/table/vs-rob", "vs-rob", true}),
                         [](const ::testing::TestParamInfo<VSBattle>& info) {
                             return std::string(info.param.mHumanRobs ? "HumanRobs" : "TwoSeats");
                         });

} // namespace
} // namespace PalaceClientTests
