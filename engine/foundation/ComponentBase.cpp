/*
 * Implements the life of a registered component, from registration in its instance's registry to
 * removal, and the name tables through which its attributes are checked. The constructor enters
 * the component in its home registry, and the render and update-loop requests go through that
 * pointer, doing nothing once it is null. SelfDelete, destruction and detachment by a dying
 * registry share the deprecated flag and destructorLock, so that each sees what the others have
 * already done. Validation looks names up in the class's table and then in its parents, and
 * compares values as QVArg.
 */
#include "engine/foundation/ComponentBase.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/foundation/ComponentHooks.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/Registry.h"

namespace GameplayEngine {

// Walks from the class's own table up through its parents and stops at the first hit, so a derived
// class can replace an inherited name by publishing it again. The pointer refers to an entry
// inside the table and lives as long as that table does.
const ComponentAttributeTable::GetterFn* ComponentAttributeTable::FindGetter(const std::string& name) const {
    for (const ComponentAttributeTable* table = this; table != nullptr; table = table->mParent) {
        auto it = table->mGetters.find(name);
        if (it != table->mGetters.end()) {
            return &it->second;
        }
    }
    return nullptr;
}

const ComponentAttributeTable::SetterFn* ComponentAttributeTable::FindSetter(const std::string& name) const {
    for (const ComponentAttributeTable* table = this; table != nullptr; table = table->mParent) {
        auto it = table->mSetters.find(name);
        if (it != table->mSetters.end()) {
            return &it->second;
        }
    }
    return nullptr;
}

const ComponentAttributeTable::ConditionFn*
ComponentAttributeTable::FindCondition(const std::string& name) const {
    for (const ComponentAttributeTable* table = this; table != nullptr; table = table->mParent) {
        auto it = table->mConditions.find(name);
        if (it != table->mConditions.end()) {
            return &it->second;
        }
    }
    return nullptr;
}

QVArg ComponentAttributeTable::ValueFromJson(const nlohmann::ordered_json& value) {
    if (value.is_boolean()) {
        return QVArg(value.get<bool>());
    }
    if (value.is_string()) {
        return QVArg(value.get<std::string>());
    }
    if (value.is_null()) {
        return QVArg();
    }
    switch (QVDataReader::GetNumberKind(value)) {
    case JsonNumberKind::Int:
        return QVArg(value.get<int>());
    case JsonNumberKind::Long:
        // nlohmann stores non-negative whole numbers from parsed text as unsigned. Reading those
        // as uint64_t keeps values above the int64_t maximum from turning negative.
        return value.is_number_unsigned() ? QVArg(value.get<std::uint64_t>())
                                          : QVArg(value.get<std::int64_t>());
    case JsonNumberKind::Double:
        return QVArg(value.get<double>());
    case JsonNumberKind::NotNumber:
        break;
    }
    // Objects and arrays end up here and are compared as compact text, for example [1, 2] as
    // "[1,2]". A getter has to return exactly that spelling to match.
    return QVArg(value.dump());
}

ComponentBase::ComponentBase(const std::string& id, IGameplayInstance* instance, bool isStatic)
    : GameBaseObject(instance), propertyID(id) {
    mIsHighlighted.store(false);
    mIsStatic.store(isStatic);

    // The class being created, when it comes through KeyDictHandler::Create; a base constructor cannot
    // see the class it is part of.
    const std::type_info* constructing = KeyDictHandler::TakeConstructingType();
    KeyDictHandler* registry = instance != nullptr ? instance->GetKeyDictHandler() : nullptr;
    // Thrown before anything is registered, so no registry is left with a pointer to a component
    // whose construction failed.
    if (registry == nullptr) {
        throw QVException("Component " + id +
                          " cannot be registered: its instance has no component registry!");
    }
    // The name is passed in because GetClassName() called here sees a ComponentBase, not the
    // derived class still to be built; it serves just as the fallback when no type was announced.
    registry->RegisterNamed(id, this,
                            constructing != nullptr ? ShortClassName(*constructing) : GetClassName());
    // Must precede NeedsRenderUpdate() below, which does nothing while the home registry is null.
    mHomeRegistry.store(registry);
    registry->AttachHome(this);

    if (GPLogger* logger = GELogger()) {
        logger->Info("ID:" + id + " is registerd");
    }
    NeedsRenderUpdate();
}

ComponentBase::~ComponentBase() {
    // Taken before the registries are called, in keeping with the lock order. Being recursive, it
    // can be taken again on this thread if a registry calls back into the component.
    std::lock_guard lock(destructorLock);
    // Unlike SelfDelete, destruction takes a static component out of the registry as well.
    const bool unregister = !mIsDeprecated.load();
    // SelfDelete leaves the home pointer set, so the registry hears of the destruction even then,
    // with unregister false because the entry has already been given up. After DetachFromHome the
    // pointer is null and this step is skipped.
    if (KeyDictHandler* home = mHomeRegistry.load()) {
        home->ForgetDestroyedComponent(this, mBaseGame, unregister);
    }
    mIsDeprecated.store(true);
    for (KeyDictHandler* proxy : mProxyRegistries) {
        proxy->DropProxyEntry(propertyID, this);
    }
    mProxyRegistries.clear();
}

std::string ComponentBase::GetClassName() const {
    return ClassNameOf(*this);
}

void ComponentBase::NeedsRenderUpdate() {
    if (KeyDictHandler* home = mHomeRegistry.load()) {
        home->AddToRenderUpdateComponentDict(propertyID, this);
    }
}

void ComponentBase::AddToUpdateLoopComponentDict() {
    if (KeyDictHandler* home = mHomeRegistry.load()) {
        home->AddToUpdateLoopComponentDict(propertyID, this);
        // An engine loop blocked on an empty frame must run frames again for the component.
        if (ITimeRegulator* clock = mBaseGame != nullptr ? mBaseGame->GetTimeRegulator() : nullptr) {
            // Comes after the component is added, so a loop that wakes at once finds it in the
            // set.
            clock->NotifyWork();
        }
    }
}

void ComponentBase::SelfDelete() {
    std::lock_guard lock(destructorLock);
    // Makes a second call harmless and keeps static components registered. Those leave the
    // registry on destruction instead.
    if (mIsDeprecated.load() || mIsStatic.load()) {
        return;
    }
    if (KeyDictHandler* home = mHomeRegistry.load()) {
        home->UnRegister(propertyID, this, mBaseGame);
    }
    // Set after UnRegister: if that throws, the component still counts as registered and the
    // destructor will take it out.
    mIsDeprecated.store(true);
}

// The state is stored first, so the render pass and the broadcast both follow the new value. The
// two switches are independent: (true, false, true) tells the other seats without marking a local
// render update.
void ComponentBase::HighlightThis(bool isHighlighted, bool update, bool broadcast) {
    SetIsHighlighted(isHighlighted);
    if (update) {
        NeedsRenderUpdate();
    }
    if (broadcast) {
        ComponentHooks::Get().BroadcastHighlight(propertyID, mBaseGame, isHighlighted);
    }
}

void ComponentBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (!action) {
        return;
    }
    // Tests whether the optional holds a value, not the value itself, so an action that turns the
    // highlight off is handled too. The flag is set directly rather than through HighlightThis
    // with broadcast, so a received highlight is not sent out again.
    if (const std::optional<bool> highlighted = ComponentHooks::Get().HighlightOf(*action)) {
        SetIsHighlighted(*highlighted);
        NeedsRenderUpdate();
    }
}

