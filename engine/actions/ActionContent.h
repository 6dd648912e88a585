#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/RecieveFromServerAction.h"
#include "engine/actions/ToServerOnlyAction.h"

namespace GameplayEngine {

class ClassicCardBaseInfo;
class ComponentBase;

namespace Actions {

// A JSON value held by value in headers that only see the forward declarations of the JSON library.
// Actions keep a few contents as they are (scene records, statistics, prediction data); this holder
// copies them with the action.
class JsonValue {
public:
    JsonValue();
    JsonValue(const nlohmann::ordered_json& value);
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    bool IsNull() const;
    const nlohmann::ordered_json& Get() const { return *mValue; }
    nlohmann::ordered_json& Get() { return *mValue; }
    // Compact JSON text.
    std::string Dump() const;

private:
    std::unique_ptr<nlohmann::ordered_json> mValue;
};

// A card as contents carry it: its property ID and its card record (the face-down default record for a
// card the writer may not show).
struct CardRawInfo {
    std::string mCardID;
    const ClassicCardBaseInfo* mCardInfo = nullptr;
};

// A card object of a content ({"Type", "Level", "Index"}, the first keys of the card JSON): the card index,
// its record, and the object as it was received, from which the card layer creates the client card.
struct CardObjectInfo {
    int mCardIndex = 0;
    const ClassicCardBaseInfo* mCardInfo = nullptr;
    JsonValue mCardJson;

    // "Card_" + index.
    std::string GetCardID() const;
};

// The key order of a card object: most contents write "Type", "Level", "Index"; the reveal result
// lists "Index" first.
enum class CardKeyOrder { TypeLevelIndex, IndexTypeLevel };

// What a content reference names. Readers resolve references through the instance's registry, so a
// reference to a component that the instance does not know is refused when the envelope is read.
enum class RefKind { Player, Card, Pile, Scene, Skill, Component };

// Whether a reference may be the empty text ("no card", "no target") instead of naming a component.
enum class RefEmpty { Refused, Allowed };

// One list of fields serves both directions of a content: the class states each field once, in the
// order the writer writes it, and the same statement reads it back with the strict typing of the
// envelope (an int must be a JSON whole number that fits 32 bits, a flag the integer 0 or 1, a text a
// JSON string). A value of another kind, or a missing key without a default, is refused with a
// QVException that names the action class and the key's path; nothing is guessed.
//
// Writing fills a JSON object key by key; reading takes the same keys from a received object. Where a
// class writes a key only in some cases, it asks Present(key, condition): the writer's condition when
// writing, whether the key is there when reading.
class ContentIO {
public:
    static ContentIO ForWriting(const EngineActionBase& action, nlohmann::ordered_json& content);
    static ContentIO ForReading(const EngineActionBase& action, const nlohmann::ordered_json& content);

    bool IsReading() const { return mIn != nullptr; }
    bool IsWriting() const { return mOut != nullptr; }

    // Reading: the key is there with a value that is not null. Writing: false.
    bool Has(std::string_view key) const;
    bool Present(std::string_view key, bool whenWriting) const {
        return IsWriting() ? whenWriting : Has(key);
    }

    // Scalars. The forms with a default read the default when the key is missing (a value of the wrong
    // kind is still refused); writing always writes the value.
    void Int(std::string_view key, int& value);
    void Int(std::string_view key, int& value, int defaultValue);
    // Flags travel as the integers 0 and 1 and read as true when equal to 1.
    void Flag(std::string_view key, bool& value);
    void Flag(std::string_view key, bool& value, bool defaultValue);
    // A JSON truth value.
    void Bool(std::string_view key, bool& value);
    void Text(std::string_view key, std::string& value);
    void Text(std::string_view key, std::string& value, const std::string& defaultValue);
    // A 32-bit enumeration travelling as its integer value.
    template <class E>
    void Enum(std::string_view key, E& value) {
        static_assert(std::is_enum_v<E>);
        int raw = static_cast<int>(value);
        Int(key, raw);
        if (IsReading()) {
            value = static_cast<E>(raw);
        }
    }

