/*
 * Carries the owner's choices in the classic skill dialogs to the skills and the turn. The card
 * dialogs share one path: the OK button reads the target from its parent dialog, gives cards,
 * owner and target to the skill's SkillProcess, runs the base click and reports an event to the
 * owner's TurnProcess. The category and discard dialogs instead follow icon and card actions from
 * the queue, which they hear only while active. DialogCloseTimer closes the rectify dialog from a
 * separate thread, so that part depends on an armed flag and on joining threads before the dialog
 * goes.
 */
#include "engine/turns/controls/ClassicSkillDialogs.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <utility>

#include "engine/actions/CardActions.h"
#include "engine/actions/ClassicSkillActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HoldSkill.h"
#include "engine/cards/TempCard.h"
#include "engine/cards/classic/ClassicHoldSkills.h"
#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/UIUitls.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/UICommands.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/RobPhases.h"
#include "engine/turns/controls/CardInfoIcon.h"

namespace GameplayEngine {

namespace {

// Null when there is no provider or the provider has no manager yet; GetOwner is not asked before
// both are known to exist. Callers must handle the null.
PlayerBase* OwnerOf(const GameBaseObject& object) {
    GameplayInfoProvider* provider = object.GetGameplayInfoProvider();
    return provider != nullptr && provider->GetGameplayManagerBase() != nullptr ? provider->GetOwner()
                                                                                : nullptr;
}

std::string IDOf(const PlayerBase* player) {
    return player != nullptr ? player->GetID() : std::string();
}

// For confirm buttons that have no skill to call: the event itself, without arguments, is what
// moves the owner's turn on.
void ReportToOwnerTurn(const GameBaseObject& object, TurnBindFunctions event) {
    if (PlayerBase* owner = OwnerOf(object)) {
        owner->TurnProcess(event, TurnArgumentList{}, true);
    } else {
        QVException::ASSERT(false, "No owner seat to report " + TurnBindFunctionsName(event));
    }
}

std::string ChildID(const std::string& parentID, const char* suffix) {
    return parentID + suffix;
}

} // namespace

// ---- Behead ----

BeheadDialog::BeheadDialog(Cards::Behead* skill, IGameplayInstance* instance)
    : SelectCardDialog(PROPERTY_ID, instance, DEFER_CONSTRUCTOR), mBeheadSkill(skill) {
    // A qualified call: within a constructor the buttons are this class's own, never a further override's.
    BeheadDialog::Constructor();
    // Made here and not in Constructor(), which takes no skill to pass on. The button keeps a raw
    // pointer to this dialog and casts it back to BeheadDialog on a click.
    mOKButton = CreateOwnedButton<BeheadOKBtn>(UIUitls::GetPropertyID<BeheadOKBtn>(propertyID), mBaseGame,
                                               this, skill);
}

void BeheadDialog::Constructor() {
    mDismissButton = CreateOwnedButton<DialogDismissButton>(
        UIUitls::GetPropertyID<DialogDismissButton>(propertyID), mBaseGame, this);
}

// The 1 stands where SlutOKBtn passes its limit, so this button works with a single card.
BeheadOKBtn::BeheadOKBtn(const std::string& id, IGameplayInstance* instance, BeheadDialog* dialog,
                         Cards::Behead* skill)
    : SelectCardOKButton(id, instance, dialog, 1), mBeheadSkill(skill) {}

// The target is read from the dialog at click time, so the button follows whatever player the
// dialog then holds. Here the turn hears of the click before the skill runs; the inspect, rob and
// slut buttons report it last.
void BeheadOKBtn::OnClickImpl() {
    auto* dialog = static_cast<BeheadDialog*>(mParentDialog);
    PlayerBase* target = dialog->GetTargetPlayer();
    mTargetPlayer.store(target);
    PlayerBase* owner = FindOwner();
    if (owner != nullptr) {
        owner->TurnProcess(TurnBindFunctions::OnSkillBeheadOKBtnClicked, TurnArgumentList{}, true);
    }
    if (mBeheadSkill != nullptr) {
        mBeheadSkill->SkillProcess(GetTargetCard(), owner, target);
    }
    SelectCardOKButton::OnClickImpl();
}

// ---- SelectCategoryDialog ----

SelectCategoryDialog::SelectCategoryDialog(const std::string& id, IGameplayInstance* instance)
    : PlayerTargetedDialogBase(id, instance) {
    // With an instance of another type the list stays empty. Icons are borrowed from the
    // instance's dictionary and kept in category order, but gaps are closed up: if category 1 has
    // no icon, entry 1 of the list belongs to category 2. Never use a category as an index into
    // it.
    if (auto* gameplay = dynamic_cast<GameplayInstance*>(instance)) {
        const auto& icons = gameplay->GetCategoryIconDict();
        for (int category = 0; category < static_cast<int>(CategoryName::MaxCatCount); ++category) {
            auto found = icons.find(static_cast<CategoryName>(category));
            if (found != icons.end()) {
                if (auto* icon = dynamic_cast<CardInfoIcon*>(found->second.get())) {
                    mCategoryTypeList.push_back(icon);
                }
            }
        }
    }
}

SelectCategoryDialog::~SelectCategoryDialog() {
    StopListeningToIcons();
}

void SelectCategoryDialog::StopListeningToIcons() {
    // Both deactivation and the destructor come here; the exchange lets the first of them remove
    // the listener and makes the other a no-op.
    if (mIsListeningToIcons.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::IconSelectedToggledAction>(this);
        }
    }
}

