/*
 * Drains the set of components that asked for a render update and passes each one to the scene's
 * views or, in a run without a screen, to the log. Both passes take the engine-state guard before
 * the extraction and keep it until they return, so the raw component pointers are read under the
 * same lock that covered taking them. Extraction comes first and applies to the whole batch, so a
 * component whose view fails is not put back by this code.
 */
#include "engine/match/StreamUpdate.h"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/GameplayInstance.h"

namespace GameplayEngine {

namespace {

// Holds the instance's engine-state mutex, when it has one, for the whole pass.
EngineStateGuard LockEngineState(IGameplayInstance* instance) {
    return EngineStateGuard(instance);
}

// The same text, message first and trace after the colon, goes to the log and to
// QVExceptionWorker, so the two reports can be matched.
void ReportFailedView(const std::string& message) {
    std::string text = message + ":" + QVException::CurrentStackTrace();
    QVLogger::Error(text, QVLogger::DEFAULT_CHANNEL);
    QVExceptionWorker::SetException(text);
}

} // namespace

void StreamUpdateNimboUI::RenderUpdate(IGameplayInstance* instance) {
    auto guard = LockEngineState(instance);
    std::vector<ComponentBase*> changed = instance->GetKeyDictHandler()->ExtractRenderUpdateComponentList();
    for (ComponentBase* component : changed) {
        const std::string& propertyID = component->GetPropertyID();
        QVLogger::Debug("[Nimbo UI] Property Update: " + propertyID, instance->GetID());
        // Before the views exist the update is dropped: the component was taken from the set and is
        // drawn again when it next changes.
        if (!mUIDictionary.IsGameplayUIInitFinish()) {
            continue;
        }
        try {
            mUIDictionary.ApplyChangesToView(*component);
        } catch (const ThreadAborted&) {
            // Rethrown ahead of the general handlers; otherwise the catch-all below would report a
            // stop request as a failed view and the loop would carry on.
            throw;
        } catch (const std::exception& exception) {
            ReportFailedView(exception.what());
        } catch (...) {
            ReportFailedView("Unknown exception while updating " + propertyID);
        }
    }
}

void StreamUpdateCmd::RenderUpdate(IGameplayInstance* instance) {
    auto guard = LockEngineState(instance);
    std::vector<ComponentBase*> changed = instance->GetKeyDictHandler()->ExtractRenderUpdateComponentList();
    for (ComponentBase* component : changed) {
        QVLogger::Info("[Render] Property Update: " + component->GetPropertyID(), instance->GetID());
    }
    QVLogger::Info("Update finished!", instance->GetID());
}

} // namespace GameplayEngine
