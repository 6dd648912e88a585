#pragma once

#include <map>
#include <string>

namespace GameplayEngine {

// The outcome of one player in a match, made by the player's result logic at the end of the match and
// read by the result dialogs.
class ResultSetProperty {
public:
    ResultSetProperty(int hp, int tp, bool isWinner);

    // Takes the other record's result hit points and winner flag; the TP stays.
    void UpdateValues(const ResultSetProperty& other);
    // Logs "Set mSelfHP {0}" on the main log and stores the value.
    void SetSelfHP(int value);
    // Stores the rewards, then sets the own part to the result hit points less their sum. Rewards larger
    // than the result log the assertion "Invalid mResultHP {0} vs totalSceneRewardHP {1}" and leave a
    // negative own part.
    void SetSelfHPFromSceneReward(const std::map<std::string, int>& sceneRewardHP);
    // The part of the result hit points that scenes gave.
    int GetSettlementBonusHP() const { return mResultHP - mSelfHP; }

    int mResultHP = 0;
    int mResultTP = 0;
    bool mIsWinner = false;
    int mSelfHP = 0;
    // Scene name to the hit points that scene rewarded (VS).
    std::map<std::string, int> mSceneRewardHP;
};

} // namespace GameplayEngine
