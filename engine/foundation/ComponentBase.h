#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

namespace Actions {
class EngineActionBase;
}

class ComponentBase;
class KeyDictHandler;

// The names under which a component class publishes its attributes (readable and settable values) and
// its condition functions to scripts and test-bed checks. Each class keeps one table, built once, whose
// parent is the table of its base class, so inherited names resolve too:
//
//     const ComponentAttributeTable& IntProperty::GetAttributeTable() const {
//         static const ComponentAttributeTable table =
//             ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
//                 .AddGetter<IntProperty>("mValue", [](const IntProperty& p) { return p.GetValue(); })
//                 .AddSetter<IntProperty>("mValue", [](IntProperty& p, const QVArg& v) { p.StoreValue(...);
//                 }) .AddCondition<IntProperty>("IsAbove", [](IntProperty& p, const QVArgList& args) { ...
//                 });
//         return table;
//     }
//
// A class that publishes nothing of its own simply does not override GetAttributeTable.
class ComponentAttributeTable {
public:
    using GetterFn = std::function<QVArg(const ComponentBase&)>;
    using SetterFn = std::function<void(ComponentBase&, const QVArg&)>;
    using ConditionFn = std::function<bool(ComponentBase&, const QVArgList&)>;

    explicit ComponentAttributeTable(const ComponentAttributeTable* parent = nullptr) : mParent(parent) {}

    // The getter's result is anything a QVArg is made from (int, bool, double, text).
    template <class T, class F>
    ComponentAttributeTable& AddGetter(const std::string& name, F getter) {
        static_assert(std::is_base_of_v<ComponentBase, T>);
        mGetters[name] = [getter](const ComponentBase& component) -> QVArg {
            return QVArg(getter(static_cast<const T&>(component)));
        };
        return *this;
    }

    template <class T, class F>
    ComponentAttributeTable& AddSetter(const std::string& name, F setter) {
        static_assert(std::is_base_of_v<ComponentBase, T>);
        mSetters[name] = [setter](ComponentBase& component, const QVArg& value) {
            setter(static_cast<T&>(component), value);
        };
        return *this;
    }

    template <class T, class F>
    ComponentAttributeTable& AddCondition(const std::string& name, F condition) {
        static_assert(std::is_base_of_v<ComponentBase, T>);
        mConditions[name] = [condition](ComponentBase& component, const QVArgList& args) -> bool {
            return condition(static_cast<T&>(component), args);
        };
        return *this;
    }

    // A JSON value of a script as the plain value that getters are compared with: truth values, whole
    // numbers (int or long as QVDataReader decides), numbers with a fraction and texts; null as the null
    // value; objects and arrays as their JSON text.
    static QVArg ValueFromJson(const nlohmann::ordered_json& value);

    // Null when neither this table nor a parent has the name.
    const GetterFn* FindGetter(const std::string& name) const;
    const SetterFn* FindSetter(const std::string& name) const;
    const ConditionFn* FindCondition(const std::string& name) const;

private:
    const ComponentAttributeTable* mParent;
    std::map<std::string, GetterFn> mGetters;
    std::map<std::string, SetterFn> mSetters;
    std::map<std::string, ConditionFn> mConditions;
};

// An engine object that others find by its property ID: the screen, the actions that target it, and
// other components. The constructor registers the component in its instance's KeyDictHandler, logs the
// registration and marks the component for a render update, in that order.
//
// Lifetime. Create components through KeyDictHandler::Create<T>(args...): the instance's registry then
// owns them. SelfDelete only takes a component out of the registry; the object itself stays alive, and
// is freed with the registry, so a pointer that an owner still holds after SelfDelete never dangles. A
// component may also be owned elsewhere (a member, a unique_ptr): destroying it takes it out of every
// registry that still names it, and a registry that goes first leaves it detached (and deprecated).
//
// Threads. The flags are atomic, so the screen may read them while the engine thread changes them.
// SelfDelete and destruction are serialised by the component's own destructorLock, which comes before
// every registry lock.
class ComponentBase : public GameBaseObject {
public:
    ComponentBase(const std::string& id, IGameplayInstance* instance, bool isStatic = false);
    ~ComponentBase() override;

    // The key under which the component is registered; it never changes.
    const std::string propertyID;
    const std::string& GetPropertyID() const { return propertyID; }

    // The simple name of the component's class ("HP", "ClassicModePlayer").
    std::string GetClassName() const;

    bool GetIsDeprecated() const { return mIsDeprecated.load(); }
    void SetIsDeprecated(bool value) { mIsDeprecated.store(value); }
    bool GetIsStatic() const { return mIsStatic.load(); }
    void SetIsStatic(bool value) { mIsStatic.store(value); }
    bool GetIsHighlighted() const { return mIsHighlighted.load(); }
    void SetIsHighlighted(bool value) { mIsHighlighted.store(value); }

    // Adds the component to its instance's render-update set (once, however often it is called before
    // the next render pass).
    void NeedsRenderUpdate();
    // Adds the component to its instance's update loop; its Update then runs every engine frame until it
    // returns true.
    void AddToUpdateLoopComponentDict();
    // Leaves the registry and becomes deprecated, unless it is static or already deprecated.
    void SelfDelete();

    // Sets the highlight; with update, marks a render update; with broadcast, sends a HighlightAction
    // with the new state so that the other seats show the same highlight.
    void HighlightThis(bool isHighlighted, bool update, bool broadcast);

    // The base handling: a HighlightAction sets the highlight from the action and marks a render update;
    // every other action is ignored.
    virtual void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action);
    // One engine frame's step while the component is in the update loop. True asks to leave the loop.
    virtual bool Update() = 0;
    // Checks the component against expected values: "Fn" maps condition-function names to argument
    // arrays, any other key names an attribute and its expected value. The first failing check ends the
    // validation with the LOCAL_TEST failure; unknown attributes are skipped with a DEBUG line.
    virtual void ValidateAttributes(const nlohmann::ordered_json& attributes);
    // Sets attributes by name. The base raises QVNotImplementedException with an empty text; classes
    // that scripts may set override it.
    virtual void SetAttributes(const nlohmann::ordered_json& attributes);

    // The class's published attributes and condition functions.
    virtual const ComponentAttributeTable& GetAttributeTable() const;
    // The table of ComponentBase itself ("mIsDeprecated", "mIsStatic", "mIsHighlighted"), the parent of
    // every other table.
    static const ComponentAttributeTable& BaseAttributeTable();

    // The registry of the instance that created the component; null once that registry is gone.
    KeyDictHandler* GetHomeRegistry() const { return mHomeRegistry.load(); }

private:
    friend class KeyDictHandler;
    friend class ComponentProxy;

    // Called by a registry that is being destroyed before the component.
    void DetachFromHome();
    void AddProxyRegistry(KeyDictHandler* registry);
    void RemoveProxyRegistry(KeyDictHandler* registry);

    std::atomic<bool> mIsDeprecated{false};
    std::atomic<bool> mIsStatic{false};

protected:
    // Taken by SelfDelete and by destruction; re-entrant.
    std::recursive_mutex destructorLock;

private:
    std::atomic<bool> mIsHighlighted{false};
    std::atomic<KeyDictHandler*> mHomeRegistry{nullptr};
    // The registries of other instances that share this (static) component; guarded by destructorLock.
    std::vector<KeyDictHandler*> mProxyRegistries;
};

} // namespace GameplayEngine
