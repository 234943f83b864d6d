// Floats are written with '.' whatever the process's numeric locale. Builds a
// German locale into a scratch folder (localedef), since test machines
// usually have none installed.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "sources/opal/document/DOM.h"
#include "sources/opal/properties/PropertiesWriter.h"
#include "tests/sources/opal/document/DocTestSupport.h"
#include "tests/support/process/ChildExit.h"

using namespace Opal;
using doctest_support::BufferBytes;
using doctest_support::ScratchFolder;

namespace {
// Switches LC_NUMERIC to a locale whose decimal separator is ',' and back.
class CommaLocale {
public:
    // Uses an installed German locale if there is one and otherwise builds one in folder. A failed
    // build is no test failure; it leaves m_active false, and the test then skips.
    explicit CommaLocale(const std::string& folder)
    {
        // A null locale only asks for the current name. The answer is copied because a later
        // setlocale call may overwrite it.
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = old ? old : "C";
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            m_active = true;
            return;
        }
        std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(testsupport::CommandEndedWithoutFault(status)) << command;
        if (status != 0)
            return;
        // The C library reads LOCPATH when it looks a locale up, so it has to be set before the
        // second try.
        setenv("LOCPATH", folder.c_str(), 1);
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        unsetenv("LOCPATH");
    }
    bool Active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};
}  // namespace

TEST(NumbersInAnyLocale, FloatsAreWrittenWithAPoint)
{
    ScratchFolder dir;
    // Declared after dir and so destroyed first: the old locale is back before the folder object
    // goes.
    CommaLocale locale(dir.Path(""));
    if (!locale.Active())
        GTEST_SKIP() << "no German locale could be built (localedef or its sources missing)";
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    ASSERT_EQ(std::string("0,5"), probe);  // the locale really is active

    for (int kind : {DOMDOC_XML, DOMDOC_XJSN}) {
        std::unique_ptr<DOMWriter> w(CreateDOMWriter(kind));
        w->StartElement("e");
        w->WriteAttribute("f", 0.25f);
        w->StopElement();
        // 0.25 prints with six decimals; a writer that followed the locale would give 0,250000 and
        // the search would fail.
        EXPECT_NE(std::string::npos, BufferBytes(w->GetBuffer()).find("0.250000")) << kind;
    }
    Properties p;
    p.SetFloat("half", 0.5f);
    ASSERT_TRUE(PropertiesWriter(&p).WritePropertiesFile(dir.Path("p.xml")));
    EXPECT_NE(std::string::npos, dir.Read("p.xml").find(">0.500000<"));
}
