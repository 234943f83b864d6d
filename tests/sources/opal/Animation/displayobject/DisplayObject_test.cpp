/*
 * Checks display objects as a tree: reading them from a document, writing them back, updating,
 * initialising, cloning and restoring them. Most tests read a small XML tree, act on it, and
 * compare either the objects, their written text or two journals, one filled by the probes and one
 * by the test mutators. Those journals gather entries from set-up as well, so a test clears them
 * just before the call whose order it checks. The remaining tests cover single accessors, mutator
 * lists from a library and the editing of layout text.
 */
#include "sources/opal/Animation/displayobject/DisplayObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/properties/Properties.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/sources/opal/Animation/displayobject/Probe.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestMutators.h"
#include "tests/support/opal/TestObjectLibrary.h"

using OpalAnimation::DisplayObject;
using namespace displayobject_test;

namespace {

// Probes share their journal across tests, so it is reset before each one. Objects local to a test
// are destroyed before the members here, so mutators that point to mutators.journal do not outlive
// it.
class DisplayObjectTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProbes(); }

    // The document is needed only while reading; the returned tree stands on its own. The XML must
    // parse, because the result is used without a check.
    std::unique_ptr<DisplayObject> Read(const std::string& xml, Opal::ObjectLibrary* library = nullptr)
    {
        auto doc = ParseDoc(xml);
        return OpalAnimation::ReadDisplayObject(FirstElement(*doc), library);
    }

    testsupport::TestLayoutServices app;
    testsupport::TestMutatorFactory mutators;
};

// Mixes good input with input that must be tolerated: two property blocks in different letter
// case, tags with mixed separators and an empty entry, an unknown child class and an unknown
// mutator.
const char* kTree =
    "<Probe name='root' size='300,200' tags='a, b;c,,d' layout='x=1'>"
    "  <Properties><Float id='speed'>2.5</Float></Properties>"
    "  <properties><Integer id='count'>3</Integer></properties>"
    "  <Probe name='panel' position='10,20' alpha='128' scale='2' z_order='-1' rot='0.25'>"
    "    <Probe name='button' size='50,20' clip_rect='0,0,10,10' layout='x=center'/>"
    "  </Probe>"
    "  <DisplayObject name='group' visible='false' mirror_y='1'/>"
    "  <NoSuchClass name='skipped'/>"
    "  <mutators><Fade label='fade1'/><Unknown/><move/></mutators>"
    "</Probe>";

}  // namespace

TEST_F(DisplayObjectTest, ReadsChildrenPropertiesTagsLayoutsAndMutators)
{
    auto root = Read(kTree);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetTypeName(), "Probe");
    // Only panel and group become children. The property and mutator blocks are consumed by the
    // root itself, and a node of an unknown class is dropped without failing the read.
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(std::string(root->GetChildAt(0)->name), "panel");
    EXPECT_EQ(root->FindChild("panel/button")->GetLayout(), "x=center");
    EXPECT_EQ(root->FindChild("group")->GetTypeName(), "DisplayObject");
    // Commas and semicolons both separate, blanks around a tag are trimmed and the empty entry
    // between two commas disappears.
    EXPECT_EQ(root->GetTagsString(), "a;b;c;d");
    EXPECT_EQ(root->GetLayout(), "x=1");
    EXPECT_TRUE(root->HasValue("SPEED"));
    EXPECT_EQ(root->GetValue("speed"), 2.5f);
    // Both property blocks end up in one set, so the second adds to the first and does not replace
    // it.
    EXPECT_EQ(root->GetProperties()->GetInteger("count"), 3);
    // A mutator goes by its label when it has one, otherwise by its type name, here in the
    // factory's spelling although the node says "move". The unknown type leaves no entry.
    EXPECT_EQ(mutators.journal, (testsupport::Journal{"add fade1", "add Move"}));
    EXPECT_TRUE(root->HasMutators());
}

