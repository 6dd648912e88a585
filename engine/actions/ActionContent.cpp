/*
 * Turns the fields of an action into a JSON content object and back, with one field list for both
 * directions. A ContentIO points at either an output or an input object, and the field methods
 * branch on which is set: writing stores under the key, reading finds the key, checks its kind and
 * fills the caller's variable. Nested lists and objects get a ContentIO of their own with a longer
 * path, so an error deep inside still names its full place. References and cards are built on the
 * scalar methods, and key order follows call order, because ordered_json keeps insertion order.
 */
#include "engine/actions/ActionContent.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"

namespace GameplayEngine {
namespace Actions {

using nlohmann::ordered_json;

// ---- JsonValue ----

JsonValue::JsonValue() : mValue(std::make_unique<ordered_json>()) {}
JsonValue::JsonValue(const ordered_json& value) : mValue(std::make_unique<ordered_json>(value)) {}
JsonValue::JsonValue(const JsonValue& other) : mValue(std::make_unique<ordered_json>(*other.mValue)) {}
// The pointer is never null, since copying and Get() dereference it unchecked. The new object
// therefore gets its own null JSON first and then swaps contents, which leaves the source holding
// a usable null value.
JsonValue::JsonValue(JsonValue&& other) noexcept : mValue(std::make_unique<ordered_json>()) {
    mValue->swap(*other.mValue);
}
JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) {
        *mValue = *other.mValue;
    }
    return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        // The source receives this object's former value, so after the move it is still usable but
        // not necessarily null.
        mValue->swap(*other.mValue);
    }
    return *this;
}
JsonValue::~JsonValue() = default;

bool JsonValue::IsNull() const {
    return mValue->is_null();
}

