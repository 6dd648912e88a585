#include "engine/turns/IPlayerBase.h"

#include <nlohmann/json.hpp>

#include "engine/foundation/QVDataReader.h"

namespace GameplayEngine {

namespace {

// Only a number with a fraction counts as a real number here, as the set-up reader types values; a whole
// number in that place is a malformed value and keeps the default.
double RealOrDefault(const nlohmann::ordered_json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !QVDataReader::IsDouble(*it)) {
        return PlayerAIProperty::DEFAULT_VALUE;
    }
    return it->get<double>();
}

} // namespace

PlayerAIProperty PlayerAIProperty::FromJsonData(const nlohmann::ordered_json& value) {
    PlayerAIProperty property;
    if (value.is_object()) {
        property.mDifficulty = RealOrDefault(value, "Difficulty");
        property.mPersonality = RealOrDefault(value, "Personality");
    }
    return property;
}

nlohmann::ordered_json PlayerAIProperty::ToJsonData() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["Difficulty"] = mDifficulty;
    json["Personality"] = mPersonality;
    return json;
}

} // namespace GameplayEngine
