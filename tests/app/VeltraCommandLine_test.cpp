// The program's command line and where its log goes. The program runs with
// SDL's dummy video driver, so no display is needed: the game window cannot
// open there and the program ends with 1 once its options and log are set up.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/app/ProgramRun.h"
#include "tests/support/temp/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets its own temporary folder. The environment that run() builds points HOME and, by
// default, XDG_DATA_HOME into it, so a test knows the path where the log must appear and can check
// that nothing was created.
class VeltraCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder object has to exist before its path can be copied. Every path in the tests is
        // built from that copy.
        scratch = std::make_unique<TempFolder>("app");
        folder = scratch->path();
    }
    void TearDown() override { scratch.reset(); }

    // Runs `program` (the built one unless told) with the user-data folder
    // inside the test's folder unless `dataHome` says otherwise.
    apptest::ProgramRun run(const std::vector<std::string>& arguments, const std::string& dataHome = "",
                            const std::string& program = VELTRA_PROGRAM)
    {
        // An empty dataHome selects the default, so run() cannot pass an empty XDG_DATA_HOME. Leak
        // detection is off because, in an AddressSanitizer build, a leak report at exit would
        // change the exit code and add text to the standard error that the tests compare.
        return apptest::ProgramRun(program, arguments,
                                   {{"SDL_VIDEODRIVER", "dummy"},
                                    {"XDG_DATA_HOME", dataHome.empty() ? folder + "/data" : dataHome},
                                    {"HOME", folder},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   folder);
    }
    // A copy of the program in its own folder, so the folder beside it is the test's.
    std::string copyProgram()
    {
        fs::create_directory(folder + "/game");
        const std::string copy = folder + "/game/veltra";
        // Without an overwrite option copy_file throws when the target exists, so a test may call
        // this only once.
        fs::copy_file(VELTRA_PROGRAM, copy);
        return copy;
    }
    std::unique_ptr<TempFolder> scratch;
    std::string folder;
};

TEST_F(VeltraCommandLine, HelpListsTheOptionsTheKeysAndWhereTheLogGoes)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        // Both spellings share one test folder. Clearing it makes the last check of each pass
        // speak for that spelling alone; remove_all accepts a missing folder.
        fs::remove_all(folder + "/data");
        auto program = run({option});
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitEnd(30s));
        EXPECT_EQ(program.code(), 0);
        EXPECT_NE(program.out().find("usage: "), std::string::npos) << program.out();
        // The last text contains this test's own folder, so help must work out the log path from
        // XDG_DATA_HOME, while the check further down shows that it does so without creating the
        // folder.
        const std::vector<std::string> texts = {"--frames N",
                                                "--menu-frames N",
                                                "--render K",
                                                "--screenshot F",
                                                "--screenshot-every N",
                                                "Ctrl+D",
                                                "F1",
                                                "F3",
                                                "Alt+Enter",
                                                "Ctrl+R",
                                                "Log: " + folder + "/data/Dovang Studio/Veltra/log.txt"};
        for (const std::string& text : texts)
            EXPECT_NE(program.out().find(text), std::string::npos) << text << "\n" << program.out();
        EXPECT_EQ(program.err(), "");
        EXPECT_FALSE(fs::exists(folder + "/data")) << "help starts nothing";
    }
}