TEST_F(DisplayObjectTest, NodeAttributes)
{
    // Repeated layout attributes are joined with a semicolon, in document order. A layoutnew
    // attribute discards what came before it, but a layout after it is still appended.
    struct Case {
        const char* xml;
        const char* layout;
        bool paused;
        bool alwaysDirty;
        const char* tags;
    } cases[] = {
        {"<Probe layout='x=1' LAYOUT='y=2'/>", "x=1;y=2", false, false, ""},
        {"<Probe layout='x=1' layoutnew='y=2'/>", "y=2", false, false, ""},
        {"<Probe layoutnew='y=2' layout='x=1'/>", "y=2;x=1", false, false, ""},
        {"<Probe paused='false' alwaysdirty='0'/>", "", false, false, ""},
        {"<Probe Paused='true' alwaysDirty='1' tags='Red,red'/>", "", true, true, "Red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto o = Read(c.xml);
        EXPECT_EQ(o->GetLayout(), c.layout);
        EXPECT_EQ(o->IsPaused(), c.paused);
        // The always-dirty setting is read through the stamp, which is 0 exactly while it is on.
        EXPECT_EQ(o->GetTransformStamp() == 0, c.alwaysDirty);
        // Tags are unique regardless of letter case, and the first spelling stays: 'Red,red' gives
        // "Red".
        EXPECT_EQ(o->GetTagsString(), c.tags);
    }
}

TEST_F(DisplayObjectTest, LibraryPrototypesComeBeforeClassNames)
{
    testsupport::TestObjectLibrary library;
    auto proto = std::make_unique<Probe>();
    proto->name = "from-library";
    proto->code = 7;
    proto->AddChild(MakeProbe("inside"), true);
    // Stored as "Card" but asked for as <card>, so the lookup must ignore letter case.
    library.prototypes["Card"] = std::move(proto);
    auto o = Read("<Probe><card x='5'/></Probe>", &library);
    ASSERT_EQ(o->GetChildCount(), 1u);
    auto* card = static_cast<Probe*>(o->GetChildAt(0));
    // The code and the inner child can only come from the prototype, while x comes from the node:
    // the attributes are applied on top of the copy.
    EXPECT_EQ(card->code, 7);
    EXPECT_EQ(card->GetX(), 5.0f);
    EXPECT_NE(card->FindChild("inside"), nullptr);
}

TEST_F(DisplayObjectTest, RoundTripInEveryForm)
{
    auto original = Read(kTree);
    // The same checks run for each document form, so a form that loses a value or its type fails
    // here.
    for (int form : {Opal::DOMDOC_XML, Opal::DOMDOC_XJSN, Opal::DOMDOC_UBJ}) {
        SCOPED_TRACE(form);
        const std::string first = WriteObject(*original, form);
        auto doc = ParseDoc(first, form);
        ASSERT_TRUE(doc);
        auto copy = OpalAnimation::ReadDisplayObject(FirstElement(*doc), nullptr);
        ASSERT_TRUE(copy);
        // Writing the copy must give the same bytes as the first writing. This also covers values
        // that have no check of their own below.
        EXPECT_EQ(WriteObject(*copy, form), first);
        DisplayObject* panel = copy->FindChild("panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetX(), 10.0f);
        EXPECT_EQ(panel->GetZOrder(), -1);
        EXPECT_EQ(panel->GetScaleY(), 2.0f);
        EXPECT_FLOAT_EQ(panel->GetAlpha(), 128.0f / 255.0f);
        // A plain name is searched for through all levels: button is a grandchild, found without
        // the "panel/" path.
        EXPECT_EQ(copy->FindChild("button")->GetClipRect(), Opal::RectF(0, 0, 10, 10));
        EXPECT_EQ(copy->FindChild("button")->GetLayout(), "x=center");
        EXPECT_FALSE(copy->FindChild("group")->visible);
        EXPECT_EQ(copy->GetValue("speed"), 2.5f);
        EXPECT_EQ(copy->GetTagsString(), "a;b;c;d");
        EXPECT_EQ(copy->GetLayout(), "x=1");
    }
}

TEST_F(DisplayObjectTest, UpdateOrderPauseAndMutators)
{
    auto root = Read("<Probe name='root'><Probe name='a'><Probe name='a1'/></Probe><Probe name='b'/></Probe>");
    root->AddMutator(std::make_unique<testsupport::TestMutator>("root-m", &mutators.journal), false);
    root->FindChild("a")->AddMutator(std::make_unique<testsupport::TestMutator>("a-m", &mutators.journal), false);
    mutators.journal.clear();
    // Journal of both doubles in one sequence.
    auto merged = [&]() {
        std::vector<std::string> all = ProbeJournal();
        all.insert(all.end(), mutators.journal.begin(), mutators.journal.end());
        return all;
    };
    DisplayObject* b = root->FindChild("b");
    b->AddMutator(std::make_unique<testsupport::TestMutator>("b-m", &mutators.journal), true);
    // Adding the mutators may have left entries; only those of the update are wanted.
    mutators.journal.clear();
    ProbeJournal().clear();
    root->Update(0.5f);
    // An object updates itself before its children.
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"update root", "update a", "update a1", "update b"}));
    // Mutators run the other way round: those of an object follow its children, so the root's
    // comes last.
    EXPECT_EQ(mutators.journal, (testsupport::Journal{"update a-m 0.5", "update b-m 0.5", "update root-m 0.5"}));
    EXPECT_EQ(root->GetTime(), 0.5f);

    DisplayObject* a = root->FindChild("a");
    a->SetPaused(true);
    // The child is only marked here. It is removed in an update of a, and a is paused, so it has
    // to survive the next update of the root.
    a->RemoveAndDeleteLater(a->FindChild("a1"));
    ProbeJournal().clear();
    mutators.journal.clear();
    root->Update(0.25f);
    EXPECT_EQ(merged(), (std::vector<std::string>{"update root", "update b", "update b-m 0.25", "update root-m 0.25"}));
    // A paused object gains no time: it stays at 0.5 while the root moves on by 0.25.
    EXPECT_EQ(a->GetTime(), 0.5f);
    EXPECT_NE(a->FindChild("a1"), nullptr);

    // With this flag a paused object still runs its mutators. The flag reaches a1 below but not
    // the sibling b.
    a->AddUpdateFlags(OpalAnimation::kUpdateFlagMutatorsWhilePaused);
    EXPECT_EQ(a->FindChild("a1")->GetUpdateFlags(), OpalAnimation::kUpdateFlagMutatorsWhilePaused);
    EXPECT_EQ(b->GetUpdateFlags(), 0);
    mutators.journal.clear();
    root->Update(0.25f);
    EXPECT_EQ(mutators.journal.front(), "update a-m 0.25");
    a->SetPaused(false);
    root->Update(0.25f);
    // The first update after the pause carries out the removal that had been waiting.
    EXPECT_EQ(a->FindChild("a1"), nullptr);
}

