#pragma once

#include <string>
#include <typeinfo>

namespace GameplayEngine {

// Builds the property IDs of components that belong to another one: the parent's ID, "_" and the
// child's class name, with "_" and an item ID appended when one is given. Dialogs and their buttons are
// named this way, e.g. GetPropertyID<BeheadOKBtn>("Behead_BeheadDialog") gives
// "Behead_BeheadDialog_BeheadOKBtn". An empty parent or item counts as not given.
class UIUitls {
public:
    static std::string GetPropertyID(const std::type_info& type, const std::string& parentID = "",
                                     const std::string& itemID = "");

    template <class T>
    static std::string GetPropertyID(const std::string& parentID = "", const std::string& itemID = "") {
        return GetPropertyID(typeid(T), parentID, itemID);
    }

    // parentID + "_" + itemID.
    static std::string GetPropertyID(const std::string& parentID, const std::string& itemID);

    // The same rule from a class name given as text.
    static std::string GetPropertyIDFromName(const std::string& className, const std::string& parentID,
                                             const std::string& itemID);
};

} // namespace GameplayEngine
