// Whether this file is compiled with AddressSanitizer, the same test for every compiler: GCC
// defines __SANITIZE_ADDRESS__, clang 14 answers only through __has_feature. VELMORA_ASAN is
// defined (as 1) when it is on, and not otherwise.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif
