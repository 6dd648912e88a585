#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/collection/CardChangeSubscription.h"
#include "client/collection/CardGroupUtil.h"
#include "client/foundation/CardRecords.h"
#include "client/foundation/QVEventDispatcher.h"
#include "platform/scene/Component.h"

namespace Platform {
class SceneObject;
}
namespace Platform::UI {
class UILabel;
class UIToggle;
} // namespace Platform::UI

namespace PalaceClient {

class CardGroupSceneManager;

// A place of a group that holds one card or offers its add button (leader places take leaders, the
// other places any other card).
class CardGroupMandatoryCardSelector : public Platform::Component {
public:
    Platform::SceneObject* AddCardButton = nullptr;
    Platform::SceneObject* CardContainer = nullptr;
    AcceptedCardType ExpectedCardType = AcceptedCardType::Leader;
    int mDepthPivot = 0;
    std::optional<CardDataContent> mCardDataContent;
    CardGroupSceneManager* mScene = nullptr;

    // Shows the card (in the group's mode, at 0.57) or, without one, the add button.
    void SetCardInformation(const CardDataContent* card);
    void OnAddCardButtonClick();
    // Builds a place's look on an empty object: a dark frame and the add button.
    static CardGroupMandatoryCardSelector* Build(Platform::SceneObject& root, CardGroupSceneManager* scene,
                                                 AcceptedCardType type, int depthPivot);
};

class CardGroupOtherCardsSelector : public CardGroupMandatoryCardSelector {};

// The row of the other cards: one place per card and, while the group has room, one empty place.
class CardGroupOtherCardController : public Platform::Component {
public:
    static constexpr int mXAxisStartingPosition = -774;
    static constexpr int mXAxisEndPosition = 600;
    static constexpr int mYAxisStartingPosition = 85;
    static constexpr int mXPivot = 174;
    static constexpr const char* SLOT_TEMPLATE = "Prefab/UIPrefab/other_card";

    // The distance between places for c cards: the normal step while the row still ends left of 601,
    // else the row's length shared out.
    static int StepFor(int cardCount);
    void GenerateOtherCardView(const std::vector<CardDataContent>& cards, int slotCount);
    std::vector<CardGroupOtherCardsSelector*> Slots() const;

    CardGroupSceneManager* mScene = nullptr;

private:
    std::vector<std::weak_ptr<Platform::SceneObject>> mSlots;
};

// The group editor: one tab per group and "+", the group's leader places and other-card row, its type,
// the tip and the default toggle.
class CardGroupViewController : public Platform::Component {
public:
    static constexpr const char* TabButtonPrefabName = "Prefab/UIPrefab/card_group_tab_header_button";
    static constexpr const char* AddIconText = "+";
    static constexpr float TAB_START_X = -786;
    static constexpr float TAB_Y = 353;
    static constexpr float TAB_STEP = 250;

    Platform::SceneObject* TabHeaderView = nullptr;
    Platform::SceneObject* EmptyCardGroupsView = nullptr;
    Platform::SceneObject* StandardCardGroupView = nullptr;
    CardGroupMandatoryCardSelector* LeaderCardDisplay[3] = {nullptr, nullptr, nullptr};
    CardGroupOtherCardController* OtherCardsDisplay = nullptr;
    Platform::UI::UILabel* FollowerCountLabel = nullptr;
    Platform::UI::UILabel* CardTipsLabel = nullptr;
    Platform::UI::UILabel* CardSetTypeSelectionLabel = nullptr;
    Platform::SceneObject* CardSetTypeListing = nullptr;
    Platform::UI::UIToggle* DefaultCardSetToggle = nullptr;
    std::vector<FollowerCardInfo> mFollowerSet;

    void CheckCardGroupStatus(CardGroupSceneManager* scene);
    void RenderFromCachedData();
    void RenderTabHeaderButtons();
    void RenderEmptyView();
    void RenderStandardCardGroupView(int tab);
    // Sends the group at the index (from 0); false when it is not sent (a default group that is not
    // valid). A refused or failed save is logged and marks the cached groups stale.
    bool SaveCardGroup(int index);
    bool OnQuitCurrentCardGroup();
    void UpdateCardSetType(StandardCardGroup& group, CardSetType type);
    void UpdateCardInfo(StandardCardGroup& group);
    void OnCardSetTypeButtonClicked();
    void OnSmallCardSetSelected();
    void OnStandardCardSetSelected();
    void AutoCardSetClicked();
    void AutoCreateCardSet();
    // The player changed the default toggle to `isOn`.
    void OnDefaultCardSetChanged(bool isOn);
    void OnActivateNewCardGroupButtonClicked();
    void HandleEvent(const QVEvent& event);

    // The tab shown (0 before the first group is shown).
    int ShownTab() const { return mShownTab; }
    const CardGroupCheck& LastCheck() const { return mLastCheck; }
    Platform::SceneObject* TabObject(int tab) const;
    CardGroupSceneManager* mScene = nullptr;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void ReloadAndRender();
    // Sets the toggle without reporting it as the player's change.
    void SetToggleQuietly(bool on);
    int mShownTab = 0;
    bool mSettingToggle = false;
    CardGroupCheck mLastCheck;
    std::vector<std::weak_ptr<Platform::SceneObject>> mTabs;
    std::unique_ptr<CardChangeSubscription> mSubscription;
};

} // namespace PalaceClient
