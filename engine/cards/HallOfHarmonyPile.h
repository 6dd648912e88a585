#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/ScenePileBase.h"

namespace GameplayEngine {

// A board location with nothing of its own; nothing creates one, every scene of a match set-up is a
// plain ScenePileBase.
class HallOfHarmonyPile : public ScenePileBase {
public:
    HallOfHarmonyPile(const std::string& ID, const std::string& type, const std::string& sceneProvider,
                      const nlohmann::ordered_json& sceneData, IGameplayInstance* baseGame);
};

} // namespace GameplayEngine
