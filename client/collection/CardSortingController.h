#pragma once

#include <string>

#include "client/foundation/CardRecords.h"
#include "platform/scene/Component.h"

namespace Platform {
class SceneObject;
}
namespace Platform::UI {
class UILabel;
}

namespace PalaceClient {

class CardGroupScrollViewController;

// The sort control of a card list: a button that opens the criteria, one button per criterion, and the
// increasing and decreasing buttons. Only the owned-card list sorts (in place, in the data model); the
// other targets lay out again or do nothing.
class CardSortingController : public Platform::Component {
public:
    enum class SortingTarget : int {
        ALL_CARDS_IN_CARD_VIEW = 0,
        CARD_GROUPS_VIEW_MANDATORY_CARDS = 1,
        CARD_GROUPS_VIEW_OTHER_CARDS = 2,
        ALL_CARDS_IN_REPLACE_CARD_VIEW = 3
    };

    SortingTarget AssignedSortingTarget = SortingTarget::ALL_CARDS_IN_CARD_VIEW;
    CardGroupOrderingCriteria orderingCriteria = CardGroupOrderingCriteria::By_HP;
    CardGroupDisplayOrdering ordering = CardGroupDisplayOrdering::Decreasing;
    Platform::SceneObject* OrderingCriteriasDialog = nullptr;
    Platform::UI::UILabel* SelectedOrderingCriteria = nullptr;
    Platform::SceneObject* IncreasingOrderIcon = nullptr;
    Platform::SceneObject* DecreasingOrderIcon = nullptr;
    // The list it sorts and lays out again.
    CardGroupScrollViewController* mScrollView = nullptr;

    void OnOrderCriteriaSelectingDialogToggle();
    void OrderByHP();
    void OrderByAttack();
    void OrderByRecover();
    void OrderByClass();
    void OrderByObey();
    void OrderByBattlePower();
    void OrderByWhetherLocked();
    void OrderByWhetherStarred();
    // The two order buttons: each hides itself, shows the other and selects its order.
    void OnIncreasingOrderButtonClicked() { DisplayCardsInIncreasingOrder(); }
    void OnDecreasingOrderButtonClicked() { DisplayCardsInDecreasingOrder(); }
    void DisplayCardsInIncreasingOrder();
    void DisplayCardsInDecreasingOrder();
    void OnOrderingCriteriaSelected(CardGroupOrderingCriteria criterion, CardGroupDisplayOrdering order);

    // Builds the control on an empty object: the criteria button, its dialog and the two order buttons.
    static CardSortingController* Build(Platform::SceneObject& root, CardGroupScrollViewController* list,
                                        SortingTarget target);

private:
    // A criterion button: its label becomes the shown criterion.
    void SelectNamed(const char* button, CardGroupOrderingCriteria criterion);
};

} // namespace PalaceClient
