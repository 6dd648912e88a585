/*
 * Maps the turn clock's actions and the prediction pair to their JSON content. Plain fields need
 * one typed call that serves both directions. The prediction data consists of free JSON values, so
 * its array is assembled before a Raw call and taken apart after it.
 */
#include "engine/actions/TimeoutActions.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(TimeoutStartAction)
REGISTER_ENGINE_ACTION(TimeoutTriggeredAction)
REGISTER_ENGINE_ACTION(TimeoutConfirmAction)
REGISTER_ENGINE_ACTION(TimeoutDisableAction)
REGISTER_ENGINE_ACTION(AIPredictionRequestAction)
REGISTER_ENGINE_ACTION(AIPredictionStartAction)

void TimeoutStartAction::Content(ContentIO& io) {
    io.Int("SecondToCount", mSecondToCount);
}

void TimeoutTriggeredAction::Content(ContentIO& io) {
    io.Text("CurrentPhase", mCurrentPhase);
}

void TimeoutConfirmAction::Init(const std::string& phaseName, bool isConfirmed) {
    mCurrentPhase = phaseName;
    mIsConfirmed = isConfirmed;
}

void TimeoutConfirmAction::Content(ContentIO& io) {
    io.Text("CurrentPhase", mCurrentPhase);
    // Bool, not Flag: this value travels as true or false, and Flag would change the format to 0
    // or 1.
    io.Bool("IsConfirmed", mIsConfirmed);
}

void AIPredictionRequestAction::Init(int maximumCount) {
    mPredictionCount = maximumCount;
}

void AIPredictionRequestAction::Content(ContentIO& io) {
    io.Int("PredictionCount", mPredictionCount, 1);
}

void AIPredictionStartAction::Init(std::vector<JsonValue> predictionData) {
    mPredictionDataList = std::move(predictionData);
}

void AIPredictionStartAction::Content(ContentIO& io) {
    // Starts as an array so that an empty prediction list is written as [] and not as null.
    JsonValue list(nlohmann::ordered_json::array());
    if (io.IsWriting()) {
        for (const JsonValue& item : mPredictionDataList) {
            list.Get().push_back(item.Get());
        }
    }
    io.Raw("PredictionDataList", list);
    if (io.IsReading()) {
        // The check is needed because the loop below would also run over a JSON object, taking its
        // values as if they were list items.
        if (!list.Get().is_array()) {
            io.Refuse(io.PathOf("PredictionDataList") + " must be an array");
        }
        mPredictionDataList.clear();
        for (const nlohmann::ordered_json& item : list.Get()) {
            mPredictionDataList.emplace_back(item);
        }
    }
}

} // namespace Actions
} // namespace GameplayEngine
