/*
 * Checks the guard that keeps a layout document from being read again while it is still open, and
 * the limit on how deep nested nodes are followed. A guard holds its path until its C++ block
 * ends, so the blocks below decide which paths are taken at each check. The nesting test builds
 * its input as text and then walks the resulting tree to count the levels kept.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"

#include <gtest/gtest.h>

#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/sources/opal/Animation/displayobject/Probe.h"
#include "tests/support/log/LogCapture.h"

using namespace OpalAnimation;
using namespace displayobject_test;

TEST(OpenDocumentScope, RefusesADocumentThatIsAlreadyBeingRead)
{
    testsupport::LogCapture log;
    {
        OpenDocumentScope outer("layouts/Screen.xml");
        ASSERT_TRUE(outer.IsEntered());
        {
            OpenDocumentScope other("layouts/other.xml");
            EXPECT_TRUE(other.IsEntered());
            // Letter case and slash direction do not make a different path, so this names the
            // document that outer holds.
            OpenDocumentScope again("LAYOUTS\\screen.XML");
            EXPECT_FALSE(again.IsEntered());
            // Refused before the file is looked at.
            EXPECT_EQ(ReadDisplayObjectFile("layouts/screen.xml", nullptr), nullptr);
        }
        // One line comes from again and one from the refused file read.
        EXPECT_EQ(log.count("ERROR: OpalAnimation::OpenDocumentScope: "), 2);
        EXPECT_TRUE(log.contains("'LAYOUTS\\screen.XML' is already being read"));
    }
    OpenDocumentScope afterwards("layouts/screen.xml");
    EXPECT_TRUE(afterwards.IsEntered());
}

TEST(ReadDisplayObject, DeepNestingIsCutWithOneLine)
{
    ResetProbes();
    testsupport::LogCapture log;
    std::string xml;
    const int depth = DisplayObject::kMaxNesting + 50;
    for (int k = 0; k < depth; ++k)
        xml += "<Probe name='n" + std::to_string(k) + "'>";
    for (int k = 0; k < depth; ++k)
        xml += "</Probe>";
    auto doc = ParseDoc(xml);
    ASSERT_TRUE(doc);
    auto root = ReadDisplayObject(FirstElement(*doc), nullptr);
    ASSERT_TRUE(root);
    int levels = 1;
    for (DisplayObject* o = root.get(); o->GetChildCount() > 0; o = o->GetChildAt(0))
        ++levels;
    // The root counts as one level above the kMaxNesting levels kept below it. The other 49 of the
    // 50 extra levels are dropped with a single log line.
    EXPECT_EQ(levels, DisplayObject::kMaxNesting + 1);
    EXPECT_EQ(log.count("is nested deeper than"), 1);
    EXPECT_EQ(ReadDisplayObjectBytes(reinterpret_cast<const unsigned char*>("<Probe"), 6, 0, nullptr), nullptr);
}
