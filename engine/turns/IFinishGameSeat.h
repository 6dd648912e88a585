#pragma once

namespace GameplayEngine {

// A seat that remembers whether it has played its countdown turn (its last turn of the match).
class IFinishGameSeat {
public:
    virtual ~IFinishGameSeat() = default;
    virtual bool GetFinishGame() const = 0;
    virtual void SetFinishGame(bool finished) = 0;
};

} // namespace GameplayEngine