TEST_F(DisplayObjectTest, InitAllRunsInitThenLayoutThenChildren)
{
    auto root = Read(
        "<Probe name='root' size='300,200'><Probe name='a' layout='x=x+1'><Probe name='a1' "
        "layout='x=x+1'/></Probe></Probe>");
    ProbeJournal().clear();
    root->InitAll();
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"init root", "init a", "init a1"}));
    // A node's layout runs once from each ancestor's InitAll that has a
    // parent of its own (the root lays out nothing), then from its own.
    EXPECT_EQ(root->FindChild("a")->GetX(), 1.0f);
    // Two steps: one when a lays out itself and what is below it, one from a1's own InitAll.
    EXPECT_EQ(root->FindChild("a1")->GetX(), 2.0f);
}

TEST_F(DisplayObjectTest, ClonesAreDetachedCopies)
{
    auto root = Read(kTree);
    root->SetPaused(true);
    auto shallow = root->Clone(false);
    ASSERT_TRUE(shallow);
    // A shallow clone leaves out the children but takes over everything the node itself holds,
    // including its tags, properties and mutators.
    EXPECT_EQ(shallow->GetChildCount(), 0u);
    EXPECT_EQ(shallow->GetParent(), nullptr);
    EXPECT_TRUE(shallow->IsPaused());
    EXPECT_EQ(shallow->GetTagsString(), "a;b;c;d");
    // The clone needs a property set and a mutator manager of its own; sharing them would let a
    // change to one object show up in the other.
    EXPECT_NE(shallow->GetProperties(), root->GetProperties());
    EXPECT_EQ(shallow->GetValue("speed"), 2.5f);
    EXPECT_NE(shallow->GetMutatorManager(), root->GetMutatorManager());
    EXPECT_EQ(shallow->GetMutatorManager()->GetCount(), 2);

    auto deep = root->Clone(true);
    EXPECT_EQ(deep->GetChildCount(), 2u);
    EXPECT_NE(deep->FindChild("button"), root->FindChild("button"));
    // Parent links in a deep clone must lead within the clone and not back to the original tree.
    EXPECT_EQ(deep->FindChild("button")->GetParent(), deep->FindChild("panel"));
    EXPECT_EQ(root->GetChildCount(), 2u);

    // A class without a creator cannot be cloned.
    struct Unregistered : DisplayObject {
        // Cloning goes through the type name to find a creator, and none is registered for this
        // one.
        KString GetTypeName() const override { return "Unregistered"; }
    } unregistered;
    EXPECT_EQ(unregistered.Clone(true), nullptr);
}

