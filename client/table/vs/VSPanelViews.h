#pragma once

#include <string>

#include "client/table/ClassicViews.h"
#include "client/table/UIBinding.h"
#include "platform/gfx/Color.h"
#include "platform/scene/Routine.h"

namespace Platform::UI {
class UILabel;
class UISprite;
} // namespace Platform::UI

namespace PalaceClient::VS {

// The floating "+n" / "-n" text over a value that changed.
class VSValueChangeEffect : public Platform::Component {
public:
    Platform::UI::UILabel* Text = nullptr;
    std::string mLastPlayed;
    void Play(const std::string& text);
};

class VSSceneLabelComponent : public GameObjectComponentBase {
public:
    Platform::UI::UILabel* ValueLabel = nullptr;
};

// A player's hit points, with the change effect.
class VSSceneHPLabelComponent : public VSSceneLabelComponent {
public:
    // Where the change starts, from the number's centre: just outside the seat's panel (150 units high,
    // the number 20 below its middle), and how far it floats away from the panel.
    static constexpr float CHANGE_ABOVE_PANEL = 125;
    static constexpr float CHANGE_BELOW_PANEL = -110;
    static constexpr float CHANGE_TRAVEL = 60;

    Platform::SceneObject* mValueChangeEffect = nullptr;
    int mPreviousHp = 0;
    Platform::Gfx::Color mOrigincolor = Platform::Gfx::Color::White();
    VSValueChangeEffect* mBoomTestScript = nullptr;

    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
};

// A loyalty-point value: outlined while negative.
class VSSceneLPLabelComponent : public VSSceneLabelComponent {
public:
    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
};

// A button driven by one engine button: shown and enabled as the engine says; clicks go through the
// Classic button view's command choice.
class VSSceneButtonComponent : public ButtonComponent {
public:
    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
    void CheckButtonStatus();
};

// A player's panel: name, icon, hit points, loyalty total and difference, turn highlight.
class VSScenePlayerController : public GameObjectComponentBase {
public:
    Platform::SceneObject* HP = nullptr;
    Platform::UI::UILabel* PlayerName = nullptr;
    Platform::UI::UISprite* UserIcon = nullptr;
    Platform::SceneObject* UserIconLoading = nullptr;
    // A picture fetched from an address (or decoded from the player's stored image text) shows here, in
    // the icon's place; it needs a run-time picture widget.
    Platform::SceneObject* UserIconPicture = nullptr;
    Platform::SceneObject* Highlight = nullptr;
    Platform::SceneObject* LPTotalComponent = nullptr;
    Platform::SceneObject* LPDiffComponent = nullptr;

    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
    Platform::Routine SetUserName(std::string playerID);
};

// The tip strip at the top of the VS table and its history panel. It polls the tips every frame.
class VSSceneTipMessageCollection : public Platform::Component {
public:
    static constexpr float MAX_CHARACTER_WIDTH = 510.0f;
    static constexpr float TEXT_GAP = 10.0f;
    static constexpr float TEXT_SCROLL_DURATION_FACTOR = 1.0f / 255.0f;
    static constexpr int WIDTH_PER_CHARACTER = 30;

    Platform::SceneObject* TopMessageObj = nullptr;
    Platform::UI::UILabel* TopMessageLabelObj = nullptr;
    Platform::UI::UILabel* TopMessageLabelDupObj = nullptr;
    Platform::SceneObject* HistoryMessageObj = nullptr;
    Platform::UI::UILabel* HistoryMessageLabelObj = nullptr;
    bool mShowHistoryMessage = false;
    std::string mCachedFirstText;
    // Whether the views are registered (the strip waits for them).
    std::function<bool()> mIsUIReady;

    void OnShowingHistoryMessage();
    void OnDisableHistoryMessage();
    void OnTextPosTweenerFinished();
    void OnTextPosDupTweenerFinished();
    void UpdateTextPosTweener(Platform::UI::UILabel* label, Platform::UI::UILabel* other);
    // One frame's poll (the per-frame hook calls it).
    void Poll();

    // Builds the strip (the "vs_tipmessage" template) under the parent.
    static VSSceneTipMessageCollection* Build(Platform::Runtime& runtime, Platform::SceneObject* parent);

protected:
    void Update() override { Poll(); }
};

} // namespace PalaceClient::VS
