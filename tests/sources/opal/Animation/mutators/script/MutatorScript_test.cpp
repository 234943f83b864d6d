/*
 * Checks how a runScript mutator finds its listener and treats its script text. The command climbs
 * from the mutator's object through its parents and goes to the first MutatorScriptListener it
 * meets, together with the object that sent it.
 */
#include "sources/opal/Animation/mutators/script/MutatorScript.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"

using namespace OpalAnimation;

namespace {

class Receiver : public DisplayObject, public MutatorScriptListener {
public:
    void RunScript(const KString& script, DisplayObject* object) override
    {
        // The entry joins script and sender, as in Next@other; a null object shows as a dash.
        calls.push_back(std::string(script) + "@" + (object ? std::string(object->GetName()) : "-"));
    }
    std::vector<std::string> calls;
};

// Overrides nothing, so as the nearest listener it takes a command without passing it on.
class Silent : public DisplayObject, public MutatorScriptListener {};

class ScriptTest : public mutator_test::MutatorTimeline {
protected:
    void SetUp() override { MutatorTimeline::SetUp(); }
};

TEST_F(ScriptTest, TheNearestListenerUpTheChainGetsTheCommandOnce)
{
    Receiver screen;
    auto* middle = new Silent();
    auto* leaf = new DisplayObject();
    leaf->SetName("leaf");
    middle->AddChild(leaf, true);
    screen.AddChild(middle, true);

    // The nearest listener is the silent one: the call stops there.
    leaf->AddMutator(Parse("<runScript script='Change'/>"), false);
    leaf->Update(kStep);
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_EQ(leaf->GetMutatorManager()->GetCount(), 0);

    auto* other = new DisplayObject();
    other->SetName("other");
    screen.AddChild(other, true);
    other->AddMutator(Parse("<runScript script='Next'/>"), false);
    other->Update(kStep);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"Next@other"}));
}

TEST_F(ScriptTest, ContentReplacesTheAttributeAndIsWrittenBack)
{
    // CDATA text is taken as it stands, so the entity stays five characters long and its ampersand
    // is escaped again on writing. Plain element text is decoded first, as the second mutator
    // shows.
    std::unique_ptr<Mutator> m = Parse("<runScript script='a' target='x'><![CDATA[go &amp; on]]></runScript>");
    ASSERT_TRUE(m);
    EXPECT_EQ(static_cast<MutatorScript&>(*m).GetScript(), "go &amp; on");
    EXPECT_NE(Written(*m).find("script=\"go &amp;amp; on\""), std::string::npos) << Written(*m);
    std::unique_ptr<Mutator> t = Parse("<runScript>a &lt; b</runScript>");
    EXPECT_EQ(static_cast<MutatorScript&>(*t).GetScript(), "a < b");
}

TEST_F(ScriptTest, WithoutAListenerNothingHappensAndTheListGoesOn)
{
    Add("<runScript script='x'/>");
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

}  // namespace
