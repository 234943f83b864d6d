/*
 * Drives the layout object editor with key and mouse calls on small trees read from XML, then
 * compares the layout text it builds. F7 switches the editor on, a mouse move picks the current
 * object, and later presses and keys act on that object, so the tests keep to this order. The line
 * format and the XML escaping are also checked directly, without a tree.
 */
#include "tools/layouttools/ObjectEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/window/KWindowEvent.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tools/layouttools/Clipboard.h"

namespace {

// The codes of the function keys follow one another, so F7 is six after F1.
constexpr int kF7 = K_VK_F1 + 6;

class ObjectEditorTest : public ::testing::Test {
protected:
    ObjectEditorTest() {}
    std::unique_ptr<OpalAnimation::DisplayObject> Read(const std::string& xml)
    {
        // The document is a local and ends with this call, so the returned objects live on without
        // it. InitAll runs only when the reader gave an object.
        auto doc = displayobject_test::ParseDoc(xml);
        auto object = OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), nullptr);
        if (object)
            object->InitAll();
        return object;
    }
    static ObjectEditor* EditorIn(OpalAnimation::DisplayObject& root)
    {
        // The pointer belongs to the tree, so it is valid only while root lives; it is null if the
        // tree has no editor.
        return dynamic_cast<ObjectEditor*>(root.FindChildOfType(ObjectEditor::kTypeName));
    }
};

TEST_F(ObjectEditorTest, LayoutLines)
{
    struct Case {
        const char* name;
        float x, y;
        float degrees;
        bool mirror;
        const char* line;
    };
    // Positions are cut toward zero, not rounded: 10.7 becomes 10 and -3.9 becomes -3. A rotation
    // of 0 and a mirror that is off leave their attributes out, and special characters in the name
    // are escaped.
    const std::vector<Case> cases = {
        {"Tree", 10.7f, 20.2f, 0.0f, false, "<Tree position=\"10, 20\" />"},
        {"Tree", -3.9f, 4.0f, -10.0f, false, "<Tree position=\"-3, 4\" rot_deg=\"-10\" />"},
        {"Tree", 0.0f, 0.0f, 0.0f, true, "<Tree position=\"0, 0\" mirror_x=\"1\" />"},
        {"Tree", 0.0f, 0.0f, 90.0f, true, "<Tree position=\"0, 0\" rot_deg=\"90\" mirror_x=\"1\" />"},
        {"a\"b<c>&'", 1.0f, 2.0f, 0.0f, false, "<a&quot;b&lt;c&gt;&amp;&apos; position=\"1, 2\" />"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // FormatLayoutLine takes radians, so the table's degrees are multiplied by pi/180. The
        // text must come back to whole degrees: 90 goes in as about 1.5708 and is written as 90.
        EXPECT_EQ(ObjectEditor::FormatLayoutLine(c.name, c.x, c.y, c.degrees * 0.017453292f, c.mirror), c.line);
    }
}

TEST_F(ObjectEditorTest, RotationStepsAreKeptWithoutWrapping)
{
    auto root = Read(
        "<DisplayObject name='root'><Sprite name='Tree' width='40' height='40'/>"
        "<ObjectEditor editable_name='Tree'/></DisplayObject>");
    ASSERT_NE(root, nullptr);
    ObjectEditor* editor = EditorIn(*root);
    ASSERT_NE(editor, nullptr);
    editor->KeyUp(kF7);
    ASSERT_TRUE(editor->IsActive());
    // The point lies inside the 40 by 40 sprite at 0, 0 and makes it the current object, which the
    // arrow keys then turn.
    editor->MouseMove(20, 20);
    ASSERT_NE(editor->GetCurrent(), nullptr);
    // Each press adds 10 degrees, so 37 presses give 370, which is kept and not brought back to
    // 10.
    for (int i = 0; i < 37; ++i)
        editor->KeyDown(K_VK_LEFT);
    EXPECT_EQ(editor->BuildLayoutText(), "<Tree position=\"0, 0\" rot_deg=\"370\" />");
    // 38 presses the other way take 380 from 370 and leave -10, not 350. Mirroring afterwards does
    // not change the angle.
    for (int i = 0; i < 38; ++i)
        editor->KeyDown(K_VK_RIGHT);
    editor->KeyDown(K_VK_A + 5);  // F
    EXPECT_EQ(editor->BuildLayoutText(), "<Tree position=\"0, 0\" rot_deg=\"-10\" mirror_x=\"1\" />");
}

TEST_F(ObjectEditorTest, ObjectsMatchingNameAndTypeAreListedTwice)
{
    auto root = Read(
        "<DisplayObject name='root'><Sprite name='Star' x='5'/><DisplayObject name='Box' x='7'/>"
        "<ObjectEditor editable_name='Star;Box, Missing' editable_type='Sprite'/></DisplayObject>");
    ASSERT_NE(root, nullptr);
    ObjectEditor* editor = EditorIn(*root);
    editor->KeyUp(kF7);
    // Semicolon and comma both separate names. Star matches by name and again by type, Box by name
    // only, and Missing finds nothing: 2 + 1 = 3 entries.
    ASSERT_EQ(editor->GetEditables().size(), 3u);
    EXPECT_EQ(editor->BuildLayoutText(),
              "<Star position=\"5, 0\" />\n<Star position=\"5, 0\" />\n<Box position=\"7, 0\" />");
}

TEST_F(ObjectEditorTest, WithoutATargetF7StaysOn)
{
    auto root = Read(
        "<DisplayObject name='root'><ObjectEditor target='Nowhere' editable_name='A;B;C'/>"
        "</DisplayObject>");
    ObjectEditor* editor = EditorIn(*root);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->IsActive());
    editor->KeyUp(kF7);
    EXPECT_TRUE(editor->IsActive());
    editor->KeyUp(kF7);
    EXPECT_TRUE(editor->IsActive()) << "nothing to write: it stays on";

    struct Case {
        int key;
        int index;
    };
    // Keys 1 to 3 choose among the three names, counted from 0. Keys 4, 9 and 0 have no name
    // behind them and give 0; the 4 comes right after index 2, which shows that the index is reset
    // and not merely left alone.
    for (const Case& c : std::vector<Case>{
             {K_VK_0 + 1, 0}, {K_VK_0 + 2, 1}, {K_VK_0 + 3, 2}, {K_VK_0 + 4, 0}, {K_VK_0 + 9, 0}, {K_VK_0, 0}}) {
        SCOPED_TRACE(c.key);
        editor->KeyUp(c.key);
        EXPECT_EQ(editor->GetInsertIndex(), c.index);
    }
}