    // The same, refusing a read value outside [first, last].
    template <class E>
    void Enum(std::string_view key, E& value, E first, E last) {
        static_assert(std::is_enum_v<E>);
        int raw = static_cast<int>(value);
        Int(key, raw);
        if (IsReading() && (raw < static_cast<int>(first) || raw > static_cast<int>(last))) {
            Refuse(PathOf(key) + " must be between " + std::to_string(static_cast<int>(first)) + " and " +
                   std::to_string(static_cast<int>(last)) + ", got " + std::to_string(raw));
        }
        if (IsReading()) {
            value = static_cast<E>(raw);
        }
    }

    // A property ID of a component. Reading refuses an ID that is not registered in the action's
    // instance (and the empty text unless it is allowed); an instance without a component registry (the
    // game server's) checks only the text.
    void Ref(std::string_view key, std::string& id, RefKind kind, RefEmpty empty = RefEmpty::Refused);

    // Arrays of scalars.
    void IntList(std::string_view key, std::vector<int>& values);
    void TextList(std::string_view key, std::vector<std::string>& values);
    void RefList(std::string_view key, std::vector<std::string>& ids, RefKind kind);

    // An array of objects: each element is written or read by `each` with a ContentIO of its own.
    // Reading replaces the vector's content.
    template <class T>
    void List(std::string_view key, std::vector<T>& items, const std::function<void(ContentIO&, T&)>& each) {
        ListOfObjects(
            key, items.size(), [&items](std::size_t count) { items.assign(count, T()); },
            [&items, &each](ContentIO& element, std::size_t index) { each(element, items[index]); });
    }
    // One nested object.
    void Object(std::string_view key, const std::function<void(ContentIO&)>& each);
    // Any JSON value, kept as it is.
    void Raw(std::string_view key, JsonValue& value);

    // A card record as a class name and a level under the two keys. Writing writes both when there is
    // a record and neither when there is none; reading gives none when both keys are missing, and
    // otherwise the card table's record of the class (default "DefaultCard") and level (default 1), the
    // face-down default card for a pair the table does not hold.
    void CardRecord(std::string_view typeKey, std::string_view levelKey, const ClassicCardBaseInfo*& record);

    // This element as a card object. Reading requires "Index"; a missing type or level reads as the
    // face-down default ("DefaultCard", 1).
    void CardObject(CardObjectInfo& card, CardKeyOrder order = CardKeyOrder::TypeLevelIndex);

    // A card named by its ID with its record under two more keys, where the empty ID means no card
    // (a discarded or inspected card). Writing writes the ID, then the record, or "" and -1 when there is
    // no card. Reading checks the ID as a card reference when it is not empty and then reads the record
    // (the default record when its keys are missing); with an empty ID the record keys are ignored.
    void CardWithRecord(std::string_view idKey, std::string_view typeKey, std::string_view levelKey,
                        CardRawInfo& card);

    // Refuses the content: QVException "Malformed <class> envelope: <what>".
    [[noreturn]] void Refuse(const std::string& what) const;
    // The key as the error texts show it, with the path of the enclosing elements.
    std::string PathOf(std::string_view key) const;

    const EngineActionBase& Action() const { return mAction; }
    // The component registered under the ID in the action's instance, or null.
    ComponentBase* FindComponent(const std::string& id) const;

    void LogInfo(const std::string& text) const;
    void LogDebug(const std::string& text) const;

private:
    ContentIO(const EngineActionBase& action, nlohmann::ordered_json* out, const nlohmann::ordered_json* in,
              std::string path);

