#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {
namespace Cards {

// A timed mark on a card. The numbers travel in the card JSON.
enum class CardState { FreshPresented = 0, Hidden = 1, Frozen = 2 };

// The moment at which the states bound to it count down. A higher point outranks a lower one: a state
// is never moved to an earlier point once it is bound to a later one.
enum class CardStateResetPoint {
    Invalid = 0,
    CardPileStatusUpdate = 1,
    YourTurnEnd = 2,
    YourPresentCardPhaseStart = 3
};

std::string_view ToString(CardState state);
std::string_view ToString(CardStateResetPoint point);
// A state by its member name, or none.
std::optional<CardState> ParseCardState(std::string_view name);

// When one timed state of a card goes: the point it is bound to and the number of further resets at
// that point that it survives.
class CardStateResetInfo {
public:
    enum class ResetResult { Success = 0, CountUpdated = 1, Invalid = 2 };

    CardStateResetInfo() = default;
    CardStateResetInfo(CardStateResetPoint point, int cycleCount)
        : mCardStateResetPoint(point), mCycleCount(cycleCount) {}

    // Binds the state to a point. A later point replaces the stored one with the new count; the same
    // point takes the new count, or one more cycle when the new count is 0; an earlier point is refused
    // (with a debug line) and nothing changes. Returns whether the request was accepted.
    bool AddResetInfo(CardStateResetPoint resetPoint, int cycleCount);
    // One reset at a point: another point leaves the entry alone (Invalid); a count below 1 means the
    // state goes (Success); otherwise the count drops by one (CountUpdated).
    ResetResult TryReset(CardStateResetPoint resetPoint);

    // {"ResetPoint": point number, "CycleCount": count}.
    nlohmann::ordered_json ToJsonData() const;
    // Reads both keys; a missing or non-integer value, or a point number outside the enumeration, is
    // refused with a QVException so that a malformed record never becomes a state.
    void InitFromJsonData(const nlohmann::ordered_json& jsonData);
    // "P:{0} C:{1}" with the point name and the count.
    std::string DebugStr() const;

    bool operator==(const CardStateResetInfo& other) const = default;

    CardStateResetPoint mCardStateResetPoint = CardStateResetPoint::Invalid;
    int mCycleCount = 0;
};

} // namespace Cards
} // namespace GameplayEngine
