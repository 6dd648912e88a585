/*
 * Gives card states and reset points their names, reads a state back from its name, and runs the
 * countdown that decides how long one timed state stays. AddResetInfo settles the point and the
 * count, TryReset spends the count, and the JSON pair carries both between instances. Ranking and
 * range checks compare the enumerators as integers, so their numeric order is part of the logic.
 */
#include "engine/cards/CardState.h"

#include <nlohmann/json.hpp>

#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {
namespace Cards {

std::string_view ToString(CardState state) {
    switch (state) {
    case CardState::FreshPresented:
        return "FreshPresented";
    case CardState::Hidden:
        return "Hidden";
    case CardState::Frozen:
        return "Frozen";
    }
    return "UnknownCardState";
}

std::string_view ToString(CardStateResetPoint point) {
    switch (point) {
    case CardStateResetPoint::Invalid:
        return "Invalid";
    case CardStateResetPoint::CardPileStatusUpdate:
        return "CardPileStatusUpdate";
    case CardStateResetPoint::YourTurnEnd:
        return "YourTurnEnd";
    case CardStateResetPoint::YourPresentCardPhaseStart:
        return "YourPresentCardPhaseStart";
    }
    return "UnknownResetPoint";
}

// Compares against the names ToString gives, so the match is exact and case-sensitive. A new state
// must join this list as well as the switch, or its name parses to none.
std::optional<CardState> ParseCardState(std::string_view name) {
    for (CardState state : {CardState::FreshPresented, CardState::Hidden, CardState::Frozen}) {
        if (ToString(state) == name) {
            return state;
        }
    }
    return std::nullopt;
}

// A default entry is bound to Invalid (0), so any real point replaces it. With YourTurnEnd (2) and
// count 1 stored, a request for the same point with 3 stores 3, with 0 stores 2, and
// CardPileStatusUpdate (1) is refused.
bool CardStateResetInfo::AddResetInfo(CardStateResetPoint resetPoint, int cycleCount) {
    const int stored = static_cast<int>(mCardStateResetPoint);
    const int requested = static_cast<int>(resetPoint);
    if (stored < requested) {
        mCardStateResetPoint = resetPoint;
        mCycleCount = cycleCount;
        return true;
    }
    if (stored == requested) {
        if (cycleCount != 0) {
            mCycleCount = cycleCount;
        } else {
            ++mCycleCount;
        }
        return true;
    }
    QVLogger::Debug(
        QVString::Format("AddResetInfo passed, mCardStateResetPoint {0} is higher than resetPoint {1}",
                         {ToString(mCardStateResetPoint), ToString(resetPoint)}));
    return false;
}

CardStateResetInfo::ResetResult CardStateResetInfo::TryReset(CardStateResetPoint resetPoint) {
    if (resetPoint != mCardStateResetPoint) {
        return ResetResult::Invalid;
    }
    // A count of 2 gives CountUpdated twice (2 to 1, 1 to 0) and Success on the third reset.
    // Success leaves the entry as it is; dropping the state is up to the caller.
    if (mCycleCount < 1) {
        return ResetResult::Success;
    }
    --mCycleCount;
    return ResetResult::CountUpdated;
}

nlohmann::ordered_json CardStateResetInfo::ToJsonData() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["ResetPoint"] = static_cast<int>(mCardStateResetPoint);
    json["CycleCount"] = mCycleCount;
    return json;
}

namespace {

int RequireInt(const nlohmann::ordered_json& json, const char* key, const char* what) {
    // The order matters: indexing a const JSON object is valid only once the key is known to
    // exist.
    if (!json.is_object() || !json.contains(key) || !QVDataReader::IsInt(json[key])) {
        throw QVException(std::string(what) + ": \"" + key + "\" must be an integer in " + json.dump());
    }
    return json[key].get<int>();
}

} // namespace

void CardStateResetInfo::InitFromJsonData(const nlohmann::ordered_json& jsonData) {
    const int point = RequireInt(jsonData, "ResetPoint", "CardStateResetInfo");
    const int count = RequireInt(jsonData, "CycleCount", "CardStateResetInfo");
    // Both values are read and checked before either member is written, so a refused record leaves
    // the entry unchanged. The upper bound names the last enumerator and has to move when a point
    // is added after it.
    if (point < static_cast<int>(CardStateResetPoint::Invalid) ||
        point > static_cast<int>(CardStateResetPoint::YourPresentCardPhaseStart)) {
        throw QVException("CardStateResetInfo: \"ResetPoint\" " + std::to_string(point) +
                          " is not a reset point");
    }
    mCardStateResetPoint = static_cast<CardStateResetPoint>(point);
    mCycleCount = count;
}

std::string CardStateResetInfo::DebugStr() const {
    return QVString::Format("P:{0} C:{1}", {ToString(mCardStateResetPoint), mCycleCount});
}

} // namespace Cards
} // namespace GameplayEngine
