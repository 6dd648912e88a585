#include "client/foundation/PlaceholderScenes.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

namespace {

// Pairs a caption with a plain function pointer. The switches are static, so a button needs no
// controller instance to call one.
struct SwitchButton {
    const char* mLabel;
    void (*mSwitch)();
};

// The order here is the order on screen: Build fills its grid row by row, four to a row. A new
// entry needs no other change, but a seventeenth would start a fifth row at y = -260, where it
// would overlap the dialog buttons at y = -300.
const std::vector<SwitchButton>& Buttons() {
    static const std::vector<SwitchButton> buttons{
        {"Login", &SceneControllerBase::SwitchToLoginScene},
        {"Main menu", &SceneControllerBase::SwitchToMainSceneS},
        {"Room", &SceneControllerBase::SwitchToRoomScene},
        {"Room list", &SceneControllerBase::SwitchToRoomListScene},
        {"Quick match", &SceneControllerBase::SwitchToRelaxQuickMatchScene},
        {"VS match", &SceneControllerBase::SwitchToVSMatchScene},
        {"Story", &SceneControllerBase::SwitchToGuideScene},
        {"Tasks", &SceneControllerBase::SwitchToTaskScene},
        {"Friends", &SceneControllerBase::SwitchToFriendScene},
        {"Leaderboard", &SceneControllerBase::SwitchToLeaderBoardScene},
        {"Card groups", &SceneControllerBase::SwitchToCardGroupScene},
        {"Card drawing", &SceneControllerBase::SwitchToCardDrawingScene},
        {"Package", &SceneControllerBase::SwitchToPackgeScene},
        {"History", &SceneControllerBase::SwitchToHistoryScene},
        {"Settings", &SceneControllerBase::SwitchToSettingsScene},
        {"Thanks", &SceneControllerBase::SwitchToThanksScene},
    };
    return buttons;
}

// A label as one word of an object path (walks and tests name the buttons by path).
std::string ObjectWord(std::string label) {
    // "Card drawing" becomes "Card_drawing", so its button object is named "Switch_Card_drawing".
    // The parameter is a copy, and the visible caption keeps its space.
    std::replace(label.begin(), label.end(), ' ', '_');
    return label;
}

// The given name serves both as the title text and as the controller's mSceneName.
void Build(Platform::Runtime& runtime, const std::string& name) {
    Platform::SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    auto* back = canvas->CreateChild("Background")->AddComponent<Platform::UI::UISprite>();
    back->SetSize(2600, 1400);
    back->mColor = Platform::Gfx::Color::Bytes(30, 26, 38);
    // Depths rise from the background (-10) through the title (1) and the button faces (2) to the
    // captions (3), which keeps the captions above their faces.
    back->mDepth = -10;
    Platform::SceneObject* titleObject = canvas->CreateChild("Title");
    titleObject->SetLocalPosition({0, 440, 0});
    auto* title = titleObject->AddComponent<Platform::UI::UILabel>();
    title->SetFontSize(48);
    title->SetText(name);
    title->mDepth = 1;
    const auto& buttons = Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Columns lie at x = -495, -165, 165 and 495, centred on zero, with 30 units between the
        // 300-wide buttons. Index 6 ("Story") gives column 2 and row 1, so x = 2 * 330 - 495 = 165
        // and y = 260 - 130 = 130. The casts to int matter: i is unsigned, and the negative
        // results would wrap around without them.
        const float x = static_cast<float>(static_cast<int>(i % 4) * 330 - 495);
        const float y = static_cast<float>(260 - static_cast<int>(i / 4) * 130);
        Platform::SceneObject* object = canvas->CreateChild("Switch_" + ObjectWord(buttons[i].mLabel));
        object->SetLocalPosition({x, y, 0});
        auto* sprite = object->AddComponent<Platform::UI::UISprite>();
        sprite->SetSize(300, 96);
        sprite->mColor = Platform::Gfx::Color::Bytes(120, 80, 40);
        sprite->mDepth = 2;
        auto* collider = object->AddComponent<Platform::UI::UICollider>();
        // The collider repeats the sprite's size so that the clickable area matches the visible
        // face. Change both together.
        collider->mWidth = 300;
        collider->mHeight = 96;
        auto* button = object->AddComponent<Platform::UI::UIButton>();
        button->mOnClick.Add(buttons[i].mSwitch);
        Platform::SceneObject* labelObject = object->CreateChild("Label");
        auto* label = labelObject->AddComponent<Platform::UI::UILabel>();
        label->SetFontSize(30);
        label->SetText(buttons[i].mLabel);
        label->mDepth = 3;
    }
    // The canvas must exist by now because the controller is given it as UI2DCamera. Both fields
    // are set after AddComponent returns, so code that runs inside that call can't rely on them.
    auto* controller = runtime.CreateObject("SceneController")->AddComponent<PlaceholderSceneController>();
    controller->mSceneName = name;
    controller->UI2DCamera = canvas;
    // A row that opens the shared dialogs, so a person can look at them in every scene.
    std::weak_ptr<PlaceholderSceneController> weak =
        std::static_pointer_cast<PlaceholderSceneController>(controller->shared_from_this());
    // These lambdas capture nothing, so they convert to plain function pointers. The controller
    // comes in as an argument at click time instead.
    const std::vector<std::pair<const char*, void (*)(PlaceholderSceneController&)>> demos{
        {"Loading", [](PlaceholderSceneController& c) { c.StartRoutine(c.ShowLoadingForAWhile()); }},
        {"Notice",
         [](PlaceholderSceneController& c) {
             c.OnDisplayingNotice("NOT_AVAILABLE", SceneControllerBase::STR_OKAY_I_KNOW, {},
                                  SceneControllerBase::STR_GO_TO_SHOP, [&c] { c.OnGoToShop(); });
         }},
        {"Rewards", [](PlaceholderSceneController& c) { c.ShowRewardDialog(); }},
        {"Reward sample", [](PlaceholderSceneController& c) { c.ShowSampleRewards(); }},
    };
    for (std::size_t i = 0; i < demos.size(); ++i) {
        // Uses the same column spacing as the grid above. At y = -300 and 80 high, the row's top
        // edge is at -260, clear of the last grid row, which ends at -178.
        const float x = static_cast<float>(static_cast<int>(i) * 330 - 495);
        Platform::SceneObject* object = canvas->CreateChild("Demo_" + ObjectWord(demos[i].first));
        object->SetLocalPosition({x, -300, 0});
        auto* sprite = object->AddComponent<Platform::UI::UISprite>();
        sprite->SetSize(300, 80);
        sprite->mColor = Platform::Gfx::Color::Bytes(60, 90, 130);
        sprite->mDepth = 2;
        auto* collider = object->AddComponent<Platform::UI::UICollider>();
        collider->mWidth = 300;
        collider->mHeight = 80;
        auto* button = object->AddComponent<Platform::UI::UIButton>();
        // Copied out of the local list, which is gone by the time a button is clicked.
        auto demo = demos[i].second;
        // The handler holds the controller weakly, so the button doesn't keep it alive and a click
        // after its destruction does nothing. The locked pointer keeps it alive during the call.
        button->mOnClick.Add([weak, demo] {
            if (auto alive = weak.lock()) {
                demo(*alive);
            }
        });
        auto* label = object->CreateChild("Label")->AddComponent<Platform::UI::UILabel>();
        label->SetFontSize(28);
        label->SetText(demos[i].first);
        label->mDepth = 3;
    }
}

} // namespace

