/*
 * Holds one JSON envelope together with its sender and addressee, and looks up single values in it
 * without failing on absent ones. The header only forward-declares the JSON type, so the envelope
 * sits behind a unique_ptr and the copy, move and destroy members are defined here, where the type
 * is complete. The lookups go through the const GetActionData, which stands in a null value for an
 * envelope that was moved away.
 */
#include "engine/actions/ServerActionSet.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVDataReader.h"

namespace GameplayEngine {

using nlohmann::ordered_json;

namespace {

const ordered_json& NullJson() {
    // Static, because callers get a reference that must outlive the call.
    static const ordered_json null;
    return null;
}

std::string TextOf(const ordered_json& envelope, const char* key) {
    if (!envelope.is_object()) {
        return {};
    }
    auto found = envelope.find(key);
    // A value of another type counts as missing: a "TargetID" of 5 or null gives the empty text.
    return found != envelope.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

ServerActionSet::ServerActionSet(std::string from, const ordered_json& actionData, std::string to)
    : mFrom(std::move(from)), mActionData(std::make_unique<ordered_json>(actionData)), mTo(std::move(to)) {}

// Copies through GetActionData instead of the pointer, so copying a moved-from set yields a null
// envelope and dereferences nothing.
ServerActionSet::ServerActionSet(const ServerActionSet& other)
    : mFrom(other.mFrom), mActionData(std::make_unique<ordered_json>(other.GetActionData())), mTo(other.mTo) {
}

ServerActionSet::ServerActionSet(ServerActionSet&& other) noexcept = default;

ServerActionSet& ServerActionSet::operator=(const ServerActionSet& other) {
    if (this != &other) {
        mFrom = other.mFrom;
        mActionData = std::make_unique<ordered_json>(other.GetActionData());
        mTo = other.mTo;
    }
    return *this;
}

ServerActionSet& ServerActionSet::operator=(ServerActionSet&& other) noexcept = default;

ServerActionSet::~ServerActionSet() = default;

const ordered_json& ServerActionSet::GetActionData() const {
    return mActionData ? *mActionData : NullJson();
}

ordered_json& ServerActionSet::GetActionData() {
    // Gives a moved-from set a fresh null envelope, so the caller always has something to write
    // into.
    if (!mActionData) {
        mActionData = std::make_unique<ordered_json>();
    }
    return *mActionData;
}

std::string ServerActionSet::GetActionName() const {
    return TextOf(GetActionData(), "Action");
}

std::string ServerActionSet::GetTargetID() const {
    return TextOf(GetActionData(), "TargetID");
}

// The reference points into the envelope, so it must not be kept beyond the set or a change of its
// envelope.
const ordered_json& ServerActionSet::GetContentData() const {
    const ordered_json& envelope = GetActionData();
    if (!envelope.is_object()) {
        return NullJson();
    }
    auto found = envelope.find("Content");
    return found != envelope.end() ? *found : NullJson();
}

std::int64_t ServerActionSet::GetTick() const {
    return QVDataReader::ParseToInt64(GetActionData(), "Tick", -1);
}

} // namespace GameplayEngine
