#pragma once

#include <cstdarg>

// The program's single diagnostic channel: one time-stamped line per message
// in a UTF-8 text file, optionally echoed to stderr. Lines logged before the
// file opens are kept (up to 8192 bytes) and written after its first line.
// Safe to call from any thread at any time, including static initialisation.
class KLog {
public:
    // Opens (or reopens) the log at a UTF-8 path, truncating it.
    static void open(const char* path, const char* appName, const char* version, bool console);
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void printV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
    // Writes "End log" and closes; harmless when nothing is open.
    static void close();
};
