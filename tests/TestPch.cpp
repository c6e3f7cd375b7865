// The file the test programs' shared precompiled header is built with (tests/CMakeLists.txt): it
// holds no code of its own.
