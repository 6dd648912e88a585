/*
 * Builds and runs the sort control of a card list: it opens a dialog of criteria, remembers the
 * chosen criterion and direction, and applies them. Build wires the buttons to methods of the
 * component; apart from the dialog toggle, these end in OnOrderingCriteriaSelected. That method
 * stores the pair and, depending on the assigned target, sorts the shared card list in DataCtr and
 * asks the scroll view to lay out again. A criterion button changes only the criterion and a
 * direction button only the direction, each passing on the stored other half.
 */
#include "client/collection/CardSortingController.h"

#include "client/collection/CardGroupSceneManager.h"
#include "client/collection/CollectionUi.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVLogger.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Platform::SceneObject;
using namespace CollectionUi;
using Criterion = CardGroupOrderingCriteria;

namespace {

struct CriterionButton {
    const char* mName;
    const char* mTextKey;
    // The pointer to member lets one loop in Build wire all the rows, so a new criterion needs a
    // table row and a select method but no new wiring.
    void (CardSortingController::*mSelect)();
};

// The six criteria the dialog names; locked and starred are selected by their own buttons below.
constexpr CriterionButton CRITERIA[] = {
    {"SelectByHP", "CARD_SORT_HP", &CardSortingController::OrderByHP},
    {"SelectByAttack", "CARD_SORT_ATTACK", &CardSortingController::OrderByAttack},
    {"SelectByRecover", "CARD_SORT_RECOVER", &CardSortingController::OrderByRecover},
    {"SelectByClass", "CARD_SORT_CLASS", &CardSortingController::OrderByClass},
    {"SelectByObey", "CARD_SORT_OBEY", &CardSortingController::OrderByObey},
    {"SelectByBattlePower", "CARD_SORT_BATTLE_POWER", &CardSortingController::OrderByBattlePower},
    {"SelectByLocked", "CARD_SORT_LOCKED", &CardSortingController::OrderByWhetherLocked},
    {"SelectByStarred", "CARD_SORT_STARRED", &CardSortingController::OrderByWhetherStarred},
};

} // namespace

CardSortingController* CardSortingController::Build(SceneObject& root, CardGroupScrollViewController* list,
                                                    SortingTarget target) {
    // The button handlers below capture this pointer directly, so the component must live as long
    // as the buttons placed under the same root.
    auto* sort = root.AddComponent<CardSortingController>();
    sort->mScrollView = list;
    sort->AssignedSortingTarget = target;
    WordParser& words = WordParser::Instance();
    // The caption starts as the HP word because orderingCriteria starts as By_HP. Change both
    // together, or the button names a criterion that is not the stored one.
    auto* toggle = Press(
        &root, "OrderCriteria", 0, 0, 260, 70, words.getMessage("CARD_SORT_HP"),
        [sort] { sort->OnOrderCriteriaSelectingDialogToggle(); }, 40);
    // Press names its caption child "Label". The lookup is used unchecked, so renaming that child
    // breaks this line.
    sort->SelectedOrderingCriteria =
        toggle->Object().FindChild("Label")->GetComponent<Platform::UI::UILabel>();
    // Both direction buttons sit at the same spot, x 190, so only one of them may be active at a
    // time.
    sort->IncreasingOrderIcon = &Press(
                                     &root, "IncreasingOrderIcon", 190, 0, 100, 70, "\u25b2",
                                     [sort] { sort->OnIncreasingOrderButtonClicked(); }, 40)
                                     ->Object();
    sort->DecreasingOrderIcon = &Press(
                                     &root, "DecreasingOrderIcon", 190, 0, 100, 70, "\u25bc",
                                     [sort] { sort->OnDecreasingOrderButtonClicked(); }, 40)
                                     ->Object();
    // The dialog opens below the button, over the list; its own panel keeps it above the cards.
    SceneObject* dialog = Place(&root, "OrderingCriteriasDialog", 0, -50);
    dialog->AddComponent<Platform::UI::UIPanel>()->mDepth = 45;
    const float rows = static_cast<float>(std::size(CRITERIA));
    // The frame grows with the table: eight rows make it 8 * 66 + 20 = 548 high, placed at -(528 +
    // 10) / 2 = -269.
    SceneObject* frame = Place(dialog, "Frame", 0, -(rows * 66 + 10) / 2);
    Fill(frame, 290, rows * 66 + 20, Colours::Trim, 1);
    for (std::size_t i = 0; i < std::size(CRITERIA); ++i) {
        const CriterionButton entry = CRITERIA[i];
        // Rows are 60 high on a step of 66, which leaves 6 between them: the first lies at -40,
        // the eighth at -40 - 66 * 7 = -502. The handler captures its own copy of the entry, as
        // the loop's local is gone by the time of a click.
        Press(
            dialog, entry.mName, 0, -40 - 66 * static_cast<float>(i), 270, 60,
            words.getMessage(entry.mTextKey), [sort, entry] { (sort->*entry.mSelect)(); }, 2);
    }
    dialog->SetActive(false);
    sort->OrderingCriteriasDialog = dialog;
    // The list starts in decreasing order: the button on show turns it around.
    sort->DecreasingOrderIcon->SetActive(false);
    return sort;
}

