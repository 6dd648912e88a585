/*
 * Builds component IDs by joining names with underscores; the overload that takes a type shortens
 * its class name and leaves the joining to GetPropertyIDFromName.
 */
#include "engine/foundation/UIUitls.h"

#include "engine/foundation/Registry.h"

namespace GameplayEngine {

std::string UIUitls::GetPropertyID(const std::type_info& type, const std::string& parentID,
                                   const std::string& itemID) {
    return GetPropertyIDFromName(ShortClassName(type), parentID, itemID);
}

std::string UIUitls::GetPropertyID(const std::string& parentID, const std::string& itemID) {
    // Empty parts are not dropped here: an empty parent with item "a" gives "_a".
    return parentID + "_" + itemID;
}

std::string UIUitls::GetPropertyIDFromName(const std::string& className, const std::string& parentID,
                                           const std::string& itemID) {
    // Class "OKBtn", parent "Dlg" and item "2" give "Dlg_OKBtn_2"; without parent and item the
    // class name stands alone.
    std::string id = className;
    if (!parentID.empty()) {
        id = parentID + "_" + id;
    }
    if (!itemID.empty()) {
        id += "_" + itemID;
    }
    return id;
}

} // namespace GameplayEngine
