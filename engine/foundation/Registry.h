#pragma once

// Creating classes from the names that data gives them.
//
// Tables, envelopes and scripts name engine classes by their full dotted name ("GameplayEngine.Cards." +
// a card table class, "GameplayEngine.Actions." + an envelope's "Action"). Each such class registers a
// factory under that name once, next to its own definition, and the code that reads the data creates the
// object through the registry of its base class. There is no central switch to keep in step.
//
// 1. The base class names how its objects are made. Either it declares the factory signature:
//
//        class EngineActionBase : public GameBaseObject {
//        public:
//            using RegistryFactorySignature =
//                std::shared_ptr<EngineActionBase>(const std::string& targetID, IGameplayInstance* instance);
//        };
//        using ActionRegistry = Registry<EngineActionBase>;
//
//    or the alias spells it out: using ActionRegistry = Registry<EngineActionBase, Signature>. Without
//    either, objects are made from no arguments into a std::unique_ptr<Base>. The signature's return type
//    is the pointer kind handed out: std::unique_ptr<Base>, std::shared_ptr<Base> or Base*.
//
// 2. Each class registers itself in its own .cpp, at namespace scope (inside its namespace is fine):
//
//        PALACE_REGISTER_CLASS(ActionRegistry, TurnStartAction)
//
//    The name is taken from the C++ type: GameplayEngine::Actions::TurnStartAction registers as
//    "GameplayEngine.Actions.TurnStartAction", so the namespace must match the names the data uses. The
//    default factory forwards the signature's arguments to the class's constructor. Variants:
//
//        PALACE_REGISTER_CLASS_AS(ActionRegistry, TurnStartAction, "GameplayEngine.Actions.OtherName")
//        PALACE_REGISTER_CLASS_WITH(ActionRegistry, TurnStartAction, [](const std::string& id,
//                                   IGameplayInstance* inst) { return std::make_shared<TurnStartAction>(id,
//                                   inst, 0); })
//        PALACE_REGISTER_ABSTRACT(SkillRegistry, PresentSkill)   // a base that is named but never made
//
//    The registry argument must be a single name (an alias), since a macro splits on top-level commas.
//    The engine is linked whole into every executable, so these registrations are never dropped.
//
// 3. Readers create by name and ask about derivation:
//
//        auto action = ActionRegistry::Create("GameplayEngine.Actions." + name, targetID, instance);
//        if (!action) { ... report the unknown name in the reader's own words ... }
//        SkillRegistry::DerivesFrom("GameplayEngine.Cards.StrongBehead",
//        "GameplayEngine.Cards.PresentSkill");
//        SkillRegistry::IsA<PresentSkill>("GameplayEngine.Cards.StrongBehead");
//
//    Create returns an empty pointer for a name that is not registered or is registered abstract; the
//    caller reports it, because each reader has its own error text. DerivesFrom follows the real C++
//    class hierarchy (public bases), so it cannot drift from the code; a class is taken to derive from
//    itself.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace GameplayEngine {

// The C++ name of a type as written in source, e.g. "GameplayEngine::Actions::TurnStartAction".
std::string QualifiedClassName(const std::type_info& type);
// The dotted name the data uses, e.g. "GameplayEngine.Actions.TurnStartAction".
std::string RegistryFullName(const std::type_info& type);
// The simple class name without namespaces or template arguments, e.g. "TurnStartAction". This is the
// name that logs and envelopes show for an object's class.
std::string ShortClassName(const std::type_info& type);

// The simple class name of an object's dynamic type. Inside a constructor or destructor this is the class
// being constructed at that moment, as C++ defines it.
template <class T>
std::string ClassNameOf(const T& object) {
    return ShortClassName(typeid(object));
}
template <class T>
std::string ClassNameOf() {
    return ShortClassName(typeid(T));
}

