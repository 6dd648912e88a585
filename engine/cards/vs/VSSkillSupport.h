#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

class DialogBase;
class GameBaseObject;
class ICardPileBase;
class IGameplayInstance;
class IPlayerBase;
class PlayerBase;
class ScenePileBase;
class TurnPhaseBase;

namespace Cards {

class CardBase;
class ICard;
class SkillBase;

// How the VS skills make the phases and dialogs of the turn layer.
//
// The VS skill phases take the source card and the skill in their constructors (waiting phases also the
// player they wait for), so the phase registry, which makes phases from (seat, instance), cannot build
// them. Each phase class registers a maker here under its simple class name instead, once, next to its
// definition:
//
//     const bool registered = GameplayEngine::Cards::VSSkillPhaseFactory::RegisterActor(
//         "SkillVSBeheadPhase", [](CardBase* card, SkillBase* skill, IGameplayInstance* instance) {
//             return std::make_shared<SkillVSBeheadPhase>(card, dynamic_cast<VSBeheadSkill*>(skill),
//                                                         instance);
//         });
//
// A skill whose phase class has no maker logs an assertion and starts nothing (the turn goes on), the way
// the Classic skills do for a phase class that is not registered.
//
// Makers are registered during static initialisation or by tests; the table is guarded, so any thread may
// register or create.
class VSSkillPhaseFactory {
public:
    using ActorFactory = std::function<std::shared_ptr<TurnPhaseBase>(CardBase* sourceCard, SkillBase* skill,
                                                                      IGameplayInstance* instance)>;
    using WaiterFactory = std::function<std::shared_ptr<TurnPhaseBase>(
        PlayerBase* actingPlayer, CardBase* sourceCard, SkillBase* skill, IGameplayInstance* instance)>;

    // Registers (or replaces) the maker; returns the previous one, empty when there was none. Passing an
    // empty maker removes the class.
    static ActorFactory RegisterActor(const std::string& phaseClass, ActorFactory factory);
    static WaiterFactory RegisterWaiter(const std::string& phaseClass, WaiterFactory factory);

    // Whether a maker is registered for the class.
    static bool HasActor(const std::string& phaseClass);
    static bool HasWaiter(const std::string& phaseClass);

    // The phase made by the class's maker; null, with a logged assertion naming the skill and the class,
    // when none is registered or the maker made nothing.
    static std::shared_ptr<TurnPhaseBase> CreateActor(const std::string& phaseClass, CardBase* sourceCard,
                                                      SkillBase* skill, IGameplayInstance* instance);
    static std::shared_ptr<TurnPhaseBase> CreateWaiter(const std::string& phaseClass,
                                                       PlayerBase* actingPlayer, CardBase* sourceCard,
                                                       SkillBase* skill, IGameplayInstance* instance);
};

// How the VS skills make their dialogs (the dialog classes belong to the turn layer, which registers a
// maker per dialog class name). Each skill builds its dialogs in its constructor under the property IDs
// the screen binds; a dialog class without a maker leaves the skill without that dialog (an info line says
// so), which only matters to a phase that wants to show it.
//
// option carries what a dialog class needs beyond the skill: the confirm button class of an
// InspectResultDialog ("VSInspectConfirmBtn"); empty otherwise.
class VSSkillDialogFactory {
public:
    using Factory =
        std::function<std::unique_ptr<DialogBase>(const std::string& dialogID, SkillBase& skill,
                                                  IGameplayInstance* instance, const std::string& option)>;

