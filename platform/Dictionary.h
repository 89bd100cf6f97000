#pragma once
// The framework's dictionary as the game reads its tables: a lookup of a key
// that is not there raises KeyNotFoundException instead of inserting a
// default value or giving undefined behaviour, so that the roads that beep or
// abandon a phrase on a missing entry can rely on it.

#include "platform/Exceptions.h"

#include <map>

template <typename K, typename V>
class Dictionary {
public:
    using Map = std::map<K, V>;
    using const_iterator = typename Map::const_iterator;
    using const_reverse_iterator = typename Map::const_reverse_iterator;

    bool HasKey(const K& key) const { return map_.count(key) > 0; }
    int Count() const { return int(map_.size()); }

    // The value under key; raises KeyNotFoundException when there is none.
    const V& Value(const K& key) const
    {
        const auto found = map_.find(key);
        if (found == map_.end())
            throw KeyNotFoundException(QStringLiteral("No entry for this key"));
        return found->second;
    }
    // Adds key, or replaces its value.
    void SetValue(const K& key, V value) { map_[key] = std::move(value); }
    // Raises KeyNotFoundException when key is not there.
    void Remove(const K& key)
    {
        if (map_.erase(key) == 0)
            throw KeyNotFoundException(QStringLiteral("No entry for this key"));
    }
    void Clear() { map_.clear(); }

    // Reading as a standard map reads (at() checked like Value); no
    // operator[], which would insert.
    const V& at(const K& key) const { return Value(key); }
    size_t size() const { return map_.size(); }
    size_t count(const K& key) const { return map_.count(key); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    const_reverse_iterator rbegin() const { return map_.rbegin(); }
    const_reverse_iterator rend() const { return map_.rend(); }

    bool operator==(const Dictionary& other) const { return map_ == other.map_; }

private:
    Map map_;
};
