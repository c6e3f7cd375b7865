#pragma once

// Making an OpenAL context current for a few calls without taking the process's current context
// from its other user: the card side's players and the engine's file players each keep a context
// of their own beside the engine's sound engine. Also the one way each of them opens the
// default device, without the drivers' own error lines on a machine without sound.

#include <AL/alc.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace platform::openal {

using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
using GetThreadContext = ALCcontext*(ALC_APIENTRY*)();

struct ThreadContextCalls {
    SetThreadContext set = nullptr;
    GetThreadContext get = nullptr;
};

// The per-thread context calls when the library has them: they switch this thread only and
// leave the process's current context as it is.
inline const ThreadContextCalls& threadContextCalls() {
    static const ThreadContextCalls calls = [] {
        ThreadContextCalls found;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_TRUE) {
            found.set = reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
            found.get = reinterpret_cast<GetThreadContext>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
            if (!found.set || !found.get)
                found = ThreadContextCalls();
        }
        return found;
    }();
    return calls;
}

// Makes `context` current for the calls in its scope (this thread only where the library can)
// and restores the caller's. A null context leaves the current one.
class ContextScope {
  public:
    explicit ContextScope(ALCcontext* context) {
        const ThreadContextCalls& calls = threadContextCalls();
        if (calls.set) {
            previous_ = calls.get();
            if (context && context != previous_)
                calls.set(context);
            return;
        }
        previous_ = alcGetCurrentContext();
        if (context && context != previous_)
            alcMakeContextCurrent(context);
    }
    ~ContextScope() {
        const ThreadContextCalls& calls = threadContextCalls();
        if (calls.set) {
            if (calls.get() != previous_)
                calls.set(previous_);
        } else if (alcGetCurrentContext() != previous_) {
            alcMakeContextCurrent(previous_);
        }
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    ALCcontext* previous_ = nullptr;
};

// Makes sure `context` is current nowhere on this thread before it is destroyed.
inline void releaseContext(ALCcontext* context) {
    if (!context)
        return;
    const ThreadContextCalls& calls = threadContextCalls();
    if (calls.get && calls.get() == context)
        calls.set(nullptr);
    if (alcGetCurrentContext() == context)
        alcMakeContextCurrent(nullptr);
}

// alsa-lib's error handler, installed in place of its default one that prints to stderr.
inline void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Whether the drivers' own messages stay out: openal-soft's and alsa-lib's errors (nine lines on a
// host without a sound card) come before the one line the caller logs, unless asked for with
// ALSOFT_LOGLEVEL above 0 (openal-soft's own setting, which then also leaves alsa-lib's messages
// on; a process started from this one inherits the 0 set here and stays quiet too). Decided, and
// the setting made, as the library loads: the environment is written only while the process has
// one thread, since a write while another thread reads it (the GL driver's threads do) can hand
// that reader a freed array.
inline const bool kQuietDrivers = [] {
    const char* level = std::getenv("ALSOFT_LOGLEVEL");
    if (level != nullptr && std::strcmp(level, "0") != 0)
        return false;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    return true;
}();

// Opens the default output device, alsa-lib's error handler first replaced where the drivers stay
// quiet (once, before openal-soft first loads alsa-lib).
inline ALCdevice* openDefaultDevice() {
    static const bool quiet = [] {
        if (!kQuietDrivers)
            return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        // The library stays loaded, so the handler holds when openal-soft loads it in turn.
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
            if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(&silentAlsaError);
        }
        return true;
    }();
    (void)quiet;
    return alcOpenDevice(nullptr);
}

}  // namespace platform::openal
