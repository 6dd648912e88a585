/*
 * Converts plain scripted descriptions into runnable command objects and starts a copy's trigger
 * runner with them. InstallOnCopy checks for the runner first, then has ToTriggers build the
 * triggers, and MakeTBCommand picks the class for each named command. No state is kept between
 * calls. An unknown name throws during conversion, before the runner is started.
 */
#include "engine/ai/ACScriptInstaller.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/NeedCheckComponent.h"
#include "engine/match/StoryJsonParser.h"
#include "engine/match/TBCommand.h"

namespace GameplayEngine {

namespace {

// Matches the name by text and passes on just the fields that the chosen class takes, with mIndex
// as the last argument.
TBCommandPtr MakeTBCommand(const ACScriptCommand& command) {
    const std::string& name = command.mName;
    if (name == ACScriptCommand::SELECT_CARD) {
        return std::make_shared<SelectCardCommand>(command.mTargetID, command.mIndex);
    }
    if (name == ACScriptCommand::WAIT_GAME_MS) {
        // Both arguments are plain integers, so swapping the wait and the label would still
        // compile.
        return std::make_shared<WaitGameMSCommand>(command.mMilliseconds, command.mIndex);
    }
    if (name == ACScriptCommand::PRESENT_CARD_CLICKED) {
        return std::make_shared<OnPresentCardClickedCommand>(command.mTargetID, command.mIndex);
    }
    if (name == ACScriptCommand::CHOOSE_PRESENT_CARD_CLICKED) {
        return std::make_shared<OnChoosePresentCardClickedCommand>(command.mTargetID, command.mIndex);
    }
    if (name == ACScriptCommand::CARD_MOVED_TO_PILE) {
        return std::make_shared<OnCardMovedToPileCommand>(command.mTargetID, command.mCardIDs,
                                                          command.mIndex);
    }
    if (name == ACScriptCommand::SEIZE_POWER_DISABLE_DIRECT_END_TURN) {
        return std::make_shared<OnSeizePowerDisableDirectEndTurnCommand>(command.mIndex);
    }
    if (name == ACScriptCommand::SEIZE_POWER_PRESSED) {
        return std::make_shared<OnSeizePowerPressedCommand>(command.mIndex);
    }
    if (name == ACScriptCommand::SEIZE_POWER_CONFIRMED) {
        return std::make_shared<OnSeizePowerConfirmedCommand>(command.mIndex);
    }
    if (name == ACScriptCommand::GAME_ARCHIVE_REQUIRED) {
        return std::make_shared<GameArchiveRequiredCommand>(command.mIndex);
    }
    // Throwing here, instead of returning null, keeps empty entries out of a trigger's response
    // list.
    throw QVException("ACScriptInstaller: unknown scripted command " + name);
}

} // namespace

ConditionalActionCommandLists ACScriptInstaller::ToTriggers(IGameplayInstance* copy,
                                                            const ACScriptedCommandLists& lists) {
    // A null copy is accepted here and gives the turn check a null manager; InstallOnCopy rejects
    // such a copy before it calls this.
    GameplayManagerBase* manager = copy != nullptr ? copy->GetGameplayManager() : nullptr;
    ConditionalActionCommandLists triggers;
    for (const ACScriptedCommandList& list : lists) {
        auto trigger = std::make_shared<ConditionalActionCommandList>();
        // The phase name is copied unchecked, unlike the condition and command names.
        trigger->mTargetPhase = list.mTargetPhase;
        for (const ACScriptCondition& condition : list.mConditions) {
            if (condition.mName == ACScriptCondition::TURN_COUNT_CHECK) {
                trigger->mConditionList.push_back(TurnCountCheckCommand(condition.mValue, manager));
            } else if (condition.mName == ACScriptCondition::PRESENT_PHASE_COUNT_CHECK) {
                trigger->mConditionList.push_back(PresentCardPhaseCountCheckCommand(condition.mValue));
            } else {
                throw QVException("ACScriptInstaller: unknown scripted condition " + condition.mName);
            }
        }
        for (const ACScriptCommand& command : list.mCommands) {
            trigger->mResponseList.push_back(MakeTBCommand(command));
        }
        triggers.push_back(std::move(trigger));
    }
    return triggers;
}

void ACScriptInstaller::InstallOnCopy(IGameplayInstance* copy, const ACScriptedCommandLists* lists) {
    StoryJsonParser* parser = copy != nullptr ? copy->GetStoryJsonParser() : nullptr;
    if (parser == nullptr) {
        throw QVException("ACScriptInstaller: the look-ahead copy has no trigger runner");
    }
    if (lists == nullptr) {
        // The cast gives the null the same pointer type as the call below, so both resolve to the
        // same InitAndStart.
        parser->InitAndStart(static_cast<const ConditionalActionCommandLists*>(nullptr));
        return;
    }
    // This list is a local, so the pointer passed on is valid only until this function returns.
    const ConditionalActionCommandLists triggers = ToTriggers(copy, *lists);
    parser->InitAndStart(&triggers);
}

} // namespace GameplayEngine
