/*
 * Checks that a registered component shows a set of expected values. The constructors turn script
 * JSON or values built in code into a property ID and a name-to-value object, and StoreAttributes
 * refuses kinds that cannot be compared, so a bad check fails when it is built and not when it
 * runs. Validate later finds the component by its ID in the instance it is given and passes it the
 * stored object. The check keeps no pointer to a component or instance, so it can be built before
 * the component is registered.
 */
#include "engine/match/NeedCheckComponent.h"

#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"

namespace GameplayEngine {

// The dictionary starts as an empty object rather than null, so a "Content" of {} gives a valid
// check that expects nothing beyond the component being registered.
NeedCheckComponent::NeedCheckComponent(const nlohmann::ordered_json& check)
    : mValidateAttributeDict(std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object())) {
    if (!check.is_object()) {
        throw QVException("A component check must be an object, got " + check.dump());
    }
    auto target = check.find("TargetID");
    if (target == check.end() || !target->is_string()) {
        throw QVException("A component check needs a text \"TargetID\": " + check.dump());
    }
    // The ID is stored before "Content" is looked at, because the next error message names it.
    propertyID = target->get<std::string>();
    auto content = check.find("Content");
    if (content == check.end() || !content->is_object()) {
        throw QVException("The component check of " + propertyID + " needs an object \"Content\"");
    }
    StoreAttributes(*content);
}

NeedCheckComponent::NeedCheckComponent(std::string targetID, const nlohmann::ordered_json& attributes)
    : propertyID(std::move(targetID)),
      mValidateAttributeDict(std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object())) {
    if (!attributes.is_object()) {
        throw QVException("The component check of " + propertyID + " needs an object of values");
    }
    StoreAttributes(attributes);
}

// The dictionary is held by unique_ptr, so the copy makes its own object and later changes to one
// check do not reach the other. Declaring this constructor also suppresses the implicit move, so
// even a std::move copies and the pointer in the source stays set.
NeedCheckComponent::NeedCheckComponent(const NeedCheckComponent& other)
    : propertyID(other.propertyID),
      mValidateAttributeDict(std::make_unique<nlohmann::ordered_json>(*other.mValidateAttributeDict)) {}

NeedCheckComponent& NeedCheckComponent::operator=(const NeedCheckComponent& other) {
    if (this != &other) {
        propertyID = other.propertyID;
        *mValidateAttributeDict = *other.mValidateAttributeDict;
    }
    return *this;
}

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs the
// complete type to delete it.
NeedCheckComponent::~NeedCheckComponent() = default;

void NeedCheckComponent::StoreAttributes(const nlohmann::ordered_json& attributes) {
    for (const auto& [name, value] : attributes.items()) {
        // For example "abc", true, [1] and 3 are accepted, while 3.0 is refused because JSON holds
        // it as a floating-point number, and 3000000000 because it does not fit 32 bits.
        const bool accepted = value.is_string() || value.is_boolean() || value.is_array() ||
                              value.is_object() || (value.is_number_integer() && QVDataReader::IsInt(value));
        if (!accepted) {
            throw QVException("Unexpected jData value!");
        }
        (*mValidateAttributeDict)[name] = value;
    }
}

void NeedCheckComponent::Validate(IGameplayInstance* instance) const {
    if (instance == nullptr || instance->GetKeyDictHandler() == nullptr) {
        throw QVException("The component check of " + propertyID + " has no gameplay instance to look in");
    }
    // One hold of the lock covers both the lookup and the check, so the pointer found is used
    // under the same hold.
    EngineStateGuard lock(instance);
    ComponentBase* component = instance->GetKeyDictHandler()->GetRegisteredComponent(propertyID, true);
    if (component == nullptr) {
        throw QVException("The component check names " + propertyID +
                          ", which is not registered in instance " + instance->GetID());
    }
    component->ValidateAttributes(*mValidateAttributeDict);
}

// With turnCount 5 the check expects {"mCurrentTurn": 5}. A null manager gives an empty property
// ID instead of being dereferenced.
TurnCountCheckCommand::TurnCountCheckCommand(int turnCount, GameplayManagerBase* manager)
    : NeedCheckComponent(manager != nullptr ? manager->propertyID : std::string(),
                         nlohmann::ordered_json{{"mCurrentTurn", turnCount}}) {}

// With count 2 the expected object is {"Fn": {"CheckOwnerPresentCardPhaseCounter": [2]}}: the
// function name maps to its argument array, so even a single argument is wrapped.
PresentCardPhaseCountCheckCommand::PresentCardPhaseCountCheckCommand(int count)
    : NeedCheckComponent(
          "InGameStatus",
          nlohmann::ordered_json{{"Fn", nlohmann::ordered_json{{"CheckOwnerPresentCardPhaseCounter",
                                                                nlohmann::ordered_json::array({count})}}}}) {}

} // namespace GameplayEngine
