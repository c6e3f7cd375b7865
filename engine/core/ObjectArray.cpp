/*
 * Implements two heap-allocated growable arrays. The object array owns a reference to each
 * non-null entry, retained on append and released on removal, while the value array stores bare
 * pointers and owns nothing behind them. Both start with a capacity of at least 1 and grow by
 * doubling. Growth may move the block, so a pointer into items must not be kept across an append
 * or insert.
 */
#include "engine/core/ObjectArray.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Macros.h"
#include "engine/core/Ref.h"

namespace engine {

namespace {
constexpr int64_t kDefaultCapacity = 7;

// Callers store the result straight over their only pointer to the block, which is sound because a
// failed realloc aborts here and never returns null.
void* reallocOrAbort(void* block, int64_t count, size_t elementSize) {
    void* grown = std::realloc(block, static_cast<size_t>(count) * elementSize);
    // The arrays have no failure path; running out of memory here is fatal either way.
    ENGINE_ASSERT(grown != nullptr, "growable array: out of memory");
    if (!grown)
        std::abort();
    return grown;
}
}  // namespace

ObjectArray* objectArrayNew(int64_t capacity) {
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    auto* array = static_cast<ObjectArray*>(std::malloc(sizeof(ObjectArray)));
    if (!array)
        std::abort();
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!array->items)
        std::abort();
    return array;
}

void objectArrayFree(ObjectArray*& array) {
    if (!array)
        return;
    objectArrayRemoveAll(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

// Keeps the block and its capacity, so the array can be filled again.
void objectArrayRemoveAll(ObjectArray* array) {
    if (!array)
        return;
    while (array->count > 0) {
        // The count drops before release() runs, so a destructor that looks at this array already
        // sees the shorter list.
        Ref* object = array->items[--array->count];
        if (object)
            object->release();
    }
}

void objectArrayDoubleCapacity(ObjectArray* array) {
    // Needs a capacity of at least 1, as objectArrayNew sets: doubling 0 would stay 0 and the loop
    // in objectArrayEnsureExtraCapacity would never end.
    array->capacity *= 2;
    array->items = static_cast<Ref**>(reallocOrAbort(array->items, array->capacity, sizeof(Ref*)));
}

void objectArrayEnsureExtraCapacity(ObjectArray* array, int64_t extra) {
    // With count 6, capacity 7 and extra 10, room for 16 is needed, so the capacity goes 7, 14,
    // 28.
    while (array->capacity < array->count + extra)
        objectArrayDoubleCapacity(array);
}

// Compares addresses, not contents, and returns the first match; a null object finds a stored null
// entry.
int64_t objectArrayIndexOf(const ObjectArray* array, const Ref* object) {
    if (!array)
        return -1;
    for (int64_t i = 0; i < array->count; ++i)
        if (array->items[i] == object)
            return i;
    return -1;
}

bool objectArrayContains(const ObjectArray* array, const Ref* object) {
    return objectArrayIndexOf(array, object) != -1;
}

void objectArrayAppend(ObjectArray* array, Ref* object) {
    ENGINE_ASSERT(array->count < array->capacity,
                  "objectArrayAppend: no room (count %lld, capacity %lld); make room before appending",
                  static_cast<long long>(array->count), static_cast<long long>(array->capacity));
    // Release builds grow instead of writing past the block.
    if (array->count >= array->capacity)
        objectArrayDoubleCapacity(array);
    if (object)
        object->retain();
    array->items[array->count++] = object;
}

void objectArrayRemoveAt(ObjectArray* array, int64_t index, bool releaseObject) {
    ENGINE_ASSERT(array && index >= 0 && index < array->count, "objectArrayRemoveAt: index %lld out of range",
                  static_cast<long long>(index));
    if (!array || index < 0 || index >= array->count)
        return;
    // Saved first because the memmove overwrites this slot. The release comes last, when the gap
    // is closed and the array is consistent for any destructor that reads it.
    Ref* object = array->items[index];
    int64_t last = --array->count;
    // With 5 entries and index 1, last is 4 and three pointers move down.
    std::memmove(&array->items[index], &array->items[index + 1],
                 static_cast<size_t>(last - index) * sizeof(Ref*));
    array->items[last] = nullptr;
    // With releaseObject false the array's reference is not dropped, so the caller becomes
    // responsible for it.
    if (releaseObject && object)
        object->release();
}

ValueArray* valueArrayNew(int64_t capacity) {
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    auto* array = static_cast<ValueArray*>(std::malloc(sizeof(ValueArray)));
    if (!array)
        std::abort();
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (!array->items)
        std::abort();
    return array;
}

// The stored values are left alone, and unlike objectArrayFree this does not null the caller's
// pointer.
void valueArrayFree(ValueArray* array) {
    if (!array)
        return;
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

void valueArrayInsertAt(ValueArray* array, void* value, int64_t index) {
    ENGINE_ASSERT(index >= 0 && index <= array->count, "valueArrayInsertAt: index %lld out of range",
                  static_cast<long long>(index));
    if (index < 0 || index > array->count)
        return;
    // Grow one step early (and whenever full) so the block never runs out.
    if (array->count + 1 >= array->capacity) {
        // From capacity 7, inserting the seventh value (count 6) already grows the block to 14.
        array->capacity *= 2;
        array->items = static_cast<void**>(reallocOrAbort(array->items, array->capacity, sizeof(void*)));
    }
    // Opens a gap at index; when index equals count nothing moves and the insert is an append.
    std::memmove(&array->items[index + 1], &array->items[index],
                 static_cast<size_t>(array->count - index) * sizeof(void*));
    array->items[index] = value;
    ++array->count;
}

void valueArrayRemoveAt(ValueArray* array, int64_t index) {
    ENGINE_ASSERT(array && index >= 0 && index < array->count, "valueArrayRemoveAt: index %lld out of range",
                  static_cast<long long>(index));
    if (!array || index < 0 || index >= array->count)
        return;
    // Lowered first, so count - index below is exactly the number of values after the removed one.
    --array->count;
    std::memmove(&array->items[index], &array->items[index + 1],
                 static_cast<size_t>(array->count - index) * sizeof(void*));
}

}  // namespace engine
