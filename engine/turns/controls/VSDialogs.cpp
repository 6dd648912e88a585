/*
 * Runs the choices that VS skills put to a player: a scene, a card on a scene, or a card to give
 * up after an audit. Activating a scene dialog rebuilds its filter, marks the scenes with a
 * matching card and listens for targetings. A targeting stores the scene, collects its cards where
 * cards are picked, and brings up the OK button, whose click sends the skill's action. The audit
 * button set works instead from a copied audit info and the owner's card selections. Skills obtain
 * these dialogs by name from the makers registered at the end.
 */
#include "engine/turns/controls/VSDialogs.h"

#include <algorithm>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/SceneActions.h"
#include "engine/actions/VSAuditResultAction.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/HoldSkill.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/UIUitls.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

PlayerBase* OwnerOf(const GameBaseObject& object) {
    return VSDialogUtil::GetOwnerSeat(object);
}

// Marks the action for digestion here and for broadcast to the other clients.
void SendToAll(const std::shared_ptr<Actions::EngineActionBase>& action) {
    action->NeedServerBroadcast();
    action->NeedClientDigest();
}

// The result points at the record the skill hands out by reference, so the caller does not own it.
const ClassicSkillInfo* RecordOf(Cards::SkillBase* skill) {
    return skill != nullptr ? &skill->GetSkillInfo() : nullptr;
}

std::string SkillIDOf(Cards::SkillBase* skill) {
    return skill != nullptr ? skill->GetPropertyID() : std::string();
}

std::string SceneName(const ScenePileBase* scene) {
    return scene != nullptr ? scene->GetDisplayName() : std::string();
}

} // namespace

// ---- VSDialogUtil ----

PlayerBase* VSDialogUtil::GetOwnerSeat(const GameBaseObject& object) {
    GameplayInfoProvider* provider = object.GetGameplayInfoProvider();
    // The owner is asked for only once a match manager exists. Before that callers get null and
    // have to handle it.
    if (provider == nullptr || provider->GetGameplayManagerBase() == nullptr) {
        return nullptr;
    }
    return provider->GetOwner();
}

std::vector<ScenePileBase*> VSDialogUtil::GetScenePiles(IGameplayInstance* instance) {
    if (instance == nullptr) {
        return {};
    }
    GameplayInfoProvider* provider = instance->GetGameplayInfoProvider();
    if (provider == nullptr) {
        return {};
    }
    // The list is copied, but its entries are the match's own piles. A missing instance, provider
    // or list gives an empty result, so callers can loop without a check.
    const std::vector<ScenePileBase*>* scenes = provider->GetScenePileList();
    return scenes != nullptr ? *scenes : std::vector<ScenePileBase*>{};
}

// Hand cards come first, then the player's cards scene by scene in the order of the pile list. The
// audit button set calls this both when it opens cards for selection and when it closes them.
std::vector<Cards::CardBase*> VSDialogUtil::GetHandAndSceneCardList(PlayerBase* player) {
    std::vector<Cards::CardBase*> cards;
    if (player == nullptr) {
        return cards;
    }
    if (HandCardPile* hand = player->GetHandCardPile()) {
        for (Cards::ICard* card : hand->GetPlayerCards(player)) {
            if (auto* typed = dynamic_cast<Cards::CardBase*>(card)) {
                cards.push_back(typed);
            }
        }
    }
    for (ScenePileBase* scene : GetScenePiles(player->GetBaseGame())) {
        const auto* entry = scene->GetScenePileCommonData().FindPlayerData(player);
        if (entry == nullptr) {
            continue;
        }
        for (Cards::ICard* card : entry->mCardList) {
            if (auto* typed = dynamic_cast<Cards::CardBase*>(card)) {
                cards.push_back(typed);
            }
        }
    }
    return cards;
}

// The skill score counts only while the card is FreshPresented and its record lists
// VSActivateSkill. With a card score of 5 and a skill score of 3, such a card is worth 8 while
// fresh and 5 afterwards. A null card or a missing record gives 0.
int VSDialogUtil::GetCardValue(const Cards::ICard* card, IGameplayInstance* instance) {
    const ClassicCardBaseInfo* record = card != nullptr ? card->GetCardBaseInfo() : nullptr;
    if (record == nullptr) {
        return 0;
    }
    int value = record->GetCardScore();
    if (!card->HasState(Cards::CardState::FreshPresented)) {
        return value;
    }
    (void)instance;
    if (record->HasSkill("GameplayEngine.Cards.VSActivateSkill")) {
        value += record->mSkillScore;
    }
    return value;
}

ScenePileBase* VSDialogUtil::GetScenePileOf(const Cards::ICard* card) {
    // The cast gives null when the card's pile is not a scene pile.
    return card != nullptr ? dynamic_cast<ScenePileBase*>(card->GetCardPile(0)) : nullptr;
}

// ---- SceneTargetSkipButton ----

SceneTargetSkipButton::SceneTargetSkipButton(const std::string& id, IGameplayInstance* instance,
                                             ScenePileTargetedDialogBase* parentDialog)
    : SingleButtonBase(id, instance), mParentDialog(parentDialog) {}

void SceneTargetSkipButton::Activate(bool activate) {
    SetShow(activate);
}

