/*
 * Reads and writes the text and visibility of scene objects that may be missing, and turns ids
 * from parsed JSON into plain text. Both IdText overloads go through one template, so the two JSON
 * types are read by the same rules.
 */
#include "client/lobby/RoomText.h"

#include <nlohmann/json.hpp>

#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"

namespace PalaceClient::RoomText {

namespace {

template <class Json>
std::string IdTextOf(const Json& value) {
    // A string comes out without its quotes and an integer in decimal, so "42" and 42 both give
    // 42. A boolean or an object falls through to the dump, such as true.
    if (value.is_string())
        return value.template get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.template get<long long>());
    return value.is_null() ? std::string() : value.dump();
}

} // namespace

void SetLabel(Platform::SceneObject* object, const std::string& text) {
    if (object == nullptr)
        return;
    if (auto* label = object->GetComponent<Platform::UI::UILabel>())
        label->SetText(text);
}

std::string LabelOf(Platform::SceneObject* object) {
    auto* label = object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
    return label ? label->Text() : std::string();
}

void SetActive(Platform::SceneObject* object, bool active) {
    if (object && object->ActiveSelf() != active)
        object->SetActive(active);
}

std::string IdText(const nlohmann::json& value) {
    return IdTextOf(value);
}

std::string IdText(const nlohmann::ordered_json& value) {
    return IdTextOf(value);
}

} // namespace PalaceClient::RoomText
