#pragma once

// Components by registered name, so that templates and scenes written as data can name them.
// Register once per class, next to the class, with the macro:
//
//   // Label.cpp
//   PALACE_REGISTER_COMPONENT(Platform::Label, "Label")
//
// The registry is process-wide and filled by static initialisers, so an executable links the
// platform library whole (palace_link_platform in cmake/PalaceTargets.cmake).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Platform {

class Component;

class ComponentRegistry {
public:
    using Factory = std::function<std::shared_ptr<Component>()>;

    static ComponentRegistry& Instance();

    // Returns false (and keeps the first) when the name is taken.
    bool Register(std::string name, std::type_index type, Factory factory);
    bool Has(std::string_view name) const;
    // A new component of the named type, or nothing when the name is unknown.
    std::shared_ptr<Component> Create(std::string_view name) const;
    // The registered name of a C++ type, or empty.
    std::string NameOf(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::type_index mType;
        Factory mFactory;
    };
    mutable std::mutex mMutex;
    std::map<std::string, Entry, std::less<>> mByName;
    std::map<std::type_index, std::string> mByType;
};

namespace Detail {
template <typename T>
struct ComponentRegistration {
    explicit ComponentRegistration(const char* name) {
        ComponentRegistry::Instance().Register(name, typeid(T), [] { return std::make_shared<T>(); });
    }
};
} // namespace Detail

} // namespace Platform

#define PALACE_COMPONENT_CONCAT_INNER(a, b) a##b
#define PALACE_COMPONENT_CONCAT(a, b) PALACE_COMPONENT_CONCAT_INNER(a, b)
#define PALACE_REGISTER_COMPONENT(Type, Name)                                                         \
    namespace {                                                                                       \
    const ::Platform::Detail::ComponentRegistration<Type> PALACE_COMPONENT_CONCAT(                    \
        sPalaceComponentRegistration, __LINE__){Name};                                                \
    }