void SceneTargetSkipButton::OnClickImpl() {
    ValidateClick();
    if (mParentDialog != nullptr) {
        // The cancellation is sent before the dialog closes. It carries the dialog's own ID, and
        // HandleAction answers it by telling the owner's turn.
        mParentDialog->OnSkipBtnClicked();
        mParentDialog->Activate(false);
    }
    SetShow(false);
}

// ---- ScenePileTargetedDialogBase ----

ScenePileTargetedDialogBase::ScenePileTargetedDialogBase(const std::string& id, IGameplayInstance* instance)
    : YesNoDialogBase(id, instance, DEFER_CONSTRUCTOR) {
    // Only the skip button is made here. The concrete dialogs call Constructor() for the dismiss
    // button and then create their own kind of OK button.
    mSkipButton = CreateOwnedButton<SceneTargetSkipButton>(UIUitls::GetPropertyID<SceneTargetSkipButton>(id),
                                                           instance, this);
}

ScenePileTargetedDialogBase::~ScenePileTargetedDialogBase() {
    StopListening();
}

void ScenePileTargetedDialogBase::Constructor() {
    mDismissButton = CreateOwnedButton<DialogDismissButton>(
        UIUitls::GetPropertyID<DialogDismissButton>(propertyID), mBaseGame, this);
}

void ScenePileTargetedDialogBase::StopListening() {
    // Whoever flips the flag removes the listener, so the destructor has nothing left to do after
    // a normal close.
    if (mIsListening.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::ScenePileTargeted>(this);
        }
    }
}

void ScenePileTargetedDialogBase::Activate(bool b) {
    // The skip button follows the activation itself, while the dialog is shown later, when a scene
    // is targeted. The player can therefore skip without targeting anything.
    if (mSkipButton != nullptr) {
        mSkipButton->Activate(b);
    }
    const std::vector<ScenePileBase*> scenes = VSDialogUtil::GetScenePiles(mBaseGame);
    if (b) {
        // The filter is rebuilt only here, on the engine thread. The skip button closes the dialog from
        // the thread of its UI command, where a reset would race with the engine thread's reads of the
        // filter; a closed dialog's filter is never read before the next activation rebuilds it.
        mSceneCardSelectFilter.Reset();
        if (!mIsListening.exchange(true)) {
            GetActionManager()->AddListener<Actions::ScenePileTargeted>(this);
        }
        // The list is emptied before its hook appends to it, so exclusions from the last
        // activation do not pile up. Both hooks must run before the loop below, because
        // SceneHasSelectableCard reads what they wrote.
        mUnAvailableScenes.clear();
        UpdateUnAvailableScene();
        UpdateSceneCardSelectFilter();
        for (ScenePileBase* scene : scenes) {
            if (SceneHasSelectableCard(scene)) {
                scene->SetTargetable(true);
            }
        }
        return;
    }
    // The mark is withdrawn from the whole list, including scenes that stopped passing the filter
    // while the dialog was open.
    for (ScenePileBase* scene : scenes) {
        scene->SetTargetable(false);
    }
    SetShow(false);
    // Clearing the target also tells the former scene that it is no longer targeted.
    SetTargetScene(nullptr);
    StopListening();
}

void ScenePileTargetedDialogBase::OKBtnClicked() {
    Activate(false);
}

void ScenePileTargetedDialogBase::OnSkipBtnClicked() {
    SendToAll(std::make_shared<Actions::SceneTargetCancelled>(propertyID, mBaseGame));
}

// Returns whether the target changed. Naming the current scene again does nothing, so the scene
// gets no needless untargeting.
bool ScenePileTargetedDialogBase::SetTargetScene(ScenePileBase* scene) {
    ScenePileBase* old = mTargetScene.load();
    if (scene == old) {
        return false;
    }
    if (old != nullptr) {
        old->OnTargeted(false, nullptr);
    }
    mTargetScene.store(scene);
    return true;
}

bool ScenePileTargetedDialogBase::SceneHasSelectableCard(ScenePileBase* scene) {
    // An excluded scene fails here whatever cards it holds; for the others the filter decides.
    // Activate and GetAvailableSceneList both ask this method, so they agree on which scenes are
    // open.
    if (scene == nullptr ||
        std::find(mUnAvailableScenes.begin(), mUnAvailableScenes.end(), scene) != mUnAvailableScenes.end()) {
        return false;
    }
    return mSceneCardSelectFilter.SceneHasSelectableCard(scene);
}

std::vector<ScenePileBase*> ScenePileTargetedDialogBase::GetAvailableSceneList() {
    std::vector<ScenePileBase*> available;
    for (ScenePileBase* scene : VSDialogUtil::GetScenePiles(mBaseGame)) {
        if (SceneHasSelectableCard(scene)) {
            available.push_back(scene);
        }
    }
    return available;
}

std::vector<Cards::ICard*> ScenePileTargetedDialogBase::GetSeletableCards(ScenePileBase* scene) {
    if (scene == nullptr) {
        return {};
    }
    return mSceneCardSelectFilter.GetSeletableCards(scene);
}

