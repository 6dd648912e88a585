#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/Registry.h"

namespace GameplayEngine {

class IGameplayInstance;

namespace Actions {

class EngineActionBase;

using EngineActionPtr = std::shared_ptr<EngineActionBase>;
using EngineActionList = std::vector<EngineActionPtr>;

// Every change of a match travels as an engine action: it names the component that handles it
// (mTargetID), carries the tick on which it was stamped (mGameTick) and has a content of its own.
//
// Actions are always held by std::shared_ptr (create them with std::make_shared): NeedClientDigest and
// NeedServerBroadcast hand the action itself to the queues. An action is made and filled on one thread
// and then only read, so it needs no lock of its own.
//
// A concrete action derives from exactly one routing kind (ClientInternalAction, ToServerOnlyAction,
// RecieveFromServerAction, BroadCastOnlyAction, NormalAction, ServerCheckAction, or
// TurnPhaseInfoActionBase) and follows this pattern:
//
//   // SeizePowerAction.h
//   class SeizePowerAction : public ServerCheckAction {
//   public:
//       SeizePowerAction(const std::string& targetID, IGameplayInstance* instance)
//           : ServerCheckAction(targetID, instance) {}
//       void Init(const std::string& playerID, int hpReward);
//
//       void InitFromJsonData(const nlohmann::ordered_json& envelope) override;
//       void ContentWriter(nlohmann::ordered_json& content) const override;
//
//       std::string mPlayerID;
//       int mHPReward = 0;
//   };
//
//   // SeizePowerAction.cpp
//   #include "engine/actions/SeizePowerAction.h"
//   #include <nlohmann/json.hpp>
//   REGISTER_ENGINE_ACTION(SeizePowerAction)
//
//   void SeizePowerAction::InitFromJsonData(const nlohmann::ordered_json& envelope) {
//       const auto& content = ContentOf(envelope);   // refuses a "Content" that is not an object
//       mPlayerID = ReadString(content, "PlayerID");  // required: missing or not a text is refused
//       mHPReward = ReadInt(content, "HPReward", 0);  // optional: missing gives 0, not an int is refused
//   }
//   void SeizePowerAction::ContentWriter(nlohmann::ordered_json& content) const {
//       content["PlayerID"] = mPlayerID;              // keys in the order the envelope lists them
//       content["HPReward"] = mHPReward;
//   }
//
// Every concrete class must keep the (target ID, instance) constructor: creation from an envelope uses
// it. Other constructor forms ((player ID, instance), (turn, instance), ...) may be added beside it.
// A class without content overrides neither hook: the base writes the empty text and reads nothing.
class EngineActionBase : public GameBaseObject, public std::enable_shared_from_this<EngineActionBase> {
public:
    // How the registry of names makes an action: every concrete class keeps this constructor.
    using RegistryFactorySignature = EngineActionPtr(const std::string& targetID,
                                                     IGameplayInstance* instance);

    EngineActionBase(const std::string& targetID, IGameplayInstance* instance);
    ~EngineActionBase() override;

    // The addressee used when the action leaves the instance ("TO_OTHERS", "TO_INVALID", or a client
    // instance ID for actions the game server makes). Each routing kind defines it.
    virtual std::string GetSendToClientID() const = 0;

    // Fills the action's fields from a received envelope (the whole envelope is passed; the class reads
    // its keys below "Content"). The base reads nothing. A value of the wrong JSON type, or a missing key
    // that the class requires, is refused with a QVException; see the Read helpers below.
    virtual void InitFromJsonData(const nlohmann::ordered_json& envelope);

    // The simple name of the class written as "Action". The base gives the action's own class; the game
    // server's result actions override it to name the client class they stand for.
    virtual std::string GetActionType() const;

    // Writes the value of "Content". The writer is handed an empty JSON object and adds its keys in
    // order; the base replaces it with the empty text, which is what classes without content send.
    // A class whose content is not an object may assign any JSON value to it.
    virtual void ContentWriter(nlohmann::ordered_json& content) const;

    // The simple name of the action's own (runtime) class (ShortClassName). Listeners are matched by it.
    std::string GetClassName() const;

    // Queues the action for digestion in its own instance, in the calling thread's pending list. The
    // tick is not stamped.
    void NeedClientDigest();
    // Stamps the action with the instance clock's current tick and queues it for sending, in the calling
    // thread's pending list.
    void NeedServerBroadcast();

    // The envelope {"Action", "Tick", "TargetID", "Content"}, in that key order, as compact JSON text.
    std::string ToJson() const;
    // The same envelope as a JSON value.
    nlohmann::ordered_json ToJsonData() const;
    // Parses the text and fills the action from it (InitFromJsonData). Text that is not JSON is refused.
    void InitFromJson(const std::string& text);

