/*
 * Holds a number and an optional predicted number in two atomics and calls NeedsRenderUpdate when
 * a write changes one of them. SetValue drops the prediction, while StoreValue and AddValue keep
 * it. The attribute table reads both by name but writes only mValue, through StoreValue.
 */
#include "engine/foundation/IntProperty.h"

namespace GameplayEngine {

IntProperty::IntProperty(const std::string& id, IGameplayInstance* instance, int value)
    : ComponentBase(id, instance, false) {
    StoreValue(value);
    // A property under construction resets only its own prediction; subclasses reset theirs.
    IntProperty::ResetPredict();
}

void IntProperty::StoreValue(int value) {
    // The exchange hands back the old value in the same atomic step: storing 5 over 3 marks an
    // update, storing 5 over 5 does not.
    if (_Value.exchange(value) != value) {
        NeedsRenderUpdate();
    }
}

void IntProperty::SetValue(int value) {
    StoreValue(value);
    ResetPredict();
}

void IntProperty::AddValue(int amount) {
    if (amount == 0) {
        return;
    }
    // One atomic step, so two additions at the same time both count.
    _Value.fetch_add(amount);
    NeedsRenderUpdate();
}

void IntProperty::Predict(int value) {
    if (_PredictedValue.exchange(value) != value) {
        NeedsRenderUpdate();
    }
}

void IntProperty::ResetPredict() {
    if (_PredictedValue.exchange(INVALID_PRED_VALUE) != INVALID_PRED_VALUE) {
        NeedsRenderUpdate();
    }
}

const ComponentAttributeTable& IntProperty::IntPropertyAttributeTable() {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddGetter<IntProperty>("mValue", [](const IntProperty& p) { return p.GetValue(); })
            .AddGetter<IntProperty>("mPredictedValue",
                                    [](const IntProperty& p) { return p.GetPredictedValue(); })
            .AddSetter<IntProperty>("mValue", [](IntProperty& p, const QVArg& value) {
                p.StoreValue(static_cast<int>(value.AsInt64()));
            });
    return table;
}

const ComponentAttributeTable& IntProperty::GetAttributeTable() const {
    return IntPropertyAttributeTable();
}

} // namespace GameplayEngine