std::vector<Cards::ICard*> ScenePileTargetedDialogBase::GetSeletableCardsOfSelectedScene() {
    return GetSeletableCards(mTargetScene.load());
}

// Rates the available scenes from the owner's side: selectable cards of others add their value,
// the owner's own subtract theirs. Cards of 6 and 4 held by others and a 3 of the owner rate a
// scene at 7. Without an owner seat all of them add, giving 13.
std::vector<std::pair<ScenePileBase*, int>> ScenePileTargetedDialogBase::GetAvailableSceneValueSet() {
    std::vector<std::pair<ScenePileBase*, int>> values;
    PlayerBase* owner = OwnerOf(*this);
    for (ScenePileBase* scene : GetAvailableSceneList()) {
        int value = 0;
        for (Cards::ICard* card : GetSeletableCards(scene)) {
            const int cardValue = VSDialogUtil::GetCardValue(card, mBaseGame);
            if (owner != nullptr && card->GetOwner() == owner) {
                value -= cardValue;
            } else {
                value += cardValue;
            }
        }
        values.emplace_back(scene, value);
    }
    return values;
}

bool ScenePileTargetedDialogBase::HandleScenePileTargeted(const Actions::ScenePileTargeted& targeted) {
    auto* scene = dynamic_cast<ScenePileBase*>(GetRegisteredComponent(targeted.mTargetID, true));
    ScenePileBase* newTarget = scene;
    if (!targeted.mIsTargeted) {
        // An untargeting has to name the current scene. If A and then B were targeted, a late
        // untargeting of A is skipped, and B stays chosen with its buttons up.
        if (scene != mTargetScene.load()) {
            GELogger()->Info("Skip Scene Target Update. Scene: {0}, IsTargeted: {1}", targeted.mTargetID,
                             targeted.mIsTargeted);
            return false;
        }
        newTarget = nullptr;
    }
    // The target is stored before the buttons are activated because OK buttons read the dialog
    // while activating: the rectify and slut buttons put the scene's name in their tip, and a
    // card-picking button can ask for the selectable card count. Targeting a second scene
    // activates the OK button again, which makes a card-picking button drop its earlier picks.
    SetTargetScene(newTarget);
    SetShow(targeted.mIsTargeted);
    if (mOKButton != nullptr) {
        mOKButton->Activate(targeted.mIsTargeted);
    }
    if (mDismissButton != nullptr) {
        mDismissButton->Activate(targeted.mIsTargeted);
    }
    return true;
}

void ScenePileTargetedDialogBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    YesNoDialogBase::HandleAction(action);
    if (auto targeted = std::dynamic_pointer_cast<Actions::ScenePileTargeted>(action)) {
        // The hook runs only for a targeting that was accepted, so it finds the new scene already
        // in place.
        if (HandleScenePileTargeted(*targeted)) {
            OnSceneTargetUpdated(*targeted);
        }
        return;
    }
    if (std::dynamic_pointer_cast<Actions::SceneTargetCancelled>(action) != nullptr) {
        // A skip reaches the turn from here, when the action is digested, and not from the
        // button's click. Without an owner seat nothing is reported.
        if (PlayerBase* owner = OwnerOf(*this)) {
            owner->TurnProcess(TurnBindFunctions::OnSceneTargetCancelled, nullptr, true);
        }
    }
}

// ---- VSSceneCardSelectDialogBase ----

VSSceneCardSelectDialogBase::~VSSceneCardSelectDialogBase() = default;

bool VSSceneCardSelectDialogBase::SetTargetScene(ScenePileBase* scene) {
    ScenePileBase* old = mTargetScene.load();
    if (scene == old) {
        return false;
    }
    if (old != nullptr) {
        old->OnTargeted(false, nullptr);
    }
    // SetCardSelectable walks the stored list, so the old cards are closed before that list is
    // replaced. In the other order they would stay selectable after the dialog has moved to
    // another scene.
    SetCardSelectable(false);
    CardListSet listed;
    if (scene != nullptr) {
        for (const auto& [player, data] : scene->GetCardSet()) {
            if (!mSceneCardSelectFilter.IsPlayerValid(player)) {
                continue;
            }
            std::vector<Cards::CardBase*> cards;
            for (Cards::ICard* card : data.mCardList) {
                auto* typed = dynamic_cast<Cards::CardBase*>(card);
                if (typed != nullptr && mSceneCardSelectFilter.IsCardValid(card)) {
                    cards.push_back(typed);
                }
            }
            // A player whose cards all fail the filter gets no entry, so an entry holds at least
            // one card.
            if (!cards.empty()) {
                listed.emplace_back(dynamic_cast<PlayerBase*>(player), std::move(cards));
            }
        }
    }
    {
        // The new list is built without the lock and moved in as a whole, so a reader on another
        // thread sees the old list or the new one, not a half-filled one.
        std::lock_guard<std::mutex> guard(mCardListLock);
        mCardListSet = std::move(listed);
    }
    mTargetScene.store(scene);
    return true;
}

void VSSceneCardSelectDialogBase::OnSceneTargetUpdated(const Actions::ScenePileTargeted& targeted) {
    PlayerBase* owner = OwnerOf(*this);
    // The cards open only when the owner seat itself did the targeting. A targeting by someone
    // else still updates the scene, the list and the buttons but leaves the cards closed.
    const bool selectable =
        targeted.mIsTargeted && owner != nullptr && targeted.mSourcePlayerID == owner->GetID();
    SetCardSelectable(selectable);
}

