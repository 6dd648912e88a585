#pragma once

#include <memory>
#include <string>

#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/SkillPhaseBase.h"

namespace GameplayEngine {

class BeheadDialog;
class PlayerBase;

// The phase chains of the Classic Behead, Inspect, Slut (and strong Slut) and Rectify. The skill inserts
// the actor phase on the client of the presenting seat and the waiter phase on every other client; the
// actor chain follows the dialog and the server's result, the waiters wait for the result. Every phase
// also ends on OnSkipSkill (see CardSkillPhaseBase).
//
// The skills make their phases by class name (actor phases from the instance, waiter phases from the
// acting seat and the instance) and hand over the skill and the card type through
// IClassicSkillPhaseBinding.

// A waiter phase of these chains: it only carries the acting seat and the card type.
class ClassicSkillWaitPhase : public WaitCardSkillPhaseBase, public Cards::IClassicSkillPhaseBinding {
public:
    using WaitCardSkillPhaseBase::WaitCardSkillPhaseBase;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase* presentingPlayer,
                          const std::string& cardRealType) override;
};

// ---- Behead ----

class SkillBeheadPhase : public CardSkillPhaseBase,
                         public IAISupportPhase,
                         public Cards::IClassicSkillPhaseBinding {
public:
    explicit SkillBeheadPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Targets the lowest-HP opponent and picks one of its cards at random.
    void PhaseAISupport(PlayerBase* owner) override;
    void BindClassicSkill(Cards::PresentSkill*, PlayerBase*, const std::string&) override {}

    BeheadDialog* GetBeheadDialog() const { return mBeheadDialog; }

private:
    BeheadDialog* mBeheadDialog = nullptr;
};

class SkillBeheadWaitResultPhase : public CardSkillPhaseBase {
public:
    explicit SkillBeheadWaitResultPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

class WaitForBeheadPhase : public ClassicSkillWaitPhase {
public:
    WaitForBeheadPhase(PlayerBase* currentProcessPlayer, std::string cardType, IGameplayInstance* instance);
    WaitForBeheadPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// ---- Inspect ----

class SkillInspectPhase : public CardSkillPhaseBase,
                          public IAISupportPhase,
                          public Cards::IClassicSkillPhaseBinding {
public:
    explicit SkillInspectPhase(IGameplayInstance* instance, Cards::Inspect* inspect = nullptr);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) override;

private:
    Cards::Inspect* mInspect;
};

class SkillInspectWaitResultPhase : public CardSkillPhaseBase {
public:
    SkillInspectWaitResultPhase(IGameplayInstance* instance, Cards::Inspect* inspect);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;

private:
    Cards::Inspect* mInspect;
};

// The inspector looks at the card until it confirms; a face-down card it saw is hidden again afterwards.
class SkillInspecCompletePhase : public CardSkillPhaseBase, public IAISupportPhase {
public:
    SkillInspecCompletePhase(IGameplayInstance* instance, Cards::Inspect* inspect);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;

private:
    Cards::Inspect* mInspect;
};

class WaitForInspectPhase : public ClassicSkillWaitPhase {
public:
    WaitForInspectPhase(PlayerBase* currentProcessPlayer, std::string cardType, IGameplayInstance* instance);
    WaitForInspectPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// ---- Slut ----

class SkillSlutPhase : public CardSkillPhaseBase,
                       public IAISupportPhase,
                       public Cards::IClassicSkillPhaseBinding {
public:
    explicit SkillSlutPhase(IGameplayInstance* instance, Cards::Slut* slut = nullptr);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Picks one card of the lowest-HP opponent at random; the strong form also the next card of the hand.
    void PhaseAISupport(PlayerBase* owner) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) override;

    bool IsCountdown() const { return mIsCountdown; }

private:
    Cards::Slut* mSlut;
    bool mIsCountdown;
};

class SkillSlutWaitResultPhase : public CardSkillPhaseBase {
public:
    explicit SkillSlutWaitResultPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

class WaitForSlutPhase : public ClassicSkillWaitPhase {
public:
    WaitForSlutPhase(PlayerBase* currentProcessPlayer, std::string cardType, IGameplayInstance* instance);
    WaitForSlutPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// ---- Rectify ----

class SkillRectifyPhase : public CardSkillPhaseBase, public Cards::IClassicSkillPhaseBinding {
public:
    explicit SkillRectifyPhase(IGameplayInstance* instance, Cards::RectifySkill* rectify = nullptr);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) override;

private:
    Cards::RectifySkill* mRectify;
};

// Waits for the result dialog to close (its dismiss button, or its own timer).
class SkillRectifyEndPhase : public CardSkillPhaseBase, public IAISupportPhase {
public:
    SkillRectifyEndPhase(IGameplayInstance* instance, Cards::RectifySkill* rectify);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    void PhaseAISupport(PlayerBase* owner) override;

private:
    Cards::RectifySkill* mRectify;
};

class WaitForRectifyPhase : public ClassicSkillWaitPhase {
public:
    WaitForRectifyPhase(PlayerBase* currentProcessPlayer, std::string cardType, IGameplayInstance* instance);
    WaitForRectifyPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// The computer-support move of the targeted skills: the acting seat's skill target, a random position of
// its hand (and, with pickTwo and at least two cards, the next position too), then the OK button.
namespace ClassicSkillSupport {
void TargetAndPickCards(TurnPhaseBase& phase, PlayerBase* owner, const std::string& okButtonID, bool pickTwo);
} // namespace ClassicSkillSupport

} // namespace GameplayEngine
