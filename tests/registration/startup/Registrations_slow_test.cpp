// The program itself, linked as shipped, registers exactly the tables' names:
// a class whose unit nothing references must register all the same.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "tests/registration/startup/RegistrationTables.h"
#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"

TEST(ProgramRegistrations, TheProgramListsExactlyTheTables)
{
    const TempFolder folder("registrations");
    // The pipe carries standard output alone; error text goes to a file so that it cannot be
    // mistaken for a registration and can be shown if the command fails.
    const std::string errors = folder.path() + "/stderr.txt";
    const std::string command =
        testsupport::ShellSanitizerOptions() + "\"" + VELTRA_PROGRAM + "\" --list-registrations 2>'" + errors + "'";
    // The deleter closes the pipe if the test leaves early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> listed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        // fgets() keeps the newline, which would stop every name from matching; the last line may
        // come without one.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        listed.insert(text);
    }
    // release() gives up ownership so that the pipe is closed just once, here, where the exit
    // status is needed.
    const int status = pclose(pipe.release());
    std::ifstream err(errors);
    EXPECT_TRUE(testsupport::CommandExitedWith(status, 0, std::string(std::istreambuf_iterator<char>(err), {})));
    for (const std::string& expected : registration_test::ExpectedRegistrations())
        EXPECT_EQ(listed.count(expected), 1u) << "missing: " << expected;
    // The reverse direction catches a class that registers without being in the tables.
    for (const std::string& name : listed)
        EXPECT_EQ(registration_test::ExpectedRegistrations().count(name), 1u) << "not in the tables: " << name;
}
