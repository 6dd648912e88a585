#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/actions/VSAuditResultAction.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/PresentSkill.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {

class BeheadDialog;
class InformerDialog;
class InformerDiscardCardButtonSet;
class InspectDialog;
class InspectResultDialog;
class PlayerBase;
class RectifySkillResultDialog;
class RobDialog;
class SlutDialog;

namespace Actions {
class BeheadResultAction;
class InformerResultAction;
class InspectResultAction;
class RectifyResultAction;
} // namespace Actions

namespace Cards {

class CardBase;
class ICard;
class PresentSkill;

// A skill phase that wants to know the skill and the presented card it runs for implements this; the
// Classic present skills build their phases by class name through the phase registry (which only passes
// the presenting player and the instance) and then hand the rest over here.
class IClassicSkillPhaseBinding {
public:
    virtual ~IClassicSkillPhaseBinding() = default;

    // skill is null for the waiting phases that receive no skill.
    virtual void BindClassicSkill(PresentSkill* skill, PlayerBase* presentingPlayer,
                                  const std::string& cardRealType) = 0;
};

// Shared parts of the Classic present skills: the phase start, the seat lookups and the hit-point change.
class ClassicPresentSkillSupport {
public:
    // Builds the phase class of that simple name (actor phase on the presenting client, waiting phase
    // elsewhere) and inserts it into the owner seat's turn. A phase class that is not registered, or an
    // instance without an owner seat, is reported with a logged assertion and starts nothing; the
    // return value tells whether a phase was inserted.
    static bool StartSkillPhase(PresentSkill& skill, const std::string& phaseClass,
                                PlayerBase* presentingPlayer, CardBase* card, bool bindSkill);
    // Whether the presenting player is this client's owner seat.
    static bool IsOwnerSeat(const GameBaseObject& object, const PlayerBase* player);
    static PlayerBase* GetOwnerSeat(const GameBaseObject& object);
    // The seat of that ID among the match's players, or null.
    static PlayerBase* FindPlayer(const GameBaseObject& object, const std::string& playerID);
    // The card component of that ID, or null.
    static CardBase* FindCard(const GameBaseObject& object, const std::string& cardID);
    // Adds the change through the seat's HP component, so it is clamped and reported like every change.
    static void ChangeHP(PlayerBase* player, int change);
    // Delivers the event to the owner seat's turn; without an owner seat, a logged assertion.
    static void DeliverToOwnerTurn(const GameBaseObject& object, TurnBindFunctions event);
    // The record the skill's numbers come from: its source card's.
    static const ClassicCardBaseInfo* SourceRecord(const SkillBase& skill);
};

// Discards one of the target's hand cards chosen by the server; the target loses the Behead card's attack
// for a strong card, the source recovers for a weak one, and beheading the King hurts the source.
class Behead : public SingleTargetPresentSkill {
public:
    Behead(const std::string& skillID, IGameplayInstance* instance);
    ~Behead() override;

    static constexpr const char* DIALOG_PROPERTY_ID = "Behead_BeheadDialog";

    void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    void SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer);
    void SkillResult(const Actions::BeheadResultAction& action);
    void SetInfo(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // Shows or hides the dialog (the behead phase reaches the dialog directly).
    void ActivateBeheadDialog(bool activate);
    BeheadDialog* GetBeheadDialog() const { return mBeheadDialog.get(); }

    ICard* mTargetCard = nullptr;
    PlayerBase* mSourcePlayer = nullptr;
    PlayerBase* mTargetPlayer = nullptr;
    std::unique_ptr<BeheadDialog> mBeheadDialog;
};

// Names a card category of the target's hand; the target gives up a card of it (or answers with a hold
// skill).
class Informer : public SingleTargetPresentSkill {
public:
    Informer(const std::string& skillID, IGameplayInstance* instance);
    ~Informer() override;

    void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    // With initiative: sends the process action; without: stores the use and tells the owner seat's turn.
    void SkillProcess(bool bInitiative, CategoryName category, PlayerBase* sourcePlayer,
                      PlayerBase* targetPlayer);
    // With initiative: queues the result for local digestion and the server; without: applies it.
    void SkillResult(bool bInitiative, const std::shared_ptr<Actions::InformerResultAction>& action);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    void ResetInfo();
    void ActivateInformerDialog(bool activate);
    void ActivateInformerDiscardCardBtnSet(bool activate, PlayerBase* sourcePlayer, PlayerBase* targetPlayer,
                                           CategoryName category);
    InformerDialog* GetInformerDialog() const { return mInformerDialog.get(); }
    InformerDiscardCardButtonSet* GetInformerDiscardCardBtnSet() const {
        return mInformerDiscardCardBtnSet.get();
    }

    // The result the discard choice of the target makes: Success with +recovery / -attack of the
    // informer's source card and the chosen card, or the given failure type with no changes.
    std::shared_ptr<Actions::InformerResultAction>
    BuildResult(Actions::VSAuditResultAction::ResultType result, ICard* chosenCard) const;

    // The informer use under way in the instance (a category has been named), or null.
    static Informer* FindUseUnderWay(IGameplayInstance* instance);