// A coroutine: the dialog opens, the routine suspends, and the closing call runs once it is
// resumed. If the routine is dropped during the wait, OnLoadingFinish isn't reached.
Platform::Routine PlaceholderSceneController::ShowLoadingForAWhile() {
    OnLoadingStart(false, true);
    co_await Platform::WaitSeconds{3.0};
    OnLoadingFinish();
}

void PlaceholderSceneController::ShowSampleRewards() {
    ShowRewardDialogWith(
        {1}, {{"1", 3}, {"2", 1}, {"3", 10}, {"4", 2}, {"5", 5}, {"6", 1}, {"7", 4}, {"8", 2}, {"9", 1}});
}

void PlaceholderSceneController::StartInternal() {
    CheckForDevOnlyFeatures();
    StartBackgroundMusic();
}

// The table is a function-local static, so the returned reference stays valid after the call. Each
// name becomes both the registered scene name and the title shown by Build.
const std::vector<PlaceholderScenes::Entry>& PlaceholderScenes::Scenes() {
    static const std::vector<Entry> scenes{
        {SceneControllerBase::LOGIN, "loginScene"},
        {SceneControllerBase::ROOM, "roomScene"},
        {SceneControllerBase::CARD_DRAWING, "cardDrawingScene"},
        {SceneControllerBase::PACKAGE, "packageScene"},
        {SceneControllerBase::VS_TABLE, "vsTableScene"},
        {SceneControllerBase::LEADERBOARD, "leaderboardScene"},
        {SceneControllerBase::FRIENDS, "friendScene"},
        {SceneControllerBase::TASKS, "taskScene"},
        {SceneControllerBase::CLASSIC_TABLE, "classicTableScene"},
        {SceneControllerBase::ROOM_LIST, "roomListScene"},
        {SceneControllerBase::STORY, "storyScene"},
        {SceneControllerBase::THANKS, "thanksScene"},
        {SceneControllerBase::SETTINGS, "settingsScene"},
        {SceneControllerBase::MAIN_MENU, "mainScene"},
        {SceneControllerBase::MATCH_HISTORY, "historyScene"},
        {SceneControllerBase::CARD_GROUP, "cardGroupScene"},
        {SceneControllerBase::CHARACTER_CHAT, "chatScene"},
    };
    return scenes;
}

void PlaceholderScenes::Register(Platform::Runtime& runtime) {
    for (const Entry& entry : Scenes()) {
        // An index that already has a scene is left as it is, so a finished screen replaces its
        // placeholder simply by being registered first.
        if (runtime.Scenes().HasScene(entry.mBuildIndex)) {
            continue;
        }
        // The closure gets its own copy of the name, so the builder depends on neither the loop
        // variable nor the table when it runs later.
        const std::string name = entry.mName;
        runtime.Scenes().RegisterScene(entry.mBuildIndex, name,
                                       [name](Platform::Runtime& rt) { Build(rt, name); });
    }
}

} // namespace PalaceClient