void SelectCategoryDialog::SetSelectedCategory(CardInfoIcon* icon) {
    // A redraw is asked for only when the selection really changes, while the OK button is brought
    // into line on each call. The button may not exist yet, hence the null check.
    if (mSelectedCategory.exchange(icon) != icon) {
        NeedsRenderUpdate();
    }
    if (mOKButton != nullptr) {
        mOKButton->Activate(icon != nullptr);
    }
}

// Opening and closing both start from a clean state: no selected category, an inactive OK button
// and reset icons. The hold skills are asked after that, because they work on the icons and their
// effect would be overwritten by a later SetAvailibility.
void SelectCategoryDialog::Activate(bool activate) {
    PlayerTargetedDialogBase::Activate(activate);
    SetSelectedCategory(nullptr);
    for (CardInfoIcon* icon : mCategoryTypeList) {
        icon->SetAvailibility(activate);
        icon->ResetSelection();
    }
    if (activate) {
        DiscardedCardSet* discarded = nullptr;
        if (GameplayInfoProvider* provider = GetGameplayInfoProvider()) {
            try {
                discarded = provider->GetDiscardedCardSet();
            } catch (const QVException&) {
                // A match without a discarded-card set (a bare test table) keeps every icon open.
                discarded = nullptr;
            }
        }
        for (CardInfoIcon* icon : mCategoryTypeList) {
            // The card lives for one pass of the loop and the condition holds its address, so
            // nothing that answers the condition may keep that pointer.
            Cards::TempCard card(icon->GetCardInfo(), mBaseGame);
            Cards::InformerTargetCardCondition condition(&card, icon, discarded);
            // The icon's placeholder record lists no skill of its own, so the generic question seldom finds
            // one; the exempt skills of the category's real records are asked as well.
            if (!Cards::CardUtil::CheckAndExcuteHoldSkill(mBaseGame, condition) &&
                AsksClassicExemptSkills()) {
                Cards::ExemptSkill::CheckCategoryIcon(mBaseGame, icon->GetCategory(), &card, icon, discarded);
            }
        }
        // Activating an already active dialog refreshes the icons but does not register a second
        // listener.
        if (!mIsListeningToIcons.exchange(true)) {
            GetActionManager()->AddListener<Actions::IconSelectedToggledAction>(this);
        }
    } else {
        StopListeningToIcons();
    }
}

void SelectCategoryDialog::InitDialog(bool show) {
    PlayerTargetedDialogBase::InitDialog(show);
    SetSelectedCategory(nullptr);
}

// Keeps at most one icon selected. If A is selected and B is toggled on, A is switched off and B
// is stored; toggling B again leaves nothing selected, so null is stored and the OK button goes
// inactive.
void SelectCategoryDialog::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (std::dynamic_pointer_cast<Actions::IconSelectedToggledAction>(action) != nullptr) {
        // Null when the ID belongs to no CardInfoIcon. In that case the loop switches off whatever
        // is selected and the stored category becomes null.
        auto* toggled = GetKeyDictHandler()->GetComponent<CardInfoIcon>(action->mTargetID);
        for (CardInfoIcon* icon : mCategoryTypeList) {
            if (icon != toggled && icon->IsSelected()) {
                icon->ToggleOffSilently();
            }
        }
        SetSelectedCategory(toggled != nullptr && toggled->IsSelected() ? toggled : nullptr);
        return;
    }
    PlayerTargetedDialogBase::HandleAction(action);
}

void SelectCategoryDialog::OKBtnClicked() {
    InitDialog(false);
}

// Draws only among icons that are still available, so categories closed by a hold skill cannot
// come up. Returns null when none is left, which callers must check.
CardInfoIcon* SelectCategoryDialog::GetRandomCharacterTypeIcon() {
    std::vector<CardInfoIcon*> available;
    for (CardInfoIcon* icon : mCategoryTypeList) {
        if (icon->IsAvailable()) {
            available.push_back(icon);
        }
    }
    if (available.empty()) {
        return nullptr;
    }
    // The size is passed as the upper bound and must itself never be drawn: with three icons the
    // valid indexes are 0 to 2, and at() throws for a 3.
    const int index = mBaseGame->GetMath()->RandNext(0, static_cast<int32_t>(available.size()));
    return available.at(static_cast<std::size_t>(index));
}

// ---- InformerDialog ----

InformerDialog::InformerDialog(const std::string& id, IGameplayInstance* instance, Cards::Informer* informer)
    : SelectCategoryDialog(id, instance), mInformer(informer) {}

void InformerDialog::OKBtnClicked() {
    // Read before InitDialog(false), which clears the selected category. Closing first would leave
    // the informer with nothing to work on.
    CardInfoIcon* selected = GetSelectedCategory();
    if (selected == nullptr) {
        QVException::ASSERT(false, "InformerDialog confirmed without a category");
    } else if (mInformer != nullptr) {
        mInformer->SkillProcess(true, selected->GetCategory(), OwnerOf(*this), GetTargetPlayer());
    }
    InitDialog(false);
}

