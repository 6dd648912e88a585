/*
 * Gathers the starting values of one seat into a parameter object and derives the IDs of its value
 * components; it checks and registers nothing.
 */
#include "engine/match/ClassicGameRule.h"

namespace GameplayEngine {

ClassicModePlayerInitParams ClassicGameRule::CreateClassicModePlayerInitParams(
    const std::string& playerID, int32_t playerIndex, bool isOwner, bool isStarter, int TPValue, int VPValue,
    int HPValue, int32_t cardDeckSize, const PlayerAIProperty& aiProperty) {
    ClassicModePlayerInitParams params;
    params.playerID = playerID;
    params.playerIndex = playerIndex;
    params.isOwner = isOwner;
    params.isStarter = isStarter;
    params.TPStartValue = TPValue;
    params.VPStartValue = VPValue;
    params.HPStartValue = HPValue;
    params.cardDeckSize = cardDeckSize;
    params.playerAIProperty = aiProperty;
    // Player "P1" gets "P1_HP", "P1_TP" and "P1_VP", so different players have different component
    // IDs.
    params.HPID = playerID + "_HP";
    params.TPID = playerID + "_TP";
    params.VPID = playerID + "_VP";
    return params;
}

} // namespace GameplayEngine
