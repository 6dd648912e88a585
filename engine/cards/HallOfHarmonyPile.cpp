/*
 * Defines a scene pile whose constructor hands all its arguments to ScenePileBase unchanged and
 * adds no state or behaviour.
 */
#include "engine/cards/HallOfHarmonyPile.h"

#include <nlohmann/json.hpp>

namespace GameplayEngine {

HallOfHarmonyPile::HallOfHarmonyPile(const std::string& ID, const std::string& type,
                                     const std::string& sceneProvider,
                                     const nlohmann::ordered_json& sceneData, IGameplayInstance* baseGame)
    : ScenePileBase(ID, type, sceneProvider, sceneData, baseGame) {}

} // namespace GameplayEngine
