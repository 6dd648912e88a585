/*
 * Turns loose event arguments and property IDs into typed engine objects, and wraps the tips, skip
 * requests and computer-support steps used by VS skill phases. The functions are static and hold
 * no state, so everything comes from the instance or object passed in. Missing input mostly leads
 * to a null pointer or an empty string rather than an error, so callers test the result.
 */
#include "engine/turns/vs/VSSkillPhaseSupport.h"

#include "engine/foundation/QVThread.h"
#include "engine/match/InstanceManager.h"

#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/ICard.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

// std::any_cast matches the stored type exactly, so each accepted form needs its own test: a
// pointer stored as a class derived from CardBase matches none of them and gives null.
Cards::CardBase* VSSkillPhaseSupport::CardOfArgument(const TurnArgumentList& arguments, std::size_t index,
                                                     IGameplayInstance* instance) {
    if (index >= arguments.size()) {
        return nullptr;
    }
    const std::any& argument = arguments[index];
    if (const auto* card = std::any_cast<Cards::CardBase*>(&argument)) {
        return *card;
    }
    if (const auto* card = std::any_cast<Cards::ICard*>(&argument)) {
        // The cast gives null for a stored null pointer as well as for a card that is no CardBase.
        return dynamic_cast<Cards::CardBase*>(*card);
    }
    if (const auto* id = std::any_cast<std::string>(&argument)) {
        return dynamic_cast<Cards::CardBase*>(FindComponent(instance, *id));
    }
    return nullptr;
}

void VSSkillPhaseSupport::SendSkipSkill(IGameplayInstance* instance, PlayerBase* actingPlayer) {
    // The action is built from the actor's ID, so without an actor nothing is sent.
    if (actingPlayer == nullptr) {
        return;
    }
    auto skip = std::make_shared<Actions::PlayerSkipSkillAction>(actingPlayer->GetID(), instance);
    skip->NeedServerBroadcast();
    skip->NeedClientDigest();
}

TipMessageCollection* VSSkillPhaseSupport::Tips(const GameBaseObject& object) {
    return object.GetTipMessageCollection();
}

void VSSkillPhaseSupport::ShowTip(const GameBaseObject& object, const std::string& key,
                                  const QVArgList& args) {
    object.ShowTipMessage(key, args);
}

std::string VSSkillPhaseSupport::CardName(const Cards::ICard* card) {
    return card != nullptr ? ClassicCardInfoReader::GetDisplayCardName(card->GetRealType()) : std::string();
}

std::string VSSkillPhaseSupport::RealType(const Cards::ICard* card) {
    return card != nullptr ? card->GetRealType() : std::string();
}

std::string VSSkillPhaseSupport::PlayerName(const GameBaseObject& object, const PlayerBase* player) {
    if (player == nullptr) {
        return std::string();
    }
    // The tip collection supplies the name; without one the player's ID stands in, so only a null
    // player gives an empty string.
    if (TipMessageCollection* tips = Tips(object)) {
        return tips->GetPlayerName(player);
    }
    return player->GetID();
}

ComponentBase* VSSkillPhaseSupport::FindComponent(IGameplayInstance* instance, const std::string& id) {
    // Returns before any lookup, so an event argument holding an empty ID ends up as null in
    // CardOfArgument.
    if (instance == nullptr || id.empty()) {
        return nullptr;
    }
    KeyDictHandler* registry = instance->GetKeyDictHandler();
    return registry != nullptr ? registry->GetComponent<ComponentBase>(id) : nullptr;
}

void VSSkillPhaseSupport::ReadStep(IGameplayInstance* instance, const std::function<void()>& step) {
    AISupportThread::RunEngineStep(instance, step);
}

// Takes no instance from the caller; it is looked up by the managed ID of the calling thread, so
// this must run on a thread that belongs to the match.
void VSSkillPhaseSupport::CommandStep(const std::function<void()>& step) {
    // The commands take the engine-state mutex, which must come before the support thread's step lock.
    AISupportThread::RunEngineStep(InstanceManager::GetThreadInstance(QVThread::GetManagedThreadID()), step);
}

void VSSkillPhaseSupport::Pause(IGameplayInstance* instance, int64_t milliseconds) {
    QVThread::GameSleep(milliseconds, instance);
}

} // namespace GameplayEngine
