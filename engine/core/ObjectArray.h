// Growable arrays of the scheduler, the action manager and tile layers: ObjectArray holds
// engine objects with one reference each, ValueArray holds pointer-sized values. Plain records
// handled by free functions; callers make room before appending (checked in debug builds).
#pragma once

#include <cstdint>

namespace engine {

class Ref;

struct ObjectArray {
    int64_t count = 0;
    int64_t capacity = 0;
    Ref** items = nullptr;
};

struct ValueArray {
    int64_t count = 0;
    int64_t capacity = 0;
    void** items = nullptr;
};

// A capacity of 0 asks for 7.
ObjectArray* objectArrayNew(int64_t capacity);
// Releases every object (last first), frees the array and nulls the caller's pointer.
void objectArrayFree(ObjectArray*& array);
void objectArrayRemoveAll(ObjectArray* array);
void objectArrayDoubleCapacity(ObjectArray* array);
void objectArrayEnsureExtraCapacity(ObjectArray* array, int64_t extra);
int64_t objectArrayIndexOf(const ObjectArray* array, const Ref* object);
bool objectArrayContains(const ObjectArray* array, const Ref* object);
// Retains and appends; the caller must have made room first.
void objectArrayAppend(ObjectArray* array, Ref* object);
void objectArrayRemoveAt(ObjectArray* array, int64_t index, bool releaseObject = true);

ValueArray* valueArrayNew(int64_t capacity);
void valueArrayFree(ValueArray* array);
// Grows (doubling) when the insertion would fill the block, so it never runs completely full.
void valueArrayInsertAt(ValueArray* array, void* value, int64_t index);
void valueArrayRemoveAt(ValueArray* array, int64_t index);

}  // namespace engine
