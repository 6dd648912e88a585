/*
 * Routes changed engine components to the views that draw them, through a map from property ID to
 * scene object. Instance() makes the scene's binding on first use and keeps it until its object is
 * destroyed. The Classic binding fills the map in OnUIComponentRegister from the objects a
 * UIComponentHolder carries, so the holder must be in the scene and, for the seats, the gameplay
 * instance must be set beforehand. After that a change goes through BoundView to the view's
 * ApplyChanges. The map holds weak handles, so a lookup has to allow for an object that is gone.
 */
#include "client/table/UIBinding.h"

#include <stdexcept>

#include "client/foundation/DataCtr.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

// A weak handle, so the binding's object is not kept alive from here; Instance() tests it before
// it trusts the raw pointer below.
std::weak_ptr<Platform::SceneObject> gInstanceObject;
UIDictionary* gInstance = nullptr;
// Null until SetVSFactory is called; Instance() then makes a Classic binding even in the VS scene.
UIDictionary::Factory gVSFactory = nullptr;

} // namespace

const std::string& PropertyIDOf(const GameplayEngine::ComponentBase& component) {
    return component.GetPropertyID();
}

void GameObjectComponentBase::InitChildComponents(UIDictionary&, const std::string&,
                                                  const std::vector<std::string>&) {}

void GameObjectComponentBase::ApplyChanges(const GameplayEngine::ComponentBase& component) {
    propertyID = component.GetPropertyID();
}

void GameObjectComponentBase::ApplyChangesById(const std::string& id) {
    UIDictionary* binding = UIDictionary::Instance();
    if (binding == nullptr)
        return;
    // The lock comes before the lookup and lasts until the method returns, because the component
    // is a plain pointer into engine state that ApplyChanges still reads.
    auto lock = binding->LockEngineState();
    if (const GameplayEngine::ComponentBase* component = binding->UIGetComponentByPropertyId(id))
        ApplyChanges(*component);
}

const GameplayEngine::ComponentBase*
GameObjectComponentBase::UISceneGetComponentByPropertyId(const std::string& id) {
    // No lock is taken here, so the caller must hold the engine-state lock for as long as it uses
    // the returned pointer. The call can also create the binding, as Instance() makes one when
    // none is live.
    UIDictionary* binding = UIDictionary::Instance();
    return binding != nullptr ? binding->UIGetComponentByPropertyId(id) : nullptr;
}

GameplayEngine::UICommands* GameObjectComponentBase::UISceneGetUICommands() {
    UIDictionary* binding = UIDictionary::Instance();
    return binding != nullptr ? binding->GetUICommands() : nullptr;
}

UIDictionary::~UIDictionary() {
    // The comparison matters when a replacement already exists: Instance() may make a new binding
    // while the old object is still waiting to be destroyed, and the old one's end must not clear
    // the new pointer.
    if (gInstance == this)
        gInstance = nullptr;
}

void UIDictionary::OnDestroy() {
    // Clears the pointer as soon as the component is told of its destruction, which can come
    // before the destructor runs; the same comparison protects a newer binding.
    if (gInstance == this)
        gInstance = nullptr;
}

// Takes effect the next time Instance() has to create a binding; one that is already live stays in
// use. A null factory brings back the Classic default.
void UIDictionary::SetVSFactory(Factory factory) {
    gVSFactory = factory;
}

UIDictionary* UIDictionary::Instance() {
    // A binding whose object the scene change destroyed is not reused: the next table makes its own.
    if (gInstance != nullptr && !gInstanceObject.expired() && !gInstanceObject.lock()->DestroyPending())
        return gInstance;
    // Without a runtime nothing is cached, so a later call tries again.
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr)
        return nullptr;
    Platform::SceneObject* root = runtime->FindByName("UI Root (2D)", true);
    Platform::SceneObject* object = runtime->CreateObject("UIDictionary", root);
    object->SetLocalScale({1, 1, 1});
    UIDictionary* binding = nullptr;
    // The VS binding needs both the scene name and a factory; if either is absent, or the factory
    // returns null, the Classic binding below is used.
    if (runtime->Scenes().ActiveScene().mName == "VSGameScene" && gVSFactory != nullptr)
        binding = gVSFactory(*object);
    if (binding == nullptr)
        binding = object->AddComponent<ClassicUIDictionary>();
    // The pointer and the handle are set as a pair, since the reuse test at the top reads both and
    // they must describe the same object.
    gInstance = binding;
    gInstanceObject = object->Weak();
    return binding;
}

