#pragma once

#include <memory>
#include <vector>

#include "engine/ai/ACScriptedCommands.h"

namespace GameplayEngine {

class IGameplayInstance;
class ConditionalActionCommandList;

// Hands a candidate's scripted lists to a look-ahead copy's trigger runner, as the runner's own triggers
// (one per list, keyed by its target phase class), and starts the runner. Fresh command objects are made
// for every copy: commands bind to the instance that runs them, so no two roll-outs share one.
class ACScriptInstaller {
public:
    // With null lists (every seat but the deciding player's) the runner only starts, with no triggers.
    static void InstallOnCopy(IGameplayInstance* copy, const ACScriptedCommandLists* lists);
    // The runner's triggers for the lists, with their checks bound to the copy's match manager.
    static std::vector<std::shared_ptr<ConditionalActionCommandList>>
    ToTriggers(IGameplayInstance* copy, const ACScriptedCommandLists& lists);
};

} // namespace GameplayEngine