void VSSceneCardSelectDialogBase::Activate(bool b) {
    ScenePileTargetedDialogBase::Activate(b);
    if (!b) {
        // This comes before the clearing because it takes its cards from the list. It also locks
        // mCardListLock through GetCardListSet, so the guard may be taken only afterwards;
        // std::mutex cannot be locked twice by one thread.
        SetCardSelectable(false);
        std::lock_guard<std::mutex> guard(mCardListLock);
        mCardListSet.clear();
    }
}

// Adds up the listed cards over all players: 3 of one and 1 of another give 4. The list is filled
// when a scene is targeted, so the count is 0 before that.
int VSSceneCardSelectDialogBase::GetSelectableCardCount() {
    std::lock_guard<std::mutex> guard(mCardListLock);
    int count = 0;
    for (const auto& entry : mCardListSet) {
        count += static_cast<int>(entry.second.size());
    }
    return count;
}

VSSceneCardSelectDialogBase::CardListSet VSSceneCardSelectDialogBase::GetCardListSet() const {
    // Handing out a copy lets callers such as SetCardSelectable call into the cards without
    // holding the lock.
    std::lock_guard<std::mutex> guard(mCardListLock);
    return mCardListSet;
}

void VSSceneCardSelectDialogBase::SetCardSelectable(bool b) {
    for (const auto& entry : GetCardListSet()) {
        for (Cards::CardBase* card : entry.second) {
            card->SetIsSelectable(b);
        }
    }
}

Cards::CardBase* VSSceneCardSelectDialogBase::GetRandomCard() {
    std::vector<Cards::CardBase*> all;
    // The lists are joined so that the draw is over cards and not over players. The index below
    // relies on RandNext leaving out its upper bound.
    for (const auto& entry : GetCardListSet()) {
        all.insert(all.end(), entry.second.begin(), entry.second.end());
    }
    if (all.empty()) {
        return nullptr;
    }
    return all[static_cast<std::size_t>(GetMath()->RandNext(0, static_cast<int32_t>(all.size())))];
}

// ---- VSBeheadDialog ----

VSBeheadDialog::VSBeheadDialog(const std::string& id, IGameplayInstance* instance,
                               Cards::SkillBase* vsBeheadSkill)
    : VSSceneCardSelectDialogBase(id, instance), mVSBeheadSkill(vsBeheadSkill) {
    // The base left this step to the concrete class. HandleScenePileTargeted tests both buttons
    // for null before it uses them.
    Constructor();
    mOKButton = CreateOwnedButton<VSBeheadOKBtn>(UIUitls::GetPropertyID<VSBeheadOKBtn>(id), instance, this,
                                                 vsBeheadSkill);
}

const ClassicSkillInfo* VSBeheadDialog::GetTargetSkillInfo() {
    return RecordOf(mVSBeheadSkill);
}

void VSBeheadDialog::UpdateSceneCardSelectFilter() {
    // What remains are face-up cards of other players outside RoyalCat. Activate has just reset
    // the filter, so these entries do not build up over repeated activations.
    mSceneCardSelectFilter.mUnAvailableCats.push_back(CategoryName::RoyalCat);
    if (PlayerBase* owner = OwnerOf(*this)) {
        mSceneCardSelectFilter.mUnAvailablePlayers.push_back(owner);
    }
    mSceneCardSelectFilter.mUnAvailableCardStates.push_back(Cards::CardState::Hidden);
}

VSBeheadOKBtn::VSBeheadOKBtn(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog,
                             Cards::SkillBase* vsBeheadSkill)
    : SelectCardOKButton(id, instance, parentDialog, 1), mVSBeheadSkill(vsBeheadSkill) {}

void VSBeheadOKBtn::OnClickImpl() {
    // The head card is read first because the base click at the end deactivates the button and
    // clears it. A missing card or owner is sent as an empty ID.
    Cards::CardBase* card = GetTargetCard();
    PlayerBase* owner = FindOwner();
    auto action = std::make_shared<Actions::VSBeheadProcessAction>(SkillIDOf(mVSBeheadSkill), mBaseGame);
    action->Init(card != nullptr ? card->GetPropertyID() : std::string(),
                 owner != nullptr ? owner->GetID() : std::string());
    SendAction(action);
    SelectCardOKButton::OnClickImpl();
}

// ---- VSCourtSettlementCardDiscardDialog ----

VSCourtSettlementCardDiscardDialog::VSCourtSettlementCardDiscardDialog(const std::string& id,
                                                                       IGameplayInstance* instance,
                                                                       Cards::SkillBase* courtSettlementSkill)
    : VSSceneCardSelectDialogBase(id, instance), mCourtSettlementSkill(courtSettlementSkill) {
    Constructor();
    mOKButton = CreateOwnedButton<VSCourtCardSelectOKBtn>(UIUitls::GetPropertyID<VSCourtCardSelectOKBtn>(id),
                                                          instance, this, courtSettlementSkill);
}

