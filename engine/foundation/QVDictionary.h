#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// A dictionary that is also a registered component, so that the screen can find a card collection by
// property ID and learns through the render-update set when cards were added or removed. Every operation
// is delegated to the wrapped dictionary; Add, Remove and Clear mark a render update afterwards (even
// when nothing was removed), the indexer's setter does not.
//
// Keys are kept sorted (std::map), so walks over the collection come out the same on every run. Like
// every component it has no lock of its own: it is changed on the engine thread and read by the screen
// under the instance's engine-state mutex.
template <class TKey, class TValue, class TCompare = std::less<TKey>>
class QVDictionary : public ComponentBase {
public:
    using Dictionary = std::map<TKey, TValue, TCompare>;
    using KeyValuePair = std::pair<TKey, TValue>;
    using iterator = typename Dictionary::iterator;
    using const_iterator = typename Dictionary::const_iterator;

    QVDictionary(const std::string& id, IGameplayInstance* instance) : ComponentBase(id, instance, false) {}
    // The initial capacity of the original has no meaning for a tree; it is accepted and ignored.
    QVDictionary(const std::string& id, IGameplayInstance* instance, std::size_t capacity)
        : ComponentBase(id, instance, false) {
        (void)capacity;
    }
    QVDictionary(const std::string& id, IGameplayInstance* instance, TCompare comparer)
        : ComponentBase(id, instance, false), wrappedDictionary(std::move(comparer)) {}
    QVDictionary(const std::string& id, IGameplayInstance* instance, const Dictionary& content)
        : ComponentBase(id, instance, false), wrappedDictionary(content) {}

    bool Update() override { return false; }

    // The indexer's getter: a missing key throws std::out_of_range.
    const TValue& operator[](const TKey& key) const { return Get(key); }
    const TValue& Get(const TKey& key) const {
        auto it = wrappedDictionary.find(key);
        if (it == wrappedDictionary.end()) {
            throw std::out_of_range("The given key was not present in the dictionary.");
        }
        return it->second;
    }
    // The indexer's setter: replaces or adds without a render update.
    void Set(const TKey& key, TValue value) { wrappedDictionary.insert_or_assign(key, std::move(value)); }

    std::vector<TKey> Keys() const {
        std::vector<TKey> keys;
        keys.reserve(wrappedDictionary.size());
        for (const auto& entry : wrappedDictionary) {
            keys.push_back(entry.first);
        }
        return keys;
    }
    std::vector<TValue> Values() const {
        std::vector<TValue> values;
        values.reserve(wrappedDictionary.size());
        for (const auto& entry : wrappedDictionary) {
            values.push_back(entry.second);
        }
        return values;
    }

    bool ContainsKey(const TKey& key) const { return wrappedDictionary.count(key) != 0; }
    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = wrappedDictionary.find(key);
        if (it == wrappedDictionary.end()) {
            return false;
        }
        value = it->second;
        return true;
    }
    std::size_t Count() const { return wrappedDictionary.size(); }
    bool IsReadOnly() const { return false; }

    // A key that is present throws std::invalid_argument and changes nothing.
    void Add(const TKey& key, TValue value) {
        if (!wrappedDictionary.emplace(key, std::move(value)).second) {
            throw std::invalid_argument("An item with the same key has already been added.");
        }
        NeedsRenderUpdate();
    }
    void Add(const KeyValuePair& pair) { Add(pair.first, pair.second); }

    bool Remove(const TKey& key) {
        const bool removed = wrappedDictionary.erase(key) != 0;
        NeedsRenderUpdate();
        return removed;
    }
    // Removes the pair only when the key holds that very value.
    bool Remove(const KeyValuePair& pair) {
        bool removed = false;
        auto it = wrappedDictionary.find(pair.first);
        if (it != wrappedDictionary.end() && it->second == pair.second) {
            wrappedDictionary.erase(it);
            removed = true;
        }
        NeedsRenderUpdate();
        return removed;
    }

    void Clear() {
        wrappedDictionary.clear();
        NeedsRenderUpdate();
    }

    bool Contains(const KeyValuePair& pair) const {
        auto it = wrappedDictionary.find(pair.first);
        return it != wrappedDictionary.end() && it->second == pair.second;
    }

    // Copies the pairs into the array from the index on. An index outside the array, or too little room
    // behind it, throws std::out_of_range and copies nothing.
    void CopyTo(std::vector<KeyValuePair>& array, std::size_t index) const {
        if (index > array.size() || array.size() - index < wrappedDictionary.size()) {
            throw std::out_of_range("Destination array is not long enough to copy all the items.");
        }
        for (const auto& entry : wrappedDictionary) {
            array[index++] = KeyValuePair(entry.first, entry.second);
        }
    }

    iterator begin() { return wrappedDictionary.begin(); }
    iterator end() { return wrappedDictionary.end(); }
    const_iterator begin() const { return wrappedDictionary.begin(); }
    const_iterator end() const { return wrappedDictionary.end(); }

private:
    Dictionary wrappedDictionary;
};

} // namespace GameplayEngine