// ---- InformerDiscardCardButtonSet ----

InformerDiscardCardButtonSet::InformerDiscardCardButtonSet(const std::string& id, IGameplayInstance* instance,
                                                           Cards::Informer* informer)
    : DialogBase(id, instance), mInformerSkill(informer) {
    mOKButton = CreateOwnedButton<DialogOKButton>(UIUitls::GetPropertyID<DialogOKButton>(propertyID),
                                                  mBaseGame, this);
    mDismissButton = CreateOwnedButton<DialogDismissButton>(
        UIUitls::GetPropertyID<DialogDismissButton>(propertyID), mBaseGame, this);
}

InformerDiscardCardButtonSet::~InformerDiscardCardButtonSet() {
    StopListening();
}

void InformerDiscardCardButtonSet::StopListening() {
    if (mIsListening.exchange(false)) {
        if (EngineActionQueueManager* queues = GetActionManager()) {
            queues->RemoveListener<Actions::CardSelected>(this);
            queues->RemoveListener<Actions::CardUnSelected>(this);
        }
    }
}

// Takes a fresh snapshot of the targeted player's hand, one entry per card in hand order. An entry
// can be null when a card has no record, and the list is empty without a targeted player.
std::vector<const ClassicCardBaseInfo*> InformerDiscardCardButtonSet::HandRecords() const {
    std::vector<const ClassicCardBaseInfo*> records;
    if (PlayerBase* player = mTargetedPlayer.load()) {
        for (Cards::CardBase* card : player->GetHandCardList()) {
            records.push_back(card->GetCardBaseInfo());
        }
    }
    return records;
}

// Opening marks the cards that may be given up and chooses between OK and dismiss; closing takes
// the marks away again. In both cases the stored choice is cleared and the arguments are kept for
// the later click.
void InformerDiscardCardButtonSet::Activate(bool activate, PlayerBase* sourcePlayer,
                                            PlayerBase* targetedPlayer, CategoryName category) {
    if (activate) {
        if (!mIsListening.exchange(true)) {
            GetActionManager()->AddListener<Actions::CardSelected>(this);
            GetActionManager()->AddListener<Actions::CardUnSelected>(this);
        }
        // Must come before HandRecords, which reads the player from this member and would
        // otherwise list the hand of the previous one.
        mTargetedPlayer.store(targetedPlayer);
        const std::vector<const ClassicCardBaseInfo*> records = HandRecords();
        bool anyHighlighted = false;
        if (targetedPlayer != nullptr) {
            for (Cards::CardBase* card : targetedPlayer->GetHandCardList()) {
                // A hold skill that answers decides about the card alone. Only when none does is
                // the plain rule used: highlight the card if its record has the asked category.
                Cards::InformerProcessCondition condition(card, category, records);
                if (!Cards::CardUtil::CheckAndExcuteHoldSkill(mBaseGame, condition)) {
                    const ClassicCardBaseInfo* record = card->GetCardBaseInfo();
                    if (record != nullptr && record->mCategoryName == category) {
                        card->HighlightThis(true, true, false);
                    }
                }
                // Read back from the card because a hold skill may have changed the highlight
                // itself. One highlighted card is enough to keep the dismiss button inactive.
                anyHighlighted = anyHighlighted || card->GetIsHighlighted();
            }
        }
        // With no card to give up, the player can only dismiss.
        mDismissButton->Activate(!anyHighlighted);
        mOKButton->Activate(false);
    } else {
        StopListening();
        // Uses the player stored at activation, not the argument, since a closing call may pass a
        // different player or null. The member is overwritten further down, so the marks have to
        // be removed here.
        if (PlayerBase* previous = mTargetedPlayer.load()) {
            for (Cards::CardBase* card : previous->GetHandCardList()) {
                card->HighlightThis(false, true, false);
            }
        }
        mOKButton->Activate(false);
        mDismissButton->Activate(false);
    }
    // A card chosen in an earlier round must not count in this one; the OK button stays inactive
    // until a new selection arrives.
    mToDiscardCard.store(nullptr);
    mTargetedCardCategory.store(category);
    mTargetedPlayer.store(targetedPlayer);
    mSourcePlayer.store(sourcePlayer);
    SetShow(activate);
}

// Being selected is not enough: the card must also be highlighted. Picking a card of the wrong
// category therefore leaves the OK button inactive.
void InformerDiscardCardButtonSet::UpdateOKButton() {
    Cards::CardBase* card = mToDiscardCard.load();
    mOKButton->Activate(card != nullptr && card->GetIsHighlighted());
}

