/*
 * Both constructors hand their ID and instance to ComponentBase, with false as its last argument;
 * StringProperty also copies its text.
 */
#include "engine/foundation/StringProperty.h"

namespace GameplayEngine {

StringProperty::StringProperty(const std::string& id, const std::string& text, IGameplayInstance* instance)
    : ComponentBase(id, instance, false), mPropertyString(text) {}

PropertyBase::PropertyBase(const std::string& id, IGameplayInstance* instance)
    : ComponentBase(id, instance, false) {}

} // namespace GameplayEngine
