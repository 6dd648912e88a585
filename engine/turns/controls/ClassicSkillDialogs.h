#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/cards/ISkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/PlayerTargetedDialogBase.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/SelectCardOKButton.h"

namespace GameplayEngine {

class CardInfoIcon;
class PlayerBase;

namespace Cards {
class Behead;
class CardBase;
class Informer;
class Inspect;
class Slut;

} // namespace Cards

// The engine side of the dialogs through which the Classic skills ask a player for a choice, and the two
// dialogs that show a Classic player's revive and reveal. Each skill object makes its dialogs once per
// match; the skill phases activate them, wait for the event their click produces and deactivate them.
// Threads follow the dialog framework: clicks on the thread of the UI command, HandleAction and the
// activations on the engine thread.

// ---- Behead ----

class BeheadDialog : public SelectCardDialog {
public:
    static constexpr const char* PROPERTY_ID = "Behead_BeheadDialog";

    // Always registered as PROPERTY_ID, whatever the skill's ID: the behead phase finds it there.
    BeheadDialog(Cards::Behead* skill, IGameplayInstance* instance);

    Cards::Behead* GetBeheadSkill() const { return mBeheadSkill; }

protected:
    // Only the dismiss button; the OK button is the BeheadOKBtn.
    void Constructor() override;

    Cards::Behead* mBeheadSkill;
};

// Confirms the card to behead: reports the click to the turn, then hands the choice to the skill.
class BeheadOKBtn : public SelectCardOKButton {
public:
    BeheadOKBtn(const std::string& id, IGameplayInstance* instance, BeheadDialog* dialog,
                Cards::Behead* skill);

protected:
    void OnClickImpl() override;

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    Cards::Behead* mBeheadSkill;
};

// ---- categories ----

// A player-targeted dialog that also asks for one card category, through the instance's category icons.
class SelectCategoryDialog : public PlayerTargetedDialogBase {
public:
    SelectCategoryDialog(const std::string& id, IGameplayInstance* instance);
    ~SelectCategoryDialog() override;

    // The player-targeted activation, the icons made available (or not) and asked of the hold skills
    // (the exempt skill may close one), and the icon toggles listened to while active.
    void Activate(bool activate) override;
    // The base, then no category selected.
    void InitDialog(bool show) override;
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    void OKBtnClicked() override;

    CardInfoIcon* GetSelectedCategory() const { return mSelectedCategory.load(); }
    const std::vector<CardInfoIcon*>& GetCategoryIcons() const { return mCategoryTypeList; }
    // Any available icon, drawn from the match generator; none when none is available.
    CardInfoIcon* GetRandomCharacterTypeIcon();

protected:
    // The OK button is shown exactly when a category is selected.
    void SetSelectedCategory(CardInfoIcon* icon);
    void StopListeningToIcons();
    // Whether the Classic exempt skills of a category's real card records are asked as well when the
    // icons open (the icon's own record lists none). Only the Classic informer asks: the VS audit reuses
    // this dialog, and the Classic rule that shuts a category while the King is in play is not its rule.
    virtual bool AsksClassicExemptSkills() const { return false; }

    std::vector<CardInfoIcon*> mCategoryTypeList;
    std::atomic<CardInfoIcon*> mSelectedCategory{nullptr};
    std::atomic<bool> mIsListeningToIcons{false};
};

// The informer's choice of a target and a category; its OK sends the informer's process action.
class InformerDialog : public SelectCategoryDialog {
public:
    InformerDialog(const std::string& id, IGameplayInstance* instance, Cards::Informer* informer);

    void OKBtnClicked() override;
    Cards::Informer* GetInformer() const { return mInformer; }

protected:
    bool AsksClassicExemptSkills() const override { return true; }

    Cards::Informer* mInformer;
};

// The informer's target chooses the card it gives up (or has none and dismisses).
class InformerDiscardCardButtonSet : public DialogBase {
public:
    InformerDiscardCardButtonSet(const std::string& id, IGameplayInstance* instance,
                                 Cards::Informer* informer);
    ~InformerDiscardCardButtonSet() override;

    // Activate: the cards of the named category (and those a hold skill offers) are highlighted; without
    // any the dismiss button shows. Deactivate: the highlights of the remembered player's cards go.
    void Activate(bool activate, PlayerBase* sourcePlayer, PlayerBase* targetedPlayer, CategoryName category);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // The chosen card as the informer's result (a hold skill's result when one fires for it).
    void OKBtnClicked() override;
    // A Fail result: the target had nothing to give up, or would not.
    void DismissBtnClicked() override;