namespace RegistryDetail {

template <class Base, class = void>
struct DefaultSignature {
    using type = std::unique_ptr<Base>();
};
template <class Base>
struct DefaultSignature<Base, std::void_t<typename Base::RegistryFactorySignature>> {
    using type = typename Base::RegistryFactorySignature;
};

template <class Ptr>
struct Maker;
template <class Base>
struct Maker<std::unique_ptr<Base>> {
    template <class T, class... A>
    static std::unique_ptr<Base> Make(A&&... args) {
        return std::make_unique<T>(std::forward<A>(args)...);
    }
};
template <class Base>
struct Maker<std::shared_ptr<Base>> {
    template <class T, class... A>
    static std::shared_ptr<Base> Make(A&&... args) {
        return std::make_shared<T>(std::forward<A>(args)...);
    }
};
template <class Base>
struct Maker<Base*> {
    template <class T, class... A>
    static Base* Make(A&&... args) {
        return new T(std::forward<A>(args)...);
    }
};

// Derivation is decided by the language's own rule for matching a thrown pointer against a handler: a
// handler for B* catches a thrown A* exactly when B is an unambiguous public base of A (or A itself).
using Thrower = void (*)();
template <class T>
void ThrowAs() {
    throw static_cast<T*>(nullptr);
}
template <class T>
bool Catches(Thrower thrower) {
    try {
        thrower();
    } catch (T*) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

} // namespace RegistryDetail

template <class Base, class Signature = typename RegistryDetail::DefaultSignature<Base>::type>
class Registry;

template <class Base, class Ptr, class... Args>
class Registry<Base, Ptr(Args...)> {
public:
    using Pointer = Ptr;
    using Factory = std::function<Ptr(Args...)>;

    // Registers a class under a full name. Returns false, and keeps the first registration, when the
    // name is taken. An empty factory registers the name as abstract: it takes part in DerivesFrom but
    // Create gives nothing for it.
    template <class T>
    static bool Register(const std::string& fullName, Factory factory) {
        static_assert(std::is_base_of_v<Base, T>, "a registered class must derive from the registry's base");
        State& state = GetState();
        std::unique_lock lock(state.mMutex);
        if (state.mEntries.count(fullName) != 0) {
            return false;
        }
        Entry entry;
        entry.mFactory = std::move(factory);
        entry.mThrower = &RegistryDetail::ThrowAs<T>;
        entry.mCatches = &RegistryDetail::Catches<T>;
        state.mEntries.emplace(fullName, std::move(entry));
        state.mNamesByType.emplace(std::type_index(typeid(T)), fullName);
        state.mDerivesCache.clear();
        return true;
    }

    // Registers T under the name of its C++ type, made with T's constructor from the signature's
    // arguments (or abstract when T cannot be constructed so).
    template <class T>
    static bool Register() {
        return Register<T>(RegistryFullName(typeid(T)), DefaultFactory<T>());
    }

    template <class T>
    static Factory DefaultFactory() {
        if constexpr (std::is_abstract_v<T> || !std::is_constructible_v<T, Args...>) {
            return Factory();
        } else {
            return [](Args... args) -> Ptr {
                return RegistryDetail::Maker<Ptr>::template Make<T>(std::forward<Args>(args)...);
            };
        }
    }

    // Creates an object of the class registered under the full name, or an empty pointer when the name
    // is unknown or abstract. The factory runs without the registry's lock held, so a constructor may
    // itself create objects by name.
    static Ptr Create(const std::string& fullName, Args... args) {
        Factory factory;
        {
            State& state = GetState();
            std::shared_lock lock(state.mMutex);
            auto it = state.mEntries.find(fullName);
            if (it == state.mEntries.end() || !it->second.mFactory) {
                return Ptr();
            }
            factory = it->second.mFactory;
        }
        return factory(std::forward<Args>(args)...);
    }

    static bool Contains(const std::string& fullName) {
        State& state = GetState();
        std::shared_lock lock(state.mMutex);
        return state.mEntries.count(fullName) != 0;
    }

    // True when the name is registered with a factory.
    static bool IsCreatable(const std::string& fullName) {
        State& state = GetState();
        std::shared_lock lock(state.mMutex);
        auto it = state.mEntries.find(fullName);
        return it != state.mEntries.end() && static_cast<bool>(it->second.mFactory);
    }

    // Whether the class registered as derivedName is, or publicly derives from, the class registered as
    // baseName. False when either name is not registered.
    static bool DerivesFrom(const std::string& derivedName, const std::string& baseName) {
        State& state = GetState();
        const std::string cacheKey = derivedName + '\n' + baseName;
        RegistryDetail::Thrower thrower = nullptr;
        bool (*catches)(RegistryDetail::Thrower) = nullptr;
        {
            std::shared_lock lock(state.mMutex);
            auto cached = state.mDerivesCache.find(cacheKey);
            if (cached != state.mDerivesCache.end()) {
                return cached->second;
            }
            auto derived = state.mEntries.find(derivedName);
            auto base = state.mEntries.find(baseName);
            if (derived == state.mEntries.end() || base == state.mEntries.end()) {
                return false;
            }
            thrower = derived->second.mThrower;
            catches = base->second.mCatches;
        }
        const bool result = catches(thrower);
        std::unique_lock lock(state.mMutex);
        state.mDerivesCache[cacheKey] = result;
        return result;
    }