    // -1 until the action is stamped.
    std::int64_t mGameTick = -1;
    // The property ID of the component that handles the action.
    std::string mTargetID;

protected:
    // Strict readers for content. Received envelopes come from outside the process, so a value of the
    // wrong kind is refused with a QVException naming the action class and the key; nothing is guessed
    // and nothing crashes. "int" is a whole number that fits 32 signed bits, "long" any whole number
    // that fits 64 signed bits; flags are integers read as true when equal to 1.
    //
    // The forms without a default require the key; the forms with one return the default when the key
    // is missing (or null), and still refuse a value of the wrong kind.

    // The "Content" value of an envelope, which must be a JSON object.
    const nlohmann::ordered_json& ContentOf(const nlohmann::ordered_json& envelope) const;
    static bool HasKey(const nlohmann::ordered_json& content, std::string_view key);

    int ReadInt(const nlohmann::ordered_json& content, std::string_view key) const;
    int ReadInt(const nlohmann::ordered_json& content, std::string_view key, int defaultValue) const;
    std::int64_t ReadInt64(const nlohmann::ordered_json& content, std::string_view key) const;
    std::int64_t ReadInt64(const nlohmann::ordered_json& content, std::string_view key,
                           std::int64_t defaultValue) const;
    bool ReadFlag(const nlohmann::ordered_json& content, std::string_view key) const;
    bool ReadFlag(const nlohmann::ordered_json& content, std::string_view key, bool defaultValue) const;
    // A JSON truth value (the one boolean field of the catalogue: "IsConfirmed").
    bool ReadBool(const nlohmann::ordered_json& content, std::string_view key) const;
    bool ReadBool(const nlohmann::ordered_json& content, std::string_view key, bool defaultValue) const;
    double ReadDouble(const nlohmann::ordered_json& content, std::string_view key) const;
    std::string ReadString(const nlohmann::ordered_json& content, std::string_view key) const;
    std::string ReadString(const nlohmann::ordered_json& content, std::string_view key,
                           const std::string& defaultValue) const;
    // The value under the key, which must be a JSON array / object / any value.
    const nlohmann::ordered_json& ReadArray(const nlohmann::ordered_json& content,
                                            std::string_view key) const;
    const nlohmann::ordered_json& ReadObject(const nlohmann::ordered_json& content,
                                             std::string_view key) const;
    const nlohmann::ordered_json& ReadValue(const nlohmann::ordered_json& content,
                                            std::string_view key) const;

    // Checks of single values, e.g. the items of an array read with ReadArray. "what" names the value
    // in the error text ("CardList[2]").
    int AsInt(const nlohmann::ordered_json& value, std::string_view what) const;
    std::int64_t AsInt64(const nlohmann::ordered_json& value, std::string_view what) const;
    std::string AsString(const nlohmann::ordered_json& value, std::string_view what) const;
    const nlohmann::ordered_json& AsObject(const nlohmann::ordered_json& value, std::string_view what) const;

    // Raises the QVException of a refused content: "<class>: <what>".
    [[noreturn]] void RefuseContent(const std::string& what) const;
};

// The registry of action classes by full name ("GameplayEngine.Actions." + simple name).
using ActionRegistry = Registry<EngineActionBase>;

} // namespace Actions
} // namespace GameplayEngine

// Registers a concrete action class for creation from envelopes. Put it once in the class's .cpp, at
// file scope, after the includes: REGISTER_ENGINE_ACTION(SeizePowerAction). The class must be in
// namespace GameplayEngine::Actions (its registered name is "GameplayEngine.Actions." + its name) and keep
// its (target ID, instance) constructor.
#define REGISTER_ENGINE_ACTION(ClassName)                                                                    \
    PALACE_REGISTER_CLASS(::GameplayEngine::Actions::ActionRegistry, ::GameplayEngine::Actions::ClassName)

// The same for a class of another C++ namespace that the envelopes name as "GameplayEngine.Actions." +
// SimpleName (the game server's own actions share the envelope namespace):
// REGISTER_ENGINE_ACTION_AS(GameplayEngine::Server::ASReconnectAction, ASReconnectAction).
#define REGISTER_ENGINE_ACTION_AS(QualifiedType, SimpleName)                                                 \
    PALACE_REGISTER_CLASS_AS(::GameplayEngine::Actions::ActionRegistry, QualifiedType,                       \
                             "GameplayEngine.Actions." #SimpleName)

// Names an intermediate action base in the registry so that "is class A a kind of B" questions about
// envelope names can be answered; it is never created from an envelope.
#define REGISTER_ENGINE_ACTION_BASE(ClassName)                                                               \
    PALACE_REGISTER_ABSTRACT(::GameplayEngine::Actions::ActionRegistry, ::GameplayEngine::Actions::ClassName)