const ClassicSkillInfo* VSCourtSettlementCardDiscardDialog::GetTargetSkillInfo() {
    return RecordOf(mCourtSettlementSkill);
}

void VSCourtSettlementCardDiscardDialog::UpdateUnAvailableScene() {
    // The source scene is shut out as a whole, even when its cards would pass the filter. When
    // none is set, no scene is excluded here.
    if (mSourceScene != nullptr) {
        mUnAvailableScenes.push_back(mSourceScene);
    }
}

VSCourtCardSelectOKBtn::VSCourtCardSelectOKBtn(const std::string& id, IGameplayInstance* instance,
                                               DialogBase* parentDialog,
                                               Cards::SkillBase* courtSettlementSkill)
    : SelectCardOKButton(id, instance, parentDialog, 1), mCourtSettlementSkill(courtSettlementSkill) {}

void VSCourtCardSelectOKBtn::OnClickImpl() {
    Cards::CardBase* card = GetTargetCard();
    PlayerBase* owner = FindOwner();
    auto action = std::make_shared<Actions::VSCourtSettlementProcessAction>(SkillIDOf(mCourtSettlementSkill),
                                                                            mBaseGame);
    action->Init(card != nullptr ? card->GetPropertyID() : std::string(),
                 owner != nullptr ? owner->GetID() : std::string());
    SendAction(action);
    // Comes last, as in VSBeheadOKBtn, since it empties the selection that the action was built
    // from.
    SelectCardOKButton::OnClickImpl();
}

// ---- VSRectifyDialog ----

VSRectifyDialog::VSRectifyDialog(const std::string& id, IGameplayInstance* instance,
                                 Cards::SkillBase* vsRectifySkill)
    : ScenePileTargetedDialogBase(id, instance), mVSRectifySkill(vsRectifySkill) {
    Constructor();
    mOKButton = CreateOwnedButton<VSRectifyOKBtn>(UIUitls::GetPropertyID<VSRectifyOKBtn>(id), instance, this,
                                                  vsRectifySkill);
}

const ClassicSkillInfo* VSRectifyDialog::GetTargetSkillInfo() {
    return RecordOf(mVSRectifySkill);
}

void VSRectifyDialog::UpdateSceneCardSelectFilter() {
    // Gender is the one exclusion added here, so the owner's own cards can be affected as well as
    // those of others.
    mSceneCardSelectFilter.mUnAvailableGenders.push_back(Gender::MALE);
}

VSRectifyDialog::VSRectifyOKBtn::VSRectifyOKBtn(const std::string& id, IGameplayInstance* instance,
                                                VSRectifyDialog* parentDialog,
                                                Cards::SkillBase* vsRectifySkill)
    : DialogOKButton(id, instance, parentDialog), mDialog(parentDialog), mVSRectifySkill(vsRectifySkill) {}

void VSRectifyDialog::VSRectifyOKBtn::Activate(bool activate) {
    DialogOKButton::Activate(activate);
    // The tip appears on activation only, by which time the dialog holds the targeted scene.
    // SceneName turns a null scene into an empty string, so the tip can still be formed.
    if (activate && mDialog != nullptr) {
        ShowTipMessage("STRING_SKILL_VS_RECTIFY_CONFIRM", {SceneName(mDialog->GetSelectedScene())});
    }
}

void VSRectifyDialog::VSRectifyOKBtn::OnClickImpl() {
    ScenePileBase* scene = mDialog != nullptr ? mDialog->GetSelectedScene() : nullptr;
    std::vector<std::string> cardIDs;
    if (mDialog != nullptr) {
        // The player picks just the scene; all its matching cards go into the action. They are
        // gathered at the click, so a card that came or went since the targeting is taken into
        // account, and before the generic click, which may close the dialog and drop the target.
        for (Cards::ICard* card : mDialog->GetSeletableCardsOfSelectedScene()) {
            cardIDs.push_back(card->GetPropertyID());
        }
    }
    auto action = std::make_shared<Actions::VSRectifyResultAction>(SkillIDOf(mVSRectifySkill), mBaseGame);
    action->Init(scene != nullptr ? scene->GetID() : std::string(), std::move(cardIDs));
    SendAction(action);
    DialogOKButton::OnClickImpl();
}

// ---- VSSlutDialog ----

VSSlutDialog::VSSlutDialog(const std::string& id, IGameplayInstance* instance, Cards::SkillBase* vsSlutSkill)
    : ScenePileTargetedDialogBase(id, instance), mVSSlutSkill(vsSlutSkill) {
    Constructor();
    mOKButton =
        CreateOwnedButton<VSSlutOKBtn>(UIUitls::GetPropertyID<VSSlutOKBtn>(id), instance, this, vsSlutSkill);
}

const ClassicSkillInfo* VSSlutDialog::GetTargetSkillInfo() {
    return RecordOf(mVSSlutSkill);
}

void VSSlutDialog::ActivateWithSourceCard(Cards::CardBase* card) {
    // Stored before activating, because UpdateSceneCardSelectFilter reads this card's HP during
    // Activate. In the other order the limit would come from the previous source card, or from
    // none.
    mSourceSkillCard.store(card);
    Activate(true);
}