    Cards::Informer* GetInformerSkill() const { return mInformerSkill; }
    Cards::CardBase* GetToDiscardCard() const { return mToDiscardCard.load(); }
    CategoryName GetTargetedCardCategory() const { return mTargetedCardCategory.load(); }
    DialogOKButton* GetOKButton() const { return mOKButton; }
    DialogDismissButton* GetDismissButton() const { return mDismissButton; }

private:
    std::vector<const ClassicCardBaseInfo*> HandRecords() const;
    void StopListening();
    void UpdateOKButton();

    std::atomic<Cards::CardBase*> mToDiscardCard{nullptr};
    std::atomic<CategoryName> mTargetedCardCategory{CategoryName::MaxCatCount};
    std::atomic<PlayerBase*> mTargetedPlayer{nullptr};
    std::atomic<PlayerBase*> mSourcePlayer{nullptr};
    DialogDismissButton* mDismissButton = nullptr;
    DialogOKButton* mOKButton = nullptr;
    Cards::Informer* mInformerSkill;
    std::atomic<bool> mIsListening{false};
};

// ---- Inspect ----

class InspectDialog : public SelectCardDialog {
public:
    InspectDialog(const std::string& id, IGameplayInstance* instance, Cards::Inspect* skill);

    Cards::Inspect* GetInspectSkill() const { return mInspectSkill; }

protected:
    void Constructor() override;

    Cards::Inspect* mInspectSkill;
};

class InspectOKBtn : public SelectCardOKButton {
public:
    InspectOKBtn(const std::string& id, IGameplayInstance* instance, InspectDialog* dialog,
                 Cards::Inspect* skill);

protected:
    void OnClickImpl() override;

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    Cards::Inspect* mInspectSkill;
};

// Shows the inspected card to the inspector until it confirms.
class InspectResultDialog : public DialogBase {
public:
    // Makes the confirm button of the dialog (Classic and VS inspects confirm differently).
    using ConfirmButtonFactory = std::function<std::unique_ptr<DialogOKButton>(
        const std::string& id, IGameplayInstance* instance, DialogBase* dialog)>;

    // With no factory the confirm button is an InspectConfirmBtn.
    InspectResultDialog(const std::string& id, IGameplayInstance* instance,
                        ConfirmButtonFactory confirmButtonFactory = {});
    ~InspectResultDialog() override;

    void SetTargetCard(Cards::CardBase* card) { mTargetCard.store(card); }
    Cards::CardBase* GetTargetCard() const { return mTargetCard.load(); }
    // The confirm button and the dialog shown := activate.
    void Activate(bool activate);
    DialogOKButton* GetConfirmButton() const { return mConfirmButton.get(); }

private:
    std::atomic<Cards::CardBase*> mTargetCard{nullptr};
    std::unique_ptr<DialogOKButton> mConfirmButton;
};

class InspectConfirmBtn : public DialogOKButton {
public:
    using DialogOKButton::DialogOKButton;

protected:
    void OnClickImpl() override;
};

// ---- Rectify ----

// A one-shot timer on a thread of its own. Cancel only asks the thread to stop and never waits for it,
// so the callback may cancel its own timer. A restart never waits for a timer thread that is still
// running (its callback may be waiting for the engine state that the restarting thread holds): such a
// thread is kept and joined once it has ended, at the latest when the timer is destroyed.
class DialogCloseTimer {
public:
    DialogCloseTimer() = default;
    // Cancels and joins every thread of the timer (see CancelAndJoin for the timer's own thread).
    ~DialogCloseTimer();
    DialogCloseTimer(const DialogCloseTimer&) = delete;
    DialogCloseTimer& operator=(const DialogCloseTimer&) = delete;

    // Waits the time on the instance's clock (real time as the engine frames measure it), then runs the
    // callback unless cancelled first. A running timer is cancelled first.
    void Start(int milliseconds, IGameplayInstance* instance, std::function<void()> callback,
               const std::string& name);
    void Cancel();
    bool IsRunning() const;
    // Cancel, then wait for every thread of the timer. Called from the timer's own callback, that thread
    // is handed to a reaper that joins it once the callback has returned.
    void CancelAndJoin();
    // The handed-over timer threads not joined yet, after joining those that have ended.
    static size_t PendingReapedThreads();

private:
    struct TimerThread {
        std::jthread mThread;
        std::shared_ptr<std::atomic<bool>> mDone;
    };

    mutable std::mutex mLock;
    TimerThread mCurrent;
    // Cancelled threads that had not ended when the timer was restarted.
    std::vector<TimerThread> mRetired;
};

// The cards every player gave up to a rectify. It closes itself after its time-out (10000 ms by default)
// by issuing its dismiss command, as if the player had clicked it; a dismiss by the player stops the
// timer, and the timer's dismiss is dropped once the dialog is closed, so the phase is told only once.
class RectifySkillResultDialog : public DialogBase {
public:
    RectifySkillResultDialog(const std::string& id, IGameplayInstance* instance);
    ~RectifySkillResultDialog() override;