void ComponentBase::ValidateAttributes(const nlohmann::ordered_json& attributes) {
    // Checked before the loop because items() also accepts arrays, using the indices as keys: [5]
    // would become an attribute "0", be skipped as unknown, and the validation would pass.
    QVException::LOCAL_TEST(
        attributes.is_object(),
        QVString::Format("Validate Component \"{0}\" expects an object of attributes, got {1}!",
                         {propertyID, attributes.dump()}));
    const ComponentAttributeTable& table = GetAttributeTable();
    GPLogger* logger = GELogger();

    // ordered_json keeps the order of the script, so checks run as written and the first failure
    // reported is the first one in the text.
    for (const auto& [key, value] : attributes.items()) {
        if (key == "Fn") {
            QVException::LOCAL_TEST(
                value.is_object(),
                QVString::Format(
                    "Validate Component \"{0}\" expects an object of condition functions, got {1}!",
                    {propertyID, value.dump()}));
            for (const auto& [functionName, arguments] : value.items()) {
                const QVArgList args = QVDataReader::GetValueListFromJson(arguments);
                const std::string argsText = QVString::Join(args, ", ");
                const ComponentAttributeTable::ConditionFn* condition = table.FindCondition(functionName);
                // A check that cannot run must not pass.
                QVException::LOCAL_TEST(
                    condition != nullptr,
                    QVString::Format("Validate Component \"{0}\" has no condition function "
                                     "\"{1}({2})\"!",
                                     {propertyID, functionName, argsText}));
                // Conditions get the component as non-const and may change it, which later checks
                // in the same call would then see. The null test guards the call through the
                // pointer on its own, without relying on the check above to leave the function.
                const bool result = condition != nullptr && (*condition)(*this, args);
                QVException::LOCAL_TEST(
                    result, QVString::Format(
                                "Validate Component \"{0}\" Condition Function \"{1}({2})\" returns FALSE!",
                                {propertyID, functionName, argsText}));
                if (logger != nullptr) {
                    logger->Debug(QVString::Format(
                        "Validate Component \"{0}\" Condition Function \"{1}({2})\" returns TRUE!",
                        {propertyID, functionName, argsText}));
                }
            }
            // "Fn" is reserved for conditions: an attribute published under that name could not be
            // checked here.
            continue;
        }

        const ComponentAttributeTable::GetterFn* getter = table.FindGetter(key);
        // An unknown name does not fail the validation, so a misspelt attribute shows up just in
        // the debug log.
        if (getter == nullptr) {
            if (logger != nullptr) {
                logger->Debug(QVString::Format(
                    "Base.Validate Warning, Component {0} has no getter property {1}", {propertyID, key}));
            }
            continue;
        }
        // Both sides must be QVArg before they are compared, so the type chosen by ValueFromJson
        // takes part in the match as well as the value.
        const QVArg expected = ComponentAttributeTable::ValueFromJson(value);
        const QVArg actual = (*getter)(*this);
        // The attribute's name goes in as it is, between two formatted pieces, so a name can never be
        // read as a placeholder.
        QVException::LOCAL_TEST(
            expected == actual,
            QVString::Format("Validate Component \"{0}\" Attribute \"", {propertyID}) + key +
                QVString::Format("\" Failed, Expected {1}, Actual {2}!", {propertyID, expected, actual}));
        // Written after the test, so the log lists the attributes that passed before a failure.
        if (logger != nullptr) {
            logger->Debug(QVString::Format("Validate Component \"{0}\" 's Attribute \"", {propertyID}) + key +
                          QVString::Format("\" with value \"{1}\" Succeed!", {propertyID, actual}));
        }
    }
}

