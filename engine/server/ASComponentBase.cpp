/*
 * Ties each component to its entry in the server's registry. Construction registers it, and
 * SelfDelete or the destructor takes the entry out, with mIsDeprecated keeping a finished removal
 * from being repeated. The registry holds plain pointers, so removal first checks that the entry
 * still points at the component that is leaving.
 */
#include "engine/server/ASComponentBase.h"

#include <stdexcept>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

ASComponentBase::ASComponentBase(const std::string& id, ASInstance* asInstance)
    : ASGameBaseObject(asInstance), propertyID(id) {
    // The entry is visible before any derived constructor body has run, so a lookup at this point
    // would find a half-built object.
    mASInstance->GetASComponentDict().Register(id, this);
    ASLogger()->Info("AS ID:" + id + " is registered");
}

ASComponentBase::~ASComponentBase() {
    // A component going away without SelfDelete leaves the registry quietly: an entry already gone is
    // not an engine error at teardown (and a destructor must not throw).
    if (!mIsDeprecated) {
        // This uses the server's registry and logger, so both must outlive the component.
        mASInstance->GetASComponentDict().UnRegisterIfPresent(propertyID, this);
        mIsDeprecated = true;
    }
}

void ASComponentBase::SelfDelete() {
    if (mIsDeprecated) {
        return;
    }
    // If this throws, the flag stays false and the destructor still tries the quiet removal.
    mASInstance->GetASComponentDict().UnRegister(propertyID, this);
    mIsDeprecated = true;
}

void ASComponentDict::Register(const std::string& key, ASComponentBase* value) {
    // A repeated ID replaces the entry without an error. If A and then B register "p1", lookups
    // find B, and destroying A leaves B's entry alone.
    registeredComponentDict[key] = value;
}

void ASComponentDict::UnRegister(const std::string& key, ASComponentBase* value) {
    auto found = registeredComponentDict.find(key);
    if (found == registeredComponentDict.end()) {
        throw QVException("ID " + key + " has already been deleted!");
    }
    // A later component has taken over this ID, so its entry stays.
    if (found->second != value) {
        return;
    }
    mASInstance->GetLogger()->Info("AS Unregistered component " + key);
    registeredComponentDict.erase(found);
}

bool ASComponentDict::UnRegisterIfPresent(const std::string& key, ASComponentBase* value) {
    auto found = registeredComponentDict.find(key);
    if (found == registeredComponentDict.end() || found->second != value) {
        return false;
    }
    mASInstance->GetLogger()->Info("AS Unregistered component " + key);
    registeredComponentDict.erase(found);
    return true;
}

void ASComponentDict::UnRegisterAllComponents() {
    // Marking the components first makes their later destructors skip the registry. Every pointer
    // still listed must be alive here.
    for (auto& entry : registeredComponentDict) {
        entry.second->mIsDeprecated = true;
    }
    registeredComponentDict.clear();
}

ASComponentBase* ASComponentDict::GetRegisteredComponent(const std::string& key) const {
    auto found = registeredComponentDict.find(key);
    if (found == registeredComponentDict.end()) {
        throw std::out_of_range("The given key '" + key + "' was not present in the dictionary.");
    }
    return found->second;
}

} // namespace GameplayEngine