TEST_F(VeltraCommandLine, BadArgumentsAreRefusedWithTheUsage)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* why;
    };
    // Two kinds of refusal are kept apart. Text that is no whole number, or does not fit a long,
    // gets the "needs" message; a number that parses but is out of range gets the other. So -3
    // fails the minimum of 1, while the twenty-digit negative value already fails as a number.
    const Case cases[] = {
        {{"--frames", "99999999999999999999"}, "--frames needs a whole number N"},  // beyond a long
        {{"--frames", "9223372036854775808"}, "--frames needs a whole number N"},   // one past the largest long
        {{"--frames", "-99999999999999999999"}, "--frames needs a whole number N"},
        {{"--frames", "0"}, "N must be at least 1"},
        {{"--frames", "-3"}, "N must be at least 1"},
        {{"--frames", "12x"}, "--frames needs a whole number N"},
        {{"--frames", ""}, "--frames needs a whole number N"},
        {{"--frames"}, "--frames needs a whole number N"},
        {{"--menu-frames", "0"}, "N must be at least 1"},
        {{"--menu-frames", "x"}, "--menu-frames needs a whole number N"},
        {{"--render", "2"}, "--render must be 1 (OpenGL) or 3 (Direct3D 9)"},
        {{"--render", "99999999999999999999"}, "--render needs 1 or 3"},
        {{"--screenshot", "0"}, "F must be at least 1"},
        {{"--screenshot", "1st"}, "--screenshot needs a whole number F"},
        {{"--screenshot-every", "0"}, "N must be at least 1"},
        {{"--screenshot-every"}, "--screenshot-every needs a whole number N"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        const auto& arguments = c.arguments;
        // An option without a value has only one element, so the second is read only after the
        // size check. The quotes tell an empty value, shown as --frames '', from a missing one,
        // shown as --frames.
        SCOPED_TRACE(arguments.size() > 1 ? arguments[0] + " '" + arguments[1] + "'" : arguments[0]);
        fs::remove_all(folder + "/data");
        auto program = run(arguments);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitEnd(30s));
        // A refused command line ends with 2, which sets it apart from the 1 of a run that got as
        // far as the window.
        EXPECT_EQ(program.code(), 2);
        const std::string first = "Veltra: " + std::string(c.why) + "\n";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test: the reason must be the first line and the usage must follow
        // directly.
        EXPECT_EQ(program.err().rfind(first + "usage: ", 0), 0u) << program.err();
        EXPECT_FALSE(fs::exists(folder + "/data")) << "a refused command line starts nothing";
    }
}

// Without a display the first line on standard error is the real cause.
TEST_F(VeltraCommandLine, WithoutADisplayTheCauseComesFirst)
{
    // Started directly because run() always sets the dummy driver. The test relies on no X server
    // answering at display :9871.
    auto program = apptest::ProgramRun(VELTRA_PROGRAM, {"--frames", "1"},
                                       {{"SDL_VIDEODRIVER", ""},
                                        {"DISPLAY", ":9871"},
                                        {"WAYLAND_DISPLAY", ""},
                                        {"XDG_DATA_HOME", folder + "/data"},
                                        {"HOME", folder},
                                        {"ASAN_OPTIONS", "detect_leaks=0"}},
                                       folder);
    ASSERT_TRUE(program.waitEnd(60s));
    EXPECT_EQ(program.code(), 1);
    EXPECT_EQ(program.err().rfind("Veltra: no display could be opened (DISPLAY is ':9871')", 0), 0u) << program.err();
}

TEST_F(VeltraCommandLine, LogGoesToTheUserDataFolder)
{
    auto program = run({"--frames", "1"});
    ASSERT_TRUE(program.waitEnd(60s));
    EXPECT_EQ(program.code(), 1);  // no window on the dummy driver
    // Read only after the program has ended, so that its last lines are in the file.
    const std::string log = apptest::readFile(folder + "/data/Dovang Studio/Veltra/log.txt");
    EXPECT_NE(log.find("Start log: Veltra"), std::string::npos);
    EXPECT_NE(log.find("the game window could not be created"), std::string::npos);
    EXPECT_NE(program.err().find(folder + "/data/Dovang Studio/Veltra/log.txt"), std::string::npos) << program.err();
}

