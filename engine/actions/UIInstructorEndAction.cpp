#include "engine/actions/UIInstructorEndAction.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(UIInstructorEndAction)

} // namespace Actions
} // namespace GameplayEngine