void CardSortingController::OnOrderCriteriaSelectingDialogToggle() {
    if (OrderingCriteriasDialog)
        OrderingCriteriasDialog->SetActive(!OrderingCriteriasDialog->ActiveSelf());
}

// Copies the caption from the dialog's own button, so the shown word is the same translated text
// without a second lookup. A missing dialog, button or label skips only the caption; the selection
// still goes ahead in the current direction.
void CardSortingController::SelectNamed(const char* button, Criterion criterion) {
    if (SelectedOrderingCriteria && OrderingCriteriasDialog)
        if (SceneObject* object = OrderingCriteriasDialog->FindChild(button))
            if (SceneObject* label = object->FindChild("Label"))
                SelectedOrderingCriteria->SetText(label->GetComponent<Platform::UI::UILabel>()->Text());
    OnOrderingCriteriaSelected(criterion, ordering);
}

void CardSortingController::OrderByHP() {
    SelectNamed("SelectByHP", Criterion::By_HP);
}
void CardSortingController::OrderByAttack() {
    SelectNamed("SelectByAttack", Criterion::By_Attack);
}
void CardSortingController::OrderByRecover() {
    SelectNamed("SelectByRecover", Criterion::By_Recover);
}
void CardSortingController::OrderByClass() {
    SelectNamed("SelectByClass", Criterion::By_Class);
}
void CardSortingController::OrderByObey() {
    SelectNamed("SelectByObey", Criterion::By_Obey);
}
void CardSortingController::OrderByBattlePower() {
    SelectNamed("SelectByBattlePower", Criterion::By_Battle_Power);
}
void CardSortingController::OrderByWhetherLocked() {
    OnOrderingCriteriaSelected(Criterion::By_Locked, ordering);
}
void CardSortingController::OrderByWhetherStarred() {
    OnOrderingCriteriaSelected(Criterion::By_Starred, ordering);
}

// Swaps the two buttons, then applies the new direction to the stored criterion: with By_Attack
// selected it passes By_Attack and Increasing. The button left on show is the one that leads back.
void CardSortingController::DisplayCardsInIncreasingOrder() {
    if (IncreasingOrderIcon)
        IncreasingOrderIcon->SetActive(false);
    if (DecreasingOrderIcon)
        DecreasingOrderIcon->SetActive(true);
    OnOrderingCriteriaSelected(orderingCriteria, CardGroupDisplayOrdering::Increasing);
}

void CardSortingController::DisplayCardsInDecreasingOrder() {
    if (IncreasingOrderIcon)
        IncreasingOrderIcon->SetActive(true);
    if (DecreasingOrderIcon)
        DecreasingOrderIcon->SetActive(false);
    OnOrderingCriteriaSelected(orderingCriteria, CardGroupDisplayOrdering::Decreasing);
}

// Selecting the pair already in force is not filtered out: it sorts and lays out again.
void CardSortingController::OnOrderingCriteriaSelected(Criterion criterion, CardGroupDisplayOrdering order) {
    if (OrderingCriteriasDialog)
        OrderingCriteriasDialog->SetActive(false);
    orderingCriteria = criterion;
    ordering = order;
    QVLogger::InfoFormat("Sort cards by {0}, {1}", static_cast<int>(criterion), static_cast<int>(order));
    switch (AssignedSortingTarget) {
    case SortingTarget::ALL_CARDS_IN_CARD_VIEW:
        // The sort comes before the layout request, so the view is asked to load once the list has
        // its new order. With no current list the sort is skipped and the request still goes out.
        if (auto& list = DataCtr::Instance().CurrentCardListInformation)
            list->SortByCriteria(static_cast<int>(criterion), order);
        if (mScrollView)
            mScrollView->PostLoadingCardList(true);
        break;
    // Here the choice is stored and the view laid out again, but the list in DataCtr keeps its
    // order.
    case SortingTarget::CARD_GROUPS_VIEW_OTHER_CARDS:
        if (mScrollView)
            mScrollView->PostLoadingCardList(true);
        break;
    // For these targets the choice is only remembered and logged, and the dialog closed.
    case SortingTarget::CARD_GROUPS_VIEW_MANDATORY_CARDS:
    case SortingTarget::ALL_CARDS_IN_REPLACE_CARD_VIEW:
        break;
    }
}

} // namespace PalaceClient
