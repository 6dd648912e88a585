#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/ISelectCardFromTargetDialog.h"

namespace GameplayEngine {

class PlayerBase;

// A dialog whose phase waits for the owner to target another player (and, in most of them, to pick cards
// of that player). Activating it makes the players that qualify targetable; the dialog is shown while a
// player is targeted, and its OK and dismiss buttons with it. Dismissing cancels the target only: the
// dialog stays active, so the owner may target again and the phase keeps waiting.
//
// Targeting arrives as PlayerTargeted actions (from any client), which the dialog hears as a listener
// while it is active. Threads: HandleAction runs on the engine thread; Activate runs on the engine thread
// from the phase; the dismiss and OK clicks on the thread of the UI command. The target pointer is
// atomic for that reason.
class PlayerTargetedDialogBase : public YesNoDialogBase, public ISelectCardFromTargetDialog {
public:
    PlayerTargetedDialogBase(const std::string& id, IGameplayInstance* instance);
    ~PlayerTargetedDialogBase() override;

    // The targeted player's hand card count, or -1 without a target.
    int GetSelectableCardCount() override;
    // The cards of a player that this dialog could pick: the hand card count, 0 for none.
    virtual int GetPlayerSelectableCardCount(PlayerBase* player);
    // Activate: listen to PlayerTargeted and make every other player with selectable cards targetable
    // (exclusively), the others untargetable; mHasValidCandidate tells whether any qualified. Deactivate:
    // stop listening, release the current target (its cards unselectable, a PlayerTargeted untarget sent),
    // hide the dialog and its buttons, every other player untargetable.
    virtual void Activate(bool activate);
    // The OK button's Activate, the dismiss button's Activate, shown := show.
    virtual void InitDialog(bool show);

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // Cancels the current target without an action (its cards unselectable, its targeted flag cleared)
    // and hides the dialog; the dialog stays active.
    void DismissBtnClicked() override;

    PlayerBase* GetTargetPlayer() const { return mTargetPlayer.load(); }
    // Whether the last activation found any player to target. Phases read it right after activating and
    // skip the skill when it is false.
    bool GetHasValidCandidate() const { return mHasValidCandidate.load(); }

    const ComponentAttributeTable& GetAttributeTable() const override;

protected:
    // Deferred construction for dialogs that make their own buttons (see YesNoDialogBase).
    PlayerTargetedDialogBase(const std::string& id, IGameplayInstance* instance, DeferConstructor);

    // Releases the target without sending anything: its cards become unselectable and its targeted flag
    // is cleared.
    void ReleaseTargetLocally();
    void StopListening();

    std::atomic<PlayerBase*> mTargetPlayer{nullptr};
    std::atomic<bool> mHasValidCandidate{false};
    std::atomic<bool> mIsListening{false};
};

// The Classic dialogs that pick cards from the targeted player's hand: when the target changes, the old
// target's cards become unselectable and the new target's selectable.
class SelectCardDialog : public PlayerTargetedDialogBase {
public:
    SelectCardDialog(const std::string& id, IGameplayInstance* instance);

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    void DismissBtnClicked() override;
    // Confirming ends the dialog's part in the phase.
    void OKBtnClicked() override;

protected:
    SelectCardDialog(const std::string& id, IGameplayInstance* instance, DeferConstructor);
};

} // namespace GameplayEngine
