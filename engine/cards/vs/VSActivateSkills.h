#pragma once

#include <memory>
#include <string>

#include "engine/cards/CardMoveInfo.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/SceneCardSelectFilter.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/vs/VSSkillSupport.h"

namespace GameplayEngine {

class DialogBase;
class PlayerBase;
class RobDialog;

namespace Actions {
class VSPileCardRemoveAction;
}

namespace Cards {

class CardBase;
class ICard;

// The VS skills a card uses on the board in the turn after it was played (the trigger-activate step asks
// every freshly presented card of the player). Each skill queues its actor phase on the card owner's
// client and its waiting phase, waiting for the card's owner, on every other client (see
// QueuedSkillBase::SkillQueued); the phases make the choices and the skills apply what their actions
// carry, on every client alike.
//
// Events and their arguments, as the phases read them:
//   OnSkillVSAuditProcessed / OnSkillVSAuditTargeted / OnSkillVSAuditResult:
//   [std::shared_ptr<VSAuditSkillInfo>] OnSkillVSBeheadProcessed: [CardBase* discarded card, null when none
//   was chosen] OnSkillVSRectifyHandled: [std::shared_ptr<Actions::VSRectifyResultAction>]
//   OnSkillVSPileCardRemoveHandled: [std::shared_ptr<Actions::VSPileCardRemoveAction>]
//   OnSkillVSSlutHandled: [std::shared_ptr<Actions::VSSlutResultAction>]
//   OnSkillRobResult: none

// Names a card category against the opponent, who must discard a card of that category from hand or
// board.
class VSAuditSkill : public VSOwnerPhasesSkill<VSActivateSkill, VSAuditSkill> {
public:
    VSAuditSkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSAuditSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSAuditStartPhase";
    static constexpr const char* WAITER_PHASE = "WaitForVSAuditStartPhase";
    static constexpr const char* DIALOG_SUFFIX = "_VSAuditDialog";
    static constexpr const char* BUTTON_SET_SUFFIX = "_DiscardCardButtonSet";

    // VSAuditProcessAction (starts the use), VSAuditResultAction (the target's answer) and
    // VSAuditEndAction (ends the use); anything else goes to the component base afterwards.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // Ends the use: a VSAuditEndAction addressed to the skill, for local digestion and the server. Every
    // client reaches this point (after the discard move or at once for a failed audit), but only the
    // audited player's client sends the action, so that each client digests the end exactly once; the
    // others receive it through the server. An audit with no use under way sends it from every client
    // that gets here.
    static void OnAuditEnd(IGameplayInstance* instance, VSAuditSkill* skill);
    // The discard move's end continuation: arguments [VSAuditSkill*].
    static void CardDiscardEndCallback(IGameplayInstance* instance, const CardMoveArgumentList& arguments);

    std::shared_ptr<VSAuditSkillInfo> GetVSAuditSkillInfo() const { return mVSAuditSkillInfo; }
    DialogBase* GetVSAuditDialog() const { return mVSAuditDialog.get(); }
    DialogBase* GetVSAuditDiscardCardButtonSet() const { return mVSAudiDiscardCardButtonSet.get(); }

    std::unique_ptr<DialogBase> mVSAuditDialog;
    std::unique_ptr<DialogBase> mVSAudiDiscardCardButtonSet;
    // The use under way, from its process action to its end action; none otherwise.
    std::shared_ptr<VSAuditSkillInfo> mVSAuditSkillInfo;
};

// Discards a chosen card of the board.
class VSBeheadSkill : public VSOwnerPhasesSkill<VSActivateSkill, VSBeheadSkill> {
public:
    VSBeheadSkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSBeheadSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSBeheadPhase";
    static constexpr const char* WAITER_PHASE = "WaitForVSBeheadPhase";
    static constexpr const char* DIALOG_SUFFIX = "_VSBeheadDialog";

    // The component base first; then a VSBeheadProcessAction sends its card to its owner's discard pile
    // (only the card owner's client starts the move) and, once the move has completed on this client,
    // delivers OnSkillVSBeheadProcessed. A process action that names no card (or a card this client does
    // not know) delivers the event at once with no card, so the phases on every client end.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // Arguments [CardBase*]: delivered to the owner seat's turn as they are.
    static void CardDiscardEndCallback(IGameplayInstance* instance, const CardMoveArgumentList& arguments);

    DialogBase* GetVSBeheadDialog() const { return mVSBeheadDialog.get(); }

    std::unique_ptr<DialogBase> mVSBeheadDialog;
};

// Removes the cards of one pile that pass the skill's filter. Attribute keys: TargetPile, TargetMaxHPType
// and the card filter's keys.
class VSPileCardRemoveASkill : public VSOwnerPhasesSkill<VSActivateSkill, VSPileCardRemoveASkill> {
public:
    enum class TargetPileType { None = 0, CurrentScene = 1, OppoHand = 2, OwnerHand = 3 };
    enum class TargetHPType { None = 0, SourceCard = 1 };

    VSPileCardRemoveASkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSPileCardRemoveASkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillPileCardRemovePhase";
    static constexpr const char* WAITER_PHASE = "WaitForPileCardRemovePhase";

