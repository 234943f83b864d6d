/*
 * Exercises a layer whose drawing is supplied by a callback object. The tests read layers from XML
 * or build them directly, give them functors, and then count recorded draws, calls or living
 * functors to see when the callback runs and who owns it. The rest covers how the layer reads and
 * writes its attributes, including the effect of attribute order.
 */
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/drawables/FillRect.h"
#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"

using OpalAnimation::CustomDrawLayer;
using OpalAnimation::CustomDrawLayerCallbackFunctor;
using OpalAnimation::MakeCustomDrawLayerCallback;
using namespace drawables_test;

namespace {

// Target of the member-function callback. It paints green so that its draw can be told from the
// red child's.
struct Screen {
    void DrawBrand(Opal::Graphics* graphics)
    {
        ++calls;
        graphics->SetColor(Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
        graphics->FillRect(0.0f, 0.0f, 10.0f, 10.0f);
    }
    int calls = 0;
};

// Counts how many of its kind are alive.
class CountingFunctor : public CustomDrawLayerCallbackFunctor {
public:
    explicit CountingFunctor(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountingFunctor() override { --m_alive; }
    void operator()(Opal::Graphics*) override {}
    // The clone shares the same counter, so copies made by a layer are counted too.
    CustomDrawLayerCallbackFunctor* Clone() const override { return new CountingFunctor(m_alive); }

private:
    // Held by reference: the counter has to outlive every functor, which is why the test declares
    // it outside the layer's scope.
    int& m_alive;
};

class CustomDrawLayerTest : public DrawablesTest {};

// With no callback only the child draws, giving one draw; with one there are two, and the green
// one comes first, so the callback runs beneath the children.
TEST_F(CustomDrawLayerTest, CallsItsCallbackAndStillRendersChildren)
{
    auto layer = Read<CustomDrawLayer>("<CustomDrawLayer size='100,100'/>");
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->IsA("Layer"));
    EXPECT_TRUE(layer->IsA("CustomDrawLayer"));
    auto* child = new OpalAnimation::FillRect;
    child->SetBgColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
    child->SetWidth(5.0f);
    child->SetHeight(5.0f);
    layer->AddChild(child, true);
    EXPECT_EQ(Render(*layer), 1u);

    Screen screen;
    layer->SetCallback(std::make_unique<MakeCustomDrawLayerCallback<Screen>>(&screen, &Screen::DrawBrand));
    EXPECT_EQ(Render(*layer), 2u);
    EXPECT_EQ(screen.calls, 1);
    EXPECT_EQ(recorder.DrawColors().front(), Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));

    // Clone gives the copy a functor of its own, but both functors point at the same Screen, so
    // rendering the copy raises calls from 1 to 2.
    auto copy = layer->Clone(false);
    auto* copied = dynamic_cast<CustomDrawLayer*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->GetCallback(), nullptr);
    EXPECT_NE(copied->GetCallback(), layer->GetCallback());
    Render(*copied);
    EXPECT_EQ(screen.calls, 2);
}

// Setting a new callback destroys the previous one, and setting null destroys the last. Unlike
// Clone, the copy constructor leaves the callback behind, so the copy has none.
TEST_F(CustomDrawLayerTest, OwnsExactlyOneCallback)
{
    int alive = 0;
    {
        CustomDrawLayer layer;
        layer.SetCallback(std::make_unique<CountingFunctor>(alive));
        layer.SetCallback(std::make_unique<CountingFunctor>(alive));
        EXPECT_EQ(alive, 1);
        layer.SetCallback(nullptr);
        EXPECT_EQ(alive, 0);
        layer.SetCallback(std::make_unique<CountingFunctor>(alive));
        CustomDrawLayer plainCopy(layer);
        EXPECT_EQ(plainCopy.GetCallback(), nullptr);
    }
    EXPECT_EQ(alive, 0);
}

// Attributes take effect in document order: a position after the layout clears it, while a layout
// after the position stays.
TEST_F(CustomDrawLayerTest, PositionAfterLayoutDropsTheLayout)
{
    auto dropped = Read<CustomDrawLayer>("<CustomDrawLayer layout='x=4' position='1,2'/>");
    EXPECT_EQ(dropped->GetLayout(), "");
    EXPECT_FLOAT_EQ(dropped->GetX(), 1.0f);
    auto kept = Read<CustomDrawLayer>("<CustomDrawLayer position='1,2' layout='x=4'/>");
    EXPECT_EQ(kept->GetLayout(), "x=4");
}

TEST_F(CustomDrawLayerTest, WritesStateTagsLayoutAndPropertiesWithoutChildren)
{
    auto layer = Read<CustomDrawLayer>(
        "<CustomDrawLayer name='brand' x='3' tags='a b' layout='y=2'>"
        "<properties><Integer id='count'>3</Integer></properties>"
        "<DisplayObject name='ignored'/></CustomDrawLayer>");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetChildCount(), 0u);
    // Added by hand because reading skipped the nested DisplayObject; without a child the check
    // that none is written would prove nothing.
    layer->AddChild(new OpalAnimation::DisplayObject, true);
    const std::string xml = WriteObject(*layer, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("<CustomDrawLayer"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<DisplayObject"), std::string::npos) << xml;
    auto back = Read<CustomDrawLayer>(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), "brand");
    EXPECT_FLOAT_EQ(back->GetX(), 3.0f);
    // Tags separated by a space come back joined by a semicolon.
    EXPECT_EQ(back->GetTagsString(), "a;b");
    EXPECT_EQ(back->GetLayout(), "y=2");
    EXPECT_TRUE(back->HasProperties());
}

}  // namespace
