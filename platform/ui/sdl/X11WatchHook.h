#pragma once
// A hook of the window checks into the resize watch (X11Resize), apart so a check can set it
// without SDL's headers.

namespace platform {

// The checks' hook, built only into the test builds (-DVELMORA_TEST_HOOKS=ON; elsewhere it is never
// run, and false is answered): run on the watch's thread right after the X server answered the
// window's size (w x h), before the events that came with the answer are read; `connection`: the
// watch's connection's socket. Null: none.
bool setX11WatchAnsweredHook(void (*hook)(int connection, int w, int h));

}  // namespace platform
