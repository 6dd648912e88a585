/*
 * Keeps factories by name and names by C++ type in two maps under one mutex, so that Create can
 * build a component from a name and stamp that name on it, while NameOf goes from type to name.
 */
#include "platform/scene/ComponentRegistry.h"

#include "platform/scene/Component.h"

namespace Platform {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

bool ComponentRegistry::Register(std::string name, std::type_index type, Factory factory) {
    std::lock_guard lock(mMutex);
    if (name.empty() || !factory || mByName.count(name)) return false;
    // emplace keeps the first name of a type registered twice, though Create accepts both names.
    mByType.emplace(type, name);
    mByName.emplace(std::move(name), Entry{type, std::move(factory)});
    return true;
}

bool ComponentRegistry::Has(std::string_view name) const {
    std::lock_guard lock(mMutex);
    return mByName.find(name) != mByName.end();
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    // Copied out so that it runs after the lock is released: std::mutex is not recursive, and a
    // constructor that called the registry would deadlock.
    Factory factory;
    {
        std::lock_guard lock(mMutex);
        auto it = mByName.find(name);
        if (it == mByName.end()) return nullptr;
        factory = it->second.mFactory;
    }
    auto component = factory();
    if (component) component->mTypeName = std::string(name);
    return component;
}

std::string ComponentRegistry::NameOf(std::type_index type) const {
    std::lock_guard lock(mMutex);
    auto it = mByType.find(type);
    return it == mByType.end() ? std::string() : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> out;
    for (const auto& [name, entry] : mByName) out.push_back(name);
    return out;
}

} // namespace Platform
