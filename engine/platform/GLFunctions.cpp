/*
 * Fills the shared table of GL entry points and answers questions about it and about the call
 * counters that the inline wrappers in the header raise. loadFunctions has to succeed before a
 * wrapper is called, since the pointers are null until then. The names, the loading steps and the
 * presence test are expanded from the same list as the enum, so one Function value fits them all.
 */
#include "engine/platform/GLFunctions.h"

#include <cstring>

namespace engine::gl {

namespace detail {
Table table;
std::atomic<uint64_t> callCounts[static_cast<int>(Function::Count)] = {};
}  // namespace detail

namespace {

constexpr int kFunctionCount = static_cast<int>(Function::Count);

const char* const kNames[kFunctionCount] = {
#define VELMORA_GL_NAME(name, symbol, ret, params, args) #symbol,
    VELMORA_GL_FUNCTIONS(VELMORA_GL_NAME)
#undef VELMORA_GL_NAME
};

bool loaded = false;

// Extension entry points end in OES or EXT; the driver may lack them.
bool isExtension(const char* symbol) {
    // glMapBufferOES has 14 characters, so its suffix is compared from index 11. The length test
    // keeps the unsigned length - 3 from wrapping round.
    size_t length = std::strlen(symbol);
    return length > 3 &&
           (std::strcmp(symbol + length - 3, "OES") == 0 || std::strcmp(symbol + length - 3, "EXT") == 0);
}

}  // namespace

bool loadFunctions(ProcAddressLoader loader, const char** missing) {
    // Filled aside and copied over only when complete, so a failed load leaves the earlier table
    // and the loaded flag as they were.
    detail::Table fresh;
    bool complete = true;
// Testing complete keeps the first missing name, while the remaining symbols are still looked up.
// The name is a string literal, so it stays valid after the return.
#define VELMORA_GL_LOAD(name, symbol, ret, params, args)                  \
    fresh.name = reinterpret_cast<decltype(fresh.name)>(loader(#symbol)); \
    if (!fresh.name && !isExtension(#symbol) && complete) {               \
        complete = false;                                                 \
        if (missing)                                                      \
            *missing = #symbol;                                           \
    }
    VELMORA_GL_FUNCTIONS(VELMORA_GL_LOAD)
#undef VELMORA_GL_LOAD
    if (!complete)
        return false;
    detail::table = fresh;
    loaded = true;
    return true;
}

bool isLoaded() {
    return loaded;
}

bool hasFunction(Function function) {
    // The table's members differ in type and form no array, so a case per entry turns the number
    // into a member.
    switch (function) {
#define VELMORA_GL_HAS(name, symbol, ret, params, args) \
    case Function::name:                                \
        return detail::table.name != nullptr;
        VELMORA_GL_FUNCTIONS(VELMORA_GL_HAS)
#undef VELMORA_GL_HAS
        case Function::Count:
            break;
    }
    return false;
}

uint64_t callCount(Function function) {
    int index = static_cast<int>(function);
    return index >= 0 && index < kFunctionCount ? detail::callCounts[index].load(std::memory_order_relaxed)
                                                : 0;
}

uint64_t totalCallCount() {
    uint64_t total = 0;
    for (const std::atomic<uint64_t>& count : detail::callCounts)
        total += count.load(std::memory_order_relaxed);
    return total;
}

void resetCallCounts() {
    for (std::atomic<uint64_t>& count : detail::callCounts)
        count.store(0, std::memory_order_relaxed);
}

const char* functionName(Function function) {
    int index = static_cast<int>(function);
    return index >= 0 && index < kFunctionCount ? kNames[index] : "";
}

}  // namespace engine::gl
