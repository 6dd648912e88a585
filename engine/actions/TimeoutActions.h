#pragma once

#include <string>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/HighlightAction.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/RecieveFromServerAction.h"
#include "engine/actions/ToServerOnlyAction.h"
#include "engine/actions/UIInstructorEndAction.h"

namespace GameplayEngine {
namespace Actions {

// The turn clock's actions, and the two of the computer players' prediction (which no component makes
// or handles). The highlight and the tutorial's end have headers of their own.

// The server starts a player's turn countdown (the target is the countdown timer). Content
// {"SecondToCount": int}.
class TimeoutStartAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    int mSecondToCount = 0;

protected:
    void Content(ContentIO& io) override;
};

// The server fires a player's turn countdown. Content {"CurrentPhase": the phase that timed out}.
class TimeoutTriggeredAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;

    std::string mCurrentPhase;

protected:
    void Content(ContentIO& io) override;
};

// The player answers a time-out. Content {"CurrentPhase", "IsConfirmed": a JSON truth value}; the one
// content value of the catalogue that is true or false rather than 0 or 1.
class TimeoutConfirmAction : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& phaseName, bool isConfirmed);

    std::string mCurrentPhase;
    bool mIsConfirmed = false;

protected:
    void Content(ContentIO& io) override;
};

// The countdown timer (the target) is stopped. No content.
class TimeoutDisableAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// A request for prediction data. Content {"PredictionCount": int}, 1 unless set.
class AIPredictionRequestAction : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(int maximumCount);

    int mPredictionCount = 1;

protected:
    void Content(ContentIO& io) override;
};

// Prediction data from the server. Content {"PredictionDataList": [JSON values, kept in order]}.
class AIPredictionStartAction : public ContentAction<RecieveFromServerAction> {
public:
    using ContentAction::ContentAction;
    void Init(std::vector<JsonValue> predictionData);

    std::vector<JsonValue> mPredictionDataList;

protected:
    void Content(ContentIO& io) override;
};

} // namespace Actions
} // namespace GameplayEngine
