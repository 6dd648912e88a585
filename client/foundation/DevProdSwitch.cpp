/*
 * Collects scene paths from the component's properties and later switches the objects they name on
 * or off by build flavour. Configure has to run before ApplyChanges, because an empty list changes
 * nothing.
 */
#include "client/foundation/DevProdSwitch.h"

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

void DevProdSwitch::ApplyChanges() {
    const bool production = BuildFlavour::IsProduction();
    for (const std::string& path : ObjectsNeedCheck) {
        if (Platform::SceneObject* object = GetRuntime().Find(path)) {
            object->SetActive(!production);
        }
    }
}

void DevProdSwitch::Configure(const nlohmann::ordered_json& props) {
    if (auto found = props.find("objects"); found != props.end() && found->is_array()) {
        for (const auto& path : *found) {
            // Entries of another type are passed over, as get would throw on them. Paths are
            // appended, so a second Configure adds to the list.
            if (path.is_string()) {
                ObjectsNeedCheck.push_back(path.get<std::string>());
            }
        }
    }
}

} // namespace PalaceClient

PALACE_REGISTER_COMPONENT(PalaceClient::DevProdSwitch, "DevProdSwitch")
