#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace GameplayEngine::StatsRecorder {

// A small map that keeps its entries in insertion order. The statistics walk their tables in that order
// when they write JSON, debug text and predicted card lists, so that two runs of the same match give the
// same output; the tables hold a handful of keys, so a linear search is cheap.
template <class Key, class Value>
class StatsOrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    Value* Find(const Key& key) {
        for (Entry& entry : mEntries) {
            if (entry.first == key) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    const Value* Find(const Key& key) const {
        for (const Entry& entry : mEntries) {
            if (entry.first == key) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }
    // The entry of the key, appended with the given value when absent.
    Value& GetOrAdd(const Key& key, Value initial) {
        if (Value* found = Find(key)) {
            return *found;
        }
        mEntries.emplace_back(key, std::move(initial));
        return mEntries.back().second;
    }
    // Replaces the value of a present key in place, or appends the key.
    void Set(const Key& key, Value value) {
        if (Value* found = Find(key)) {
            *found = std::move(value);
        } else {
            mEntries.emplace_back(key, std::move(value));
        }
    }
    void Clear() { mEntries.clear(); }
    bool Empty() const { return mEntries.empty(); }
    std::size_t Size() const { return mEntries.size(); }

    auto begin() { return mEntries.begin(); }
    auto end() { return mEntries.end(); }
    auto begin() const { return mEntries.begin(); }
    auto end() const { return mEntries.end(); }

private:
    std::vector<Entry> mEntries;
};

} // namespace GameplayEngine::StatsRecorder
