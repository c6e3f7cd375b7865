// The file the test programs' shared precompiled header is built with (velmora_use_test_pch in
// cmake/Velmora.cmake): it holds no code of its own.