// Plain display objects, three levels deep, tagged and laid out.
const char* kPlainTree =
    "<DisplayObject name='root' size='60,60' tags='burst' layout='x=1'>"
    "  <DisplayObject name='piece' x='20' y='5' size='20,20' rotation_center='10,10' tags='gfx' z_order='1'/>"
    "  <DisplayObject name='holder' x='7' y='28' alpha='0.5'>"
    "    <DisplayObject name='inner' size='4,4' visible='0' animation_value='2'/>"
    "  </DisplayObject>"
    "</DisplayObject>";

TEST_F(DisplayObjectTest, RestoreFromGivesAUsedCopyTheStateOfAFreshOne)
{
    auto source = Read(kPlainTree);
    ASSERT_TRUE(source);
    auto copy = source->Clone(true);
    // Taken before the restore, to show below that it does not carry over to the object's next
    // use.
    DisplayObject::WeakRef ref = copy->GetWeakRef();
    // A use: everything a running effect may change, down the tree.
    copy->SetPosition(Opal::PointF(300.0f, 200.0f), false);
    copy->SetScaleX(3.0f);
    copy->SetAlpha(0.1f);
    copy->SetPaused(true);
    copy->AddTag("used");
    copy->SetLayout("x=9");
    copy->AddMutator(mutators.CreateMutator("Fade"), false);
    copy->Update(0.5f);
    for (const char* name : {"piece", "holder", "inner"}) {
        DisplayObject* part = copy->FindChild(name);
        ASSERT_NE(part, nullptr) << name;
        part->SetRotation(1.5f);
        part->SetScaleY(0.2f);
        part->SetShade(0.3f);
        // Flipped instead of set to false, because inner starts out hidden and would otherwise not
        // change.
        part->SetVisible(!part->visible);
        part->SetAnimationValue(0, 4.0f);
        part->SetTime(7.0f);
    }
    copy->FindChild("inner")->SetZOrder(-3);
    // Fills the stored world transform with the used state, so the restore has to discard it as
    // well as the plain fields.
    static_cast<void>(copy->GetWorldTransform());

    ASSERT_TRUE(copy->RestoreFrom(*source));
    auto fresh = source->Clone(true);
    // The text covers what is written to documents. Pause, time and the computed transforms are
    // compared separately, because equal text would not prove them equal.
    EXPECT_EQ(WriteObject(*copy, 0), WriteObject(*fresh, 0));
    // The object stays at the same address, yet old references expire, so whoever held one from
    // the earlier use cannot mistake the restored object for it.
    EXPECT_TRUE(ref.expired());
    EXPECT_FALSE(copy->HasMutators());
    EXPECT_EQ(copy->IsPaused(), fresh->IsPaused());
    EXPECT_EQ(copy->GetLayout(), fresh->GetLayout());
    EXPECT_EQ(copy->GetTagsString(), fresh->GetTagsString());
    for (const char* name : {"piece", "holder", "inner"}) {
        SCOPED_TRACE(name);
        DisplayObject* a = copy->FindChild(name);
        DisplayObject* b = fresh->FindChild(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetTime(), b->GetTime());
        EXPECT_EQ(a->GetZOrder(), b->GetZOrder());
        const Opal::Transform& wa = a->GetWorldTransform();
        const Opal::Transform& wb = b->GetWorldTransform();
        // Compared exactly: a restored copy goes through the same arithmetic as a new clone.
        EXPECT_EQ(wa.TransformPoint(3.0f, 4.0f).x, wb.TransformPoint(3.0f, 4.0f).x);
        EXPECT_EQ(wa.TransformPoint(3.0f, 4.0f).y, wb.TransformPoint(3.0f, 4.0f).y);
    }
}