// Follows the owner's own selections; those of other players leave the stored card alone. An
// unselection clears it only when it names the stored card, so one that arrives after a newer
// choice is ignored.
void InformerDiscardCardButtonSet::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    PlayerBase* owner = OwnerOf(*this);
    const std::string ownerID = IDOf(owner);
    if (auto selected = std::dynamic_pointer_cast<Actions::CardSelected>(action)) {
        if (selected->mTargetPlayerID == ownerID) {
            mToDiscardCard.store(GetKeyDictHandler()->GetComponent<Cards::CardBase>(selected->mTargetID));
        }
        UpdateOKButton();
        return;
    }
    if (auto unselected = std::dynamic_pointer_cast<Actions::CardUnSelected>(action)) {
        Cards::CardBase* card = mToDiscardCard.load();
        if (unselected->mTargetPlayerID == ownerID && card != nullptr &&
            card->GetPropertyID() == unselected->mTargetID) {
            mToDiscardCard.store(nullptr);
        }
        UpdateOKButton();
        return;
    }
    DialogBase::HandleAction(action);
}

void InformerDiscardCardButtonSet::OKBtnClicked() {
    if (mInformerSkill == nullptr) {
        return;
    }
    // Loaded once, so the condition and the result speak of the same card even if a selection
    // action arrives in between.
    Cards::CardBase* chosen = mToDiscardCard.load();
    Cards::InformerResultCondition condition(chosen, mTargetedCardCategory.load(), HandRecords(), this);
    std::shared_ptr<Actions::InformerResultAction> result;
    // Both parts are needed: the check must report an answer and must have filled in the skill
    // that gave it. Otherwise the ordinary Success result with the chosen card is built.
    if (Cards::CardUtil::CheckAndExcuteHoldSkill(mBaseGame, condition) &&
        condition.mOutInformerHoldSkill != nullptr) {
        // The hold skill applies its own effect; the informer only learns which one answered.
        result =
            mInformerSkill->BuildResult(condition.mOutInformerHoldSkill->GetInformerResultType(), nullptr);
    } else {
        result = mInformerSkill->BuildResult(Actions::VSAuditResultAction::ResultType::Success, chosen);
    }
    mInformerSkill->SkillResult(true, result);
}

void InformerDiscardCardButtonSet::DismissBtnClicked() {
    if (mInformerSkill == nullptr) {
        return;
    }
    // Dismissing still produces a result, so the skill gets an answer either way. It is a Fail
    // with an empty card record, and a player that is missing is given as an empty ID.
    auto result = std::make_shared<Actions::InformerResultAction>(mInformerSkill->GetPropertyID(), mBaseGame);
    result->Init(Actions::VSAuditResultAction::ResultType::Fail, IDOf(mSourcePlayer.load()),
                 IDOf(mTargetedPlayer.load()), 0, 0, Actions::CardRawInfo{});
    mInformerSkill->SkillResult(true, result);
}

// ---- Inspect ----

InspectDialog::InspectDialog(const std::string& id, IGameplayInstance* instance, Cards::Inspect* skill)
    : SelectCardDialog(id, instance, DEFER_CONSTRUCTOR), mInspectSkill(skill) {
    // A qualified call: within a constructor the buttons are this class's own, never a further override's.
    InspectDialog::Constructor();
    mOKButton = CreateOwnedButton<InspectOKBtn>(ChildID(propertyID, "_inspectOKBtn"), mBaseGame, this, skill);
}

void InspectDialog::Constructor() {
    mDismissButton =
        CreateOwnedButton<DialogDismissButton>(ChildID(propertyID, "_dismissBtn"), mBaseGame, this);
}

InspectOKBtn::InspectOKBtn(const std::string& id, IGameplayInstance* instance, InspectDialog* dialog,
                           Cards::Inspect* skill)
    : SelectCardOKButton(id, instance, dialog, 1), mInspectSkill(skill) {}

// The skill gets the card and target before the base click runs, and the turn hears of the click
// last, when both have finished.
void InspectOKBtn::OnClickImpl() {
    auto* dialog = static_cast<InspectDialog*>(mParentDialog);
    PlayerBase* target = dialog->GetTargetPlayer();
    mTargetPlayer.store(target);
    PlayerBase* owner = FindOwner();
    if (mInspectSkill != nullptr) {
        mInspectSkill->SkillProcess(GetTargetCard(), owner, target);
    }
    SelectCardOKButton::OnClickImpl();
    if (owner != nullptr) {
        owner->TurnProcess(TurnBindFunctions::OnSkillInspectOKBtnClicked, TurnArgumentList{}, true);
    }
}

InspectResultDialog::InspectResultDialog(const std::string& id, IGameplayInstance* instance,
                                         ConfirmButtonFactory confirmButtonFactory)
    : DialogBase(id, instance) {
    const std::string buttonID = ChildID(propertyID, "_inspectConfirmBtn");
    // Lets the caller supply its own confirm button. An empty factory, or one that returns null,
    // falls back to InspectConfirmBtn, so mConfirmButton is set from here on and Activate can use
    // it unchecked.
    if (confirmButtonFactory) {
        mConfirmButton = confirmButtonFactory(buttonID, mBaseGame, this);
    }
    if (mConfirmButton == nullptr) {
        mConfirmButton = std::make_unique<InspectConfirmBtn>(buttonID, mBaseGame, this);
    }
    mConfirmButton->Activate(false);
}

InspectResultDialog::~InspectResultDialog() {
    // The button goes before the dialog it points to.
    mConfirmButton.reset();
}

void InspectResultDialog::Activate(bool activate) {
    mConfirmButton->Activate(activate);
    SetShow(activate);
}