std::string JsonValue::Dump() const {
    // Indent -1 gives a single line, non-ASCII characters stay unescaped, and invalid UTF-8
    // becomes the replacement character, where the default handler would throw.
    return mValue->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// ---- card IDs ----

namespace {
constexpr std::string_view CARD_ID_PREFIX = "Card_";

const char* RefKindName(RefKind kind) {
    switch (kind) {
    case RefKind::Player:
        return "player";
    case RefKind::Card:
        return "card";
    case RefKind::Pile:
        return "pile";
    case RefKind::Scene:
        return "scene pile";
    case RefKind::Skill:
        return "skill";
    case RefKind::Component:
        return "component";
    }
    // Reached only by a value outside the enumerators. A new RefKind needs its own case above, or
    // messages will call it a component.
    return "component";
}

} // namespace

std::string CardIDFromIndex(int index) {
    return std::string(CARD_ID_PREFIX) + std::to_string(index);
}

bool CardIndexFromID(const std::string& cardID, int& index) {
    const std::size_t underscore = cardID.find('_');
    // "Card_" alone ends at its underscore and has no digits to parse, so it is turned down here.
    if (underscore == std::string::npos || underscore + 1 >= cardID.size()) {
        return false;
    }
    const char* first = cardID.data() + underscore + 1;
    const char* last = cardID.data() + cardID.size();
    int value = 0;
    auto result = std::from_chars(first, last, value);
    // The number must run to the end of the ID: "Card_12" gives 12, while "Card_12a" stops at the
    // "a" and fails. A number too large for int sets ec. On failure index keeps its old value.
    if (result.ec != std::errc() || result.ptr != last) {
        return false;
    }
    index = value;
    return true;
}

// ---- ContentIO ----

ContentIO::ContentIO(const EngineActionBase& action, ordered_json* out, const ordered_json* in,
                     std::string path)
    : mAction(action), mOut(out), mIn(in), mPath(std::move(path)) {}

ContentIO ContentIO::ForWriting(const EngineActionBase& action, ordered_json& content) {
    // Starting from an empty object means that an action which writes no key yields {} and not
    // null.
    content = ordered_json::object();
    return ContentIO(action, &content, nullptr, "");
}

ContentIO ContentIO::ForReading(const EngineActionBase& action, const ordered_json& content) {
    ContentIO io(action, nullptr, &content, "");
    // Checked before the ContentIO is handed out, because the field methods look keys up in mIn
    // and take it to be an object.
    if (!content.is_object()) {
        io.Refuse("\"Content\" must be an object, got " + QVDataReader::GetKindName(content));
    }
    return io;
}

// The child keeps only pointers to the JSON it is given, so that JSON must outlive it. Callers
// pass exactly one non-null pointer, on which IsReading and IsWriting rely.
ContentIO ContentIO::Element(ordered_json* out, const ordered_json* in, std::string path) const {
    return ContentIO(mAction, out, in, std::move(path));
}

void ContentIO::Refuse(const std::string& what) const {
    throw QVException("Malformed " + mAction.GetClassName() + " envelope: " + what);
}

// With mPath "PlayerList[2]" and the key "Level" the result is "PlayerList[2].Level", quotes
// included; at the top level it is just the quoted key.
std::string ContentIO::PathOf(std::string_view key) const {
    std::string text = "\"";
    if (!mPath.empty()) {
        text += mPath;
        text += ".";
    }
    text += key;
    text += "\"";
    return text;
}

bool ContentIO::Has(std::string_view key) const {
    if (mIn == nullptr) {
        return false;
    }
    auto found = mIn->find(key);
    // A key that holds null counts as missing, so it takes the default where there is one and is
    // refused where there is none.
    return found != mIn->end() && !found->is_null();
}

const ordered_json& ContentIO::Required(std::string_view key) const {
    if (!Has(key)) {
        Refuse("the required key " + PathOf(key) + " is missing");
    }
    // Refuse does not return, so this lookup finds the key. The reference points into the received
    // JSON and is valid only as long as that is.
    return *mIn->find(key);
}

void ContentIO::Int(std::string_view key, int& value) {
    if (IsWriting()) {
        (*mOut)[std::string(key)] = value;
        return;
    }
    const ordered_json& found = Required(key);
    // Tested before get<int>(), which would otherwise accept a fraction and cut 2.7 down to 2.
    if (!QVDataReader::IsInt(found)) {
        Refuse(PathOf(key) + " must be an int, got " + QVDataReader::GetKindName(found));
    }
    value = found.get<int>();
}

void ContentIO::Int(std::string_view key, int& value, int defaultValue) {
    // The default stands in only for a missing key. A present key goes on to the strict form, so
    // the text "5" is refused and not replaced by the default.
    if (IsReading() && !Has(key)) {
        value = defaultValue;
        return;
    }
    Int(key, value);
}

void ContentIO::Flag(std::string_view key, bool& value) {
    if (IsWriting()) {
        (*mOut)[std::string(key)] = value ? 1 : 0;
        return;
    }
    const ordered_json& found = Required(key);
    if (!QVDataReader::IsInt(found)) {
        Refuse(PathOf(key) + " must be a flag (the integer 0 or 1), got " + QVDataReader::GetKindName(found));
    }
    value = found.get<int>() == 1;
}

void ContentIO::Flag(std::string_view key, bool& value, bool defaultValue) {
    if (IsReading() && !Has(key)) {
        value = defaultValue;
        return;
    }
    Flag(key, value);
}

void ContentIO::Bool(std::string_view key, bool& value) {
    if (IsWriting()) {
        (*mOut)[std::string(key)] = value;
        return;
    }
    const ordered_json& found = Required(key);
    if (!found.is_boolean()) {
        Refuse(PathOf(key) + " must be true or false, got " + QVDataReader::GetKindName(found));
    }
    value = found.get<bool>();
}

void ContentIO::Text(std::string_view key, std::string& value) {
    if (IsWriting()) {
        (*mOut)[std::string(key)] = value;
        return;
    }
    const ordered_json& found = Required(key);
    if (!found.is_string()) {
        Refuse(PathOf(key) + " must be a text, got " + QVDataReader::GetKindName(found));
    }
    value = found.get<std::string>();
}

void ContentIO::Text(std::string_view key, std::string& value, const std::string& defaultValue) {
    if (IsReading() && !Has(key)) {
        value = defaultValue;
        return;
    }
    Text(key, value);
}

ComponentBase* ContentIO::FindComponent(const std::string& id) const {
    // The game is tested before its registry is asked for. With neither, the result is null, the
    // same as for an unknown ID.
    KeyDictHandler* registry = mAction.GetBaseGame() != nullptr ? mAction.GetKeyDictHandler() : nullptr;
    return registry != nullptr ? registry->GetRegisteredComponent(id, true) : nullptr;
}

// The caller passes the place as it should appear in the message, already quoted by PathOf. The
// kind only picks the word in the message; the lookup goes by the ID alone.
void ContentIO::CheckRef(std::string_view what, const std::string& id, RefKind kind, RefEmpty empty) const {
    if (id.empty()) {
        if (empty == RefEmpty::Allowed) {
            return;
        }
        Refuse(std::string(what) + " must name a " + RefKindName(kind) + ", got the empty text");
    }
    // The game server's instance has no component registry and resolves nothing; every client
    // instance has one.
    KeyDictHandler* registry = mAction.GetBaseGame() != nullptr ? mAction.GetKeyDictHandler() : nullptr;
    if (registry != nullptr && registry->GetRegisteredComponent(id, true) == nullptr) {
        Refuse(std::string(what) + " names \"" + id + "\", which is not a registered " + RefKindName(kind));
    }
}

void ContentIO::Ref(std::string_view key, std::string& id, RefKind kind, RefEmpty empty) {
    // The ID is stored before it is checked, so when CheckRef throws, the caller's variable
    // already holds the refused text.
    Text(key, id);
    if (IsReading()) {
        CheckRef(PathOf(key), id, kind, empty);
    }
}

const ordered_json& ContentIO::ArrayAt(std::string_view key) const {
    const ordered_json& found = Required(key);
    if (!found.is_array()) {
        Refuse(PathOf(key) + " must be an array, got " + QVDataReader::GetKindName(found));
    }
    return found;
}

void ContentIO::IntList(std::string_view key, std::vector<int>& values) {
    if (IsWriting()) {
        ordered_json array = ordered_json::array();
        for (int value : values) {
            array.push_back(value);
        }
        (*mOut)[std::string(key)] = std::move(array);
        return;
    }
    const ordered_json& array = ArrayAt(key);
    // Elements are gathered in a local list and moved over at the end, so a wrong element leaves
    // the caller's vector as it was.
    std::vector<int> read;
    read.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!QVDataReader::IsInt(array[i])) {
            // The index is joined to the key before PathOf adds the enclosing path, so the third
            // element of a key "Ids" is shown as "Ids[2]".
            Refuse(PathOf(std::string(key) + "[" + std::to_string(i) + "]") + " must be an int, got " +
                   QVDataReader::GetKindName(array[i]));
        }
        read.push_back(array[i].get<int>());
    }
    values = std::move(read);
}

