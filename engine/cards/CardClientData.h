#pragma once

#include <atomic>

namespace GameplayEngine {
namespace Cards {

// What only a client card knows about itself: whether its discard is under way. The object travels with
// the card when a pile swaps the card's class, so a card that was discarded once stays discarded under
// its new object.
class CardClientData {
public:
    // Returns whether the value changed.
    bool SetDoDiscard(bool doDiscard) { return mDoDiscard.exchange(doDiscard) != doDiscard; }
    bool IsDoDiscard() const { return mDoDiscard.load(); }

private:
    // The screen reads it while the engine thread sets it.
    std::atomic<bool> mDoDiscard{false};
};

} // namespace Cards
} // namespace GameplayEngine
