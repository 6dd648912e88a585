/*
 * Splits a player's result hit points into an own part and a part given by scenes. The split is
 * worked out only in SetSelfHPFromSceneReward, so a later UpdateValues changes the result but
 * leaves the own part as it was.
 */
#include "engine/foundation/ResultSetProperty.h"

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

ResultSetProperty::ResultSetProperty(int hp, int tp, bool isWinner)
    : mResultHP(hp), mResultTP(tp), mIsWinner(isWinner) {}

void ResultSetProperty::UpdateValues(const ResultSetProperty& other) {
    mResultHP = other.mResultHP;
    mIsWinner = other.mIsWinner;
}

void ResultSetProperty::SetSelfHP(int value) {
    QVLogger::Info(QVString::Format("Set mSelfHP {0}", {value}), QVLogger::DEFAULT_CHANNEL);
    mSelfHP = value;
}

void ResultSetProperty::SetSelfHPFromSceneReward(const std::map<std::string, int>& sceneRewardHP) {
    mSceneRewardHP = sceneRewardHP;
    // Wider than int, so adding up many rewards cannot overflow before the check.
    long long total = 0;
    for (const auto& [scene, reward] : mSceneRewardHP) {
        total += reward;
    }
    QVException::ASSERT(
        mResultHP >= total,
        QVString::Format("Invalid mResultHP {0} vs totalSceneRewardHP {1}", {mResultHP, total}));
    // With a result of 20 and rewards of 5 and 8, the own part is 7.
    SetSelfHP(static_cast<int>(mResultHP - total));
}

} // namespace GameplayEngine