void InspectConfirmBtn::OnClickImpl() {
    DialogOKButton::OnClickImpl();
    // Switched off before the turn is told, so the button is already inactive when the turn reacts
    // to the confirmation.
    Activate(false);
    ReportToOwnerTurn(*this, TurnBindFunctions::OnSkillInspectConfirmed);
}

// ---- DialogCloseTimer ----

namespace {

// Timer threads that could not be joined where they were let go (a timer cancelled and joined from its
// own callback): a later sweep joins each once its callback has returned, so no timer thread is ever
// detached. Whatever is left at the end of the process is joined by the list's destructor.
struct ReapedTimerThread {
    std::jthread mThread;
    // Shared with the code running on the thread, so the flag stays valid whichever side is gone
    // first.
    std::shared_ptr<std::atomic<bool>> mDone;
};

struct TimerReaper {
    std::mutex mLock;
    std::vector<ReapedTimerThread> mEntries;
};

// A function-local static: built on first use, even if several threads arrive together, and
// destroyed at the end of the process.
TimerReaper& Reaper() {
    static TimerReaper reaper;
    return reaper;
}

void HandOverToReaper(std::jthread thread, std::shared_ptr<std::atomic<bool>> done) {
    TimerReaper& reaper = Reaper();
    std::lock_guard<std::mutex> guard(reaper.mLock);
    reaper.mEntries.push_back(ReapedTimerThread{std::move(thread), std::move(done)});
}

// Joins the handed-over threads whose callbacks have returned; never the calling thread itself.
void SweepReaper() {
    // Finished threads are moved out under the lock and joined after it is released, so a thread
    // that is handing itself over never has to wait for a join.
    std::vector<ReapedTimerThread> finished;
    {
        TimerReaper& reaper = Reaper();
        std::lock_guard<std::mutex> guard(reaper.mLock);
        for (auto it = reaper.mEntries.begin(); it != reaper.mEntries.end();) {
            // The flag is set shortly before the thread really ends, so its own code could still
            // get here with the flag already true. The ID check keeps a thread from joining
            // itself.
            if (it->mDone->load() && it->mThread.get_id() != std::this_thread::get_id()) {
                finished.push_back(std::move(*it));
                it = reaper.mEntries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (ReapedTimerThread& entry : finished) {
        entry.mThread.join();
    }
}

} // namespace

// Sweeps first, so the count covers only threads whose callbacks are still running, and possibly
// the calling thread.
size_t DialogCloseTimer::PendingReapedThreads() {
    SweepReaper();
    TimerReaper& reaper = Reaper();
    std::lock_guard<std::mutex> guard(reaper.mLock);
    return reaper.mEntries.size();
}

DialogCloseTimer::~DialogCloseTimer() {
    CancelAndJoin();
}

// On return no thread of this timer is left running, except the caller's own if it is one of them.
// The threads are taken out under the lock but joined outside it: a callback can reach Cancel,
// which needs the same lock, and joining while holding it would block both for ever.
void DialogCloseTimer::CancelAndJoin() {
    std::vector<TimerThread> threads;
    {
        std::lock_guard<std::mutex> guard(mLock);
        threads = std::move(mRetired);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        mRetired.clear();
        if (mCurrent.mThread.joinable()) {
            threads.push_back(std::move(mCurrent));
            mCurrent = TimerThread{};
        }
    }
    for (TimerThread& entry : threads) {
        entry.mThread.request_stop();
        if (entry.mThread.get_id() == std::this_thread::get_id()) {
            // The timer's own callback let go of its timer (the dialog went while it closed itself): a
            // thread cannot wait for itself, so the reaper joins it once the callback has returned.
            HandOverToReaper(std::move(entry.mThread), std::move(entry.mDone));
            continue;
        }
        entry.mThread.join();
    }
    SweepReaper();
}

// Replaces the running timer. After Start(5000) and, one second later, Start(3000), the first
// thread is told to stop and retired, and only the second calls back, three seconds after its own
// start. A callback that has already passed its stop check still runs, so callers need their own
// guard against late calls.
void DialogCloseTimer::Start(int milliseconds, IGameplayInstance* instance, std::function<void()> callback,
                             const std::string& name) {
    // Copied into the thread's lambda and later moved into mCurrent, so both share one flag.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread = QVThread::ThreadSafeCreate(
        [milliseconds, instance, done, callback = std::move(callback)] {
            // Setting the flag in a destructor covers the exits by exception too. A timer that is
            // stopped and leaves through ThrowIfStopRequested would otherwise never count as
            // finished and would stay retired.
            struct MarkDone {
                std::atomic<bool>& mFlag;
                ~MarkDone() { mFlag.store(true); }
            } mark{*done};
            QVThread::SleepInRealtimeMS(milliseconds, instance);
            // Checked after the sleep and right before the callback, so a timer cancelled while it
            // waits ends without calling back.
            QVThread::ThrowIfStopRequested();
            callback();
        },
        name);
    std::vector<TimerThread> finished;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mCurrent.mThread.joinable()) {
            mCurrent.mThread.request_stop();
            mRetired.push_back(std::move(mCurrent));
        }
        mCurrent = TimerThread{std::move(thread), std::move(done)};
        // Threads that have ended are joined now, outside the lock; the others stay retired.
        for (auto it = mRetired.begin(); it != mRetired.end();) {
            // When Start is called from the timer's own callback, that thread has just been
            // retired with its flag still false. It is skipped here, so it does not try to join
            // itself.
            if (it->mDone->load()) {
                finished.push_back(std::move(*it));
                it = mRetired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (TimerThread& entry : finished) {
        entry.mThread.join();
    }
    SweepReaper();
}

// The thread stays in mCurrent after the stop request; the next Start retires it or CancelAndJoin
// joins it.
void DialogCloseTimer::Cancel() {
    std::lock_guard<std::mutex> guard(mLock);
    if (mCurrent.mThread.joinable()) {
        // Never waits: the callback may be the caller.
        mCurrent.mThread.request_stop();
    }
}

// A timer counts as running only until it is cancelled or its thread's work has ended. The thread
// can still be joinable, or even asleep, when this returns false.
bool DialogCloseTimer::IsRunning() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mCurrent.mThread.joinable() && !mCurrent.mThread.get_stop_token().stop_requested() &&
           !mCurrent.mDone->load();
}

// ---- RectifySkillResultDialog ----

RectifySkillResultDialog::RectifySkillResultDialog(const std::string& id, IGameplayInstance* instance)
    : DialogBase(id, instance) {
    mDismiss =
        CreateOwnedButton<RectifyDismissBtn>(ChildID(propertyID, "_rectifydismissbtn"), mBaseGame, this);
    mDismiss->Activate(false);
}

RectifySkillResultDialog::~RectifySkillResultDialog() {
    // Disarmed before the join, so a callback that is already past its stop check finds the flag
    // cleared and does not send a dismissal for a dialog being destroyed.
    mTimerArmed.store(false);
    // The callback reaches this dialog, so no timer thread may outlive it.
    mCloseRectifyDialogTimer.CancelAndJoin();
}

void RectifySkillResultDialog::SetResult(const std::vector<Cards::DiscardResult>& results) {
    std::lock_guard<std::mutex> guard(mResultLock);
    mDiscardResultList = results;
}

std::vector<Cards::DiscardResult> RectifySkillResultDialog::GetDiscardResults() const {
    std::lock_guard<std::mutex> guard(mResultLock);
    return mDiscardResultList;
}

// The interval is in milliseconds. With zero or less no timer is started and the dialog waits for
// the player's dismissal.
void RectifySkillResultDialog::Activate(bool activate, int timeoutInterval) {
    if (activate) {
        mDismiss->Activate(true);
        mCountDown.store(timeoutInterval);
        SetShow(true);
        if (timeoutInterval > 0) {
            // Armed before the thread starts; with a very short interval the callback could
            // otherwise run first, find the flag false and leave the dialog open.
            mTimerArmed.store(true);
            mCloseRectifyDialogTimer.Start(
                timeoutInterval, mBaseGame, [this] { TimerElapsedCloseDialog(); },
                propertyID + "_CloseTimer");
        }
        return;
    }
    mDismiss->Activate(false);
    mCountDown.store(0);
    SetShow(false);
    // Cancel cannot hold back a callback that has passed its stop check, so the flag is cleared
    // first and turns such a late call away.
    mTimerArmed.store(false);
    mCloseRectifyDialogTimer.Cancel();
}

void RectifySkillResultDialog::DismissBtnClicked() {
    Activate(false, 0);
}

// Runs on the timer's thread. It does not close the dialog directly but sends the dismiss button's
// ID through the UI commands. With an interval of 3000 the flag is still set after three seconds
// and the dismissal goes out; had the player dismissed after one second, Activate would have
// cleared it and this would return.
void RectifySkillResultDialog::TimerElapsedCloseDialog() {
    if (!GetShow() || GetIsDeprecated() || GetHomeRegistry() == nullptr) {
        return;
    }
    // Taken once: a dismiss that got here first (the player's) has already cleared it.
    if (!mTimerArmed.exchange(false)) {
        return;
    }
    mCountDown.store(0);
    GELogger()->Info("RectifySkillResultDialog TimerElapsedCloseDialog");
    if (UICommands* commands = mBaseGame->GetUICommands()) {
        commands->OnDismissBtnClicked(mDismiss->GetPropertyID(), false);
    }
}

void RectifyDismissBtn::OnClickImpl() {
    DialogDismissButton::OnClickImpl();
    Activate(false);
    ReportToOwnerTurn(*this, TurnBindFunctions::OnSkillRectifyConfirmed);
}

// ---- Reveal and revive ----

void RevealSkillDialog::TransmitSkillInfo(const std::vector<std::string>& texts) {
    {
        // New texts are added after the earlier ones. The lock ends before the render request,
        // because GetSkillInfo takes the same non-recursive mutex and a redraw made within that
        // request would block on it.
        std::lock_guard<std::mutex> guard(mLock);
        mSkillInfo.insert(mSkillInfo.end(), texts.begin(), texts.end());
    }
    NeedsRenderUpdate();
}

std::vector<std::string> RevealSkillDialog::GetSkillInfo() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSkillInfo;
}

ReviveDialog::ReviveDialog(const std::string& id, IGameplayInstance* instance) : DialogBase(id, instance) {
    mDismissButton =
        CreateOwnedButton<DialogDismissButton>(ChildID(propertyID, "_dismissBtn"), mBaseGame, this);
}

// Merges into the stored list: new IDs are added, a repeated ID gets the newer class name, and
// entries from earlier calls stay. A card without a record is kept with an empty name. A null list
// throws before anything has changed.
void ReviveDialog::TransmitCardInfo(const std::map<std::string, const ClassicCardBaseInfo*>* cardList) {
    if (cardList == nullptr) {
        throw std::invalid_argument("cardList");
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (const auto& [cardID, record] : *cardList) {
            mDiscardCardList[cardID] = record != nullptr ? record->GetCardClassName() : std::string();
        }
    }
    NeedsRenderUpdate();
}

void ReviveDialog::SetTitle(bool isOwner, const std::string& playerID) {
    // The text is looked up before the lock is taken, so the lock covers just the assignment.
    std::string title = isOwner ? MessageReader::GetString("STRING_REVIVE_DIALOG_OWNER", {})
                                : MessageReader::GetString("STRING_REVIVE_DIALOG_NOT_OWNER", {playerID});
    {
        std::lock_guard<std::mutex> guard(mLock);
        mTitle = std::move(title);
    }
    NeedsRenderUpdate();
}

void ReviveDialog::Activate(bool activate) {
    mDismissButton->Activate(activate);
    SetShow(activate);
}

void ReviveDialog::DismissBtnClicked() {
    Activate(false);
}

std::map<std::string, std::string> ReviveDialog::GetDiscardCardList() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mDiscardCardList;
}

