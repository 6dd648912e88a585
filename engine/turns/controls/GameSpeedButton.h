#pragma once

#include <atomic>
#include <string>

#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

// The test bed's and replays' speed control. Each click moves the speed level on (1, 2, 3, then 1 again)
// and sets the match manager's game speed to twice the level. The speed is written from the clicking
// thread; the engine thread reads it for its next frame.
class GameSpeedButton : public SingleButtonBase {
public:
    static constexpr int SPEED_UNIT = 2;

    // The level starts at the larger of 1 and the manager's speed divided by 2; the manager's speed is
    // not changed.
    GameSpeedButton(const std::string& id, IGameplayInstance* instance);

    // shown := activate.
    void Activate(bool activate);

    // The mGameSpeed property: the speed level.
    int GetGameSpeed() const { return mSpeedLevel.load(); }
    // Nothing when the value is the current level; otherwise the level becomes the value (less the upper
    // bound when it is above it) and the manager's speed twice the level.
    void SetGameSpeed(int value);

    int GetUpperBound() const { return mUpperBound; }

    const ComponentAttributeTable& GetAttributeTable() const override;

protected:
    // ValidateClick; the next level; logs "Current Game Speed: {0}".
    void OnClickImpl() override;

    const int mUpperBound = 3;
    std::atomic<int> mSpeedLevel{1};
};

} // namespace GameplayEngine
