#pragma once

#include <memory>
#include <string>

#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/SkillPhaseBase.h"

namespace GameplayEngine {

class PlayerBase;

namespace Cards {
class CardBase;
class SkillBase;
} // namespace Cards

// The rob (Classic Rob and VS rob, both IRobSkill): the acting client chooses the target and the card,
// waits until the robbed card has arrived in its hand and chooses a card to give back; every other client
// waits until the rob has ended. Every phase also ends on OnSkipSkill.

class SkillRobPhase : public CardSkillPhaseBase,
                      public IAISupportPhase,
                      public Cards::IClassicSkillPhaseBinding {
public:
    explicit SkillRobPhase(IGameplayInstance* instance, Cards::IRobSkill* rob = nullptr);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Targets the acting seat's skill target and picks one of its cards at random.
    void PhaseAISupport(PlayerBase* owner) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) override;

    Cards::IRobSkill* GetRobSkill() const { return mRob; }

protected:
    Cards::IRobSkill* mRob;
};

// Waits until the robbed card is in the acting seat's hand with its identity known, however the server's
// add and the robbed seat's move of the card into this hand are ordered; each hand event before that
// starts the wait again.
class SkillRobWaitForAddedCardPhase : public CardSkillPhaseBase {
public:
    SkillRobWaitForAddedCardPhase(IGameplayInstance* instance, Cards::IRobSkill* rob);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;

private:
    bool HasRobbedCardArrived(PlayerBase* owner) const;

    bool mSeenAdd = false;
    bool mSeenMove = false;

    Cards::IRobSkill* mRob;
};

class SkillRobWaitResultPhase : public CardSkillPhaseBase, public IAISupportPhase {
public:
    SkillRobWaitResultPhase(IGameplayInstance* instance, Cards::IRobSkill* rob);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Gives back the acting seat's lowest-scoring real card.
    void PhaseAISupport(PlayerBase* owner) override;

private:
    Cards::IRobSkill* mRob;
};

class WaitForRobPhase : public WaitCardSkillPhaseBase, public Cards::IClassicSkillPhaseBinding {
public:
    WaitForRobPhase(PlayerBase* currentProcessPlayer, std::string cardType, IGameplayInstance* instance);
    WaitForRobPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase* presentingPlayer,
                          const std::string& cardRealType) override;
};

// The VS rob's phases: the Classic chain with the source card and skill the VS table screen asks for. No
// validity test and no skipped-skill tip.
class VSSkillRobPhase : public SkillRobPhase, public IVSCardSkillInterface {
public:
    VSSkillRobPhase(Cards::CardBase* sourceCard, Cards::IRobSkill* rob, IGameplayInstance* instance);
    Cards::CardBase* GetSourceCard() const override { return mSourceCard; }
    // The rob skill seen as a skill; none when it is not one.
    Cards::SkillBase* GetSourceSkill() const override;

private:
    Cards::CardBase* mSourceCard;
};

class VSWaitForRobPhase : public WaitForRobPhase, public IVSCardSkillInterface {
public:
    VSWaitForRobPhase(PlayerBase* currentProcessPlayer, Cards::CardBase* sourceCard, Cards::IRobSkill* rob,
                      std::string cardType, IGameplayInstance* instance);
    Cards::CardBase* GetSourceCard() const override { return mSourceCard; }
    Cards::SkillBase* GetSourceSkill() const override { return mSourceSkill; }

private:
    Cards::CardBase* mSourceCard;
    Cards::SkillBase* mSourceSkill;
};

} // namespace GameplayEngine
