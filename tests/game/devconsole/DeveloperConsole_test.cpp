/*
 * Runs lines through the developer console's Lua machine and checks that ordinary library calls
 * work while file, process and module loading calls fail, and that destroying the console takes
 * its widget out of the manager.
 */
#include "game/devconsole/DeveloperConsole.h"

#include <gtest/gtest.h>

#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/script/LuaVM.h"
#include "sources/opal/scriptconsole/LuaConsoleWidget.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

TEST(DeveloperConsole, RunsTypedLinesWithoutFileOrSystemAccess)
{
    testsupport::TestEventRegistry events;
    testsupport::TestLayoutServices layout;
    OpalAnimation::RegisterAnimationMutators();
    Opal::WidgetManager manager;
    {
        DeveloperConsole console(manager, Opal::SharedItem<Opal::Font>());
        ASSERT_NE(console.GetConsole(), nullptr);
        EXPECT_EQ(console.GetConsole()->GetParent(), &manager);
        Opal::LuaVM* vm = console.GetVM();
        // The length operator applies to the concatenated string, ab, so the last value is 2.
        EXPECT_TRUE(vm->RunString("print(string.upper('ok'), math.floor(2.5), #table.concat({'a','b'}))"));
        EXPECT_EQ(vm->PopOutputLine(), "OK    2    2");
        for (const char* shut :
             {"io.open('x')", "os.execute('true')", "require('io')", "dofile('x')", "loadfile('x')"}) {
            SCOPED_TRACE(shut);
            EXPECT_FALSE(vm->RunString(shut));
            (void)vm->PopErrorText();
        }
    }
    // The inner scope has ended the console while the manager still lives, so a widget left behind
    // would be counted here.
    EXPECT_EQ(manager.GetChildCount(), 0u);
}

}  // namespace