// The binding shares ownership, so the instance lives at least until another is set or the binding
// is destroyed. Setting null detaches it: the lookups and getters below then return null.
void UIDictionary::SetMainGameplayInstance(std::shared_ptr<GameplayEngine::GameplayInstance> instance) {
    mGameplayInstance = std::move(instance);
}

const GameplayEngine::ComponentBase* UIDictionary::UIGetComponentByPropertyId(const std::string& id) const {
    const GameplayEngine::ComponentBase* component = nullptr;
    // An exception from the engine's lookup is turned into null, so callers have a single failure
    // case to check, the same as for an unknown ID or an instance that is not set.
    try {
        if (mGameplayInstance != nullptr)
            component = mGameplayInstance->GetKeyDictHandler()->GetRegisteredComponent(id, true);
    } catch (const std::exception&) {
        component = nullptr;
    }
    // Reached for every kind of miss, including no instance, so callers need not log it again.
    if (component == nullptr)
        QVLogger::Error("Unable to find component with Id: " + id, QVLogger::DEFAULT_CHANNEL);
    return component;
}

GameplayEngine::GameplayManagerBase* UIDictionary::GetGameplayManager() const {
    // RegisterPlayers relies on this null to leave the seats out when no instance is set.
    return mGameplayInstance != nullptr ? mGameplayInstance->GetGameplayManager() : nullptr;
}

GameplayEngine::UICommands* UIDictionary::GetUICommands() const {
    return mGameplayInstance != nullptr ? mGameplayInstance->GetUICommands() : nullptr;
}

// Keep the returned guard in a named local for the whole read; a discarded temporary is destroyed
// at the end of its statement and would not cover the lines after it.
GameplayEngine::EngineStateGuard UIDictionary::LockEngineState() const {
    return GameplayEngine::EngineStateGuard(mGameplayInstance.get());
}

// Adds the key or points it at another object, unlike AddFixed, which refuses a key that is
// present. A null view changes nothing, so it cannot be used to clear an entry.
void UIDictionary::OnUIComponentRegisterManually(Platform::SceneObject* view, const std::string& id) {
    if (view == nullptr)
        return;
    auto found = PropertyIDToGameObjectDict.find(id);
    if (found == PropertyIDToGameObjectDict.end()) {
        QVLogger::Info(
            QVLogger::FormatText("Manually register game object {0} with property Id {1}", view->Name(), id));
        PropertyIDToGameObjectDict.emplace(id, view->Weak());
        return;
    }
    // Registering the same object again is a silent no-op. An entry whose object is gone locks to
    // null, which differs from the view, so it falls through and is replaced.
    if (found->second.lock().get() == view)
        return;
    QVLogger::Info(
        QVLogger::FormatText("Manually update game object {0} with property Id {1}", view->Name(), id));
    found->second = view->Weak();
}

Platform::SceneObject* UIDictionary::GetGameObjectByPropertyId(const std::string& id) const {
    auto found = PropertyIDToGameObjectDict.find(id);
    // The shared pointer from lock() is a temporary, so the raw pointer returned does not keep the
    // object alive; use it at once and do not store it. An object marked for destruction but still
    // alive is returned here, while BoundView treats it as gone.
    return found != PropertyIDToGameObjectDict.end() ? found->second.lock().get() : nullptr;
}

