/*
 * Binds and fills the windows of several table dialogs. The InitChildComponents methods put a
 * dialog's buttons or icons into the UIDictionary under string keys, while the
 * HandleDialogueUpdate methods look up the dialog's current record through TableReader by
 * propertyID and draw the window from it. The dialogs that lay out scene cards share AddCard and
 * ClearCards, which keep the created card objects in mCardObjectList, and a flag of the last shown
 * state so that they build their cards only when the window goes from hidden to shown.
 */
#include "client/table/vs/VSDialogViews.h"

#include <algorithm>
#include <random>

#include "client/foundation/WordParser.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/table/vs/VSBoardViews.h"
#include "client/table/vs/VSTableLayout.h"
#include "client/table/vs/VSTableSeams.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;

namespace PalaceClient::VS {

namespace {

// Searches the window itself first and then its ancestors, so the nearest panel decides the depth.
// A null window, or a chain without a panel, gives 0.
int WindowDepth(SceneObject* window) {
    for (SceneObject* object = window; object != nullptr; object = object->Parent()) {
        if (auto* panel = object->GetComponent<Platform::UI::UIPanel>())
            return panel->mDepth;
    }
    return 0;
}

} // namespace

// Redraws on each call with bShow true and leaves the content alone on hide. Both outcomes set the
// notice as well as the card area, because the same window may still hold the result of an earlier
// inspection.
void VSInspectResultDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (!bShow)
        return;
    const auto dialog = TableReader().Dialog(propertyID);
    // A missing dialog record, a dialog without a target card and a card the reader can't find all
    // end as nullopt, and so share the card-back branch below.
    const auto card = dialog && dialog->mTargetCard ? TableReader().Card(*dialog->mTargetCard) : std::nullopt;
    if (card) {
        if (NoCardNotice != nullptr)
            NoCardNotice->SetActive(false);
        if (CardContainerController != nullptr)
            CardContainerController->InitializeInGameplay(
                nullptr, card->mFace, CardGroupCardContainerController::Mode::All_Cards_View,
                WindowDepth(DialogueWindow));
    } else {
        if (CardContainerController != nullptr)
            CardContainerController->ResetToCardBack();
        if (NoCardNotice != nullptr)
            NoCardNotice->SetActive(true);
    }
}

void VSInspectResultDialogComponent::InitChildComponents(UIDictionary& registry, const std::string& parentKey,
                                                         const std::vector<std::string>&) {
    // The key is built from the parent's, so a parentKey of "dlg" registers the button as
    // "dlg_inspectConfirmBtn".
    if (ConfirmButton != nullptr)
        registry.OnUIComponentRegisterManually(ConfirmButton, parentKey + "_inspectConfirmBtn");
}

void VSSelectCatDialogComponent::InitChildComponents(UIDictionary& registry, const std::string&,
                                                     const std::vector<std::string>&) {
    // These keys are fixed and ignore the parent key, so they are the same for every instance of
    // this dialog.
    const std::pair<const char*, SceneObject*> keys[] = {
        {"PeopleCat_Icon", PeopleCatIcon},
        {"SlaveCat_Icon", SlaveCatIcon},
        {"OfficialCat_Icon", OfficialCatIcon},
        {"MilitaryCat_Icon", MilitaryCatIcon},
        {"RoyalCat_Icon", RoyalCatIcon},
        {"VSAuditSkill_VSAuditDialog_DialogOKButton", OKButton},
        {"VSAuditSkill_VSAuditDialog_DialogDismissButton", DismissButton},
    };
    for (const auto& [key, object] : keys) {
        if (object != nullptr)
            registry.OnUIComponentRegisterManually(object, key);
    }
}

void VSSceneTargetDialogBase::InitChildComponents(UIDictionary& registry, const std::string&,
                                                  const std::vector<std::string>& childKeyList) {
    // The keys are matched to the buttons by position alone: OK, dismiss, skip. A list in another
    // order would bind the wrong buttons without any error.
    QVException::ASSERT(childKeyList.size() == 3, "A scene-targeted dialog takes 3 child keys");
    SceneObject* buttons[] = {OKButton, DismissButton, SceneTargetSkipButton};
    for (std::size_t i = 0; i < childKeyList.size() && i < 3; ++i) {
        if (buttons[i] != nullptr)
            registry.OnUIComponentRegisterManually(buttons[i], childKeyList[i]);
    }
}

