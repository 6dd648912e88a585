#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/TurnBindFunctions.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

class CardPileBase;
class GameBaseObject;
class IGameplayInstance;
class PlayerBase;
class TipMessageCollection;

namespace Cards {
class CardBase;
class ICard;
class SkillBase;
} // namespace Cards

// What the VS skill phases share: reading event arguments, the skip request, tips and the computer-support
// steps.
class VSSkillPhaseSupport {
public:
    // Registers the maker of an acting-side phase (built from card, skill and instance) under its name.
    template <class Phase>
    static void RegisterActor(const char* name) {
        Cards::VSSkillPhaseFactory::RegisterActor(
            name, [](Cards::CardBase* card, Cards::SkillBase* skill, IGameplayInstance* instance) {
                return std::make_shared<Phase>(card, skill, instance);
            });
    }
    // Registers the maker of a waiting-side phase (built with the acting seat as well) under its name.
    template <class Phase>
    static void RegisterWaiter(const char* name) {
        Cards::VSSkillPhaseFactory::RegisterWaiter(name, [](PlayerBase* acting, Cards::CardBase* card,
                                                            Cards::SkillBase* skill,
                                                            IGameplayInstance* instance) {
            return std::make_shared<Phase>(acting, card, skill, instance);
        });
    }

    // Computer support pauses this long between two commands, in game time.
    static constexpr int64_t AI_CLICK_PAUSE_MS = 500;

    // The card an event argument names: a card pointer of either kind, or a card's property ID; null for
    // anything else or a missing argument.
    static Cards::CardBase* CardOfArgument(const TurnArgumentList& arguments, std::size_t index,
                                           IGameplayInstance* instance);
    // The action of that class an argument carries (as a shared pointer), or null.
    template <class Action>
    static std::shared_ptr<Action> ActionOfArgument(const TurnArgumentList& arguments, std::size_t index);

    // The skip request of a skill whose dialog offers nothing: PlayerSkipSkillAction for the acting player,
    // digested here and sent to every other client.
    static void SendSkipSkill(IGameplayInstance* instance, PlayerBase* actingPlayer);

    // The tip collection of the object's instance, or null.
    static TipMessageCollection* Tips(const GameBaseObject& object);
    // A tip of the in-match text table with its arguments.
    static void ShowTip(const GameBaseObject& object, const std::string& key, const QVArgList& args = {});
    // The display names the tips use.
    static std::string CardName(const Cards::ICard* card);
    static std::string PlayerName(const GameBaseObject& object, const PlayerBase* player);
    static std::string RealType(const Cards::ICard* card);

    // A component of the instance by property ID, of the wanted class, or null.
    template <class T>
    static T* Find(IGameplayInstance* instance, const std::string& id);
    static class ComponentBase* FindComponent(IGameplayInstance* instance, const std::string& id);

    // The computer-support steps: a read of engine components under the engine-state mutex, and a command
    // (which must not wait for that mutex).
    static void ReadStep(IGameplayInstance* instance, const std::function<void()>& step);
    static void CommandStep(const std::function<void()>& step);
    static void Pause(IGameplayInstance* instance, int64_t milliseconds = AI_CLICK_PAUSE_MS);
};

template <class Action>
std::shared_ptr<Action> VSSkillPhaseSupport::ActionOfArgument(const TurnArgumentList& arguments,
                                                              std::size_t index) {
    if (index >= arguments.size()) {
        return nullptr;
    }
    const std::any& argument = arguments[index];
    if (const auto* typed = std::any_cast<std::shared_ptr<Action>>(&argument)) {
        return *typed;
    }
    if (const auto* base = std::any_cast<std::shared_ptr<Actions::EngineActionBase>>(&argument)) {
        return std::dynamic_pointer_cast<Action>(*base);
    }
    return nullptr;
}

template <class T>
T* VSSkillPhaseSupport::Find(IGameplayInstance* instance, const std::string& id) {
    return dynamic_cast<T*>(FindComponent(instance, id));
}

} // namespace GameplayEngine