TEST_F(DisplayObjectTest, RestoreFromRefusesWhatItCannotMakeFresh)
{
    // Each row changes the source, the copy or both in a way that RestoreFrom must turn down. A
    // caller that gets false can then fall back to a new clone.
    struct Case {
        const char* name;
        std::function<void(DisplayObject& source, DisplayObject& copy)> change;
    };
    const Case cases[] = {
        {"properties on the copy", [](DisplayObject&, DisplayObject& c) { c.GetProperties()->SetFloat("v", 1.0f); }},
        {"properties on the source", [](DisplayObject& s, DisplayObject&) { s.GetProperties()->SetFloat("v", 1.0f); }},
        {"mutators waiting on the source",
         [this](DisplayObject& s, DisplayObject&) { s.AddMutator(mutators.CreateMutator("Move"), false); }},
        {"a child fewer",
         [](DisplayObject&, DisplayObject& c) {
             // RemoveChild hands the child over to the caller, so the unique_ptr is what deletes
             // it.
             std::unique_ptr<DisplayObject> removed(c.RemoveChild(c.FindChild("piece")));
         }},
        {"a class that restores nothing it adds",
         [](DisplayObject& s, DisplayObject& c) {
             // Both trees get the same child, so their shape still matches and the refusal depends
             // on the child's class alone.
             s.FindChild("holder")->AddChild(std::make_unique<Probe>());
             c.FindChild("holder")->AddChild(std::make_unique<Probe>());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Read(kPlainTree);
        ASSERT_TRUE(source);
        auto copy = source->Clone(true);
        c.change(*source, *copy);
        // Only the copy is updated, so a mutator just added to the source has not yet run when the
        // restore is tried.
        copy->Update(0.0f);
        EXPECT_FALSE(copy->RestoreFrom(*source));
    }
    // Different classes at the top.
    Probe probe;
    DisplayObject plain;
    EXPECT_FALSE(plain.RestoreFrom(probe));
    // The refusal depends on the class, so it holds even when source and target are the same
    // object.
    EXPECT_FALSE(probe.RestoreFrom(probe));
}

TEST_F(DisplayObjectTest, WeakReferencesExpireWithTheObject)
{
    auto o = std::make_unique<Probe>();
    DisplayObject::WeakRef ref = o->GetWeakRef();
    DisplayObject::WeakRef again = o->GetWeakRef();
    EXPECT_EQ(ref.lock().get(), o.get());
    auto copy = o->Clone(false);
    // Making a clone must not take over or end the references to the original.
    EXPECT_EQ(ref.lock().get(), o.get());
    o.reset();
    EXPECT_TRUE(ref.expired());
    EXPECT_TRUE(again.expired());
}

TEST_F(DisplayObjectTest, AccessorsAndTypes)
{
    Probe p;
    // Valid indexes are 0 to 4. Outside them the setter reports false and the getter answers 0.
    EXPECT_FALSE(p.SetAnimationValue(5, 1.0f));
    EXPECT_EQ(p.GetAnimationValue(5), 0.0f);
    EXPECT_TRUE(p.SetAnimationValue(0, -3.0f));
    // Values below -1 are raised to -1, the value that is left out when a state is written.
    EXPECT_EQ(p.GetAnimationValue(0), -1.0f);
    p.SetAlpha(1.5f);
    // Alpha is limited to 1 and highlight to at least 0, but the overall shade may go above 1.
    EXPECT_EQ(p.GetAlpha(), 1.0f);
    p.SetShade(1.5f);
    EXPECT_EQ(p.GetShade(), 1.5f);
    p.SetHighlight(-1.0f);
    EXPECT_EQ(p.GetHighlight(), 0.0f);
    EXPECT_TRUE(p.IsA("PROBE"));
    // IsA compares the object's own type name, in any letter case, and does not consider base
    // classes.
    EXPECT_FALSE(p.IsA("DisplayObject"));
    DisplayObject plain;
    EXPECT_TRUE(plain.IsA("displayobject"));
    EXPECT_FALSE(DisplayObject::IsOfType(nullptr, "Probe"));
    testsupport::LogCapture log;
    EXPECT_EQ(plain.GetValue("missing"), 0.0f);
    // A missing value reads as 0 without a log line, so callers may ask for optional values
    // freely.
    EXPECT_FALSE(log.contains("not found"));
}

TEST_F(DisplayObjectTest, MutatorListsByName)
{
    testsupport::TestObjectLibrary library;
    library.objects["Blink"] = [this]() {
        auto list = std::make_unique<testsupport::TestMutatorList>();
        list->mutators.push_back(std::make_unique<testsupport::TestMutator>("blink", &mutators.journal));
        return list;
    };
    library.objects["NotAList"] = []() {
        struct Other : Opal::LibraryObject {
            // The library does find this object, but it is not a mutator list, so the call must
            // fail without adding anything.
            KString GetTypeName() const override { return "Sprite"; }
        };
        return std::make_unique<Other>();
    };
    Probe p;
    EXPECT_TRUE(p.AddMutatorListByName("blink", &library, false));
    EXPECT_FALSE(p.AddMutatorListByName("NotAList", &library, false));
    EXPECT_FALSE(p.AddMutatorListByName("missing", &library, false));
    // Only the list found under "blink" has added a mutator; the two failed calls left the count
    // alone.
    EXPECT_EQ(p.GetMutatorManager()->GetCount(), 1);
    p.ClearMutators(true);
    EXPECT_FALSE(p.HasMutators());
}

TEST(RemoveLayoutStatements, DropsAssignmentsOfOneVariable)
{
    // The name must match in full, so removing x keeps xx, while blanks around the name do not
    // matter: " y = 3" goes when y is removed. Kept statements retain their blanks, and each ends
    // with a semicolon, even the last one, which had none in the input.
    struct Case {
        const char* variable;
        const char* expected;
    } cases[] = {
        {"x", " y = 3;xx=2;width=10;"},
        {"y", "x=5;xx=2;width=10;"},
        {"width", "x=5; y = 3;xx=2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        EXPECT_EQ(OpalAnimation::RemoveLayoutStatements("x=5; y = 3;xx=2;width=10", c.variable), c.expected);
    }
    EXPECT_EQ(OpalAnimation::RemoveLayoutStatements("", "x"), "");
}
