#pragma once

// How a test reads the end of a child process: the program started with an
// environment of its own (tests/app/ProgramRun.h), a fork()ed copy of the
// test, or a command run through popen or system. A child that a signal
// ended, whose sanitizer reported an error, or that wrote a sanitizer's
// report to its standard error fails the check whatever exit code the test
// expected: a sanitizer ends a process with 1 by default, the code our
// programs use for their own refusals, so a crash would pass for one.
//
// So that a report shows in the exit code, a started program gets this
// process's sanitizer options with exitcode=kSanitizerExitCode appended
// (ChildEnvironment, or ShellSanitizerOptions in front of a command), and a
// fork()ed child calls EndOnSanitizerReport first thing.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

// Declared by the sanitizer runtimes; absent (null) in a build without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace testsupport {

// The exit code of a child whose sanitizer reported an error: none of our
// programs' own codes, nor 128 + a signal.
constexpr int kSanitizerExitCode = 86;

// The variables that carry each sanitizer's options (one runtime reads
// several: the address sanitizer's build also runs the leak checker and the
// undefined-behaviour checks).
inline const std::vector<std::string>& SanitizerOptionVariables()
{
    static const std::vector<std::string> names{"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"};
    return names;
}

// The options a child's sanitizer runs with: this process's (`variable`),
// then `extra` (a later option overrides an earlier one of the same name),
// then the exit code.
inline std::string ChildSanitizerOptions(const std::string& variable, const std::string& extra = "")
{
    std::string options;
    if (const char* own = std::getenv(variable.c_str()); own != nullptr && *own != '\0')
        options = own;
    for (const std::string& more : {extra, "exitcode=" + std::to_string(kSanitizerExitCode)}) {
        if (more.empty())
            continue;
        if (!options.empty())
            options += ':';
        options += more;
    }
    return options;
}

// This process's environment ("NAME=value" entries) with `changes` made, the
// `removed` variables left out, and every sanitizer's options ending in the
// exit code above (options the changes give for a sanitizer are added to this
// process's own).
inline std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes = {},
                                                 const std::vector<std::string>& removed = {})
{
    std::map<std::string, std::string> set = changes;
    for (const std::string& variable : SanitizerOptionVariables()) {
        auto given = set.find(variable);
        set[variable] = ChildSanitizerOptions(variable, given != set.end() ? given->second : "");
    }
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (set.count(name) == 0 && std::find(removed.begin(), removed.end(), name) == removed.end())
            entries.push_back(entry);
    }
    for (const auto& [name, value] : set)
        entries.push_back(name + "=" + value);
    return entries;
}

// The same for a shell command: "NAME='value' ..." to put in front of it.
inline std::string ShellSanitizerOptions()
{
    std::string text;
    for (const std::string& variable : SanitizerOptionVariables()) {
        std::string quoted;
        for (char c : ChildSanitizerOptions(variable))
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += variable + "='" + quoted + "' ";
    }
    return text;
}

// In a fork()ed child, before anything else: a sanitizer's report then ends
// it with kSanitizerExitCode (the child runs with the options this process
// read at its start, so the environment cannot say it).
inline void EndOnSanitizerReport()
{
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback([] { _exit(kSanitizerExitCode); });
}

// The first line of a sanitizer's report in `text` (a child's standard
// error); empty when there is none.
inline std::string SanitizerReportIn(const std::string& text)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                             "ERROR: ThreadSanitizer", "runtime error: ", "ERROR: UndefinedBehaviorSanitizer"}) {
        const std::size_t at = text.find(mark);
        if (at == std::string::npos)
            continue;
        const std::size_t begin = text.rfind('\n', at);
        const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
        return text.substr(start, text.find('\n', at) - start);
    }
    return "";
}

// What a wait status says, for failure messages.
inline std::string DescribeEnd(int status)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerExitCode)
        return "ended by a sanitizer's report (exit code " + std::to_string(kSanitizerExitCode) + ")";
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    return "wait status " + std::to_string(status);
}

// Why an end is a fault whatever code was expected (a signal, a sanitizer's
// exit code or its report in `err`); empty when it is none.
inline std::string FaultOfEnd(int status, const std::string& err = "")
{
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kSanitizerExitCode)
        return DescribeEnd(status);
    if (const std::string report = SanitizerReportIn(err); !report.empty())
        return "wrote a sanitizer's report: " + report;
    return "";
}

// The child exited on its own with `code`, with no fault.
inline ::testing::AssertionResult ExitedWith(int status, int code, const std::string& err = "")
{
    if (const std::string fault = FaultOfEnd(status, err); !fault.empty())
        return ::testing::AssertionFailure() << "the child " << fault;
    if (WEXITSTATUS(status) != code)
        return ::testing::AssertionFailure() << "the child " << DescribeEnd(status) << ", not " << code;
    return ::testing::AssertionSuccess();
}

// The child ended by the signal the test sent it (before which it neither
// crashed nor had a sanitizer's report).
inline ::testing::AssertionResult KilledBy(int status, int signal)
{
    if (WIFSIGNALED(status) && WTERMSIG(status) == signal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the child " << DescribeEnd(status) << ", not by the test's signal "
                                         << signal;
}

// Why a command's end through a shell (system, pclose) is a fault: as
// FaultOfEnd, or an exit code of 128 + a signal, the shell's report of a
// signal that ended the command; empty when it is none.
inline std::string FaultOfCommandEnd(int status, const std::string& err = "")
{
    if (status == -1)
        return "could not be run";
    if (WIFEXITED(status) && WEXITSTATUS(status) > 128 && WEXITSTATUS(status) < 128 + NSIG)
        return "ended by signal " + std::to_string(WEXITSTATUS(status) - 128) + " (" +
               strsignal(WEXITSTATUS(status) - 128) + ")";
    return FaultOfEnd(status, err);
}

// A command ended with any exit code of its own, with no fault.
inline ::testing::AssertionResult CommandEndedWithoutFault(int status, const std::string& err = "")
{
    if (const std::string fault = FaultOfCommandEnd(status, err); !fault.empty())
        return ::testing::AssertionFailure() << "the command " << fault;
    return ::testing::AssertionSuccess();
}

// A command exited with `code`, with no fault.
inline ::testing::AssertionResult CommandExitedWith(int status, int code, const std::string& err = "")
{
    if (const std::string fault = FaultOfCommandEnd(status, err); !fault.empty())
        return ::testing::AssertionFailure() << "the command " << fault;
    if (WEXITSTATUS(status) != code)
        return ::testing::AssertionFailure() << "the command " << DescribeEnd(status) << ", not " << code;
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
