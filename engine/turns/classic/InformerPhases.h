#pragma once

#include <memory>
#include <string>

#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/SkillPhaseBase.h"

namespace GameplayEngine {

class PlayerBase;

// The phase chains of the Classic Informer on the three kinds of client: the acting player's (name a
// target and a category, then wait for the reaction), the target's (give up a card) and everybody
// else's (look on). The strong informer runs the informer twice in a row. The per-use data (category,
// source, target, dialogs) lives in the Informer skill object; the phases read it.

// Acting client: the category dialog.
class SkillInformerStartPhase : public CardSkillPhaseBase,
                                public IAISupportPhase,
                                public Cards::IClassicSkillPhaseBinding {
public:
    explicit SkillInformerStartPhase(IGameplayInstance* instance, Cards::Informer* informer = nullptr);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Asks the computer player to choose among every (opponent, category) pair.
    void PhaseAISupport(PlayerBase* owner) override;
    // No choice came back: the skill is skipped.
    void PhaseAISupportFallback(PlayerBase* owner) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) override;

    Cards::Informer* GetInformer() const { return mInformer; }

private:
    Cards::Informer* mInformer;
};

// Acting client: waits for the target's answer.
class SkillInformerWaitTargetReactionPhase : public CardSkillPhaseBase {
public:
    SkillInformerWaitTargetReactionPhase(IGameplayInstance* instance, Cards::Informer* informer);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;

    PlayerBase* GetTargetedPlayer() const { return mTargetedPlayer; }

private:
    Cards::Informer* mInformer;
    PlayerBase* mTargetedPlayer = nullptr;
};

// Every other client: is this client's owner the target?
class WaitForSkillInformerProcessPhase : public WaitCardSkillPhaseBase,
                                         public Cards::IClassicSkillPhaseBinding {
public:
    WaitForSkillInformerProcessPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                     IGameplayInstance* instance, Cards::Informer* informer);
    WaitForSkillInformerProcessPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase* presentingPlayer,
                          const std::string& cardRealType) override;

    Cards::Informer* GetInformer() const { return mInformer; }

private:
    Cards::Informer* mInformer;
};

// The target's client: the discard button set.
class SkillInformerTaregetedPhase : public WaitCardSkillPhaseBase, public IAISupportPhase {
public:
    SkillInformerTaregetedPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                IGameplayInstance* instance, Cards::Informer* informer);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Gives up a highlighted Maid when there is one, else the last highlighted card; dismisses without any.
    void PhaseAISupport(PlayerBase* owner) override;

private:
    Cards::Informer* mInformer;
};

// The clients of the other players: look on until the result.
class WaitForSkillInformerResultPhase : public WaitCardSkillPhaseBase {
public:
    WaitForSkillInformerResultPhase(PlayerBase* currentProcessPlayer, std::string cardType,
                                    IGameplayInstance* instance, Cards::Informer* informer);
    PhaseEventList PhaseStart(PlayerBase* owner) override;

private:
    Cards::Informer* mInformer;
};

// The strong informer on the acting client: two informer runs, one after the other. Not a skill phase:
// each run handles its own skip.
class SkillStrongInformerStartPhase : public TurnPhaseBase, public Cards::IClassicSkillPhaseBinding {
public:
    explicit SkillStrongInformerStartPhase(IGameplayInstance* instance, Cards::Informer* informer = nullptr);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) override;

private:
    Cards::Informer* mInformer;
};

// Its twin on every other client.
class WaitForStrongInformerProcessPhase : public WaitPhaseBase, public Cards::IClassicSkillPhaseBinding {
public:
    WaitForStrongInformerProcessPhase(PlayerBase* currentProcessPlayer, Cards::Informer* informer,
                                      std::string cardType, IGameplayInstance* instance);
    WaitForStrongInformerProcessPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    void BindClassicSkill(Cards::PresentSkill* skill, PlayerBase* presentingPlayer,
                          const std::string& cardRealType) override;

private:
    Cards::Informer* mInformer;
    std::string mCardType;
};

} // namespace GameplayEngine