TEST_F(ObjectEditorTest, DraggingMovesByThePointersStepAndLaterObjectsWin)
{
    auto root = Read(
        "<DisplayObject name='root'><Sprite name='A' width='40' height='40'/>"
        "<Sprite name='B' x='20' width='40' height='40'/>"
        "<ObjectEditor editable_name='A;B'/></DisplayObject>");
    ObjectEditor* editor = EditorIn(*root);
    editor->KeyUp(kF7);
    // At x 30 the two sprites overlap, A covering 0 to 40 and B 20 to 60. A press does not pick an
    // object by itself; the move below does.
    editor->MouseDown(30, 10, 1);
    EXPECT_FALSE(editor->IsDragging()) << "no current object yet";
    editor->MouseMove(30, 10);
    ASSERT_NE(editor->GetCurrent(), nullptr);
    EXPECT_EQ(editor->GetCurrent()->GetName(), KString("B")) << "the one drawn on top";
    editor->MouseDown(30, 10, 1);
    // The pointer goes 5 right and 3 down, so B moves from 20, 0 to 25, 3. It keeps its distance
    // to the pointer and does not jump to it.
    editor->MouseMove(35, 13);
    editor->MouseUp(35, 13, 1);
    EXPECT_EQ(editor->BuildLayoutText(), "<A position=\"0, 0\" />\n<B position=\"25, 3\" />");
}

TEST_F(ObjectEditorTest, RemovingDeletesOnlyWhatTheTreeOwns)
{
    auto root = Read(
        "<DisplayObject name='root'><Sprite name='Owned' width='40' height='40'/>"
        "<ObjectEditor editable_name='Owned;Lent'/></DisplayObject>");
    ASSERT_NE(root, nullptr);
    auto lent = Read("<Sprite name='Lent' x='100' width='40' height='40'/>");
    // With false the tree does not take ownership: the unique_ptr above still deletes the sprite,
    // so removing it in the editor must leave it alive.
    root->AddChild(lent.get(), false);
    ObjectEditor* editor = EditorIn(*root);
    editor->KeyUp(kF7);

    editor->MouseMove(110, 10);
    ASSERT_EQ(editor->GetCurrent(), lent.get());
    // Button code -1 removes the current object, whereas the code 1 used for dragging takes hold
    // of it.
    editor->MouseDown(110, 10, -1);
    EXPECT_EQ(lent->GetParent(), nullptr) << "taken out of the tree";
    EXPECT_EQ(lent->GetName(), KString("Lent")) << "and still alive: its owner deletes it";

    editor->MouseMove(10, 10);
    ASSERT_NE(editor->GetCurrent(), nullptr);
    // The tree owns this sprite, so its removal also deletes it; pointers to it must not be used
    // after this press.
    editor->MouseDown(10, 10, -1);
    EXPECT_EQ(root->FindChild("Owned"), nullptr);
    // Both removed objects must leave this list as well, or it would keep a pointer to a deleted
    // sprite.
    EXPECT_EQ(editor->GetEditables().size(), 0u);
}

TEST(LayoutClipboard, EscapesEveryXmlSpecial)
{
    EXPECT_EQ(EscapeXmlAttribute("plain"), "plain");
    // The ampersand that begins each replacement must not be escaped a second time.
    EXPECT_EQ(EscapeXmlAttribute("<&>\"'"), "&lt;&amp;&gt;&quot;&apos;");
}

}  // namespace
