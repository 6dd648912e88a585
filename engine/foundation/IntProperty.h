#pragma once

#include <atomic>
#include <climits>
#include <string>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// A whole-number value that the screen shows (a player's counters, the owner seat's turn count). It is
// a registered component so that the screen finds it by property ID and redraws it when it changes. The
// value and the prediction are atomic: the render pass reads them while the engine thread writes.
class IntProperty : public ComponentBase {
public:
    // No prediction to show.
    static constexpr int INVALID_PRED_VALUE = INT_MAX;

    // Registers as a non-static component, sets the value (marking a render update when it differs from
    // 0), then clears the prediction.
    IntProperty(const std::string& id, IGameplayInstance* instance, int value);

    // The mValue property.
    int GetValue() const { return _Value.load(); }
    // The mValue setter: stores a different value and marks a render update. Unlike SetValue it leaves
    // the prediction alone.
    void StoreValue(int value);

    // Stores a different value and marks a render update, then clears the prediction in every case.
    virtual void SetValue(int value);
    // Adds a non-zero amount and marks a render update; 0 does nothing.
    void AddValue(int amount);
    void AddValue(const IntProperty& other) { AddValue(other.GetValue()); }

    // The mPredictedValue property; INVALID_PRED_VALUE when there is none.
    int GetPredictedValue() const { return _PredictedValue.load(); }
    // The mPredictedValue setter, the same as Predict.
    void SetPredictedValue(int value) { Predict(value); }
    // Stores a different predicted value and marks a render update.
    virtual void Predict(int value);
    // Clears a prediction that is set, marking a render update.
    virtual void ResetPredict();

    bool Update() override { return false; }

    const ComponentAttributeTable& GetAttributeTable() const override;
    static const ComponentAttributeTable& IntPropertyAttributeTable();

private:
    // The field names are the ones the attribute table and the render pass know them by.
    std::atomic<int> _Value{0};                           // NOLINT(bugprone-reserved-identifier)
    std::atomic<int> _PredictedValue{INVALID_PRED_VALUE}; // NOLINT(bugprone-reserved-identifier)
};

// A player's TP; no behaviour of its own.
class TP : public IntProperty {
public:
    using IntProperty::IntProperty;
};

// A player's VP; no behaviour of its own.
class VP : public IntProperty {
public:
    using IntProperty::IntProperty;
};

} // namespace GameplayEngine
