#pragma once

#include <memory>
#include <string>

#include "client/foundation/CardRecords.h"
#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class SceneObject;
}
namespace Platform::UI {
class UILabel;
}

namespace PalaceClient {

class CardGroupCardContainerController;
class SceneControllerBase;

// What the detail offers for a card: outside a match and for a real card, the level-up, retire and chat
// buttons with their labels; otherwise only the description.
struct CardDetailButtons {
    bool mActions = false;
    bool mLevelUpEnabled = false;
    std::string mLevelUpLabel;
    bool mRetireEnabled = false;
    std::string mRetireLabel;
    std::string mChatLabel;
};

// The card detail dialog: the card, its description, and for an owned card outside a match the
// level-up, retire and chat buttons. It reports its opening and closing, the level-up and the retirement
// on the client event bus.
class CardDetailedInfoController : public Platform::Component {
public:
    static constexpr const char* TEMPLATE_NAME = "card_detailed_info";

    Platform::SceneObject* DialogBasePanel = nullptr;
    Platform::SceneObject* LevelUpButton = nullptr;
    Platform::SceneObject* FireButton = nullptr;
    Platform::SceneObject* AIChatButton = nullptr;
    Platform::SceneObject* ReturnButton = nullptr;
    Platform::UI::UILabel* CardInfo = nullptr;
    CardGroupCardContainerController* CardContainerController = nullptr;
    std::string mLevelUpExpDefaultText;
    std::string mFireExpDefaultText;
    std::string mAIChatDefaultText;
    bool mIsInGameplayScene = false;
    SceneControllerBase* mScene = nullptr;
    std::function<void()> mOnClosed;

    // Whether a card's UUID is a real one (not empty, "hid" or "non").
    static bool IsRealCard(const CardDataContent& card);
    // The buttons for a card; `groupsUsing` is the number of cached groups holding it.
    static CardDetailButtons ButtonsFor(const CardDataContent& card, bool inMatch, int groupsUsing,
                                        int chatsRemaining, const std::string& levelUpText,
                                        const std::string& fireText, const std::string& chatText);
    // The client text shown for a refused level-up or retirement (the general text for other messages).
    static std::string LevelUpErrorKey(const std::string& message);
    static std::string RetireErrorKey(const std::string& message);

    void Initialize(SceneControllerBase* scene, const CardDataContent& card, bool inGameplay);
    void UpdateDialogInfo(const CardDataContent& card);
    void OnClickLevelUp();
    void OnClickLevelUpConfirmed();
    void OnClickFire();
    void OnClickRetireConfirmed();
    void OnClickAIChat();
    void OnStartAIChat();
    void OnClickRechargeChatConfirmed();
    void OnClickReturn();
    const CardDataContent& Card() const { return mCard; }
    const CardDetailButtons& Buttons() const { return mButtons; }

    // Builds the dialog on an empty object under the scene's canvas.
    static CardDetailedInfoController* Build(Platform::SceneObject& root);

private:
    Platform::Routine LevelUp();
    Platform::Routine Retire();
    Platform::Routine RechargeChat();
    CardDataContent mCard;
    CardDetailButtons mButtons;
};

// Opens the detail for a card view held down: when the hold passes half its time, the finger moved less
// than 30 units either way, the view is not the detail's own, nothing drags it and no detail is open.
class CardPressHoldController : public Platform::Component, public Platform::UI::UIEventHandler {
public:
    static constexpr float cPressholdMoveThreshold = 30;
    // The hold's length in real seconds; the detail opens past half of it.
    static constexpr double HOLD_SECONDS = 1.0;

    CardGroupCardContainerController* CurrentCard = nullptr;
    bool mShowingDetailedInfo = false;
    bool mDragging = false;
    std::weak_ptr<Platform::SceneObject> mCardDetailedPrefab;

    static bool ShouldOpen(float startX, float startY, float nowX, float nowY, bool detailView, bool dragging,
                           bool showing, double holdProgress);
    void OnPress(bool pressed) override;
    void OnDragStart() override { mDragging = true; }
    void OnDragEnd() override { mDragging = false; }
    void OnDetailedInfoClosed();

protected:
    void Update() override;

private:
    void Open();
    bool mPressed = false;
    double mPressedAt = 0;
    float mStartX = 0;
    float mStartY = 0;
};

} // namespace PalaceClient
