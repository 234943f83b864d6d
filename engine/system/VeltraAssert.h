#pragma once

// VELTRA_ASSERT(condition, rule) states a rule of use that a comment alone
// would leave unchecked: the thread that may call, the pairing of begin and
// end. The sanitizer builds (VELTRA_SANITIZE, which the tests use) define
// VELTRA_ASSERTS and check it: a broken rule logs "ASSERTION FAILED: <rule>"
// with the condition and the place, then aborts, so the sanitizer prints the
// stack. Other builds compile it to nothing and never evaluate the condition,
// so the condition must have no effect the program needs.

#if defined(VELTRA_ASSERTS)
#define VELTRA_ASSERT(condition, rule) \
    ((condition) ? static_cast<void>(0) : veltraAssertFailed(rule, #condition, __FILE__, __LINE__))
#else
#define VELTRA_ASSERT(condition, rule) static_cast<void>(0)
#endif

// Reports a broken rule and aborts the process.
[[noreturn]] void veltraAssertFailed(const char* rule, const char* condition, const char* file, int line);