void UIDictionary::RemoveGameObjectByPropertyId(const std::string& id) {
    auto found = PropertyIDToGameObjectDict.find(id);
    if (found == PropertyIDToGameObjectDict.end())
        return;
    QVLogger::Info(QVLogger::FormatText("Remove gameobject {0}", id));
    // An entry whose object has already gone has nothing to destroy and is just dropped from the
    // map. Another key that names the same object keeps its entry, and its handle then no longer
    // leads to a live view.
    if (auto object = found->second.lock())
        object->Destroy();
    PropertyIDToGameObjectDict.erase(found);
}

// Both misses are logged at debug level with different texts, which tells a key that was never
// registered from one whose object is empty or going away. An object without a view component
// gives null with no log.
GameObjectComponentBase* UIDictionary::BoundView(const std::string& propertyID) const {
    auto found = PropertyIDToGameObjectDict.find(propertyID);
    if (found == PropertyIDToGameObjectDict.end()) {
        QVLogger::Debug("No UIDictionary key: " + propertyID);
        return nullptr;
    }
    std::shared_ptr<Platform::SceneObject> object = found->second.lock();
    // A destroyed object can still be locked while its destruction is pending, so the flag is
    // tested as well as the handle; otherwise a view on its way out would be redrawn.
    if (object == nullptr || object->DestroyPending()) {
        QVLogger::Debug("Obj is null: " + propertyID);
        return nullptr;
    }
    return object->GetComponent<GameObjectComponentBase>();
}

// Takes no lock and does no engine lookup: the caller already holds the lock and hands over the
// component itself. A component with no bound view is skipped.
void UIDictionary::ApplyChangesToView(const GameplayEngine::ComponentBase& component) {
    if (GameObjectComponentBase* view = BoundView(component.GetPropertyID()))
        view->ApplyChanges(component);
}

void UIDictionary::ApplyChangesToUIComponent(const std::string& propertyID) {
    // The view is looked up before the lock is taken, so a key with no view returns without
    // waiting for the engine thread.
    GameObjectComponentBase* view = BoundView(propertyID);
    if (view == nullptr)
        return;
    // Held to the end of the method, so it covers both the lookup and the redraw that reads the
    // component.
    auto lock = LockEngineState();
    // A key whose component is gone draws nothing; the lookup has logged it.
    if (const GameplayEngine::ComponentBase* component = UIGetComponentByPropertyId(propertyID))
        view->ApplyChanges(*component);
}

// On a duplicate, emplace leaves the first entry untouched and the call throws. Running
// OnUIComponentRegister twice without OnUIComponentUnregister in between therefore fails at its
// first key, "ClassicGameResultDialog".
void UIDictionary::AddFixed(const std::string& key, const std::weak_ptr<Platform::SceneObject>& object) {
    if (!PropertyIDToGameObjectDict.emplace(key, object).second)
        throw std::runtime_error("An item with the same key has already been added. Key: " + key);
}