    // Registers (or replaces) the maker and returns the previous one.
    static Factory Register(const std::string& dialogClass, Factory factory);
    static std::unique_ptr<DialogBase> Create(const std::string& dialogClass, const std::string& dialogID,
                                              SkillBase& skill, IGameplayInstance* instance,
                                              const std::string& option = std::string());
};

// Shared parts of the VS skills.
class VSSkillSupport {
public:
    // The instance's owner seat, or null (no match manager or no seat yet).
    static PlayerBase* GetOwnerSeat(const GameBaseObject& object);
    // Whether the player is this instance's owner seat (by ID).
    static bool IsOwnerSeat(const GameBaseObject& object, const IPlayerBase* player);
    // Whether this instance's owner seat owns the card (the "owner client" of a skill's source card).
    static bool IsOwnerClientOf(const GameBaseObject& object, const ICard* card);
    // The seat of the card's owner among the match's players, or null.
    static PlayerBase* OwnerSeatOf(const GameBaseObject& object, const ICard* card);
    static PlayerBase* FindPlayer(const GameBaseObject& object, const std::string& playerID);
    static CardBase* FindCard(const GameBaseObject& object, const std::string& cardID);
    // The simple class name of the owner seat's current phase; empty when it has none.
    static std::string CurrentOwnerPhaseClass(const GameBaseObject& object);

    // Delivers the event with the arguments to the owner seat's turn (TurnProcess with activate). Without
    // an owner seat or a current turn there is no phase that could wait for it: the event is dropped with
    // an info line. Returns whether it was delivered.
    static bool DeliverToOwnerTurn(const GameBaseObject& object, TurnBindFunctions event,
                                   const TurnArgumentList& arguments = {});

    // The owner seat's seize-power reward: 10, plus the sum of its loyalty-point differences over every
    // scene pile when that sum is above 0.
    static int GetOwnerSeizePowerAmount(const GameBaseObject& object);
    // The owner seat seizes power: a SeizePowerAction addressed to the match manager with the owner's ID
    // and the reward, for local digestion and the server. Without an owner seat, a logged assertion.
    static void OwnerSeizePower(const GameBaseObject& object);

    // Moves the card into the pile, started only on the instance whose owner seat owns the card (with
    // server broadcast); no move-end continuation is armed, so one another skill armed on the card's pile
    // is kept.
    static void OwnerMoveToPileWithoutCallback(CardBase* card, ICardPileBase* targetPile);

    // Display texts for tips: a card's class display name ("" for none), a player's name through the tip
    // collection (the ID without one), a skill's table name (its ID when it has no record).
    static std::string CardName(const ICard* card);
    static std::string PlayerName(const GameBaseObject& object, const IPlayerBase* player);
    static std::string SkillName(const SkillBase& skill);

    // Logs at INFO through the object's logger.
    static void LogInfo(const GameBaseObject& object, const std::string& line);
    static void LogDebug(const GameBaseObject& object, const std::string& line);

    // The skill's phases for the source card, made by the phase makers of the class names: the actor
    // phase, a waiter phase waiting for the given player, and one waiting for the card's owner.
    static std::shared_ptr<TurnPhaseBase> MakeActorPhase(SkillBase& skill, const char* phaseClass,
                                                         ICard* sourceCard);
    static std::shared_ptr<TurnPhaseBase> MakeWaiterPhase(SkillBase& skill, const char* phaseClass,
                                                          PlayerBase* actingPlayer, ICard* sourceCard);
    static std::shared_ptr<TurnPhaseBase> MakeOwnerWaiterPhase(SkillBase& skill, const char* phaseClass,
                                                               ICard* sourceCard);
};

// A VS skill whose actor phase (Skill::ACTOR_PHASE) runs on the card owner's client and whose waiter
// phase (Skill::WAITER_PHASE), waiting for the card's owner, runs on every other client. Base is the skill
// kind (VSActivateSkill, VSSceneEnterSkill); Skill the concrete class, which names the two phase classes.
template <class Base, class Skill>
class VSOwnerPhasesSkill : public Base {
public:
    using Base::Base;

    std::shared_ptr<TurnPhaseBase> CreateActorPhase(ICard* sourceCard) override {
        return VSSkillSupport::MakeActorPhase(*this, Skill::ACTOR_PHASE, sourceCard);
    }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(ICard* sourceCard) override {
        return VSSkillSupport::MakeOwnerWaiterPhase(*this, Skill::WAITER_PHASE, sourceCard);
    }
};

} // namespace Cards
} // namespace GameplayEngine
