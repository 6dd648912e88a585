/*
 * Gives actions their JSON envelope, their way into the action queues and strict readers for
 * envelope content. Writing runs from ToJson through ToJsonData to the class's ContentWriter;
 * reading runs from InitFromJson to InitFromJsonData, where a subclass can pick out values with
 * ContentOf and the Read functions. Bad input ends in RefuseContent, so it surfaces as a
 * QVException naming the class. Queueing needs an action owned by a shared_ptr and an instance
 * with queues, and a broadcast also needs a clock to stamp its tick.
 */
#include "engine/actions/EngineActionBase.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/ITimeRegulator.h"

namespace GameplayEngine {
namespace Actions {

using nlohmann::ordered_json;

namespace {

std::string Quoted(std::string_view key) {
    std::string text = "\"";
    text += key;
    text += "\"";
    return text;
}

} // namespace

EngineActionBase::EngineActionBase(const std::string& targetID, IGameplayInstance* instance)
    : GameBaseObject(instance), mTargetID(targetID) {}

EngineActionBase::~EngineActionBase() = default;

// A class that does not override this accepts whatever the envelope holds, since nothing in it is
// looked at.
void EngineActionBase::InitFromJsonData(const ordered_json& envelope) {
    (void)envelope;
}

std::string EngineActionBase::GetActionType() const {
    return GetClassName();
}

// Replaces the object passed in by ToJsonData with a text. ContentOf would refuse such a content,
// so a class that reads with ContentOf must also write an object here.
void EngineActionBase::ContentWriter(ordered_json& content) const {
    content = "";
}

std::string EngineActionBase::GetClassName() const {
    // The class is polymorphic, so typeid sees the most derived type; called from a base
    // constructor it would name that base instead.
    return ShortClassName(typeid(*this));
}

namespace {

EngineActionPtr SharedSelf(EngineActionBase& action, const char* operation) {
    // lock() gives null for an action on the stack or still in its constructor, which allows the
    // clear message below in place of the std::bad_weak_ptr of shared_from_this().
    EngineActionPtr self = action.weak_from_this().lock();
    if (!self) {
        throw QVException(std::string(operation) + ": " + action.GetClassName() +
                          " must be created with std::make_shared to be queued");
    }
    return self;
}

EngineActionQueueManager& QueuesOf(const EngineActionBase& action, const char* operation) {
    // The instance is tested before it is asked for its manager, so an action without an instance
    // gets the same exception as one whose instance has no queues.
    EngineActionQueueManager* manager = action.GetBaseGame() != nullptr ? action.GetActionManager() : nullptr;
    if (manager == nullptr) {
        throw QVException(std::string(operation) + ": the instance of " + action.GetClassName() +
                          " has no action queues");
    }
    return *manager;
}

} // namespace

void EngineActionBase::NeedClientDigest() {
    EngineActionPtr self = SharedSelf(*this, "NeedClientDigest");
    QueuesOf(*this, "NeedClientDigest").InsertClientAction(self);
}

void EngineActionBase::NeedServerBroadcast() {
    EngineActionPtr self = SharedSelf(*this, "NeedServerBroadcast");
    // Must come before the clock lookup, because it refuses an action that has no instance to ask.
    EngineActionQueueManager& queues = QueuesOf(*this, "NeedServerBroadcast");
    ITimeRegulator* clock = mBaseGame->GetTimeRegulator();
    if (clock == nullptr) {
        throw QVException("NeedServerBroadcast: the instance of " + GetClassName() + " has no clock");
    }
    // Stamped after every check and before queueing: a refused broadcast keeps its old tick, and
    // the queue receives the action with the new one.
    mGameTick = clock->GetTick();
    queues.InsertServerAction(self);
}

ordered_json EngineActionBase::ToJsonData() const {
    ordered_json content = ordered_json::object();
    ContentWriter(content);
    ordered_json envelope = ordered_json::object();
    // ordered_json keeps insertion order, so these assignments fix the key order of the written
    // text: Action, Tick, TargetID, Content.
    envelope["Action"] = GetActionType();
    envelope["Tick"] = mGameTick;
    envelope["TargetID"] = mTargetID;
    envelope["Content"] = std::move(content);
    return envelope;
}

std::string EngineActionBase::ToJson() const {
    // A text field holding broken UTF-8 (a name cut in the middle of a character) must not turn the
    // whole envelope into an exception; the broken bytes are replaced instead.
    return ToJsonData().dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Passes the parsed envelope to the class's hook. It does not itself compare "Action" with this
// class or take over "Tick" and "TargetID".
void EngineActionBase::InitFromJson(const std::string& text) {
    // The depth is measured on the raw text, so text nested too deeply is turned away before the
    // parser builds anything from it.
    if (JsonLimits::LineBeyondDepth(text, JsonLimits::MaxDepth())) {
        RefuseContent("the envelope text is nested deeper than " + std::to_string(JsonLimits::MaxDepth()) +
                      " levels");
    }
    // With exceptions switched off, bad text comes back as a discarded value, which is then
    // reported as a QVException like other refusals.
    ordered_json envelope = ordered_json::parse(text, nullptr, false);
    if (envelope.is_discarded()) {
        RefuseContent("the envelope text is not JSON");
    }
    InitFromJsonData(envelope);
}

// ---- strict content readers ----

void EngineActionBase::RefuseContent(const std::string& what) const {
    // Has to throw on every path: the readers go on to dereference an iterator or convert a value
    // right after calling it.
    throw QVException("Malformed " + GetClassName() + " envelope: " + what);
}

// The returned reference points into the envelope, so the envelope must outlive its use.
const ordered_json& EngineActionBase::ContentOf(const ordered_json& envelope) const {
    if (!envelope.is_object()) {
        RefuseContent("the envelope must be a JSON object, got " + QVDataReader::GetKindName(envelope));
    }
    auto found = envelope.find("Content");
    if (found == envelope.end()) {
        RefuseContent("\"Content\" is missing");
    }
    if (!found->is_object()) {
        RefuseContent("\"Content\" must be an object, got " + QVDataReader::GetKindName(*found));
    }
    return *found;
}

// A null value counts as absent, and so does any key of a content that is not an object. The
// readers with a default therefore return that default in both cases.
bool EngineActionBase::HasKey(const ordered_json& content, std::string_view key) {
    if (!content.is_object()) {
        return false;
    }
    auto found = content.find(key);
    return found != content.end() && !found->is_null();
}

// Missing and null are refused alike, matching HasKey. The result refers into the content and is
// not a copy.
const ordered_json& EngineActionBase::ReadValue(const ordered_json& content, std::string_view key) const {
    if (!content.is_object()) {
        RefuseContent("the content must be an object to read " + Quoted(key) + ", got " +
                      QVDataReader::GetKindName(content));
    }
    auto found = content.find(key);
    if (found == content.end() || found->is_null()) {
        RefuseContent("the required key " + Quoted(key) + " is missing");
    }
    return *found;
}

int EngineActionBase::AsInt(const ordered_json& value, std::string_view what) const {
    // The kind is checked first because get<int>() alone would quietly turn 2.5 into 2.
    if (!QVDataReader::IsInt(value)) {
        RefuseContent(std::string(what) + " must be an int, got " + QVDataReader::GetKindName(value));
    }
    return value.get<int>();
}

std::int64_t EngineActionBase::AsInt64(const ordered_json& value, std::string_view what) const {
    if (!QVDataReader::IsInt64(value)) {
        RefuseContent(std::string(what) + " must be a whole number, got " + QVDataReader::GetKindName(value));
    }
    return value.get<std::int64_t>();
}

// The As functions take a value already in hand, such as an array element, and put the caller's
// description in the message; the keyed readers pass the quoted key.
std::string EngineActionBase::AsString(const ordered_json& value, std::string_view what) const {
    if (!value.is_string()) {
        RefuseContent(std::string(what) + " must be a text, got " + QVDataReader::GetKindName(value));
    }
    return value.get<std::string>();
}

const ordered_json& EngineActionBase::AsObject(const ordered_json& value, std::string_view what) const {
    if (!value.is_object()) {
        RefuseContent(std::string(what) + " must be an object, got " + QVDataReader::GetKindName(value));
    }
    return value;
}

int EngineActionBase::ReadInt(const ordered_json& content, std::string_view key) const {
    return AsInt(ReadValue(content, key), Quoted(key));
}

// The default covers only a missing or null key. A value of the wrong kind is still refused, so a
// text under an int key throws even though a default was given.
int EngineActionBase::ReadInt(const ordered_json& content, std::string_view key, int defaultValue) const {
    return HasKey(content, key) ? ReadInt(content, key) : defaultValue;
}

std::int64_t EngineActionBase::ReadInt64(const ordered_json& content, std::string_view key) const {
    return AsInt64(ReadValue(content, key), Quoted(key));
}

std::int64_t EngineActionBase::ReadInt64(const ordered_json& content, std::string_view key,
                                         std::int64_t defaultValue) const {
    return HasKey(content, key) ? ReadInt64(content, key) : defaultValue;
}

bool EngineActionBase::ReadFlag(const ordered_json& content, std::string_view key) const {
    const ordered_json& value = ReadValue(content, key);
    if (!QVDataReader::IsInt(value)) {
        RefuseContent(Quoted(key) + " must be a flag (the integer 0 or 1), got " +
                      QVDataReader::GetKindName(value));
    }
    // Only 1 reads as true; 0 and other ints read as false.
    return value.get<int>() == 1;
}

bool EngineActionBase::ReadFlag(const ordered_json& content, std::string_view key, bool defaultValue) const {
    return HasKey(content, key) ? ReadFlag(content, key) : defaultValue;
}

// Takes only JSON true or false, so a flag written as 0 or 1 must be read with ReadFlag instead.
bool EngineActionBase::ReadBool(const ordered_json& content, std::string_view key) const {
    const ordered_json& value = ReadValue(content, key);
    if (!value.is_boolean()) {
        RefuseContent(Quoted(key) + " must be true or false, got " + QVDataReader::GetKindName(value));
    }
    return value.get<bool>();
}

bool EngineActionBase::ReadBool(const ordered_json& content, std::string_view key, bool defaultValue) const {
    return HasKey(content, key) ? ReadBool(content, key) : defaultValue;
}

double EngineActionBase::ReadDouble(const ordered_json& content, std::string_view key) const {
    const ordered_json& value = ReadValue(content, key);
    // Whole numbers pass too, so 3 reads as 3.0.
    if (!value.is_number()) {
        RefuseContent(Quoted(key) + " must be a number, got " + QVDataReader::GetKindName(value));
    }
    return value.get<double>();
}

std::string EngineActionBase::ReadString(const ordered_json& content, std::string_view key) const {
    return AsString(ReadValue(content, key), Quoted(key));
}

std::string EngineActionBase::ReadString(const ordered_json& content, std::string_view key,
                                         const std::string& defaultValue) const {
    return HasKey(content, key) ? ReadString(content, key) : defaultValue;
}

// Only the array itself is checked. The caller must check each element, for example with AsInt or
// AsObject.
const ordered_json& EngineActionBase::ReadArray(const ordered_json& content, std::string_view key) const {
    const ordered_json& value = ReadValue(content, key);
    if (!value.is_array()) {
        RefuseContent(Quoted(key) + " must be an array, got " + QVDataReader::GetKindName(value));
    }
    return value;
}

const ordered_json& EngineActionBase::ReadObject(const ordered_json& content, std::string_view key) const {
    return AsObject(ReadValue(content, key), Quoted(key));
}

} // namespace Actions
} // namespace GameplayEngine

// Enters the root action class in the registry as a base.
REGISTER_ENGINE_ACTION_BASE(EngineActionBase)
