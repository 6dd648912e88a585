/*
 * Implements a widget's shown and disabled flags and the table that reads, sets and tests them by
 * name. Both setters swap the new value in and ask for a render update only when it differs from
 * the old one. The table extends ComponentBase's and is built once, on first use.
 */
#include "engine/foundation/UIBase.h"

#include <stdexcept>

namespace GameplayEngine {

UIBase::UIBase(const std::string& id, IGameplayInstance* instance) : ComponentBase(id, instance, false) {}

void UIBase::SetShow(bool value) {
    // exchange stores and returns the old value in one step, so when two threads show a hidden
    // widget at once, only one of them asks for the update.
    if (_bShown.exchange(value) != value) {
        NeedsRenderUpdate();
    }
}

void UIBase::SetDisable(bool value) {
    if (_bDisable.exchange(value) != value) {
        NeedsRenderUpdate();
    }
}

bool UIBase::Update() {
    throw std::logic_error("The method or operation is not implemented.");
}

const ComponentAttributeTable& UIBase::UIBaseAttributeTable() {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddGetter<UIBase>("mShow", [](const UIBase& ui) { return ui.GetShow(); })
            .AddGetter<UIBase>("mDisable", [](const UIBase& ui) { return ui.GetDisable(); })
            .AddSetter<UIBase>("mShow", [](UIBase& ui, const QVArg& value) { ui.SetShow(value.AsBool()); })
            .AddSetter<UIBase>("mDisable",
                               [](UIBase& ui, const QVArg& value) { ui.SetDisable(value.AsBool()); })
            .AddCondition<UIBase>("IsAvailable",
                                  [](UIBase& ui, const QVArgList&) { return ui.IsAvailable(); });
    return table;
}

const ComponentAttributeTable& UIBase::GetAttributeTable() const {
    return UIBaseAttributeTable();
}

} // namespace GameplayEngine
