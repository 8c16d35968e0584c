// Whether this build runs under AddressSanitizer, which reserves address
// space of its own and makes stack frames several times larger: the tests
// that limit a process's memory or a thread's stack need to know.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VELMO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMO_UNDER_ASAN 1
#endif
#endif