// These spellings are the ones the registration below and ClassicSeatViews ask the holder for, so
// a renamed field has to change in both places. Set and Get do not check against the list: a
// misspelt name is stored or looked up without complaint.
const std::vector<std::string>& UIComponentHolder::FieldNames() {
    static const std::vector<std::string> names = {"PresentCardButton",
                                                   "TurnEndButton",
                                                   "TradeButton",
                                                   "ReturnCardButton",
                                                   "ChooseDrawOrTradeButton",
                                                   "ChoosePresentOrTradeButton",
                                                   "GameSpeedButton",
                                                   "CardDeck",
                                                   "ClassicGameResultDialog",
                                                   "Behead_BeheadDialog",
                                                   "Behead_BeheadDialog_dismissBtn",
                                                   "Behead_BeheadDialog_beheadOKBtn",
                                                   "Slut_SlutDialog",
                                                   "Slut_SlutDialog_dismissBtn",
                                                   "Slut_SlutDialog_slutOKBtn",
                                                   "Strong_Slut_SlutDialog",
                                                   "Strong_Slut_SlutDialog_dismissBtn",
                                                   "Strong_Slut_SlutDialog_slutOKBtn",
                                                   "Rob_RobDialog",
                                                   "Rob_RobDialog_dismissBtn",
                                                   "Rob_RobDialog_robOKBtn",
                                                   "Rob_RobDialog_returnBtn",
                                                   "RectifySkill_RectifySkillResultDialog",
                                                   "RectifySkill_RectifySkillResultDialog_rectifydismissbtn",
                                                   "RevealSkill_Dialog",
                                                   "RevealSkill_Dialog_DismissBtn",
                                                   "Inspect_InspectDialog",
                                                   "Inspect_InspectDialog_dismissBtn",
                                                   "Inspect_InspectDialog_inspectOKBtn",
                                                   "Inspect_InspectDialog_inspectConfirmBtn",
                                                   "Inspect_InspectResultDialog",
                                                   "Informer_InformerDialog",
                                                   "Informer_InformerDialog_dismissBtn",
                                                   "Informer_InformerDialog_OKBtn",
                                                   "SlaveCat_Icon",
                                                   "OfficialCat_Icon",
                                                   "MilitaryCat_Icon",
                                                   "RoyalCat_Icon",
                                                   "Informer_InformerDiscardCardButtonSet_OKBtn",
                                                   "Informer_InformerDiscardCardButtonSet_dismissBtn",
                                                   "Player_1",
                                                   "Player_2",
                                                   "Player_3",
                                                   "Player_4",
                                                   "TipMessagePool",
                                                   "UIInstructor"};
    return names;
}

void UIComponentHolder::Set(const std::string& field, Platform::SceneObject* object) {
    // Null is stored as an empty handle, which Get returns just as it does for a field that was
    // never set; setting a field again replaces its object.
    mFields[field] = object != nullptr ? object->Weak() : std::weak_ptr<Platform::SceneObject>();
}

// An unknown field gives an empty handle instead of an error. Registration then still adds the
// key, and BoundView later reports its object as null rather than the key as missing.
std::weak_ptr<Platform::SceneObject> UIComponentHolder::Get(const std::string& field) const {
    auto found = mFields.find(field);
    return found != mFields.end() ? found->second : std::weak_ptr<Platform::SceneObject>();
}

std::map<std::string, std::string> ClassicSeatViews(const std::vector<SeatInfo>& seats) {
    std::map<std::string, std::string> views;
    const SeatInfo* owner = nullptr;
    // The owner is found in a pass of its own because the other seats are placed relative to it,
    // and it may come anywhere in the list.
    for (const SeatInfo& seat : seats) {
        if (seat.mIsOwner)
            owner = &seat;
    }
    // With no owner there is nothing to place the others against, so the map stays empty and no
    // player key is registered.
    if (owner == nullptr)
        return views;
    // With seats 0 to 3 and the owner in seat 1, seat 2 has the owner before it and gets
    // "Player_3", seat 0 has the owner after it and gets "Player_4", and seat 3 touches neither
    // side and gets "Player_2".
    for (const SeatInfo& seat : seats) {
        // The test for two players must come before the neighbour tests: around a table of two the
        // opponent is both next and previous to the owner, and would otherwise land on "Player_3".
        if (seat.mIsOwner)
            views[seat.mPlayerID] = "Player_1";
        else if (seats.size() == 2)
            views[seat.mPlayerID] = "Player_2";
        else if (seat.mPreviousSeatIndex == owner->mSeatIndex)
            views[seat.mPlayerID] = "Player_3";
        else if (seat.mNextSeatIndex == owner->mSeatIndex)
            views[seat.mPlayerID] = "Player_4";
        else
            views[seat.mPlayerID] = "Player_2";
    }
    return views;
}

std::string ClassicUIDictionary::OwnerUID() {
    // Read afresh on each call, while the keys built from it at registration keep the ID of that
    // moment.
    return DataCtr::Instance().UserData.UID();
}