void VSSlutDialog::UpdateSceneCardSelectFilter() {
    if (PlayerBase* owner = OwnerOf(*this)) {
        mSceneCardSelectFilter.mUnAvailablePlayers.push_back(owner);
    }
    if (Cards::CardBase* source = mSourceSkillCard.load()) {
        // The limit is taken once per activation: a source card with 4 HP sets mMaxCardHP to 4,
        // and a later change of its HP does not move it. Without a source card the filter keeps
        // the limit it has after its reset.
        int hp = 0;
        source->GetCardHP(hp);
        mSceneCardSelectFilter.mMaxCardHP = hp;
    }
}

VSSlutDialog::VSSlutOKBtn::VSSlutOKBtn(const std::string& id, IGameplayInstance* instance,
                                       VSSlutDialog* parentDialog, Cards::SkillBase* vsSlutSkill)
    : DialogOKButton(id, instance, parentDialog), mDialog(parentDialog), mVSSlutSkill(vsSlutSkill) {}

void VSSlutDialog::VSSlutOKBtn::Activate(bool activate) {
    DialogOKButton::Activate(activate);
    if (activate && mDialog != nullptr) {
        // The tip names the HP limit next to the scene, taken from the same filter that chooses
        // the cards.
        ShowTipMessage("STRING_SKILL_VS_SLUT_CONFIRM", {SceneName(mDialog->GetSelectedScene()),
                                                        mDialog->GetSceneCardSelectFilter().mMaxCardHP});
    }
}

void VSSlutDialog::VSSlutOKBtn::OnClickImpl() {
    ScenePileBase* scene = mDialog != nullptr ? mDialog->GetSelectedScene() : nullptr;
    // Gathered again at the click, since the scene may have changed after it was targeted.
    const std::vector<Cards::ICard*> cards =
        mDialog != nullptr ? mDialog->GetSeletableCardsOfSelectedScene() : std::vector<Cards::ICard*>{};
    QVException::ASSERT(!cards.empty(), "VSSlutOKBtn clicked without a selectable card on {0}",
                        scene != nullptr ? scene->GetID() : std::string("None"));
    if (cards.empty()) {
        // The scene lost its last card since it was targeted: nothing can change sides. The dialog stays
        // open, so the player can target another scene or skip; only this button goes.
        SetShow(false);
        return;
    }
    // The player chose only the scene, so the card is drawn here. Its ID travels in the action,
    // which spares the receivers a draw of their own that could turn out differently. The empty
    // list has been ruled out above, so the range holds at least one index.
    Cards::ICard* card =
        cards[static_cast<std::size_t>(GetMath()->RandNext(0, static_cast<int32_t>(cards.size())))];
    PlayerBase* owner = FindOwner();
    auto action = std::make_shared<Actions::VSSlutResultAction>(SkillIDOf(mVSSlutSkill), mBaseGame);
    action->Init(scene != nullptr ? scene->GetID() : std::string(), card->GetPropertyID(),
                 owner != nullptr ? owner->GetID() : std::string());
    SendAction(action);
    DialogOKButton::OnClickImpl();
}

// ---- VSInspectConfirmBtn ----

VSInspectConfirmBtn::VSInspectConfirmBtn(const std::string& id, IGameplayInstance* instance,
                                         DialogBase* parentDialog)
    : DialogOKButton(id, instance, parentDialog) {}

void VSInspectConfirmBtn::OnClickImpl() {
    DialogOKButton::OnClickImpl();
    // The button closes before the confirmation goes out. The action carries this button's own ID,
    // and HandleAction below passes it on to the turn.
    Activate(false);
    SendAction(std::make_shared<Actions::VSInspectResultConfirmedAction>(propertyID, mBaseGame));
}

void VSInspectConfirmBtn::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    // The confirmation is used up here and does not reach the base class. Without an owner seat it
    // has no further effect.
    if (std::dynamic_pointer_cast<Actions::VSInspectResultConfirmedAction>(action) != nullptr) {
        if (PlayerBase* owner = FindOwner()) {
            owner->TurnProcess(TurnBindFunctions::OnSkillInspectConfirmed, nullptr, true);
        }
        return;
    }
    DialogOKButton::HandleAction(action);
}

// ---- VSAuditDiscardCardButtonSet ----

VSAuditDiscardCardButtonSet::VSAuditDiscardCardButtonSet(const std::string& id, IGameplayInstance* instance,
                                                         Cards::SkillBase* vsAuditSkill)
    : DialogBase(id, instance), mVSAuditSkill(vsAuditSkill) {
    // Plain buttons are enough here, because the audit's result is worked out in OKBtnClicked and
    // DismissBtnClicked of this set.
    mOKButton = CreateOwnedButton<DialogOKButton>(UIUitls::GetPropertyID<DialogOKButton>(id), instance, this);
    mDismissButton = CreateOwnedButton<DialogDismissButton>(UIUitls::GetPropertyID<DialogDismissButton>(id),
                                                            instance, this);
}

VSAuditDiscardCardButtonSet::~VSAuditDiscardCardButtonSet() {
    StopListening();
}

void VSAuditDiscardCardButtonSet::StopListening() {
    if (mIsListening.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::CardSelected>(this);
            queues->RemoveListener<Actions::CardUnSelected>(this);
        }
    }
}

