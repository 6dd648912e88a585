#pragma once

#include <type_traits>

namespace GameplayEngine {

// Small questions about class types.
class QVTypes {
public:
    // True when the two class types are the same or the first derives from the second.
    template <class Type, class Other>
    static constexpr bool IsOrSubclassOf() {
        return std::is_same_v<std::remove_cv_t<Type>, std::remove_cv_t<Other>> ||
               std::is_base_of_v<std::remove_cv_t<Other>, std::remove_cv_t<Type>>;
    }

    // The same question about an object's dynamic type: true when the object is an Other (or derives
    // from it). A null object is none.
    template <class Other, class Type>
    static bool IsOrSubclassOf(const Type* object) {
        return object != nullptr && dynamic_cast<const Other*>(object) != nullptr;
    }
};

} // namespace GameplayEngine
