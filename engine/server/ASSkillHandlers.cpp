#include "engine/server/ASSkillHandlers.h"

#include "engine/server/ASActionHandler.h"
#include "engine/server/ASHandlerTable.h"

namespace GameplayEngine {

const std::vector<std::pair<std::string, ASHandlerFactory>>& ASSkillHandlerRegistrations() {
    static const std::vector<std::pair<std::string, ASHandlerFactory>> registrations = {};
    return registrations;
}

} // namespace GameplayEngine