    CategoryName mTargetCardCategory = CategoryName::MaxCatCount;
    PlayerBase* mSourcePlayer = nullptr;
    PlayerBase* mTargetPlayer = nullptr;
    std::unique_ptr<InformerDialog> mInformerDialog;
    std::unique_ptr<InformerDiscardCardButtonSet> mInformerDiscardCardBtnSet;

protected:
    virtual const char* StartLogLine() const { return "Informer Skill Start!"; }
    virtual const char* ActorPhaseClass() const { return "SkillInformerStartPhase"; }
    virtual const char* WaitPhaseClass() const { return "WaitForSkillInformerProcessPhase"; }
};

class StrongInformer : public Informer {
public:
    using Informer::Informer;
    ~StrongInformer() override;

protected:
    const char* StartLogLine() const override { return "Strong Informer Skill Start!"; }
    const char* ActorPhaseClass() const override { return "SkillStrongInformerStartPhase"; }
    const char* WaitPhaseClass() const override { return "WaitForStrongInformerProcessPhase"; }
};

// Looks at one of the target's hand cards, chosen and revealed by the server.
class Inspect : public SingleTargetPresentSkill {
public:
    Inspect(const std::string& skillID, IGameplayInstance* instance);
    ~Inspect() override;

    void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    void SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer);
    void SkillResult(const Actions::InspectResultAction& action);
    void SetInfo(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    void ActivateInspectDialog(bool activate);
    InspectDialog* GetInspectDialog() const { return mInspectDialog.get(); }
    InspectResultDialog* GetInspectResultDialog() const { return mInspectResultDialog.get(); }

    ICard* mTargetCard = nullptr;
    PlayerBase* mSourcePlayer = nullptr;
    PlayerBase* mTargetPlayer = nullptr;
    std::unique_ptr<InspectDialog> mInspectDialog;
    std::unique_ptr<InspectResultDialog> mInspectResultDialog;
};

// Takes one of the target's hand cards and gives one back.
class Rob : public SingleTargetPresentSkill, public IRobSkill {
public:
    Rob(const std::string& skillID, IGameplayInstance* instance);
    ~Rob() override;

    void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    std::string GetSelectedCardID() const override;
    RobDialog* GetRobDialog() const override { return mRobDialog.get(); }
    void ActivateRobDialog(bool activate);
    PlayerBase* GetSourcePlayer() const override { return mSourcePlayer; }
    PlayerBase* GetTargetPlayer() const override { return mTargetPlayer; }
    void SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) override;
    void SetInfo(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer);
    void RobReset();

    // The (source, target) changes of a rob: +recovery / -attack of the Rob card when the returned card is
    // of another class than the taken one, nothing when both are of one class.
    static std::pair<int, int> CalcHPChanges(const ClassicCardBaseInfo& robRecord,
                                             const ClassicCardBaseInfo& takenRecord,
                                             const ClassicCardBaseInfo& returnedRecord);

    ICard* mSelectedCard = nullptr;
    // The robbed card's ID, kept apart from the pointer: the card object is made again in its real class
    // when its identity arrives, and the ID is what outlives that.
    std::string mSelectedCardID;
    PlayerBase* mSourcePlayer = nullptr;
    PlayerBase* mTargetPlayer = nullptr;
    std::unique_ptr<RobDialog> mRobDialog;
};

// Takes up to mCardListLimit of the target's hand cards; heals the source and hurts the target.
class Slut : public SingleTargetPresentSkill {
public:
    Slut(const std::string& skillID, IGameplayInstance* instance);
    ~Slut() override;

    void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    bool SkillHasNoTargetCalc(PlayerBase* cardOwner) override;
    void SkillProcess(std::deque<ICard*> targetCards, PlayerBase* sourcePlayer, PlayerBase* targetPlayer);
    void SetInfo(std::deque<ICard*> targetCards, PlayerBase* sourcePlayer, PlayerBase* targetPlayer);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    double GetSkillRate() const { return 1.0; }
    void ActivateSlutDialog(bool activate);
    SlutDialog* GetSlutDialog() const { return mSlutDialog.get(); }
    bool IsCountdownSlut() const { return mIsCountdownSkill; }

    std::deque<ICard*> mTargetCardList;
    PlayerBase* mSourcePlayer = nullptr;
    PlayerBase* mTargetPlayer = nullptr;
    int mCardListLimit = 1;
    int addCardCount = 0;
    bool mIsStrong = false;

protected:
    // The strong form's constructor: limit 2, counted among the countdown skills.
    Slut(const std::string& skillID, IGameplayInstance* instance, bool strong);
    // Sets the limit and builds the dialog of that limit: a base constructor cannot reach an override, so
    // the strong form's settings come in through the flag of the constructor.
    void Constructor();
    // Sends the end of the use with the (strong: doubled) recovery and attack.
    void SendEnds(const std::string& targetPlayerID);

    std::string mDialogPropertyID;
    std::unique_ptr<SlutDialog> mSlutDialog;
};

class StrongSlut : public Slut {
public:
    StrongSlut(const std::string& skillID, IGameplayInstance* instance);
    ~StrongSlut() override;
};

// Every player gives up cards chosen by the server; the source recovers.
class RectifySkill : public AOEPresentSkill {
public:
    RectifySkill(const std::string& skillID, IGameplayInstance* instance);
    ~RectifySkill() override;

    void SkillStartImpl(PlayerBase* cardOwner, CardBase* card, bool bInitiative) override;
    void SkillProcess(PlayerBase* sourcePlayer);
    void SkillResult(const Actions::RectifyResultAction& action);
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // Opens the result dialog for that many milliseconds.
    void ActivateRectifyDialog(bool activate, int timeoutInterval);
    RectifySkillResultDialog* GetResultDialog() const { return mResultDialog.get(); }

    PlayerBase* mSourcePlayer = nullptr;
    std::vector<DiscardResult> mDiscardResultList;
    std::unique_ptr<RectifySkillResultDialog> mResultDialog;
};

} // namespace Cards
} // namespace GameplayEngine