bool VSAuditDiscardCardButtonSet::HasInfo() const {
    std::lock_guard<std::mutex> guard(mInfoLock);
    return mVSAuditSkillInfo != nullptr;
}

// The copy lets callers check conditions and send actions without holding the lock, and it stays
// usable if a deactivation drops the info meanwhile. When it returns false, out is left as it was.
bool VSAuditDiscardCardButtonSet::CopyInfo(Cards::VSAuditSkillInfo& out) const {
    std::lock_guard<std::mutex> guard(mInfoLock);
    if (mVSAuditSkillInfo == nullptr) {
        return false;
    }
    out = *mVSAuditSkillInfo;
    return true;
}

void VSAuditDiscardCardButtonSet::Activate(bool activate, const Cards::VSAuditSkillInfo* info) {
    if (activate) {
        QVException::ASSERT(info != nullptr, "VSAuditDiscardCardButtonSet activated without an audit info");
        // Leaves before any state is touched, so an activation without info keeps the listeners,
        // cards and buttons as they were.
        if (info == nullptr) {
            return;
        }
        {
            std::lock_guard<std::mutex> guard(mInfoLock);
            // A copy is kept, so the caller's info need not outlive this call. The player pointers
            // inside it are still shared.
            mVSAuditSkillInfo = std::make_unique<Cards::VSAuditSkillInfo>(*info);
        }
        if (!mIsListening.exchange(true)) {
            GetActionManager()->AddListener<Actions::CardSelected>(this);
            GetActionManager()->AddListener<Actions::CardUnSelected>(this);
        }
        mToDiscardCard.store(nullptr);
        bool anyHighlighted = false;
        // The cards opened now are remembered, since some may leave the hand or the scenes before
        // the set closes and would then be missing from a fresh list.
        mOfferedCards = VSDialogUtil::GetHandAndSceneCardList(info->mTargetPlayer);
        for (Cards::CardBase* card : mOfferedCards) {
            card->SetIsSelectable(true);
            Cards::VSAuditProcessCondition condition(card);
            // When a hold skill answers the condition, the category check below is skipped for
            // that card. It stays selectable but does not count towards anyHighlighted.
            if (Cards::CardUtil::CheckAndExcuteHoldSkill(mBaseGame, condition)) {
                continue;
            }
            const ClassicCardBaseInfo* record = card->GetCardBaseInfo();
            // A card is highlighted here when its category is the audited one and it is not
            // Hidden. HandleAction reads the highlight back, so this test also decides which
            // choices bring up the OK button.
            if (record != nullptr && record->mCategoryName == info->mTargetCardCategory &&
                !card->HasState(Cards::CardState::Hidden)) {
                card->HighlightThis(true, true, false);
                anyHighlighted = true;
            }
        }
        mOKButton->Activate(false);
        // Dismissing is offered only when no card was highlighted above. With one match the way
        // out stays closed and a card has to be given up; with none the audit can be reported as
        // failed.
        mDismissButton->Activate(!anyHighlighted);
        return;
    }
    StopListening();
    Cards::VSAuditSkillInfo old;
    std::vector<Cards::CardBase*> cards = std::move(mOfferedCards);
    mOfferedCards.clear();
    // The cards to close are those offered at activation joined with those the player has now. If
    // A and B were offered and the player now has B and C, then A, B and C are handled, B once.
    // After an earlier deactivation there is no info and the offered list is empty, so the loop
    // below does nothing.
    if (CopyInfo(old)) {
        for (Cards::CardBase* card : VSDialogUtil::GetHandAndSceneCardList(old.mTargetPlayer)) {
            if (std::find(cards.begin(), cards.end(), card) == cards.end()) {
                cards.push_back(card);
            }
        }
    }
    for (Cards::CardBase* card : cards) {
        // A card the registry no longer holds under its ID (a face-down swap replaced it) is left alone.
        if (GetRegisteredComponent(card->GetPropertyID(), true) != card) {
            continue;
        }
        card->SetIsSelectable(false);
        card->HighlightThis(false, true, false);
    }
    mOKButton->Activate(false);
    mDismissButton->Activate(false);
    {
        // Dropped only now, because the collection of the cards above still needs the target
        // player.
        std::lock_guard<std::mutex> guard(mInfoLock);
        mVSAuditSkillInfo.reset();
    }
    mToDiscardCard.store(nullptr);
}

void VSAuditDiscardCardButtonSet::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    DialogBase::HandleAction(action);
    const bool selected = std::dynamic_pointer_cast<Actions::CardSelected>(action) != nullptr;
    const bool unselected = std::dynamic_pointer_cast<Actions::CardUnSelected>(action) != nullptr;
    if (!selected && !unselected) {
        return;
    }
    // The static cast is valid because the early return has left only the two selection actions.
    const auto& selection = static_cast<const Actions::CardSelectionActionBase&>(*action);
    PlayerBase* owner = OwnerOf(*this);
    if (owner == nullptr || selection.mTargetPlayerID != owner->GetID()) {
        return;
    }
    auto* card = dynamic_cast<Cards::CardBase*>(GetRegisteredComponent(action->mTargetID, true));
    // A new selection replaces the earlier one, and an unselection counts only for the card now
    // chosen: after selecting A, then B, unselecting A leaves B. A selected ID that resolves to no
    // card clears the choice.
    if (selected) {
        mToDiscardCard.store(card);
    } else if (card != nullptr && card == mToDiscardCard.load()) {
        mToDiscardCard.store(nullptr);
    }
    Cards::CardBase* chosen = mToDiscardCard.load();
    // Offered cards without a highlight can still be selected, but they keep the OK button
    // inactive. It is set again after each counted selection, so moving from a highlighted card to
    // a plain one takes it away.
    mOKButton->Activate(chosen != nullptr && chosen->GetIsHighlighted());
}