TEST_F(VeltraCommandLine, LogMovesBesideTheProgramWhenTheDataBaseCannotBeMade)
{
    // No folder can be made below a regular file, so plain-file/data fails whatever the user's
    // permissions are. The temporary stream closes at the end of the statement, before the program
    // starts.
    std::ofstream(folder + "/plain-file") << "x";
    const std::string program = copyProgram();
    // The local variable hides the method of the same name even in its own initializer, hence
    // this->.
    auto run = this->run({"--frames", "1"}, folder + "/plain-file/data", program);
    ASSERT_TRUE(run.waitEnd(60s));
    EXPECT_EQ(run.code(), 1);
    const std::string log = apptest::readFile(folder + "/game/Dovang Studio/Veltra/log.txt");
    EXPECT_NE(log.find("the game window could not be created"), std::string::npos) << run.err();
    EXPECT_NE(run.err().find(folder + "/game/Dovang Studio/Veltra/log.txt"), std::string::npos) << run.err();
}

TEST_F(VeltraCommandLine, NoWritableLogMeansALineOnStandardError)
{
    // Either the user-data folder cannot be made (a file holds its
    // company's name) or its log cannot be written (a folder holds the
    // log's name); beside the program the same two blocks.
    struct Case {
        const char* name;
        std::string dataHome;
        std::string blocker;
        bool blockerIsFolder;
    };
    const std::string program = copyProgram();
    std::ofstream(folder + "/plain-file") << "x";
    // The first two cases leave the place beside the program free and still expect the report:
    // once the data base can be made, a failure further down does not move the log. The last two
    // make the base itself impossible, so the log moves beside the program and meets the block
    // there.
    const Case cases[] = {
        {"user-data folder cannot be made", folder + "/data", folder + "/data/Dovang Studio", false},
        {"user-data log cannot be written", folder + "/data", folder + "/data/Dovang Studio/Veltra/log.txt", true},
        {"folder beside the program cannot be made", folder + "/plain-file/data", folder + "/game/Dovang Studio",
         false},
        {"log beside the program cannot be written", folder + "/plain-file/data",
         folder + "/game/Dovang Studio/Veltra/log.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a plain file where the second needs a folder, and
        // create_directories would throw on it. Both places are therefore cleared before each
        // case.
        fs::remove_all(folder + "/data");
        fs::remove_all(folder + "/game/Dovang Studio");
        // Only the parents are made, so the blocker itself takes the first name the program needs:
        // for the first case that leaves just the data folder in place.
        fs::create_directories(fs::path(c.blocker).parent_path());
        if (c.blockerIsFolder)
            fs::create_directory(c.blocker);
        else
            std::ofstream(c.blocker) << "x";
        auto run = this->run({"--frames", "1"}, c.dataHome, program);
        ASSERT_TRUE(run.waitEnd(60s));
        EXPECT_EQ(run.code(), 1);
        // The text stops at the bracket because the reason inside differs from case to case.
        EXPECT_NE(run.err().find("Veltra: the log is not written ("), std::string::npos) << run.err();
        EXPECT_NE(run.err().find("Veltra: the game window could not be created\n"), std::string::npos) << run.err();
    }
}

// A full disk: the log file opens, but no line reaches it.
TEST_F(VeltraCommandLine, ALogThatTakesNoLineIsReportedOnStandardError)
{
    const std::string user = folder + "/data/Dovang Studio/Veltra/";
    fs::create_directories(user);
    // On Linux this device opens normally but every write to it fails with "No space left on
    // device", the reason expected in the message below.
    fs::create_symlink("/dev/full", user + "log.txt");
    auto run = this->run({"--frames", "1"});
    ASSERT_TRUE(run.waitEnd(60s));
    EXPECT_EQ(run.code(), 1);  // no window on the dummy driver
    const std::string line =
        "Veltra: the log is not written (cannot write " + user + "log.txt: No space left on device)\n";
    EXPECT_NE(run.err().find(line), std::string::npos) << run.err();
    // The first and last match coincide only when there is a single one. Both searches would also
    // agree on finding nothing, so the check above is needed too.
    EXPECT_EQ(run.err().find(line), run.err().rfind(line)) << "said once";
}

}  // namespace