    // The items (split at ";") go to the filter; TargetPile and TargetMaxHPType set the two types from a
    // member name or number. A value that names no member, or a key of the two without ":", is a data
    // error (QVException). The whole-number grammar of the other skills is not applied.
    void InitAttributes(const std::string& attributeInfo) override;

    // Called at the start of both phases. Only the client that can see the target pile builds the list:
    // the opponent's client for OppoHand, the source card owner's client otherwise; it sends a
    // VSPileCardRemoveAction with the pile and the filter's selectable cards of it (for local digestion
    // and the server). With TargetMaxHPType SourceCard the filter's highest HP becomes the source card's
    // current HP first (so only cards with less HP pass). Other clients send nothing.
    void TriggerSkill(ICard* sourceCard);
    // The component base first; then a VSPileCardRemoveAction goes to the pile utility, which moves the
    // cards on the client that performs the moves (the owner of a named hand pile, else the client whose
    // owner seat is in SkillPileCardRemovePhase) and delivers OnSkillVSPileCardRemoveHandled everywhere.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // The pile TriggerSkill would take for the source card on this client (null for None or when the card
    // lies in no pile).
    ICardPileBase* GetTargetPile(ICard* sourceCard) const;

    static TargetPileType ParseTargetPileType(const std::string& value);
    static TargetHPType ParseTargetHPType(const std::string& value);

    TargetPileType mTargetPileType = TargetPileType::CurrentScene;
    TargetHPType mTargetMaxHPType = TargetHPType::None;
    SceneCardSelectFilter mSceneCardSelectFilter;
};

// Sends chosen cards of one scene to their owners' discard piles.
class VSRectifySkill : public VSOwnerPhasesSkill<VSActivateSkill, VSRectifySkill> {
public:
    VSRectifySkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSRectifySkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSRectifyPhase";
    static constexpr const char* WAITER_PHASE = "WaitForVSRectifyPhase";
    static constexpr const char* DIALOG_PREFIX = "VSRectifyDialog_";

    // The component base first; then a VSRectifyResultAction arms the scene's move-end continuation
    // (OnSkillVSRectifyHandled with the action) and, on the client whose owner seat is in
    // SkillVSRectifyPhase, moves the chosen cards grouped by their owners' discard piles as one broadcast
    // move. A result that names no card moves nothing, so the event is delivered at once on every client.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // Arguments [std::shared_ptr<Actions::VSRectifyResultAction>].
    static void RectifyCardDiscardEndCallback(IGameplayInstance* instance,
                                              const CardMoveArgumentList& arguments);

    DialogBase* GetVSRectifyDialog() const { return mVSRectifyDialog.get(); }

    std::unique_ptr<DialogBase> mVSRectifyDialog;
};

// Takes a card of the target's hand and gives one back; no hit points change.
class VSRobSkill : public VSActivateSkill, public IRobSkill {
public:
    VSRobSkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSRobSkill() override;

    static constexpr const char* ACTOR_PHASE = "VSSkillRobPhase";
    static constexpr const char* WAITER_PHASE = "VSWaitForRobPhase";
    static constexpr const char* DIALOG_SUFFIX = "_RobDialog";
    static constexpr const char* RESULT_TIP = "STRING_SKILL_VS_ROB_RESULT";

    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard* sourceCard) override;
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard* sourceCard) override;
    // The component base first; then a RobEndsAction shows the rob tip on the target's client and
    // delivers OnSkillRobResult.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    std::string GetSelectedCardID() const override;
    RobDialog* GetRobDialog() const override { return mRobDialog.get(); }
    PlayerBase* GetSourcePlayer() const override { return mSourcePlayer; }
    PlayerBase* GetTargetPlayer() const override { return mTargetPlayer; }
    void SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) override;

    ICard* mSelectedCard = nullptr;
    // The robbed card's ID, kept apart from the pointer: a hidden card's object is made again in its real
    // class when its identity arrives, and the ID is what outlives that.
    std::string mSelectedCardID;
    PlayerBase* mSourcePlayer = nullptr;
    PlayerBase* mTargetPlayer = nullptr;
    // The rob dialog, under the property ID skill ID + DIALOG_SUFFIX, bound to this skill.
    std::unique_ptr<RobDialog> mRobDialog;
};

// Wins over an opponent's card on a scene.
class VSSlutSkill : public VSOwnerPhasesSkill<VSActivateSkill, VSSlutSkill> {
public:
    VSSlutSkill(const std::string& skillID, IGameplayInstance* instance);
    ~VSSlutSkill() override;

    static constexpr const char* ACTOR_PHASE = "SkillVSSlutPhase";
    static constexpr const char* WAITER_PHASE = "WaitForVSSlutPhase";
    static constexpr const char* DIALOG_PREFIX = "VSSlutDialog_";

    // The component base first; then a VSSlutResultAction changes the card's owner on its scene and
    // delivers OnSkillVSSlutHandled with the action.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    DialogBase* GetVSSlutDialog() const { return mVSSlutDialog.get(); }

    std::unique_ptr<DialogBase> mVSSlutDialog;
};

} // namespace Cards
} // namespace GameplayEngine