void VSAuditDiscardCardButtonSet::OKBtnClicked() {
    Cards::VSAuditSkillInfo info;
    const bool hasInfo = CopyInfo(info);
    QVException::ASSERT(hasInfo, "VSAuditDiscardCardButtonSet OK without an audit info");
    if (!hasInfo) {
        return;
    }
    Cards::CardBase* card = mToDiscardCard.load();
    // The button shows only with a chosen card; a click that arrives without one (a script, a late tap)
    // would report a success that discards nothing, so it is refused and the choice stays open.
    QVException::ASSERT(card != nullptr, "VSAuditDiscardCardButtonSet OK without a chosen card");
    if (card == nullptr) {
        return;
    }
    auto result = Actions::VSAuditResultAction::ResultType::Success;
    Actions::CardRawInfo discard{card->GetPropertyID(), card->GetCardBaseInfo()};
    Cards::VSAuditResultCondition condition(card, &info);
    // The result starts as Success with the chosen card as the discard. When an informer hold
    // skill answers the condition, it supplies the result type instead and the discard is emptied,
    // so the action names no card. Another kind of hold skill leaves both as they were.
    if (Cards::CardUtil::CheckAndExcuteHoldSkill(mBaseGame, condition)) {
        if (auto* informer = dynamic_cast<Cards::InformerHoldSkill*>(condition.mOutHoldSkill)) {
            result = informer->GetInformerResultType();
            discard = Actions::CardRawInfo{};
        }
    }
    auto action = std::make_shared<Actions::VSAuditResultAction>(SkillIDOf(mVSAuditSkill), mBaseGame);
    action->Init(result, info.mSourcePlayer != nullptr ? info.mSourcePlayer->GetID() : std::string(),
                 info.mTargetPlayer != nullptr ? info.mTargetPlayer->GetID() : std::string(), discard);
    SendToAll(action);
}

void VSAuditDiscardCardButtonSet::DismissBtnClicked() {
    Cards::VSAuditSkillInfo info;
    const bool hasInfo = CopyInfo(info);
    QVException::ASSERT(hasInfo, "VSAuditDiscardCardButtonSet dismissed without an audit info");
    if (!hasInfo) {
        return;
    }
    auto action = std::make_shared<Actions::VSAuditResultAction>(SkillIDOf(mVSAuditSkill), mBaseGame);
    // A dismissal reports Fail with an empty card info, so no discard is named. A player missing
    // from the info is sent as an empty ID.
    action->Init(Actions::VSAuditResultAction::ResultType::Fail,
                 info.mSourcePlayer != nullptr ? info.mSourcePlayer->GetID() : std::string(),
                 info.mTargetPlayer != nullptr ? info.mTargetPlayer->GetID() : std::string(),
                 Actions::CardRawInfo{});
    SendToAll(action);
}

// ---- makers for the skills ----

namespace {

// Serves the dialogs whose constructor takes an ID, an instance and a skill. The dialog is given
// the skill's address and does not own it, so the skill has to outlive the dialog. The option
// string is ignored.
template <class Dialog>
Cards::VSSkillDialogFactory::Factory MakerOf() {
    return [](const std::string& dialogID, Cards::SkillBase& skill, IGameplayInstance* instance,
              const std::string&) -> std::unique_ptr<DialogBase> {
        return std::make_unique<Dialog>(dialogID, instance, &skill);
    };
}

// The VS skills build their dialogs through the card layer's maker table, which knows no turn-layer class.
[[maybe_unused]] const bool gVSDialogMakersRegistered = [] {
    // These strings are lookup keys, so renaming one needs the same change where a skill asks for
    // its dialog. The registration runs while statics are initialized, before a skill can ask
    // during a match.
    Cards::VSSkillDialogFactory::Register("VSBeheadDialog", MakerOf<VSBeheadDialog>());
    Cards::VSSkillDialogFactory::Register("VSCourtSettlementCardDiscardDialog",
                                          MakerOf<VSCourtSettlementCardDiscardDialog>());
    Cards::VSSkillDialogFactory::Register("VSRectifyDialog", MakerOf<VSRectifyDialog>());
    Cards::VSSkillDialogFactory::Register("VSSlutDialog", MakerOf<VSSlutDialog>());
    Cards::VSSkillDialogFactory::Register("VSAuditDiscardCardButtonSet",
                                          MakerOf<VSAuditDiscardCardButtonSet>());
    return true;
}();

} // namespace

} // namespace GameplayEngine
