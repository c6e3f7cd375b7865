// Common engine macros: the assertion, safe retain/release helpers and the create-function
// pattern (allocate, init, autorelease). ENGINE_ASSERT is checked in debug builds only
// (NDEBUG unset) and names file and line; in release builds the condition is not evaluated.
#pragma once

#include <new>

#include "engine/core/Log.h"

#if !defined(NDEBUG)
#define ENGINE_DEBUG 1
#define ENGINE_ASSERT(cond, ...)                                               \
    do {                                                                       \
        if (!(cond))                                                           \
            ::engine::assertionFailed(__FILE__, __LINE__, #cond, __VA_ARGS__); \
    } while (0)
#else
#define ENGINE_DEBUG 0
// Not evaluated, but still type- and format-checked, and its operands count as used.
#define ENGINE_ASSERT(cond, ...)                                               \
    do {                                                                       \
        (void)sizeof(cond);                                                    \
        if (false)                                                             \
            ::engine::assertionFailed(__FILE__, __LINE__, #cond, __VA_ARGS__); \
    } while (0)
#endif

#define ENGINE_SAFE_DELETE(p) \
    do {                      \
        delete (p);           \
        (p) = nullptr;        \
    } while (0)
#define ENGINE_SAFE_DELETE_ARRAY(p) \
    do {                            \
        delete[](p);                \
        (p) = nullptr;              \
    } while (0)
#define ENGINE_SAFE_RELEASE(p) \
    do {                       \
        if (p)                 \
            (p)->release();    \
    } while (0)
#define ENGINE_SAFE_RELEASE_NULL(p) \
    do {                            \
        if (p) {                    \
            (p)->release();         \
            (p) = nullptr;          \
        }                           \
    } while (0)
#define ENGINE_SAFE_RETAIN(p) \
    do {                      \
        if (p)                \
            (p)->retain();    \
    } while (0)

// static Type* create(): new (nothrow), init(), autorelease; null when allocation or init fails.
#define ENGINE_CREATE_FUNC(Type)                  \
    static Type* create() {                       \
        Type* object = new (std::nothrow) Type(); \
        if (object && object->init()) {           \
            object->autorelease();                \
            return object;                        \
        }                                         \
        delete object;                            \
        return nullptr;                           \
    }