void ClassicUIDictionary::OnUIComponentRegister() {
    Platform::SceneObject* holderObject = GetRuntime().FindByName("UIComponentHolder", true);
    UIComponentHolder* holder =
        holderObject != nullptr ? holderObject->GetComponent<UIComponentHolder>() : nullptr;
    // Checked before the first key is added, so this failure leaves the registry as it was.
    if (holder == nullptr)
        throw std::runtime_error("The scene has no UIComponentHolder");
    const std::string uid = OwnerUID();
    // Each pair is the engine's property ID, then the holder's field. The two often differ, as in
    // "StrongSlut_StrongSlutDialog" for the field "Strong_Slut_SlutDialog", so neither can be
    // derived from the other. With the user ID "42" the reveal dialog's key is
    // "Player42_RevealSkillDialog".
    const std::vector<std::pair<std::string, std::string>> fixed = {
        {"ClassicGameResultDialog", "ClassicGameResultDialog"},
        {"Behead_BeheadDialog", "Behead_BeheadDialog"},
        {"Behead_BeheadDialog_BeheadOKBtn", "Behead_BeheadDialog_beheadOKBtn"},
        {"Behead_BeheadDialog_DialogDismissButton", "Behead_BeheadDialog_dismissBtn"},
        {"Slut_SlutDialog", "Slut_SlutDialog"},
        {"Slut_SlutDialog_dismissBtn", "Slut_SlutDialog_dismissBtn"},
        {"Slut_SlutDialog_slutOKBtn", "Slut_SlutDialog_slutOKBtn"},
        {"StrongSlut_StrongSlutDialog", "Strong_Slut_SlutDialog"},
        {"StrongSlut_StrongSlutDialog_dismissBtn", "Strong_Slut_SlutDialog_dismissBtn"},
        {"StrongSlut_StrongSlutDialog_slutOKBtn", "Strong_Slut_SlutDialog_slutOKBtn"},
        {"Rob_RobDialog", "Rob_RobDialog"},
        {"Rob_RobDialog_dismissBtn", "Rob_RobDialog_dismissBtn"},
        {"Rob_RobDialog_returnBtn", "Rob_RobDialog_returnBtn"},
        {"Rob_RobDialog_robOKBtn", "Rob_RobDialog_robOKBtn"},
        {"RectifySkill_RectifySkillResultDialog", "RectifySkill_RectifySkillResultDialog"},
        {"RectifySkill_RectifySkillResultDialog_rectifydismissbtn",
         "RectifySkill_RectifySkillResultDialog_rectifydismissbtn"},
        {"Player" + uid + "_RevealSkillDialog", "RevealSkill_Dialog"},
        {"Inspect_InspectDialog", "Inspect_InspectDialog"},
        {"Inspect_InspectDialog_dismissBtn", "Inspect_InspectDialog_dismissBtn"},
        {"Inspect_InspectResultDialog_inspectConfirmBtn", "Inspect_InspectDialog_inspectConfirmBtn"},
        {"Inspect_InspectResultDialog", "Inspect_InspectResultDialog"},
        {"Inspect_InspectDialog_inspectOKBtn", "Inspect_InspectDialog_inspectOKBtn"},
        {"Informer_InformerDialog", "Informer_InformerDialog"},
        {"Informer_InformerDialog_DialogDismissButton", "Informer_InformerDialog_dismissBtn"},
        {"Informer_InformerDialog_DialogOKButton", "Informer_InformerDialog_OKBtn"},
        {"Informer_InformerDiscardCardButtonSet_DialogDismissButton",
         "Informer_InformerDiscardCardButtonSet_dismissBtn"},
        {"Informer_InformerDiscardCardButtonSet_DialogOKButton",
         "Informer_InformerDiscardCardButtonSet_OKBtn"},
        {"SlaveCat_Icon", "SlaveCat_Icon"},
        {"OfficialCat_Icon", "OfficialCat_Icon"},
        {"MilitaryCat_Icon", "MilitaryCat_Icon"},
        {"RoyalCat_Icon", "RoyalCat_Icon"},
        {"UIInstructor", "UIInstructor"},
    };
    for (const auto& [key, field] : fixed)
        AddFixed(key, holder->Get(field));
    // The stronger informer card asks through dialogs of its own skill's name; without these keys its
    // choice never shows and the owner's turn waits for an answer nobody can give.
    const std::vector<std::pair<std::string, std::string>> strongInformer = {
        {"StrongInformer_InformerDialog", "Informer_InformerDialog"},
        {"StrongInformer_InformerDialog_DialogDismissButton", "Informer_InformerDialog_dismissBtn"},
        {"StrongInformer_InformerDialog_DialogOKButton", "Informer_InformerDialog_OKBtn"},
        {"StrongInformer_InformerDiscardCardButtonSet_DialogDismissButton",
         "Informer_InformerDiscardCardButtonSet_dismissBtn"},
        {"StrongInformer_InformerDiscardCardButtonSet_DialogOKButton",
         "Informer_InformerDiscardCardButtonSet_OKBtn"},
    };
    // The same scene objects get a second key here, so both informer cards draw on one set of
    // dialogs.
    for (const auto& [key, field] : strongInformer)
        AddFixed(key, holder->Get(field));
    // Needs the main gameplay instance to be set already; without its manager no seat is
    // registered and the registration carries on.
    RegisterPlayers(*holder);
    // These keys start with the user ID: for "42" the end-turn button is registered as
    // "42_TurnEndButton".
    const std::vector<std::pair<std::string, std::string>> buttons = {
        {"_PresentCardButton", "PresentCardButton"},
        {"_TurnEndButton", "TurnEndButton"},
        {"_TradeButton", "TradeButton"},
        {"_ReturnCardButton", "ReturnCardButton"},
        {"_ChooseDrawOrTradeButton", "ChooseDrawOrTradeButton"},
        {"_ChoosePresentOrTradeButton", "ChoosePresentOrTradeButton"},
    };
    for (const auto& [suffix, field] : buttons)
        AddFixed(uid + suffix, holder->Get(field));
    AddFixed("GameSpeedButton", holder->Get("GameSpeedButton"));
    AddFixed("CardDeck", holder->Get("CardDeck"));
    // Set last, so IsGameplayUIInitFinish() does not report true on a first registration until
    // every key is in; an exception above skips this line.
    isInit = true;
}