    void SetResult(const std::vector<Cards::DiscardResult>& results);
    std::vector<Cards::DiscardResult> GetDiscardResults() const;
    void Activate(bool activate, int timeoutInterval);
    void DismissBtnClicked() override;
    // On the timer's thread: the dismiss command, unless the dialog was closed or removed meanwhile.
    void TimerElapsedCloseDialog();

    int GetCountDown() const { return mCountDown.load(); }
    DialogDismissButton* GetDismissButton() const { return mDismiss; }
    bool IsCloseTimerRunning() const { return mCloseRectifyDialogTimer.IsRunning(); }

private:
    mutable std::mutex mResultLock;
    std::vector<Cards::DiscardResult> mDiscardResultList;
    DialogCloseTimer mCloseRectifyDialogTimer;
    DialogDismissButton* mDismiss = nullptr;
    std::atomic<int> mCountDown{0};
    // Set when a timer is armed, taken by the first dismiss of the activation (the player's or the
    // timer's), so the timer can never dismiss a second time.
    std::atomic<bool> mTimerArmed{false};
};

class RectifyDismissBtn : public DialogDismissButton {
public:
    using DialogDismissButton::DialogDismissButton;

protected:
    void OnClickImpl() override;
};

// ---- Reveal and revive ----

// The explanations of a player's active reveal skills at the end of a match.
class RevealSkillDialog : public DialogBase {
public:
    using DialogBase::DialogBase;

    // Appends the texts.
    void TransmitSkillInfo(const std::vector<std::string>& texts);
    void Activate(bool activate) { SetShow(activate); }
    std::vector<std::string> GetSkillInfo() const;

private:
    mutable std::mutex mLock;
    std::vector<std::string> mSkillInfo;
};

// The cards a player got back when it revived.
class ReviveDialog : public DialogBase {
public:
    ReviveDialog(const std::string& id, IGameplayInstance* instance);

    // Adds each card ID with its card class name. The map is never cleared, so it keeps the cards of
    // every revive of the player. A missing map raises std::invalid_argument("cardList").
    void TransmitCardInfo(const std::map<std::string, const ClassicCardBaseInfo*>* cardList);
    // The owner's own title, or the other player's with its ID.
    void SetTitle(bool isOwner, const std::string& playerID);
    // The dismiss button and the dialog shown := activate.
    void Activate(bool activate);
    void DismissBtnClicked() override;

    std::map<std::string, std::string> GetDiscardCardList() const;
    std::string GetTitle() const;
    DialogDismissButton* GetDismissButton() const { return mDismissButton; }

private:
    DialogDismissButton* mDismissButton = nullptr;
    mutable std::mutex mLock;
    std::map<std::string, std::string> mDiscardCardList;
    std::string mTitle;
};

// ---- Rob ----

class RobReturnBtn;

class RobDialog : public SelectCardDialog {
public:
    RobDialog(const std::string& id, IGameplayInstance* instance, Cards::IRobSkill* skill);

    // The return button, aimed at the dialog's targeted player.
    void ActivateReturnBtn(bool activate);
    RobReturnBtn* GetReturnButton() const { return mReturnButton; }
    Cards::IRobSkill* GetRobSkill() const { return mRobSkill; }

protected:
    void Constructor() override;

    RobReturnBtn* mReturnButton = nullptr;
    Cards::IRobSkill* mRobSkill;
};

class RobOKBtn : public SelectCardOKButton {
public:
    RobOKBtn(const std::string& id, IGameplayInstance* instance, RobDialog* dialog, Cards::IRobSkill* skill);

protected:
    void OnClickImpl() override;

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    Cards::IRobSkill* mRobSkill;
};

// Gives one of the robber's cards back to the robbed player and ends the rob.
class RobReturnBtn : public ReturnCardButton {
public:
    RobReturnBtn(const std::string& id, IGameplayInstance* instance, RobDialog* dialog,
                 Cards::IRobSkill* skill);

protected:
    void OnClickImpl() override;

    RobDialog* mParentDialog;
    Cards::IRobSkill* mRobSkill;
};

// ---- Slut ----

class SlutDialog : public SelectCardDialog {
public:
    SlutDialog(const std::string& id, Cards::Slut* skill, IGameplayInstance* instance, int limit);

    int GetCardListLimit() const { return mCardListLimit; }
    Cards::Slut* GetSlutSkill() const { return mSlutSkill; }

protected:
    void Constructor() override;

    int mCardListLimit;
    Cards::Slut* mSlutSkill;
};

class SlutOKBtn : public SelectCardOKButton {
public:
    SlutOKBtn(const std::string& id, IGameplayInstance* instance, SlutDialog* dialog, Cards::Slut* skill,
              int limit);

protected:
    void OnClickImpl() override;

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    Cards::Slut* mSlutSkill;
};

} // namespace GameplayEngine
