#pragma once

#include <cstdint>
#include <string>

#include "engine/turns/ClassicModePlayer.h"

namespace GameplayEngine {

// The Classic rules' seat construction: the values a seat is made from and the IDs of its value
// components (player ID + "_HP", "_TP", "_VP").
class ClassicGameRule {
public:
    static ClassicModePlayerInitParams
    CreateClassicModePlayerInitParams(const std::string& playerID, int32_t playerIndex, bool isOwner,
                                      bool isStarter, int TPValue, int VPValue, int HPValue,
                                      int32_t cardDeckSize, const PlayerAIProperty& aiProperty);
};

} // namespace GameplayEngine
