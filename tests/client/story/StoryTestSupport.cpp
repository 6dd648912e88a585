/*
 * Gives story tests a player that runs on scripted data and on a clock they step themselves. Setup
 * fills the test's own data folder with a cast of three and tiny pictures, then has the basic
 * settings initialised. After that a test writes its script and builds the player, and only then
 * runs the clock or taps, because a tap needs the player to exist.
 */
#include "tests/client/story/StoryTestSupport.h"

#include "client/foundation/DataCtr.h"
#include "client/foundation/SharedPopups.h"
#include "client/story/GlobalBasicSetting.h"
#include "client/story/StoryViews.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace PalaceClientTests {

using Json = nlohmann::ordered_json;

void StoryPlayerFixture::SetUp() {
    ClientFixture::SetUp();
    UseOwnDataFolder();
    PalaceClient::QVAutoAdjustPosition::sScreenWidth = 1920;
    PalaceClient::QVAutoAdjustPosition::sScreenHeight = 1080;
    WriteData("play/BasicSetting.json", R"({
      "Characters": [
        {"name": "Narrator", "texture": "", "id": "narrator", "initPositionID": -1},
        {"name": "Empress", "texture": "pic/empress", "id": "empress", "initPositionID": 0,
         "emoji": {"smile": "pic/empress_smile"}},
        {"name": "Steward", "texture": "pic/steward", "id": "steward", "initPositionID": 1}
      ],
      "initTextBoxSettings": {"x": 40, "y": -300}
    })");
    // Small pictures for the paths the fixture scripts name.
    const std::vector<uint8_t> png =
        Platform::Gfx::PixelImage(4, 4, Platform::Gfx::Color::White()).EncodePng();
    // The cast names its textures without an extension while the files carry one, so pic/empress
    // is written as pic/empress.png.
    for (const char* name : {"hall", "scene", "empress", "empress_smile", "steward", "draw", "mask"})
        WriteData(std::string("pic/") + name + ".png", std::string(png.begin(), png.end()));
    // Comes after the settings file is written, so the cast above is already there to be loaded.
    PalaceClient::GlobalBasicSetting::InitGlobalBasicSetting();
    PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
    data.UserData.RealUID = "7";
    // A default 7-card group, so a chapter that asks for one may start.
    PalaceClient::StandardCardGroup group;
    group.Cards.isDefaultSet = true;
    group.Cards.cardSetType = static_cast<int>(PalaceClient::CardSetType::SMALL);
    data.CurrentStandardGroupList = std::vector<PalaceClient::StandardCardGroup>{group};
}

// The path may hold folders: fixture/a ends up in play/fixture/a.json. The rescan has to follow
// the write, so that the assets take in a file made after setup.
void StoryPlayerFixture::WriteScript(const std::string& path, const Json& steps) {
    WriteData("play/" + path + ".json", Json{{"play", steps}}.dump());
    mRuntime->Assets().Rescan();
}

// Without the story scene mScene stays null, and the link from the scene to the player further
// down is skipped.
PalaceClient::GalUICtr* StoryPlayerFixture::MakePlayer(bool inStoryScene) {
    if (inStoryScene) {
        Platform::SceneObject* communication = mRuntime->CreateObject("Communication");
        mScene = communication->AddComponent<QuietStoryScene>();
        mScene->ChoicePart = communication->CreateChild("ChoicePart");
        for (const char* name : {"PartA", "PartB"}) {
            Platform::SceneObject* button = mScene->ChoicePart->CreateChild(name);
            button->AddComponent<Platform::UI::UIButton>();
            button->CreateChild("Label")->AddComponent<Platform::UI::UILabel>();
        }
        // Hidden once its two buttons are built, so a scene starts with no choice on show.
        mScene->ChoicePart->SetActive(false);
        mScene->ExitButton = communication->CreateChild("ExitButton");
    }
    Platform::SceneObject* root = mRuntime->CreateObject("GalUI");
    mPlayer = PalaceClient::StoryViews::BuildPlayer(root, PalaceClient::StoryViews::PlayerKind::Story);
    if (mScene)
        mScene->GalUI = root;
    mRuntime->Step(1.0 / 60);
    return mPlayer;
}

void StoryPlayerFixture::Run(double seconds) {
    // Adding a half rounds to the nearest frame instead of cutting down: 1.5 s gives 90.5, hence
    // 90 frames. Less than half a frame, such as 0.005 s, steps nothing.
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i)
        mRuntime->Step(1.0 / 60);
}

void StoryPlayerFixture::Tap() {
    // As the hit test does: a hidden tap area takes no tap.
    if (mPlayer->TriggerButton->ActiveInHierarchy())
        mPlayer->TriggerButton->GetComponent<Platform::UI::UIButton>()->Click();
}

} // namespace PalaceClientTests
