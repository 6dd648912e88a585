/*
 * Lets foundation components reach the action classes and match services through the hook
 * interface, so they need not include either. One stateless object is handed to
 * ComponentHooks::Install during static initialisation. Announcing hooks build an action and then
 * ask for client digestion, server broadcast or both, while the query hooks only inspect an action
 * passed to them.
 */
#include <memory>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/HPChangeAction.h"
#include "engine/actions/HighlightAction.h"
#include "engine/actions/UIInstructorEndAction.h"
#include "engine/foundation/ComponentHooks.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TipMessageCollection.h"

namespace GameplayEngine {

namespace {

// The foundation components' road to the actions and the match services above them.
class MatchComponentHooks final : public IComponentHooks {
public:
    void AnnounceHPChange(const std::string& componentID, IGameplayInstance* instance,
                          int oldValue) const override {
        auto action = std::make_shared<Actions::HPChangeAction>(componentID, instance, oldValue);
        action->NeedClientDigest();
        // Comes after the digest request, so the HP change is already announced when the update
        // runs. Without an instance or manager the update is skipped.
        if (GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr) {
            manager->DoImmediateUpdate();
        }
    }

    void BroadcastHighlight(const std::string& componentID, IGameplayInstance* instance,
                            bool isHighlighted) const override {
        auto action = std::make_shared<Actions::HighlightAction>(componentID, instance);
        // The flag is set before the broadcast is requested, so the action never goes out without
        // its highlight state.
        action->Init(isHighlighted);
        action->NeedServerBroadcast();
    }

    void AnnounceInstructorEnd(const std::string& componentID, IGameplayInstance* instance) const override {
        auto action = std::make_shared<Actions::UIInstructorEndAction>(componentID, instance);
        action->NeedClientDigest();
        action->NeedServerBroadcast();
    }

    // Gives three answers: true or false is the state of a highlight action, while an empty
    // optional means another kind of action. Callers must not read empty as "not highlighted".
    std::optional<bool> HighlightOf(const Actions::EngineActionBase& action) const override {
        if (const auto* highlight = dynamic_cast<const Actions::HighlightAction*>(&action)) {
            return highlight->mIsHighlighted;
        }
        return std::nullopt;
    }

    std::string ClassNameOf(const Actions::EngineActionBase& action) const override {
        return action.GetClassName();
    }

    void InsertTip(IGameplayInstance* instance, const std::string& textKey,
                   const QVArgList& args) const override {
        if (TipMessageCollection* tips =
                instance != nullptr ? instance->GetTipMessageCollection() : nullptr) {
            tips->InsertMessage(textKey, args);
        }
    }
};

// Only the initialiser's side effect matters. The hooks object is a function-local static because
// Install receives its address, which must stay valid after the lambda returns.
[[maybe_unused]] const bool gInstalled = [] {
    static const MatchComponentHooks hooks;
    ComponentHooks::Install(&hooks);
    return true;
}();

} // namespace

} // namespace GameplayEngine