void ClassicUIDictionary::RegisterPlayers(UIComponentHolder& holder) {
    GameplayEngine::GameplayManagerBase* manager = GetGameplayManager();
    if (manager == nullptr)
        return;
    // All seats are collected before any is registered, because the placement depends on the
    // owner's seat and on how many players there are.
    std::vector<SeatInfo> seats;
    for (GameplayEngine::PlayerBase* player : manager->GetPlayerList()) {
        SeatInfo seat;
        seat.mPlayerID = player->GetID();
        seat.mIsOwner = player->IsOwner();
        seat.mSeatIndex = player->GetSeatPosition();
        // A missing neighbour is recorded as -1, which matches no owner whose seat index is zero
        // or more.
        seat.mPreviousSeatIndex =
            player->PreviousPlayer() != nullptr ? player->PreviousPlayer()->GetSeatPosition() : -1;
        seat.mNextSeatIndex = player->NextPlayer() != nullptr ? player->NextPlayer()->GetSeatPosition() : -1;
        seats.push_back(seat);
    }
    for (const auto& [playerID, field] : ClassicSeatViews(seats))
        AddFixed(playerID, holder.Get(field));
}

// Only the weak handles are dropped; the scene objects stay. With the map empty,
// OnUIComponentRegister can add its fixed keys again without meeting a duplicate.
void ClassicUIDictionary::OnUIComponentUnregister() {
    PropertyIDToGameObjectDict = {};
}

} // namespace PalaceClient
