/*
 * Gives the VS skills their shared services: creating phases and dialogs by class name, finding
 * seats and cards, delivering events, gaining power and moving cards. Makers are registered in
 * three locked tables, and a skill later asks for one by name, so skills need not know the
 * concrete classes. Registration therefore has to come before the first creation. Missing phases
 * are asserted, because the skill cannot run without one, while a missing dialog is just logged.
 * The helpers that change the match work from the owner seat, the seat that belongs to this
 * client.
 */
#include "engine/cards/vs/VSSkillSupport.h"

#include <map>
#include <mutex>

#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/DialogBase.h"

namespace GameplayEngine::Cards {

namespace {

// Maps a class name to a maker function, with one lock around each access. Absence is expressed by
// an empty function, both as input to Set and as a result of Get.
template <class Factory>
class FactoryTable {
public:
    // Installs, replaces or removes a maker in one locked step and hands back the one that was
    // there. After Set("P", a), the call Set("P", b) returns a, and Set("P", {}) returns b and
    // leaves no entry. Passing a returned maker to Set again restores the earlier state.
    Factory Set(const std::string& name, Factory factory) {
        std::lock_guard<std::mutex> guard(mLock);
        Factory previous;
        auto found = mFactories.find(name);
        if (found != mFactories.end()) {
            previous = std::move(found->second);
            // The old entry has to go before the insertion, since emplace does not overwrite an
            // existing key.
            mFactories.erase(found);
        }
        // Storing empty functions is avoided, so every entry in the map can be called.
        if (factory) {
            mFactories.emplace(name, std::move(factory));
        }
        return previous;
    }
    // Returns a copy, so the caller runs the maker after the lock is released. A maker may then
    // use the same table; calling it under this non-recursive mutex would deadlock.
    Factory Get(const std::string& name) const {
        std::lock_guard<std::mutex> guard(mLock);
        auto found = mFactories.find(name);
        return found != mFactories.end() ? found->second : Factory();
    }

private:
    // Mutable so that the const Get can lock it.
    mutable std::mutex mLock;
    std::map<std::string, Factory> mFactories;
};

// The table is created on first use, so a registration from another file's static initialiser
// finds it ready whatever the initialisation order.
FactoryTable<VSSkillPhaseFactory::ActorFactory>& ActorTable() {
    static FactoryTable<VSSkillPhaseFactory::ActorFactory> table;
    return table;
}

// Kept apart from the actor table because waiter makers take an extra acting player. The same
// phase name may have an entry in both.
FactoryTable<VSSkillPhaseFactory::WaiterFactory>& WaiterTable() {
    static FactoryTable<VSSkillPhaseFactory::WaiterFactory> table;
    return table;
}

FactoryTable<VSSkillDialogFactory::Factory>& DialogTable() {
    static FactoryTable<VSSkillDialogFactory::Factory> table;
    return table;
}

// Lets the failure messages be built even when no skill was given.
std::string SkillIDOf(const SkillBase* skill) {
    return skill != nullptr ? skill->GetPropertyID() : std::string("null");
}

} // namespace

// ---- phase makers ----

VSSkillPhaseFactory::ActorFactory VSSkillPhaseFactory::RegisterActor(const std::string& phaseClass,
                                                                     ActorFactory factory) {
    // The result is the maker that was replaced, or an empty one. A caller that overrides a phase
    // for a while can register the result again afterwards.
    return ActorTable().Set(phaseClass, std::move(factory));
}

VSSkillPhaseFactory::WaiterFactory VSSkillPhaseFactory::RegisterWaiter(const std::string& phaseClass,
                                                                       WaiterFactory factory) {
    return WaiterTable().Set(phaseClass, std::move(factory));
}

// Tells whether a maker is registered, not whether it will succeed: a maker may still return null,
// which CreateActor reports.
bool VSSkillPhaseFactory::HasActor(const std::string& phaseClass) {
    return static_cast<bool>(ActorTable().Get(phaseClass));
}

bool VSSkillPhaseFactory::HasWaiter(const std::string& phaseClass) {
    return static_cast<bool>(WaiterTable().Get(phaseClass));
}

std::shared_ptr<TurnPhaseBase> VSSkillPhaseFactory::CreateActor(const std::string& phaseClass,
                                                                CardBase* sourceCard, SkillBase* skill,
                                                                IGameplayInstance* instance) {
    ActorFactory factory = ActorTable().Get(phaseClass);
    // A missing maker and a maker that returns null lead to the same assertion, because the skill
    // has no phase to run in either case.
    std::shared_ptr<TurnPhaseBase> phase = factory ? factory(sourceCard, skill, instance) : nullptr;
    if (phase == nullptr) {
        QVException::ASSERT(false, "Skill " + SkillIDOf(skill) + " cannot start: the phase " + phaseClass +
                                       " is not available");
    }
    return phase;
}

// Follows CreateActor but uses the waiter table. The acting player is passed on unchecked, so a
// maker must be ready for null, for example when a skill found no owner seat.
std::shared_ptr<TurnPhaseBase> VSSkillPhaseFactory::CreateWaiter(const std::string& phaseClass,
                                                                 PlayerBase* actingPlayer,
                                                                 CardBase* sourceCard, SkillBase* skill,
                                                                 IGameplayInstance* instance) {
    WaiterFactory factory = WaiterTable().Get(phaseClass);
    std::shared_ptr<TurnPhaseBase> phase =
        factory ? factory(actingPlayer, sourceCard, skill, instance) : nullptr;
    if (phase == nullptr) {
        QVException::ASSERT(false, "Skill " + SkillIDOf(skill) + " cannot start: the phase " + phaseClass +
                                       " is not available");
    }
    return phase;
}

// ---- dialog makers ----

VSSkillDialogFactory::Factory VSSkillDialogFactory::Register(const std::string& dialogClass,
                                                             Factory factory) {
    return DialogTable().Set(dialogClass, std::move(factory));
}

std::unique_ptr<DialogBase> VSSkillDialogFactory::Create(const std::string& dialogClass,
                                                         const std::string& dialogID, SkillBase& skill,
                                                         IGameplayInstance* instance,
                                                         const std::string& option) {
    Factory factory = DialogTable().Get(dialogClass);
    // Unlike a phase, a dialog may be absent: the caller gets null, and a skill built without its
    // user interface can still be constructed.
    if (!factory) {
        VSSkillSupport::LogInfo(skill, "Skill " + skill.GetPropertyID() + " has no " + dialogClass +
                                           ": the dialog class is not available");
        return nullptr;
    }
    // The option goes to the maker untouched; the inspect skill passes its confirm button class
    // this way. A null result from the maker is returned without a log line.
    return factory(dialogID, skill, instance, option);
}

// ---- support ----

PlayerBase* VSSkillSupport::GetOwnerSeat(const GameBaseObject& object) {
    return ClassicPresentSkillSupport::GetOwnerSeat(object);
}

// Compares IDs, so another object standing for the same player still matches. If either side is
// missing the answer is false, and a client without an owner seat acts for nobody.
bool VSSkillSupport::IsOwnerSeat(const GameBaseObject& object, const IPlayerBase* player) {
    PlayerBase* ownerSeat = GetOwnerSeat(object);
    return player != nullptr && ownerSeat != nullptr && ownerSeat->GetID() == player->GetID();
}

bool VSSkillSupport::IsOwnerClientOf(const GameBaseObject& object, const ICard* card) {
    return card != nullptr && IsOwnerSeat(object, card->GetOwner());
}

// Finds the seat of the card's owner, which may be the opponent, whereas GetOwnerSeat gives this
// client's own seat. The owner object is used directly if it is a seat; otherwise its ID is looked
// up.
PlayerBase* VSSkillSupport::OwnerSeatOf(const GameBaseObject& object, const ICard* card) {
    if (card == nullptr || card->GetOwner() == nullptr) {
        return nullptr;
    }
    if (auto* seat = dynamic_cast<PlayerBase*>(card->GetOwner())) {
        return seat;
    }
    return FindPlayer(object, card->GetOwner()->GetID());
}

// Phases need the concrete CardBase. A source card of another kind becomes null in the cast and
// reaches the maker as null.
std::shared_ptr<TurnPhaseBase> VSSkillSupport::MakeActorPhase(SkillBase& skill, const char* phaseClass,
                                                              ICard* sourceCard) {
    return VSSkillPhaseFactory::CreateActor(phaseClass, dynamic_cast<CardBase*>(sourceCard), &skill,
                                            skill.GetBaseGame());
}

std::shared_ptr<TurnPhaseBase> VSSkillSupport::MakeWaiterPhase(SkillBase& skill, const char* phaseClass,
                                                               PlayerBase* actingPlayer, ICard* sourceCard) {
    return VSSkillPhaseFactory::CreateWaiter(phaseClass, actingPlayer, dynamic_cast<CardBase*>(sourceCard),
                                             &skill, skill.GetBaseGame());
}

// Waits for the owner of the source card. The discard-enter skills do not use this, as they pass
// their own acting seat, which for Shame is not the card's owner.
std::shared_ptr<TurnPhaseBase> VSSkillSupport::MakeOwnerWaiterPhase(SkillBase& skill, const char* phaseClass,
                                                                    ICard* sourceCard) {
    return MakeWaiterPhase(skill, phaseClass, OwnerSeatOf(skill, sourceCard), sourceCard);
}

PlayerBase* VSSkillSupport::FindPlayer(const GameBaseObject& object, const std::string& playerID) {
    return ClassicPresentSkillSupport::FindPlayer(object, playerID);
}

CardBase* VSSkillSupport::FindCard(const GameBaseObject& object, const std::string& cardID) {
    return ClassicPresentSkillSupport::FindCard(object, cardID);
}

// No seat and no current phase both give an empty string, which equals no phase class name, so
// callers can compare the result directly without a null check.
std::string VSSkillSupport::CurrentOwnerPhaseClass(const GameBaseObject& object) {
    PlayerBase* ownerSeat = GetOwnerSeat(object);
    if (ownerSeat == nullptr) {
        return std::string();
    }
    std::shared_ptr<TurnPhaseBase> phase = ownerSeat->GetCurrentPhase();
    return phase != nullptr ? phase->GetClassName() : std::string();
}

// Returns whether the event reached a turn. An event without a current turn is logged and dropped,
// not queued, so it is not delivered later when a turn begins.
bool VSSkillSupport::DeliverToOwnerTurn(const GameBaseObject& object, TurnBindFunctions event,
                                        const TurnArgumentList& arguments) {
    PlayerBase* ownerSeat = GetOwnerSeat(object);
    if (ownerSeat == nullptr || ownerSeat->GetCurrentTurn() == nullptr) {
        LogInfo(object,
                "Skill event " + TurnBindFunctionsName(event) + " dropped: the owner seat has no turn");
        return false;
    }
    ownerSeat->TurnProcess(event, arguments, true);
    return true;
}

// The VS manager's own figure takes precedence. Otherwise the LP differences of all scenes are
// summed from the owner seat's view, and a positive sum is added to the base reward. Differences
// of 5 and -3 give 10 + 2 = 12; 5 and -8 give -3, and the reward stays 10.
int VSSkillSupport::GetOwnerSeizePowerAmount(const GameBaseObject& object) {
    constexpr int DEFAULT_REWARD = 10;
    GameplayManagerBase* manager = object.GetGameplayManager();
    if (auto* vsManager = dynamic_cast<VSGameplayManager*>(manager)) {
        return vsManager->GetOwnerSeizePowerAmount();
    }
    PlayerBase* ownerSeat = GetOwnerSeat(object);
    const std::vector<ScenePileBase*>* scenes = manager != nullptr ? manager->GetScenePiles() : nullptr;
    int difference = 0;
    // Without a seat or scenes the difference stays 0, which yields the base reward and not a
    // failure.
    if (ownerSeat != nullptr && scenes != nullptr) {
        for (ScenePileBase* scene : *scenes) {
            if (scene != nullptr) {
                difference += scene->GetLPDifference(ownerSeat);
            }
        }
    }
    // A negative sum is cut off here and not per scene, so a deficit on one scene offsets a lead
    // on another but cannot push the reward below the base.
    return difference > 0 ? DEFAULT_REWARD + difference : DEFAULT_REWARD;
}

// Acts for this client's own seat, whichever card caused it. Callers must first make sure that
// this is the client meant to gain the power, as scapegoat does with IsOwnerClientOf.
void VSSkillSupport::OwnerSeizePower(const GameBaseObject& object) {
    GameplayManagerBase* manager = object.GetGameplayManager();
    // The VS match manager owns the rule; other managers (tests, tools) get the same rule from here.
    if (auto* vsManager = dynamic_cast<VSGameplayManager*>(manager)) {
        vsManager->OwnerSeizePower();
        return;
    }
    PlayerBase* ownerSeat = GetOwnerSeat(object);
    if (manager == nullptr || ownerSeat == nullptr) {
        QVException::ASSERT(false, "OwnerSeizePower: no owner seat, nothing sent");
        return;
    }
    auto seize = std::make_shared<Actions::SeizePowerAction>(manager->GetPropertyID(), object.GetBaseGame());
    // Player and amount are filled in before the two requests below, so the action is complete
    // when it is processed. The amount is worked out now, from the board as it stands at the call.
    seize->Init(ownerSeat->GetID(), GetOwnerSeizePowerAmount(object));
    seize->NeedClientDigest();
    seize->NeedServerBroadcast();
}

// May be called on every client: the arguments are checked everywhere, but the move starts just
// where the card's owner is the local seat. Scapegoat relies on this and calls it without a test
// of its own.
void VSSkillSupport::OwnerMoveToPileWithoutCallback(CardBase* card, ICardPileBase* targetPile) {
    if (card == nullptr || targetPile == nullptr) {
        QVException::ASSERT(false, "OwnerMoveToPileWithoutCallback without a card or a target pile");
        return;
    }
    // The move is started by the pile that holds the card now, so a card in no pile cannot be
    // moved.
    ICardPileBase* currentPile = card->GetCardPile(0);
    if (currentPile == nullptr) {
        QVException::ASSERT(false,
                            "OwnerMoveToPileWithoutCallback: " + card->GetPropertyID() + " is in no pile");
        return;
    }
    PlayerBase* owner = card->GetCardOwner();
    // A card without an owner passes the checks above but is not moved on any client.
    if (owner != nullptr && owner->IsOwner()) {
        currentPile->OnOneCardMove(card, targetPile, true);
    }
}

std::string VSSkillSupport::CardName(const ICard* card) {
    return card != nullptr ? ClassicCardInfoReader::GetDisplayCardName(card->GetRealType()) : std::string();
}

// The tip collection supplies the name to show. Without one the player's ID stands in, so a line
// of text can still be built; a null player gives an empty name.
std::string VSSkillSupport::PlayerName(const GameBaseObject& object, const IPlayerBase* player) {
    if (player == nullptr) {
        return std::string();
    }
    if (TipMessageCollection* tips = object.GetTipMessageCollection()) {
        return tips->GetPlayerName(player->GetID());
    }
    return player->GetID();
}

// A skill without an info record is shown by its property ID.
std::string VSSkillSupport::SkillName(const SkillBase& skill) {
    const ClassicSkillInfo* info = ClassicSkillInfoReader::FindSkillInfo(skill.GetPropertyID());
    return info != nullptr ? info->mName : skill.GetPropertyID();
}

// Logging is optional: an object without a logger drops the line, so callers need no check.
void VSSkillSupport::LogInfo(const GameBaseObject& object, const std::string& line) {
    if (GPLogger* logger = object.GELogger()) {
        logger->Info(line);
    }
}

void VSSkillSupport::LogDebug(const GameBaseObject& object, const std::string& line) {
    if (GPLogger* logger = object.GELogger()) {
        logger->Debug(line);
    }
}

} // namespace GameplayEngine::Cards
