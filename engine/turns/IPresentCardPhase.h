#pragma once

namespace GameplayEngine {

// A present phase of either rule set. The test bed checks the owner's present counter through it: the
// number of the present within the turn, from 1.
class IPresentCardPhase {
public:
    virtual ~IPresentCardPhase() = default;

    virtual int GetPhaseCount() const = 0;
};

} // namespace GameplayEngine
