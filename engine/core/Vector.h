// Vector<T*>: an ordered container of engine objects that retains what it holds and releases
// it on removal or destruction. T must derive from Ref. Null entries are refused (debug assert,
// ignored in release). Iterators are those of std::vector (invalidated by insertion/removal).
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Macros.h"
#include "engine/core/Ref.h"

namespace engine {

// Wraps a std::vector of object pointers and keeps one retain for each entry, so an object held
// twice is retained twice. Adding an entry retains, removing one releases, and reordering or
// moving the whole container leaves the counts alone. Removal of a single entry takes it out of
// the storage before the release, since a release may destroy the object. Sizes and indexes are
// signed, which lets getIndex() answer -1.
template <class T>
class Vector {
    static_assert(std::is_pointer_v<T>, "engine::Vector holds pointers to Ref objects");
    // The conversion to the base class can be checked only when the pointee type is complete, so
    // its header must be included where this template is instantiated.
    static_assert(std::is_convertible_v<T, const Ref*>, "engine::Vector holds pointers to Ref objects");

  public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    // Reserves room only; the vector starts empty. Being explicit, it keeps a plain number from
    // turning into a vector.
    explicit Vector(ptrdiff_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list) {
        for (T object : list)
            pushBack(object);
    }
    // The copied pointers are new entries, so each needs a retain of its own; the objects
    // themselves are shared, not cloned.
    Vector(const Vector& other) : data_(other.data_) { retainAll(); }
    // The retains travel with the pointers. The source is emptied explicitly so that its
    // destructor cannot release entries it has given away.
    Vector(Vector&& other) noexcept : data_(std::move(other.data_)) { other.data_.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // The copy retains the new entries before the old ones are released at the end of this
            // block, so an object present in both vectors survives even if this one held its last
            // reference.
            Vector copy(other);
            swapContents(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            // The old entries must be released here, as overwriting data_ would drop the pointers
            // without their releases.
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
    reverse_iterator rbegin() { return data_.rbegin(); }
    const_reverse_iterator rbegin() const { return data_.rbegin(); }
    reverse_iterator rend() { return data_.rend(); }
    const_reverse_iterator rend() const { return data_.rend(); }

    void reserve(ptrdiff_t n) {
        // A negative n would turn into a huge unsigned size, so it is ignored along with zero.
        if (n > 0)
            data_.reserve(static_cast<size_t>(n));
    }
    ptrdiff_t capacity() const { return static_cast<ptrdiff_t>(data_.capacity()); }
    ptrdiff_t size() const { return static_cast<ptrdiff_t>(data_.size()); }
    bool empty() const { return data_.empty(); }
    size_t max_size() const { return data_.max_size(); }

    // Index of the first entry holding object, or -1.
    ptrdiff_t getIndex(T object) const {
        auto it = std::find(data_.begin(), data_.end(), object);
        return it == data_.end() ? -1 : it - data_.begin();
    }
    // Compares pointers, not object contents, and gives end() when the object is absent.
    const_iterator find(T object) const { return std::find(data_.begin(), data_.end(), object); }
    iterator find(T object) { return std::find(data_.begin(), data_.end(), object); }
    bool contains(T object) const { return find(object) != data_.end(); }

    // The index must be valid: the assert is the only check, and the result is not retained for
    // the caller.
    T at(ptrdiff_t index) const {
        ENGINE_ASSERT(index >= 0 && index < size(), "Vector::at: index %td out of range", index);
        return data_[static_cast<size_t>(index)];
    }
    // Null means the vector is empty, as null entries are refused on the way in.
    T front() const { return data_.empty() ? nullptr : data_.front(); }
    T back() const { return data_.empty() ? nullptr : data_.back(); }
    // True when both hold the same pointers in the same order; equal but distinct objects do not
    // match.
    bool equals(const Vector& other) const { return data_ == other.data_; }

    void pushBack(T object) {
        ENGINE_ASSERT(object != nullptr, "Vector::pushBack: the object must not be null");
        if (!object)
            return;
        // Stored before it is retained, so a failed allocation leaves the count unchanged.
        data_.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other) {
        for (T object : other.data_)
            pushBack(object);
    }
    void insert(ptrdiff_t index, T object) {
        ENGINE_ASSERT(object != nullptr, "Vector::insert: the object must not be null");
        ENGINE_ASSERT(index >= 0 && index <= size(), "Vector::insert: index %td out of range", index);
        // index may equal size(), which appends. Other indexes out of range change nothing.
        if (!object || index < 0 || index > size())
            return;
        data_.insert(data_.begin() + index, object);
        object->retain();
    }
    void popBack() {
        if (data_.empty())
            return;
        // The pointer is kept in a local because pop_back removes the slot, and the release comes
        // last so that a destructor it triggers sees the vector without the entry.
        T last = data_.back();
        data_.pop_back();
        last->release();
    }
    // Removes every entry holding object (or only the first), releasing each once.
    void eraseObject(T object, bool removeAll = false) {
        for (auto it = data_.begin(); it != data_.end();) {
            if (*it == object) {
                it = data_.erase(it);
                object->release();
                if (!removeAll)
                    break;
            } else {
                ++it;
            }
        }
    }
    iterator erase(iterator position) {
        // Erasing shifts later entries into this slot, so the pointer is read first.
        T object = *position;
        auto next = data_.erase(position);
        object->release();
        return next;
    }
    iterator erase(iterator first, iterator last) {
        for (auto it = first; it != last; ++it)
            (*it)->release();
        return data_.erase(first, last);
    }
    iterator erase(ptrdiff_t index) {
        ENGINE_ASSERT(index >= 0 && index < size(), "Vector::erase: index %td out of range", index);
        return erase(data_.begin() + index);
    }
    void clear() {
        // Detach first, so releases that touch this vector see it empty.
        std::vector<T> old;
        old.swap(data_);
        for (T object : old)
            object->release();
    }
    // Exchanges the first entry of each object and does nothing if either is absent. Both objects
    // stay held, so no count changes.
    void swap(T object1, T object2) {
        ptrdiff_t i1 = getIndex(object1);
        ptrdiff_t i2 = getIndex(object2);
        if (i1 < 0 || i2 < 0)
            return;
        std::swap(data_[static_cast<size_t>(i1)], data_[static_cast<size_t>(i2)]);
    }
    void swap(ptrdiff_t index1, ptrdiff_t index2) {
        if (index1 < 0 || index2 < 0 || index1 >= size() || index2 >= size())
            return;
        std::swap(data_[static_cast<size_t>(index1)], data_[static_cast<size_t>(index2)]);
    }
    void replace(ptrdiff_t index, T object) {
        ENGINE_ASSERT(object != nullptr, "Vector::replace: the object must not be null");
        if (!object || index < 0 || index >= size())
            return;
        // Retaining first matters when object is already the entry at index: with a count of 1 it
        // goes to 2 and back to 1, whereas releasing first would destroy it.
        object->retain();
        T old = data_[static_cast<size_t>(index)];
        data_[static_cast<size_t>(index)] = object;
        old->release();
    }
    void reverse() { std::reverse(data_.begin(), data_.end()); }
    void shrinkToFit() { data_.shrink_to_fit(); }

  private:
    void retainAll() {
        for (T object : data_)
            object->retain();
    }
    // Exchanges storage without touching counts, because each retain stays with its pointer.
    void swapContents(Vector& other) { data_.swap(other.data_); }

    // Holds no null entries, which lets the release loops call through each pointer unchecked.
    std::vector<T> data_;
};

}  // namespace engine