// Destroys the card objects and empties the list in the same step, so no pointer to a destroyed
// object stays behind for the next call.
void VSSceneTargetDialogBase::ClearCards() {
    for (SceneObject* object : mCardObjectList) {
        if (object != nullptr)
            object->Destroy();
    }
    mCardObjectList.clear();
}

// Builds one card view under the dialog window and records it for ClearCards. The index and the
// row flag together choose its position. If the reader has no facts for the card, the view is
// still made, and its object name simply ends in an underscore.
void VSSceneTargetDialogBase::AddCard(const std::string& cardID, int index, bool ownersRow) {
    const auto facts = TableReader().Card(cardID);
    VSSceneCardComponent* view = VSSceneCardComponent::Create(
        GetRuntime(), DialogueWindow, "vs_card_" + cardID + "_" + (facts ? facts->mRealType : std::string()));
    view->Object().SetLocalScale({0.5f, 0.5f, 0});
    view->Object().SetLocalPosition(DialogCardPosition(index, ownersRow));
    // Twice VSSceneCardComponent::cDraggedDepth (1000), the depth constant for dragged cards.
    view->SetDepth(2000);
    view->ApplyChangesById(cardID);
    view->SetObjectScale(0.5f);
    // A tap selects the card for the dialog; the window's cards are never dragged.
    if (view->VSSceneDragDropCardComponent != nullptr)
        view->VSSceneDragDropCardComponent->SetEnabled(false);
    mCardObjectList.push_back(&view->Object());
}

// Cards are rebuilt only on the change from hidden to shown; a repeated update with bShow true
// keeps the existing views. Hiding doesn't destroy them: they stay in mCardObjectList until the
// next opening clears them.
void VSSceneCardSelectDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (bShow && !mShowVSBeheadDialog) {
        ClearCards();
        if (const auto dialog = TableReader().Dialog(propertyID)) {
            for (const auto& [ownersRow, cards] : dialog->mCardListSet) {
                // The index starts again at 0 for each list in the set, so lists of 3 and 2 cards
                // use indexes 0 to 2 and 0 to 1, told apart by ownersRow.
                for (std::size_t i = 0; i < cards.size(); ++i)
                    AddCard(cards[i], static_cast<int>(i), ownersRow);
            }
        }
    }
    // Must also be recorded on hide, otherwise the next opening would look like a repeat and keep
    // the old cards.
    mShowVSBeheadDialog = bShow;
}

// Follows the same hidden-to-shown rule as the card select dialog, but puts the selectable cards
// in a single row, the one for ownersRow false, and names the target scene and the skill in the
// label.
void SinglePileTargetSkillComponent::HandleDialogueUpdate(bool bShow) {
    if (bShow && !mShowVSSinglePileDialog) {
        ClearCards();
        const auto dialog = TableReader().Dialog(propertyID);
        if (dialog) {
            for (std::size_t i = 0; i < dialog->mSelectableCards.size(); ++i)
                AddCard(dialog->mSelectableCards[i], static_cast<int>(i), false);
        }
        // An open dialog is expected to have a target scene; a missing record and an empty scene
        // ID both reach the assertion below.
        if (dialog && !dialog->mTargetSceneID.empty()) {
            if (SkillInfoLabel != nullptr) {
                SkillInfoLabel->SetText(
                    QVString::Format(WordParser::Instance().getMessage("SKILL_SINGLE_PILE_TARGET_INFO"),
                                     {dialog->mTargetSceneName, dialog->mSkillName}));
            }
        } else {
            QVException::ASSERT(false, "selectedScene is null!");
        }
    }
    mShowVSSinglePileDialog = bShow;
}