void ComponentBase::SetAttributes(const nlohmann::ordered_json& attributes) {
    (void)attributes;
    throw QVNotImplementedException("");
}

// Derived tables keep a plain pointer to this one as their parent, which is why it is a
// function-local static: its address stays the same and it is built on first use, whichever class
// asks first. It publishes getters alone, so a setter or condition lookup that climbs this far
// ends in null.
const ComponentAttributeTable& ComponentBase::BaseAttributeTable() {
    static const ComponentAttributeTable table =
        ComponentAttributeTable()
            .AddGetter<ComponentBase>("mIsDeprecated",
                                      [](const ComponentBase& c) { return c.GetIsDeprecated(); })
            .AddGetter<ComponentBase>("mIsStatic", [](const ComponentBase& c) { return c.GetIsStatic(); })
            .AddGetter<ComponentBase>("mIsHighlighted",
                                      [](const ComponentBase& c) { return c.GetIsHighlighted(); })
            .AddGetter<ComponentBase>("propertyID", [](const ComponentBase& c) { return c.propertyID; });
    return table;
}

// An override should return a table whose parent chain leads back to BaseAttributeTable(), or the
// inherited names no longer resolve.
const ComponentAttributeTable& ComponentBase::GetAttributeTable() const {
    return BaseAttributeTable();
}

// Clearing the pointer stops later render or update requests and the destructor from reaching a
// registry that is gone. Setting the flag turns a later SelfDelete into a no-op, and it applies to
// static components too. Proxy registries stay listed, since they belong to other instances and
// still need word of the destruction.
void ComponentBase::DetachFromHome() {
    std::lock_guard lock(destructorLock);
    mHomeRegistry.store(nullptr);
    mIsDeprecated.store(true);
}

void ComponentBase::AddProxyRegistry(KeyDictHandler* registry) {
    std::lock_guard lock(destructorLock);
    // Each registry is listed once, so the destructor asks it to drop its entry a single time
    // however often it was added.
    if (std::find(mProxyRegistries.begin(), mProxyRegistries.end(), registry) == mProxyRegistries.end()) {
        mProxyRegistries.push_back(registry);
    }
}

// A registry that shares this component has to be removed before it is destroyed, because the
// destructor calls through every pointer left in the list. Removing one that is not listed changes
// nothing.
void ComponentBase::RemoveProxyRegistry(KeyDictHandler* registry) {
    std::lock_guard lock(destructorLock);
    mProxyRegistries.erase(std::remove(mProxyRegistries.begin(), mProxyRegistries.end(), registry),
                           mProxyRegistries.end());
}

} // namespace GameplayEngine