    // Whether the class registered under the name is T or derives from T (T need not be registered).
    template <class T>
    static bool IsA(const std::string& fullName) {
        RegistryDetail::Thrower thrower = nullptr;
        {
            State& state = GetState();
            std::shared_lock lock(state.mMutex);
            auto it = state.mEntries.find(fullName);
            if (it == state.mEntries.end()) {
                return false;
            }
            thrower = it->second.mThrower;
        }
        return RegistryDetail::Catches<T>(thrower);
    }

    // The full name under which the object's dynamic class was registered, or "" when it was not.
    static std::string NameOf(const Base& object) { return NameOfType(typeid(object)); }
    template <class T>
    static std::string NameOf() {
        return NameOfType(typeid(T));
    }

    // Every registered name, sorted, so listings are the same on every run.
    static std::vector<std::string> Names() {
        State& state = GetState();
        std::shared_lock lock(state.mMutex);
        std::vector<std::string> names;
        names.reserve(state.mEntries.size());
        for (const auto& [name, entry] : state.mEntries) {
            names.push_back(name);
        }
        return names;
    }

    // Removes a registration; tests use it to undo the classes they register.
    static bool Unregister(const std::string& fullName) {
        State& state = GetState();
        std::unique_lock lock(state.mMutex);
        if (state.mEntries.erase(fullName) == 0) {
            return false;
        }
        for (auto it = state.mNamesByType.begin(); it != state.mNamesByType.end();) {
            it = it->second == fullName ? state.mNamesByType.erase(it) : std::next(it);
        }
        state.mDerivesCache.clear();
        return true;
    }

private:
    struct Entry {
        Factory mFactory;
        RegistryDetail::Thrower mThrower = nullptr;
        bool (*mCatches)(RegistryDetail::Thrower) = nullptr;
    };

    struct State {
        std::shared_mutex mMutex;
        std::map<std::string, Entry> mEntries;
        std::unordered_map<std::type_index, std::string> mNamesByType;
        std::unordered_map<std::string, bool> mDerivesCache;
    };

    // Built on first use, so registrations made by static initialisers in any order find it ready.
    static State& GetState() {
        static State state;
        return state;
    }

    static std::string NameOfType(const std::type_info& type) {
        State& state = GetState();
        std::shared_lock lock(state.mMutex);
        auto it = state.mNamesByType.find(std::type_index(type));
        return it == state.mNamesByType.end() ? std::string() : it->second;
    }
};

} // namespace GameplayEngine

#define PALACE_REGISTRY_CONCAT_INNER(a, b) a##b
#define PALACE_REGISTRY_CONCAT(a, b) PALACE_REGISTRY_CONCAT_INNER(a, b)

// Registers Class with RegistryType under the dotted name of its C++ type. Use once, in Class's .cpp.
#define PALACE_REGISTER_CLASS(RegistryType, Class)                                                           \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palaceRegistered_,                                    \
                                                       __COUNTER__) = RegistryType::Register<Class>();       \
    }

// Registers Class under an explicit full name.
#define PALACE_REGISTER_CLASS_AS(RegistryType, Class, FullName)                                              \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palaceRegistered_, __COUNTER__) =                     \
        RegistryType::Register<Class>(FullName, RegistryType::DefaultFactory<Class>());                      \
    }

// Registers Class under the dotted name of its C++ type with a factory of its own.
#define PALACE_REGISTER_CLASS_WITH(RegistryType, Class, ...)                                                 \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palaceRegistered_, __COUNTER__) =                     \
        RegistryType::Register<Class>(::GameplayEngine::RegistryFullName(typeid(Class)),                     \
                                      RegistryType::Factory(__VA_ARGS__));                                   \
    }

// Registers an intermediate base that data may name in derivation tests but that is never created.
#define PALACE_REGISTER_ABSTRACT(RegistryType, Class)                                                        \
    namespace {                                                                                              \
    [[maybe_unused]] const bool PALACE_REGISTRY_CONCAT(palaceRegistered_, __COUNTER__) =                     \
        RegistryType::Register<Class>(::GameplayEngine::RegistryFullName(typeid(Class)),                     \
                                      RegistryType::Factory());                                              \
    }
