#pragma once

#include <string>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// A registered text value.
class StringProperty : public ComponentBase {
public:
    StringProperty(const std::string& id, const std::string& text, IGameplayInstance* instance);

    bool Update() override { return false; }

    std::string mPropertyString;
};

// A registered component with no value of its own.
class PropertyBase : public ComponentBase {
public:
    PropertyBase(const std::string& id, IGameplayInstance* instance);

    bool Update() override { return false; }
};

} // namespace GameplayEngine
