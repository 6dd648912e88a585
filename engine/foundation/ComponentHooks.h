#pragma once

#include <optional>
#include <string>

#include "engine/foundation/QVString.h"

namespace GameplayEngine {

class IGameplayInstance;

namespace Actions {
class EngineActionBase;
}

// What foundation components ask of the layers above them. The actions a component raises (a changed HP,
// a broadcast highlight, an instructor's end) are defined in engine/actions/, the tips and the match
// manager in engine/match/; the match layer installs the one implementation from a static initialiser
// (the engine is linked whole, as for the name registries), so foundation code names no type above it.
class IComponentHooks {
public:
    virtual ~IComponentHooks() = default;

    // An HP property's value changed: the client digests the change (the old value rides along) and the
    // match manager updates at once.
    virtual void AnnounceHPChange(const std::string& componentID, IGameplayInstance* instance,
                                  int oldValue) const = 0;
    // A component's highlight is broadcast to the other seats through the server.
    virtual void BroadcastHighlight(const std::string& componentID, IGameplayInstance* instance,
                                    bool isHighlighted) const = 0;
    // A UI instructor ended: the client digests it and the server broadcasts it.
    virtual void AnnounceInstructorEnd(const std::string& componentID, IGameplayInstance* instance) const = 0;
    // The highlight a received action carries; none when the action is no highlight.
    virtual std::optional<bool> HighlightOf(const Actions::EngineActionBase& action) const = 0;
    // The action's class name, for log lines.
    virtual std::string ClassNameOf(const Actions::EngineActionBase& action) const = 0;
    // Inserts a tip into the instance's tip collection (nothing for an instance without one).
    virtual void InsertTip(IGameplayInstance* instance, const std::string& textKey,
                           const QVArgList& args) const = 0;
};

struct ComponentHooks {
    // Installs the implementation (the match layer does, once); returns the previous one.
    static const IComponentHooks* Install(const IComponentHooks* hooks);
    // The installed implementation; raises QVException when none is (the match layer is not linked).
    static const IComponentHooks& Get();
};

} // namespace GameplayEngine
