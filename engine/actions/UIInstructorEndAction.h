#pragma once

#include <string>

#include "engine/actions/NormalAction.h"

namespace GameplayEngine {
namespace Actions {

// The tutorial instructor (the target) reports that a tutorial part has ended; a story trigger may wait
// for it. No content.
class UIInstructorEndAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

} // namespace Actions
} // namespace GameplayEngine
