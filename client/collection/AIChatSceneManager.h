#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/collection/PresetChatController.h"
#include "client/foundation/SceneControllerBase.h"
#include "platform/scene/Component.h"

namespace GameplayEngine {
class ClassicCardBaseInfo;
}
namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform
namespace Platform::UI {
class UICollider;
class UIInput;
class UILabel;
class UISprite;
class UITypewriter;
} // namespace Platform::UI

namespace PalaceClient {

// One sentence of a chat log: who says it (-1 the player, else the character's class number) and what.
struct SentenceInfo {
    int typeID = -1;
    std::string message = "......";
};

// A chat log as the back end keeps it: {"sentences": [{"typeID": n, "message": "..."}]}.
struct ConversationInfo {
    std::vector<SentenceInfo> sentences;
    // None for a text that is not such an object; sentences of the wrong shape are left out.
    static std::optional<ConversationInfo> CreateFromJSON(const std::string& text);
    std::string SaveToString() const;
};

// One speech bubble: its text (typed out, or shown at once), the middle part that grows with the text
// and the bottom part below it, and the touch box over both.
class ChatSentenceViewController : public Platform::Component {
public:
    static constexpr int ONE_LINE_FONT_HEIGHT = 30;
    static constexpr float BUBBLE_WIDTH = 780;
    static constexpr float BOTTOM_HEIGHT = 30;

    Platform::UI::UILabel* Sentence = nullptr;
    Platform::UI::UISprite* BGMiddle = nullptr;
    Platform::UI::UISprite* BGBottom = nullptr;
    Platform::UI::UICollider* ScrollBox = nullptr;
    Platform::UI::UITypewriter* Typewriter = nullptr;

    void DisplaySentence(const std::string& text, bool showAtOnce, bool loop);
    // The label's height less one line: the middle part's height.
    float MiddleHeight() const { return mMiddleHeight; }
    // Middle + 2 x bottom: how far the next bubble moves down.
    float Height() const;

    // Builds a bubble on an empty object: the player's on the right (light), the character's on the left.
    static ChatSentenceViewController* Build(Platform::SceneObject& root, bool player);

private:
    bool mLoop = false;
    float mMiddleHeight = 0;
    Platform::UI::UISprite* mBacking = nullptr;
};

// Scene 19: chatting with the character of one card. Typed messages and the offered preset questions go
// to the back end, which answers in the character's voice and keeps the count of chats left.
class AIChatSceneManager : public SceneControllerBase {
public:
    static constexpr const char* SCENE_NAME = "chatScene";
    static constexpr int USER_OWNER_TYPE_ID = -1;
    static constexpr float CHAT_UI_GAP_Y = 10;
    static constexpr float CHAT_UI_RIGHT_X = 230;
    static constexpr const char* CHAT_UI_LEFT = "ChatSentenceLeft";
    static constexpr const char* CHAT_UI_RIGHT = "ChatSentenceRight";
    static constexpr const char* DEFAULT_CHAT_IMG_PATH =
        "Texture/common/BigCharacters/VSPeopleFemaleCard_Shade.png";
    static constexpr const char* INVALID_PRESET_REPLY = "Invalid";
    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);

    Platform::SceneObject* ChatScrollView = nullptr;
    Platform::SceneObject* ScrollViewGrid = nullptr;
    Platform::SceneObject* PresetChatButton = nullptr;
    Platform::UI::UILabel* PresetChatText = nullptr;
    Platform::UI::UIInput* UserInputText = nullptr;
    Platform::SceneObject* CardImage = nullptr;
    Platform::UI::UILabel* CharacterNameText = nullptr;
    Platform::UI::UILabel* ChatRemainingNum = nullptr;

    PresetChatController mPresetChatController;
    std::optional<PresetChatInfo> mPreviousPresetChat;
    std::vector<ChatSentenceViewController*> mSentenceObjects;
    ConversationInfo mConversationInfo;
    const GameplayEngine::ClassicCardBaseInfo* mTargetChatCard = nullptr;
    float mEndYPos = 0;
    // The coins and choices of the preset offers and of the failed-reply text (tests give their own).
    PresetChatController::RandomSource mRandom;

    void AddUserSentence();
    void OnPressPresetChat();
    void OnClickReturn();
    // Draws a sentence as a new bubble below the last one.
    ChatSentenceViewController* AddAndDisplaySentence(const SentenceInfo& sentence, bool showAtOnce);
    // Draws it and adds it to the conversation.
    void AddSentence(const SentenceInfo& sentence, bool showAtOnce);
    void UpdateLastSentence(const std::string& text);
    // Offers the next preset after the one just asked (or none) on the preset button.
    void OfferNextPreset(const std::optional<PresetChatInfo>& asked);
    // A request of this scene is on its way.
    bool Busy() const { return mBusy; }

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "AIChatSceneManager"; }

private:
    Platform::Routine LoadConversation();
    Platform::Routine SendChat(std::string message);
    Platform::Routine SendPreset(PresetChatInfo preset);
    void ShowRemaining();
    void ScrollToNewest();
    int CharacterTypeId() const;
    bool mBusy = false;
};

} // namespace PalaceClient