    ContentIO Element(nlohmann::ordered_json* out, const nlohmann::ordered_json* in, std::string path) const;
    void ListOfObjects(std::string_view key, std::size_t writeCount,
                       const std::function<void(std::size_t)>& resize,
                       const std::function<void(ContentIO&, std::size_t)>& each);
    const nlohmann::ordered_json& Required(std::string_view key) const;
    const nlohmann::ordered_json& ArrayAt(std::string_view key) const;
    void CheckRef(std::string_view what, const std::string& id, RefKind kind, RefEmpty empty) const;

    const EngineActionBase& mAction;
    nlohmann::ordered_json* mOut = nullptr;
    const nlohmann::ordered_json* mIn = nullptr;
    // "" at the top of the content, e.g. "PlayerList[2]" inside an element.
    std::string mPath;
};

// The content codec of a catalogue action, reachable whatever its routing kind allows on the wire. The
// routing kinds refuse to write a received-only action or to read a to-server-only one; the local game
// server writes the contents of the client classes it answers with, and tests check both directions of
// every class, through these two operations.
class IActionContent {
public:
    virtual ~IActionContent() = default;
    // Writes the content object. `content` is replaced by an object with the class's keys.
    virtual void WriteContent(nlohmann::ordered_json& content) const = 0;
    // Reads the content object (the value of the envelope's "Content").
    virtual void ReadContent(const nlohmann::ordered_json& content) = 0;
};

// The base of every catalogue action that has a content: it implements both codec directions with the
// class's one field list, Content(io).
template <class Kind>
class ContentActionCore : public Kind, public IActionContent {
public:
    using Kind::Kind;

    void WriteContent(nlohmann::ordered_json& content) const override {
        ContentIO io = ContentIO::ForWriting(*this, content);
        // The field list is shared by both directions, so it takes the object as changeable. While
        // writing it only reads the fields: the sender writes an action while the engine thread may be
        // digesting the same object, so a writer must never store into it.
        const_cast<ContentActionCore*>(this)->Content(io);
    }
    void ReadContent(const nlohmann::ordered_json& content) override {
        ContentIO io = ContentIO::ForReading(*this, content);
        Content(io);
    }

protected:
    // The content's fields, in the order the writer writes them.
    virtual void Content(ContentIO& io) = 0;
};

// Hooks the routing kind's envelope operations up to the codec, leaving alone the ones the kind refuses
// (to-server-only actions are never read, received-only actions are never written).
template <class Kind, bool Writes = !std::is_base_of_v<RecieveFromServerAction, Kind>,
          bool Reads = !std::is_base_of_v<ToServerOnlyAction, Kind>>
class ContentAction;

template <class Kind>
class ContentAction<Kind, true, true> : public ContentActionCore<Kind> {
public:
    using ContentActionCore<Kind>::ContentActionCore;
    void ContentWriter(nlohmann::ordered_json& content) const override { this->WriteContent(content); }
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override {
        this->ReadContent(this->ContentOf(envelope));
    }
};

template <class Kind>
class ContentAction<Kind, true, false> : public ContentActionCore<Kind> {
public:
    using ContentActionCore<Kind>::ContentActionCore;
    void ContentWriter(nlohmann::ordered_json& content) const override { this->WriteContent(content); }
};

template <class Kind>
class ContentAction<Kind, false, true> : public ContentActionCore<Kind> {
public:
    using ContentActionCore<Kind>::ContentActionCore;
    void InitFromJsonData(const nlohmann::ordered_json& envelope) override {
        this->ReadContent(this->ContentOf(envelope));
    }
};

// Log lines of an action go through its instance's logger (the main log when it has none).
void ActionLogInfo(const EngineActionBase& action, const std::string& text);
void ActionLogDebug(const EngineActionBase& action, const std::string& text);

// "Card_" + index, the property ID of a card.
std::string CardIDFromIndex(int index);
// The index of a card property ID ("Card_12" -> 12), or false when the ID is not of that form.
bool CardIndexFromID(const std::string& cardID, int& index);

} // namespace Actions
} // namespace GameplayEngine
