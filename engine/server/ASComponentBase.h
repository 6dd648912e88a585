#pragma once

#include <string>
#include <unordered_map>

#include "engine/server/ASGameBaseObject.h"

namespace GameplayEngine {

// A data-only object of the server's copy of the match (player, pile or card), registered by the same
// property ID the clients use, so handlers find it from the IDs in the envelopes.
class ASComponentBase : public ASGameBaseObject {
public:
    ASComponentBase(const std::string& id, ASInstance* asInstance);
    ~ASComponentBase() override;

    ASComponentBase(const ASComponentBase&) = delete;
    ASComponentBase& operator=(const ASComponentBase&) = delete;

    const std::string& GetPropertyIDText() const { return propertyID; }
    bool IsDeprecated() const { return mIsDeprecated; }
    void SelfDelete();

    std::string propertyID;
    bool mIsDeprecated = false;
};

// The server's registry of components. The server thread alone uses it once the server runs, so it
// has no lock. It does not own the components: the manager's players and piles do.
class ASComponentDict {
public:
    explicit ASComponentDict(ASInstance* asInstance) : mASInstance(asInstance) {}

    void Register(const std::string& key, ASComponentBase* value);
    // Raises QVException "ID {key} has already been deleted!" when nothing is registered under the key.
    void UnRegister(const std::string& key, ASComponentBase* value);
    // The same without the error: for a component going away, whose entry may already be gone (another
    // component took its ID later and was deleted first). Returns whether an entry was removed.
    bool UnRegisterIfPresent(const std::string& key, ASComponentBase* value);
    void UnRegisterAllComponents();
    // Raises std::out_of_range for an ID that is not registered.
    ASComponentBase* GetRegisteredComponent(const std::string& key) const;
    bool Contains(const std::string& key) const { return registeredComponentDict.count(key) != 0; }
    size_t Count() const { return registeredComponentDict.size(); }

private:
    ASInstance* mASInstance;
    std::unordered_map<std::string, ASComponentBase*> registeredComponentDict;
};

} // namespace GameplayEngine
