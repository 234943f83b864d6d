/*
 * Proves that JSON numbers are written and read with a dot while the C library itself uses a
 * comma. A guard object switches the process-wide numeric locale for the length of the test and
 * puts it back afterwards, and the test is skipped if no such locale can be had.
 */
#include "sources/opal/var/JSONWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"

namespace {

using namespace Opal;

// Switches LC_NUMERIC to a locale with a decimal comma. When the system has
// none installed, one is compiled into a temporary folder with localedef and
// found through LOCPATH; nothing is installed.
class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        // Copied at once, because a later setlocale call may overwrite the string it returned.
        saved = current ? current : "C";
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            return;
        folder.emplace("locale");
        const std::string dir = folder->path();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(testsupport::CommandEndedWithoutFault(status)) << command;
        // If localedef fails the locale stays as it was, Active() is false and the test skips.
        if (status == 0) {
            setenv("LOCPATH", dir.c_str(), 1);
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        }
    }
    ~DecimalCommaLocale()
    {
        // Runs before the members are destroyed, so the temporary folder still exists while its
        // locale is being left.
        std::setlocale(LC_NUMERIC, saved.c_str());
        if (folder)
            unsetenv("LOCPATH");
    }
    bool Active() const { return std::localeconv()->decimal_point[0] == ','; }

private:
    std::string saved;
    std::optional<TempFolder> folder;
};

TEST(JSONLocale, FloatsUseADotWhateverTheLocale)
{
    DecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma available";
    const Buffer b = OpalVarToJSONBuffer(OpalVar(OpalVarArray{1.25f}));
    const std::string text(reinterpret_cast<const char*>(b.GetData()), static_cast<std::size_t>(b.GetDataSize()));
    EXPECT_EQ(text, "[\r\n\t1.250000\r\n]");
    EXPECT_TRUE(JSONBufferToOpalVar(b) == OpalVar(OpalVarArray{1.25f}));
    // A reader that followed the locale would stop at the dot and take 0.5 as 0.
    const std::string fractions = "[0.5, 2.75]";
    EXPECT_TRUE(JSONTextToOpalVar(fractions.data(), fractions.size()) == OpalVar(OpalVarArray{0.5f, 2.75f}));
}

}  // namespace