std::string ReviveDialog::GetTitle() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mTitle;
}

// ---- Rob ----

RobDialog::RobDialog(const std::string& id, IGameplayInstance* instance, Cards::IRobSkill* skill)
    : SelectCardDialog(id, instance, DEFER_CONSTRUCTOR), mRobSkill(skill) {
    // A qualified call: within a constructor the buttons are this class's own, never a further override's.
    RobDialog::Constructor();
    mOKButton = CreateOwnedButton<RobOKBtn>(ChildID(propertyID, "_robOKBtn"), mBaseGame, this, skill);
    mReturnButton =
        CreateOwnedButton<RobReturnBtn>(ChildID(propertyID, "_returnBtn"), mBaseGame, this, skill);
}

void RobDialog::Constructor() {
    mDismissButton =
        CreateOwnedButton<DialogDismissButton>(ChildID(propertyID, "_dismissBtn"), mBaseGame, this);
}

// Hands the return button the player who was robbed, as the one the returned card goes to.
void RobDialog::ActivateReturnBtn(bool activate) {
    mReturnButton->Activate(activate, GetTargetPlayer());
}

RobOKBtn::RobOKBtn(const std::string& id, IGameplayInstance* instance, RobDialog* dialog,
                   Cards::IRobSkill* skill)
    : SelectCardOKButton(id, instance, dialog, 1), mRobSkill(skill) {}