// The bShow argument is ignored, so text and buttons are refreshed on hide as well, as long as the
// dialog record exists.
void VSSceneSeizePowerDialog::HandleDialogueUpdate(bool) {
    const auto dialog = TableReader().Dialog(propertyID);
    if (!dialog)
        return;
    if (SeizePowerText != nullptr)
        SeizePowerText->SetText(QVString::Format(WordParser::Instance().getText("SEIZE_POWER_CONFIRM"),
                                                 {dialog->mHPRewardAmount}));
    // The OK and dismiss buttons follow the dialog; their button views redraw from the engine's flags.
    auto* binding = UIDictionary::Instance();
    // Each button is optional: an empty ID, an ID with no registered object or an object without a
    // view is passed over, and the other button is still refreshed.
    for (const std::string& id : {dialog->mOKButtonID, dialog->mDismissButtonID}) {
        if (id.empty() || binding == nullptr)
            continue;
        if (SceneObject* object = binding->GetGameObjectByPropertyId(id)) {
            if (auto* view = object->GetComponent<GameObjectComponentBase>())
                view->ApplyChangesById(id);
        }
    }
}

// Shows the target player's hand as a row of slots. The slots are reused between openings: all are
// switched off first, then as many as needed are switched on, placed and filled.
void VSHandCardSelectDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (!bShow || SelectCardWindow == nullptr)
        return;
    // Runs before the record is checked, so if the dialog or its target player is missing the
    // window is left empty instead of showing slots from an earlier hand.
    for (SceneObject* slot : SelectCardWindow->SelectCards) {
        if (slot != nullptr)
            slot->SetActive(false);
    }
    const auto dialog = TableReader().Dialog(propertyID);
    if (!dialog || !dialog->mHasTargetPlayer)
        return;
    // A copy, since the shuffle reorders it in place and the record has to stay as it was read.
    std::vector<std::string> cards = dialog->mTargetHandCards;
    // A fresh, unseeded order each time: the slots must not tell where a card sits in the hidden hand.
    std::shuffle(cards.begin(), cards.end(), std::mt19937(std::random_device{}()));
    // Computed for the whole hand, not just for the slots in use. With 12 cards and 10 slots, the
    // first 10 positions of a 12-card layout are used and the error below is logged.
    const std::vector<int> positions = SelectCardPositions(static_cast<int>(cards.size()));
    const size_t shown = std::min(cards.size(), SelectCardWindow->SelectCards.size());
    if (shown < cards.size())
        QVLogger::Error(QVString::Format("The hand card window has {0} slots for {1} cards",
                                         {static_cast<int>(shown), static_cast<int>(cards.size())}));
    for (size_t i = 0; i < shown; ++i) {
        // A null slot is skipped along with its card: the card isn't moved on to the next slot,
        // and its position stays empty.
        SceneObject* slot = SelectCardWindow->SelectCards[i];
        if (slot == nullptr)
            continue;
        slot->SetActive(true);
        slot->SetLocalPosition({static_cast<float>(positions[i]), 0, 0});
        if (auto* view = slot->GetComponent<SelectWindowCardComponent>()) {
            // Without facts for the card, the slot is shown with an empty type and as not
            // selected.
            const auto facts = TableReader().Card(cards[i]);
            view->Show(cards[i], facts ? facts->mRealType : std::string(), facts && facts->mSelected);
        }
    }
}

// The string is the name each component is registered under, so it has to stay in step with
// whatever refers to the component by name. VSSceneTargetDialogBase, which only supplies shared
// code here, has no entry.
PALACE_REGISTER_COMPONENT(VSHandCardSelectDialogComponent, "VSHandCardSelectDialogComponent")
PALACE_REGISTER_COMPONENT(VSInspectResultDialogComponent, "VSInspectResultDialogComponent")
PALACE_REGISTER_COMPONENT(VSSelectCatDialogComponent, "VSSelectCatDialogComponent")
PALACE_REGISTER_COMPONENT(VSSceneCardSelectDialogComponent, "VSSceneCardSelectDialogComponent")
PALACE_REGISTER_COMPONENT(SinglePileTargetSkillComponent, "SinglePileTargetSkillComponent")
PALACE_REGISTER_COMPONENT(VSSceneSeizePowerDialog, "VSSceneSeizePowerDialog")

} // namespace PalaceClient::VS
