/*
 * Declares the phases as small classes whose base decides which side they run on and which pile
 * the source card must still be in. The phases that only seize power share one template and differ
 * in their start method, which supplies the tip. The others also override PhaseEndInternal when
 * they have to read a result or choose the next phase. Expedition and Inspect run as chains of two
 * phases on each side, and both sides must move along their chain on the same events.
 */
#pragma once

#include <string>

#include "engine/foundation/QVString.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/SkillPhaseBase.h"

namespace GameplayEngine {

// The phases of the VS skills that run after their card entered a pile: the scene-enter skills
// (Expedition, Heal, Inspect, Respect, Revive) end at once when the card has left the board, the
// discard-enter skills (Assassinate, People Rage, Shame) when it has left the discard pile. Each runs as an
// actor phase on one client and a waiter phase on the others (Heal: the same phase everywhere).

// A phase that seizes power (or waits for it) with a tip and then waits for OnSeizePowerEnd.
template <class Base>
class VSSeizePowerPhaseBase : public Base {
public:
    using Base::Base;

protected:
    // Seizes power when asked, shows the tip and waits for the seize-power end.
    PhaseEventList SeizePowerAndWait(bool seize, const std::string& tipKey, const QVArgList& args);
};

// Acting side of Respect: seizes power for the card's owner and waits for the end of it.
class SkillVSRespectActionPhase : public VSSeizePowerPhaseBase<VSSceneCardSkillPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// Waiting side of Respect: shows its own tip and waits for the same end event without seizing
// anything.
class SkillVSRespectActionWaitPhase : public VSSeizePowerPhaseBase<VSWaitSceneCardSkillPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// Acting side of People Rage, bound to the discard pile through its base.
class SkillVSPeopleRageActionPhase : public VSSeizePowerPhaseBase<VSDiscardSkillPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// Waiting side of People Rage; it leaves the seizure to the acting client.
class SkillVSPeopleRageActionWaitPhase : public VSSeizePowerPhaseBase<VSDiscardSkillWaitPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// Acting side of Shame; its tip names the card's owner as well as the card.
class SkillVSShameActionPhase : public VSSeizePowerPhaseBase<VSDiscardSkillPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// Waiting side of Shame, released by the same event as the acting side.
class SkillVSShameActionWaitPhase : public VSSeizePowerPhaseBase<VSDiscardSkillWaitPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// Second phase of Expedition on the acting side, built only after a success.
class VSExpeditionSeizePowerPhase : public VSSeizePowerPhaseBase<VSSceneCardSkillPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// Second phase of Expedition on the waiting side; it keeps the acting player so that its tip can
// name them.
class VSExpeditionWaitSeizePowerPhase : public VSSeizePowerPhaseBase<VSWaitSceneCardSkillPhaseBase> {
public:
    using VSSeizePowerPhaseBase::VSSeizePowerPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// ---- Expedition: the opponent's hand decides ----

class VSExpeditionActionPhase : public VSSceneCardSkillPhaseBase {
public:
    using VSSceneCardSkillPhaseBase::VSSceneCardSkillPhaseBase;
    // Waits for the success or failure that the opponent's client works out.
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    // Returns the seize-power phase on success and null otherwise, which ends the skill.
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class VSExpeditionTargetedPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    using VSWaitSceneCardSkillPhaseBase::VSWaitSceneCardSkillPhaseBase;
    // Looks through the owner's hand, broadcasts the outcome and then waits for it like the acting
    // side.
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    // Returns the waiting seize-power phase on success, so that it pairs with the acting side's
    // next phase.
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

// ---- Heal: the same phase on every client ----

class SkillVSHealActionPhase : public VSSceneCardSkillPhaseBase {
public:
    using VSSceneCardSkillPhaseBase::VSSceneCardSkillPhaseBase;
    // Raises the HP of the other cards in the source card's scene and returns no events, so no end
    // method is needed.
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
};

// ---- Inspect: the inspected player's client chooses the card ----

class SkillVSInspectPhase : public VSSceneCardSkillPhaseBase {
public:
    using VSSceneCardSkillPhaseBase::VSSceneCardSkillPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    // Reveals the chosen card and opens the dialog; a skip returns null before either happens.
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class VSInspectTargetedPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    using VSWaitSceneCardSkillPhaseBase::VSWaitSceneCardSkillPhaseBase;
    // Chooses a card from the owner's hand, at random or among those with the highest HP, and
    // broadcasts it with its record.
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    // Passes the card named by the event to the phase that waits for the confirmation.
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

// Keeps the inspected card on view until it is confirmed; it also supports AI players, who have to
// press the confirm button too.
class SkillVSInspectConfirmedPhase : public VSSceneCardSkillPhaseBase, public IAISupportPhase {
public:
    SkillVSInspectConfirmedPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                                 Cards::CardBase* inspectCard, IGameplayInstance* instance);
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
    // Sends the confirm click for an AI player, and does nothing while no button can be found.
    void PhaseAISupport(PlayerBase* owner) override;

    Cards::CardBase* GetInspectCard() const { return mInspectCard; }

private:
    // Not owned and possibly null; kept so that the end of the phase can turn the card face down
    // again.
    Cards::CardBase* mInspectCard;
};

// Waiting partner of the confirm phase; it has no dialog to close and no button to press.
class VSInspectWaitForConfirmedPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    VSInspectWaitForConfirmedPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                   Cards::SkillBase* skill, Cards::CardBase* inspectCard,
                                   IGameplayInstance* instance);
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;

    Cards::CardBase* GetInspectCard() const { return mInspectCard; }

private:
    // Null when the inspection found no card, which the end of the phase tolerates.
    Cards::CardBase* mInspectCard;
};

// ---- Revive: the acting client chooses ----

class VSReviveActionPhase : public VSSceneCardSkillPhaseBase {
public:
    using VSSceneCardSkillPhaseBase::VSSceneCardSkillPhaseBase;
    // Draws the card, moves it to the hand and broadcasts its ID, in that order.
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    // Chooses between the success and the failure tip by whether the event carries a card.
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class VSReviveWaitPhase : public VSWaitSceneCardSkillPhaseBase {
public:
    using VSWaitSceneCardSkillPhaseBase::VSWaitSceneCardSkillPhaseBase;
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    // Reads the event in the same way as the acting side and ends without a follow-up phase.
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

// ---- Assassinate ----

class SkillVSAssassinateActionPhase : public VSDiscardSkillPhaseBase {
public:
    using VSDiscardSkillPhaseBase::VSDiscardSkillPhaseBase;
    // Seizes power, picks a strongest card of the next player and broadcasts its removal, which is
    // empty when there is none.
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    // Shows what was removed once the removal has been handled.
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

class SkillVSAssassinateWaitPhase : public VSDiscardSkillWaitPhaseBase {
public:
    using VSDiscardSkillWaitPhaseBase::VSDiscardSkillWaitPhaseBase;
    // Announces the skill and waits for the removal that the acting client sends.
    PhaseEventList PhaseStartInternal(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                  const TurnArgumentList& arguments) override;
};

} // namespace GameplayEngine