void ContentIO::TextList(std::string_view key, std::vector<std::string>& values) {
    if (IsWriting()) {
        ordered_json array = ordered_json::array();
        for (const std::string& value : values) {
            array.push_back(value);
        }
        (*mOut)[std::string(key)] = std::move(array);
        return;
    }
    const ordered_json& array = ArrayAt(key);
    std::vector<std::string> read;
    read.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i].is_string()) {
            Refuse(PathOf(std::string(key) + "[" + std::to_string(i) + "]") + " must be a text, got " +
                   QVDataReader::GetKindName(array[i]));
        }
        read.push_back(array[i].get<std::string>());
    }
    values = std::move(read);
}

void ContentIO::RefList(std::string_view key, std::vector<std::string>& ids, RefKind kind) {
    TextList(key, ids);
    if (IsReading()) {
        // A second pass over a list that TextList has already replaced, so ids holds the new texts
        // even if one is refused here. Empty elements are refused too; the caller has no switch to
        // allow them.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            CheckRef(PathOf(std::string(key) + "[" + std::to_string(i) + "]"), ids[i], kind,
                     RefEmpty::Refused);
        }
    }
}

// Does the work of the List template without knowing the element type: the vector is reached only
// through the two callbacks. When reading, resize runs once before the first element, so each can
// index up to the array's size; when writing it is not called.
void ContentIO::ListOfObjects(std::string_view key, std::size_t writeCount,
                              const std::function<void(std::size_t)>& resize,
                              const std::function<void(ContentIO&, std::size_t)>& each) {
    // Built in full because a child knows its place only from the path it receives: the key
    // "Cards" inside "PlayerList[2]" gives "PlayerList[2].Cards[0]" for its first element.
    const std::string prefix = mPath.empty() ? std::string(key) : mPath + "." + std::string(key);
    if (IsWriting()) {
        ordered_json array = ordered_json::array();
        for (std::size_t i = 0; i < writeCount; ++i) {
            ordered_json element = ordered_json::object();
            ContentIO io = Element(&element, nullptr, prefix + "[" + std::to_string(i) + "]");
            each(io, i);
            // Must follow the callback, since io writes into element through a pointer.
            array.push_back(std::move(element));
        }
        (*mOut)[std::string(key)] = std::move(array);
        return;
    }
    const ordered_json& array = ArrayAt(key);
    resize(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string path = prefix + "[" + std::to_string(i) + "]";
        if (!array[i].is_object()) {
            // The path already contains mPath, so it is quoted directly; PathOf would add the
            // enclosing path a second time.
            Refuse("\"" + path + "\" must be an object, got " + QVDataReader::GetKindName(array[i]));
        }
        ContentIO io = Element(nullptr, &array[i], path);
        each(io, i);
    }
}

void ContentIO::Object(std::string_view key, const std::function<void(ContentIO&)>& each) {
    const std::string path = mPath.empty() ? std::string(key) : mPath + "." + std::string(key);
    if (IsWriting()) {
        ordered_json object = ordered_json::object();
        ContentIO io = Element(&object, nullptr, path);
        each(io);
        (*mOut)[std::string(key)] = std::move(object);
        return;
    }
    const ordered_json& found = Required(key);
    if (!found.is_object()) {
        Refuse(PathOf(key) + " must be an object, got " + QVDataReader::GetKindName(found));
    }
    ContentIO io = Element(nullptr, &found, path);
    each(io);
}

