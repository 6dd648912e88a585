/*
 * Holds the current tutorial part behind a mutex. SetAttributes and the attribute table's setter
 * both end in SetPartID, which stores a changed ID, logs it and then asks for a render update.
 * OnEnd only passes the component's ID and game to ComponentHooks.
 */
#include "engine/foundation/UIInstructor.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/foundation/ComponentHooks.h"
#include "engine/foundation/GPLogger.h"

namespace GameplayEngine {

UIInstructor::UIInstructor(IGameplayInstance* instance) : ComponentBase(PROPERTY_ID, instance, true) {}

std::string UIInstructor::GetPartID() const {
    std::lock_guard lock(mPartIDLock);
    // The copy is made while the lock is held, so the caller's text cannot change under it.
    return _PartID;
}

void UIInstructor::SetPartID(const std::string& partID) {
    {
        // The inner block releases the lock before the log call and the render update. The mutex
        // is not recursive, so calling GetPartID from either would otherwise lock up.
        std::lock_guard lock(mPartIDLock);
        if (_PartID == partID) {
            return;
        }
        _PartID = partID;
    }
    if (GPLogger* logger = GELogger()) {
        logger->Info(QVString::Format("UIInstructor: Update mPartID to {0}", {partID}));
    }
    NeedsRenderUpdate();
}

void UIInstructor::SetAttributes(const nlohmann::ordered_json& attributes) {
    // Anything but a JSON object is ignored without an error, and an object without the key leaves
    // the part unchanged.
    if (!attributes.is_object()) {
        return;
    }
    auto it = attributes.find("mPartID");
    if (it != attributes.end()) {
        SetPartID(ComponentAttributeTable::ValueFromJson(*it).ToString());
    }
}

void UIInstructor::OnEnd() {
    ComponentHooks::Get().AnnounceInstructorEnd(propertyID, mBaseGame);
}

bool UIInstructor::Update() {
    throw std::logic_error("The method or operation is not implemented.");
}

const ComponentAttributeTable& UIInstructor::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddGetter<UIInstructor>("mPartID", [](const UIInstructor& ui) { return ui.GetPartID(); })
            .AddSetter<UIInstructor>(
                "mPartID", [](UIInstructor& ui, const QVArg& value) { ui.SetPartID(value.ToString()); });
    return table;
}

} // namespace GameplayEngine
