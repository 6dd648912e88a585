#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/EngineStateLock.h"
#include "engine/match/UIDictionary.h"
#include "platform/scene/Component.h"

namespace GameplayEngine {
class ComponentBase;
class GameplayInstance;
class GameplayManagerBase;
class UICommands;
} // namespace GameplayEngine

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

// The base of every view bound to an engine component. A view is handed the component it shows and
// redraws everything from the component's current state.
//
// A view only reads the engine: it gets its component, and every other component it looks up through the
// binding, read-only, and it changes the match only by sending commands through UICommands. It reads
// while the engine-state lock is held: the render pass holds it for the whole pass, and a view that reads
// outside the pass (a frame update, a tap) takes it through the binding first.
class GameObjectComponentBase : public Platform::Component {
public:
    std::string propertyID;

    // A composite view registers its own child views under the keys it is given; most views have none.
    virtual void InitChildComponents(class UIDictionary& registry, const std::string& parentKey,
                                     const std::vector<std::string>& childKeyList);
    // Binds the view to the component (its property ID) and redraws it; called with the engine-state lock
    // held. The base only binds.
    virtual void ApplyChanges(const GameplayEngine::ComponentBase& component);
    // Redraws the view for the component under the ID outside the render pass (a tween's end, a parent
    // redrawing its children): the binding takes the engine-state lock, looks the component up read-only
    // and hands it to ApplyChanges; nothing is drawn when there is none. The VS views, which read the
    // engine through their table reader, redraw from the reader's records instead.
    virtual void ApplyChangesById(const std::string& id);

    static const GameplayEngine::ComponentBase* UISceneGetComponentByPropertyId(const std::string& id);
    static GameplayEngine::UICommands* UISceneGetUICommands();
};

// The component's property ID (for headers that only name the engine's component type).
const std::string& PropertyIDOf(const GameplayEngine::ComponentBase& component);

// The registry of views by property ID for the scene that is open. The render pass (on the main
// thread, holding the engine-state lock) hands it every engine component that changed
// (ApplyChangesToView), and it hands the component on to the view bound to its property ID.
class UIDictionary : public Platform::Component, public GameplayEngine::UIDictionary {
public:
    ~UIDictionary() override;

    // The live binding of the current scene: made on first use under "UI Root (2D)" (a VS binding in the
    // scene "VSGameScene", a Classic one elsewhere). Null when there is no runtime.
    static UIDictionary* Instance();
    // Lets the VS table give its own binding class; the Classic table's is the default.
    using Factory = UIDictionary* (*)(Platform::SceneObject& object);
    static void SetVSFactory(Factory factory);

    void SetMainGameplayInstance(std::shared_ptr<GameplayEngine::GameplayInstance> instance);
    const std::shared_ptr<GameplayEngine::GameplayInstance>& MainGameplayInstance() const {
        return mGameplayInstance;
    }

    // The main instance's component under the ID, read-only; null (with a logged error) when there is none.
    const GameplayEngine::ComponentBase* UIGetComponentByPropertyId(const std::string& id) const;
    GameplayEngine::GameplayManagerBase* GetGameplayManager() const;
    GameplayEngine::UICommands* GetUICommands() const;

    // Holds the main instance's engine-state lock for a read outside the render pass (a view's frame
    // update, a tap). Empty when there is no instance. The engine thread hands the lock over to a waiting
    // thread at the end of its frame, so the wait is at most about one engine frame.
    GameplayEngine::EngineStateGuard LockEngineState() const;

    void OnUIComponentRegisterManually(Platform::SceneObject* view, const std::string& id);
    Platform::SceneObject* GetGameObjectByPropertyId(const std::string& id) const;
    void RemoveGameObjectByPropertyId(const std::string& id);
    // The render pass's call: hands the component, read-only, to the view bound to its property ID.
    void ApplyChangesToView(const GameplayEngine::ComponentBase& component) override;
    // The same by property ID, for redraws outside the render pass (a seat's first drawing, the room's
    // user data): takes the engine-state lock, looks the component up and hands it on.
    void ApplyChangesToUIComponent(const std::string& propertyID) override;

    virtual void OnUIComponentRegister() = 0;
    virtual void OnUIComponentUnregister() = 0;

    // The registry, for tests and the developer panel.
    const std::map<std::string, std::weak_ptr<Platform::SceneObject>>& Registry() const {
        return PropertyIDToGameObjectDict;
    }

protected:
    void OnDestroy() override;
    // The live view registered under the property ID; null (with the binding's debug line) when the key
    // is unknown or its object is gone.
    GameObjectComponentBase* BoundView(const std::string& propertyID) const;
    // Adds a fixed key; a key that is there already is refused with an exception.
    void AddFixed(const std::string& key, const std::weak_ptr<Platform::SceneObject>& object);

    std::shared_ptr<GameplayEngine::GameplayInstance> mGameplayInstance;
    std::map<std::string, std::weak_ptr<Platform::SceneObject>> PropertyIDToGameObjectDict;
};

// The scene object "UIComponentHolder": the Classic table's views by field name, set when the scene is
// built.
class UIComponentHolder : public Platform::Component {
public:
    static const std::vector<std::string>& FieldNames();
    void Set(const std::string& field, Platform::SceneObject* object);
    std::weak_ptr<Platform::SceneObject> Get(const std::string& field) const;

private:
    std::map<std::string, std::weak_ptr<Platform::SceneObject>> mFields;
};

// One seat as the registration sees it.
struct SeatInfo {
    std::string mPlayerID;
    bool mIsOwner = false;
    int mSeatIndex = 0;
    int mPreviousSeatIndex = -1;
    int mNextSeatIndex = -1;
};

// Which seat view ("Player_1" .. "Player_4") shows each player: the owner at the bottom; with two players
// the other across; otherwise the seat after the owner on "Player_3", the seat before on "Player_4" and
// any other across on "Player_2" (so three players leave "Player_2" empty). Player ID -> holder field.
std::map<std::string, std::string> ClassicSeatViews(const std::vector<SeatInfo>& seats);

// The Classic table's binding.
class ClassicUIDictionary : public UIDictionary {
public:
    bool isInit = false;

    bool IsGameplayUIInitFinish() const override { return isInit; }
    void OnUIComponentRegister() override;
    void OnUIComponentUnregister() override;

    // The signed-in user's ID as the owner's keys use it (the guide mode's HUMAN_ID while guide mode is on).
    static std::string OwnerUID();

private:
    void RegisterPlayers(UIComponentHolder& holder);
};

} // namespace PalaceClient
