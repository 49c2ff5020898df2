// Whether this build runs under AddressSanitizer: VQ_ADDRESS_SANITIZED is 1 there and 0 elsewhere, for
// the code that keeps its own memory or measures its own cost and must leave that to the sanitizer.
// GCC names the sanitizer with a macro, clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VQ_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_ADDRESS_SANITIZED 1
#endif
#endif
#ifndef VQ_ADDRESS_SANITIZED
#define VQ_ADDRESS_SANITIZED 0
#endif
