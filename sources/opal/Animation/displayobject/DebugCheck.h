#pragma once

// A check of a caller's duty that is active in debug builds and in sanitizer
// builds (where the tests run) and compiled out of optimised release builds.
// A failed check writes one log line and stops the program.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OPAL_DEBUG_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OPAL_DEBUG_CHECKS 1
#endif
#endif
#if !defined(OPAL_DEBUG_CHECKS) && !defined(NDEBUG)
#define OPAL_DEBUG_CHECKS 1
#endif
#if !defined(OPAL_DEBUG_CHECKS)
#define OPAL_DEBUG_CHECKS 0
#endif

namespace OpalAnimation {

[[noreturn]] void DebugCheckFailed(const char* what, const char* file, int line);

}  // namespace OpalAnimation

#if OPAL_DEBUG_CHECKS
#define OPAL_DEBUG_CHECK(condition, what)                                \
    do {                                                                 \
        if (!(condition))                                                \
            ::OpalAnimation::DebugCheckFailed(what, __FILE__, __LINE__); \
    } while (0)
#else
#define OPAL_DEBUG_CHECK(condition, what) \
    do {                                  \
    } while (0)
#endif