// The card is read once at the start, so the skill and the move are given the same one. The target
// makes the move and the owner receives, the reverse of the return that follows.
void RobOKBtn::OnClickImpl() {
    auto* dialog = static_cast<RobDialog*>(mParentDialog);
    PlayerBase* target = dialog->GetTargetPlayer();
    mTargetPlayer.store(target);
    PlayerBase* owner = FindOwner();
    Cards::CardBase* card = GetTargetCard();
    if (mRobSkill != nullptr) {
        mRobSkill->SkillProcess(card, owner, target);
    }
    // From here the owner can choose a card to give back, but RobReturnBtn refuses the click while
    // the robber's phase still waits for the robbed card.
    dialog->ActivateReturnBtn(true);
    if (target != nullptr && card != nullptr) {
        target->MoveOneCard(true, card->GetPropertyID(), owner);
    }
    SelectCardOKButton::OnClickImpl();
    if (owner != nullptr) {
        owner->TurnProcess(TurnBindFunctions::OnSkillRobOKBtnClicked, TurnArgumentList{}, true);
    }
}

RobReturnBtn::RobReturnBtn(const std::string& id, IGameplayInstance* instance, RobDialog* dialog,
                           Cards::IRobSkill* skill)
    : ReturnCardButton(id, instance), mParentDialog(dialog), mRobSkill(skill) {}

