// The program itself, linked as shipped, registers exactly the tables' names:
// a class whose unit nothing references must register all the same.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "tests/registration/startup/RegistrationTables.h"

TEST(ProgramRegistrations, TheProgramListsExactlyTheTables)
{
    const std::string command = std::string("\"") + VELTRA_PROGRAM + "\" --list-registrations";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> listed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        listed.insert(text);
    }
    EXPECT_EQ(pclose(pipe.release()), 0);
    for (const std::string& expected : registration_test::ExpectedRegistrations())
        EXPECT_EQ(listed.count(expected), 1u) << "missing: " << expected;
    for (const std::string& name : listed)
        EXPECT_EQ(registration_test::ExpectedRegistrations().count(name), 1u) << "not in the tables: " << name;
}
