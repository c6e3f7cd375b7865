// Map<K, V*>: a hash map from keys to engine objects that retains its values and releases them
// on removal, replacement or destruction. V must derive from Ref; null values are refused.
#pragma once

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Macros.h"
#include "engine/core/Ref.h"

namespace engine {

// Owns one reference to the value of each entry, so every path that adds an entry must retain and
// every path that drops one must release. V has to be a complete type where the map is
// instantiated, because the conversion to const Ref* is checked then.
template <class K, class V>
class Map {
    static_assert(std::is_pointer_v<V>, "engine::Map holds pointers to Ref objects");
    static_assert(std::is_convertible_v<V, const Ref*>, "engine::Map holds pointers to Ref objects");

    using Container = std::unordered_map<K, V>;

  public:
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;

    Map() = default;
    explicit Map(size_t capacity) { data_.reserve(capacity); }
    Map(const Map& other) : data_(other.data_) { retainAll(); }
    // The references move along with the entries, so no count changes; emptying the source keeps
    // its destructor from releasing them again.
    Map(Map&& other) noexcept : data_(std::move(other.data_)) { other.data_.clear(); }
    ~Map() { clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            // The copy retains the new values before the swap, and its destructor then releases
            // the old ones. An object held by both maps therefore does not drop to zero in
            // between.
            Map copy(other);
            data_.swap(copy.data_);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            clear();
            data_ = std::move(other.data_);
            other.data_.clear();
        }
        return *this;
    }

    iterator begin() { return data_.begin(); }
    const_iterator begin() const { return data_.begin(); }
    iterator end() { return data_.end(); }
    const_iterator end() const { return data_.end(); }
    const_iterator cbegin() const { return data_.cbegin(); }
    const_iterator cend() const { return data_.cend(); }

    void reserve(size_t capacity) { data_.reserve(capacity); }
    size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(data_.size());
        for (const auto& entry : data_)
            result.push_back(entry.first);
        return result;
    }
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : data_)
            if (entry.second == object)
                result.push_back(entry.first);
        return result;
    }

    // The object under key, or null.
    V at(const K& key) const {
        // A lookup through find leaves the map unchanged, where operator[] would add a null entry
        // that clear() would then dereference.
        auto it = data_.find(key);
        return it == data_.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return data_.find(key); }
    iterator find(const K& key) { return data_.find(key); }
    bool contains(const K& key) const { return data_.find(key) != data_.end(); }

    // Stores object under key, retaining it and releasing a value it replaces.
    void insert(const K& key, V object) {
        ENGINE_ASSERT(object != nullptr, "Map::insert: the object must not be null");
        if (!object)
            return;
        // Retaining before the old value is released matters when the same object is stored again:
        // its count goes 1, 2, 1 instead of reaching 0.
        object->retain();
        auto it = data_.find(key);
        if (it != data_.end()) {
            V old = it->second;
            // The slot holds the new object before the release, which may run a destructor that
            // looks into this map.
            it->second = object;
            old->release();
        } else {
            data_.emplace(key, object);
        }
    }

    iterator erase(const_iterator position) {
        // Read the value first, since erasing the entry invalidates position. The end iterator
        // must not be passed here.
        V object = position->second;
        auto next = data_.erase(position);
        object->release();
        return next;
    }
    size_t erase(const K& key) {
        auto it = data_.find(key);
        if (it == data_.end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }
    void erase(const std::vector<K>& keys) {
        for (const K& key : keys)
            erase(key);
    }
    void clear() {
        Container old;
        // The entries move to a local container first, so code run by a release sees an empty map
        // and cannot disturb this loop.
        old.swap(data_);
        for (auto& entry : old)
            entry.second->release();
    }

  private:
    void retainAll() {
        for (auto& entry : data_)
            entry.second->retain();
    }

    Container data_;
};

}  // namespace engine