void RobReturnBtn::OnClickImpl() {
    Cards::CardBase* returned = mTargetCard.load();
    if (returned == nullptr) {
        throw QVException("RobReturnBtn: mTargetCard is null make sure call you have returnCard");
    }
    // The robbed card reaches this hand a moment after the OK: its move and its identity come as messages.
    // A return made before that would end the rob while its phase still waits for the card, and the match
    // would wait for ever; the click is refused and the button stays for the one made once the card is in.
    PlayerBase* robber = mRobSkill != nullptr ? mRobSkill->GetSourcePlayer() : nullptr;
    if (robber != nullptr &&
        dynamic_cast<SkillRobWaitForAddedCardPhase*>(robber->GetCurrentPhase().get()) != nullptr) {
        GELogger()->Info("RobReturnBtn: the robbed card is not in the hand yet; the return waits for it");
        return;
    }
    // Everything the result needs is gathered before the base click and Activate(false, nullptr),
    // which end this button's use of the card. IDs and the class name are copied as strings so
    // they do not depend on the button's state afterwards.
    const std::string robbedID = mRobSkill != nullptr ? mRobSkill->GetSelectedCardID() : std::string();
    Cards::CardBase* robbed = Cards::CardUtil::GetCard(robbedID, mBaseGame);
    const ClassicCardBaseInfo* robbedRecord = robbed != nullptr ? robbed->GetCardBaseInfo() : nullptr;
    const ClassicCardBaseInfo* returnedRecord = returned->GetCardBaseInfo();
    const std::string returnedID = returned->GetPropertyID();
    const std::string returnedClass = returned->GetRealType();

    ReturnCardButton::OnClickImpl();
    Activate(false, nullptr);

    // The rob interface is cast across to SkillBase to reach the card that started the rob and the
    // skill's own ID. Null if the skill is not a SkillBase.
    auto* skill = dynamic_cast<Cards::SkillBase*>(mRobSkill);
    const ClassicCardBaseInfo* robRecord = skill != nullptr && skill->GetSourceCard() != nullptr
                                               ? skill->GetSourceCard()->GetCardBaseInfo()
                                               : nullptr;
    int sourceChange = 0;
    int targetChange = 0;
    // The hit point changes depend on three cards: the rob card, the one taken and the one given
    // back. If any record is missing, both changes keep their starting value of 0.
    if (robRecord != nullptr && robbedRecord != nullptr && returnedRecord != nullptr) {
        std::tie(sourceChange, targetChange) =
            Cards::Rob::CalcHPChanges(*robRecord, *robbedRecord, *returnedRecord);
    } else {
        QVException::ASSERT(false, "RobReturnBtn cannot tell the records of the rob; no hit points change");
    }
    auto ends = std::make_shared<Actions::RobEndsAction>(
        skill != nullptr ? skill->GetPropertyID() : std::string(), mBaseGame);
    // The first change belongs to the skill's source, the robber, and the second to its target;
    // the order must match the pair from CalcHPChanges.
    ends->Init(IDOf(mRobSkill != nullptr ? mRobSkill->GetSourcePlayer() : nullptr),
               IDOf(mRobSkill != nullptr ? mRobSkill->GetTargetPlayer() : nullptr), sourceChange,
               targetChange, robbedID, returnedID);
    SendAction(ends);
    ShowTipMessage("STRING_SKILL_VS_ROB_RESULT_OWNER",
                   {ClassicCardInfoReader::GetDisplayCardName(returnedClass)});
}

// ---- Slut ----

SlutDialog::SlutDialog(const std::string& id, Cards::Slut* skill, IGameplayInstance* instance, int limit)
    : SelectCardDialog(id, instance, DEFER_CONSTRUCTOR), mCardListLimit(limit), mSlutSkill(skill) {
    // A qualified call: within a constructor the buttons are this class's own, never a further override's.
    SlutDialog::Constructor();
    // The limit goes to the button as well, since it is the button that holds the list of chosen
    // cards.
    mOKButton =
        CreateOwnedButton<SlutOKBtn>(ChildID(propertyID, "_slutOKBtn"), mBaseGame, this, skill, limit);
}

void SlutDialog::Constructor() {
    mDismissButton =
        CreateOwnedButton<DialogDismissButton>(ChildID(propertyID, "_dismissBtn"), mBaseGame, this);
}

SlutOKBtn::SlutOKBtn(const std::string& id, IGameplayInstance* instance, SlutDialog* dialog,
                     Cards::Slut* skill, int limit)
    : SelectCardOKButton(id, instance, dialog, limit), mSlutSkill(skill) {}

void SlutOKBtn::OnClickImpl() {
    auto* dialog = static_cast<SlutDialog*>(mParentDialog);
    PlayerBase* target = dialog->GetTargetPlayer();
    mTargetPlayer.store(target);
    PlayerBase* owner = FindOwner();
    // Copied before the base click because the moves below still need the list after it.
    const std::vector<Cards::CardBase*> chosen = GetTargetCardList();
    if (mSlutSkill != nullptr) {
        // The skill takes its own queue of ICard pointers, which is moved into the call; the
        // chosen vector keeps its entries for the moves.
        std::deque<Cards::ICard*> cards(chosen.begin(), chosen.end());
        mSlutSkill->SkillProcess(std::move(cards), owner, target);
    }
    SelectCardOKButton::OnClickImpl();
    // Each chosen card is moved by a separate call, in the order of the list: two cards give two
    // moves from the target to the owner. RobOKBtn moves its card before the base click, this
    // button after it, and the turn is told once the moves have been requested.
    if (target != nullptr) {
        for (Cards::CardBase* card : chosen) {
            target->MoveOneCard(true, card->GetPropertyID(), owner);
        }
    }
    if (owner != nullptr) {
        owner->TurnProcess(TurnBindFunctions::OnSkillSlutOKBtnClicked, TurnArgumentList{}, true);
    }
}

} // namespace GameplayEngine
