#pragma once

#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace PalaceClient {

// Hides a scene's development-only objects in production builds and shows them otherwise. The
// objects are named by their paths in the scene; a path that names nothing is skipped.
class DevProdSwitch : public Platform::Component {
public:
    std::vector<std::string> ObjectsNeedCheck;

    void ApplyChanges();
    void Configure(const nlohmann::ordered_json& props) override;
};

} // namespace PalaceClient