void ContentIO::Raw(std::string_view key, JsonValue& value) {
    if (IsWriting()) {
        (*mOut)[std::string(key)] = value.Get();
        return;
    }
    // Copies the whole subtree, so the value outlives the received envelope.
    value = JsonValue(Required(key));
}

void ContentIO::CardRecord(std::string_view typeKey, std::string_view levelKey,
                           const ClassicCardBaseInfo*& record) {
    if (IsWriting()) {
        // A missing record is written by leaving both keys out, which the reading branch below
        // turns back into null.
        if (record != nullptr) {
            (*mOut)[std::string(typeKey)] = record->GetCardClassName();
            (*mOut)[std::string(levelKey)] = record->mLevel;
        }
        return;
    }
    // Only when both keys are missing is there no record. With one present the other takes its
    // default: a lone level 3 is looked up as "DefaultCard" at level 3.
    if (!Has(typeKey) && !Has(levelKey)) {
        record = nullptr;
        return;
    }
    std::string type;
    int level = 0;
    Text(typeKey, type, "DefaultCard");
    Int(levelKey, level, ClassicCardBaseInfo::DEFAULT_LEVEL);
    record = ClassicCardInfoReader::GetCardInfo(type, level);
}

void ContentIO::CardObject(CardObjectInfo& card, CardKeyOrder order) {
    if (IsReading()) {
        card.mCardJson = JsonValue(*mIn);
    }
    auto record = [&]() {
        CardRecord("Type", "Level", card.mCardInfo);
        // Filled in only when reading, because a writer must leave the action's fields untouched.
        if (IsReading() && card.mCardInfo == nullptr) {
            card.mCardInfo = ClassicCardBaseInfo::DEFAULT_CARD();
        }
    };
    // In this order a null record leaves "Type" and "Level" out of the written object. Reading
    // fills in the default card, so both orders read back alike.
    if (order == CardKeyOrder::IndexTypeLevel) {
        Int("Index", card.mCardIndex);
        record();
    } else {
        // The record is written before the index; a missing record is written as the default card.
        if (IsWriting() && card.mCardInfo == nullptr) {
            // CardRecord takes the pointer by reference, so a local one carries the default and
            // card stays unchanged.
            const ClassicCardBaseInfo* defaultCard = ClassicCardBaseInfo::DEFAULT_CARD();
            CardRecord("Type", "Level", defaultCard);
        } else {
            record();
        }
        Int("Index", card.mCardIndex);
    }
}

void ContentIO::CardWithRecord(std::string_view idKey, std::string_view typeKey, std::string_view levelKey,
                               CardRawInfo& card) {
    if (IsWriting()) {
        Text(idKey, card.mCardID);
        // The two record keys are written here as well, so the object has the same three keys with
        // or without a card.
        if (card.mCardID.empty()) {
            std::string noType;
            int noLevel = -1;
            Text(typeKey, noType);
            Int(levelKey, noLevel);
        } else {
            const ClassicCardBaseInfo* record =
                card.mCardInfo != nullptr ? card.mCardInfo : ClassicCardBaseInfo::DEFAULT_CARD();
            CardRecord(typeKey, levelKey, record);
        }
        return;
    }
    Text(idKey, card.mCardID);
    // Leaving here keeps the level -1 written for "no card" away from the card lookup, and clears
    // a record left from an earlier read.
    if (card.mCardID.empty()) {
        card.mCardInfo = nullptr;
        return;
    }
    CheckRef(PathOf(idKey), card.mCardID, RefKind::Card, RefEmpty::Refused);
    CardRecord(typeKey, levelKey, card.mCardInfo);
    if (card.mCardInfo == nullptr) {
        card.mCardInfo = ClassicCardBaseInfo::DEFAULT_CARD();
    }
}

std::string CardObjectInfo::GetCardID() const {
    return CardIDFromIndex(mCardIndex);
}

void ContentIO::LogInfo(const std::string& text) const {
    ActionLogInfo(mAction, text);
}

void ContentIO::LogDebug(const std::string& text) const {
    ActionLogDebug(mAction, text);
}

void ActionLogInfo(const EngineActionBase& action, const std::string& text) {
    // The logger is asked for only when the action belongs to a game; a missing game and a null
    // logger both lead to the main log.
    if (GPLogger* logger = action.GetBaseGame() != nullptr ? action.GELogger() : nullptr) {
        logger->Info(text);
    } else {
        QVLogger::Info(text);
    }
}

void ActionLogDebug(const EngineActionBase& action, const std::string& text) {
    if (GPLogger* logger = action.GetBaseGame() != nullptr ? action.GELogger() : nullptr) {
        logger->Debug(text);
    } else {
        QVLogger::Debug(text);
    }
}

} // namespace Actions
} // namespace GameplayEngine
