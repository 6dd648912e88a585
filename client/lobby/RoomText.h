#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Platform {
class SceneObject;
}

namespace PalaceClient::RoomText {

// The small label and id helpers the room screens (and the older room panel) share: a missing object or
// label is simply skipped, since a screen's optional parts may be absent.
void SetLabel(Platform::SceneObject* object, const std::string& text);
// The text of an object's label, or "" without one.
std::string LabelOf(Platform::SceneObject* object);
// Shows or hides an object, touching it only when its own flag changes.
void SetActive(Platform::SceneObject* object, bool active);

// A room, player or request id arrives as text or as a number; both are read as text. A missing value
// (null) is "", anything else its JSON text.
std::string IdText(const nlohmann::json& value);
std::string IdText(const nlohmann::ordered_json& value);

} // namespace PalaceClient::RoomText
