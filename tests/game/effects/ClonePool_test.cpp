// The clone pool: a copy taken again after a use draws and runs exactly as a
// fresh copy of the library's object, whatever the use changed; shelves hold
// no more copies than were out at once; copies that cannot be restored are
// replaced, and a copy outliving its pool is simply deleted. The library's
// objects are built as the shipped library has them: a burst picture (a
// container of sprites tagged "gfx") and a praise label (a container holding
// a label), run by the praise's list.

#include "game/effects/ClonePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/effects/GfxExplosions.h"
#include "game/effects/GfxLayer.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/mutators/framework/MutateProperty.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

using OpalAnimation::DisplayObject;

constexpr const char* kBurst = "gfx_bomb1";
constexpr const char* kLabel = "gfx_label_master";
constexpr const char* kShow = "GfxShowLabel";

// Every node's drawn and running state, depth first.
void Describe(DisplayObject& o, std::ostringstream& out, int depth)
{
    const Opal::PointF p = o.GetPosition(false);
    out << std::string(std::size_t(depth), ' ') << o.GetTypeName() << " " << p.x << "," << p.y << " " << o.GetWidth()
        << "x" << o.GetHeight() << " r" << o.GetRotation() << " s" << o.GetScaleX() << "," << o.GetScaleY() << " a"
        << o.GetAlpha() << " sh" << o.GetShade() << " v" << o.visible << " z" << o.GetZOrder() << " c"
        << o.GetAnimationValue(0) << " t" << o.GetTime() << " p" << o.IsPaused() << " m" << o.HasMutators() << " tags["
        << o.GetTagsString() << "]";
    if (auto* sprite = dynamic_cast<OpalAnimation::Sprite*>(&o))
        out << " image " << sprite->GetImage().Get() << " " << sprite->GetImageName();
    if (auto* text = dynamic_cast<OpalAnimation::TextArea*>(&o))
        out << " text " << text->GetText() << " colour " << text->GetColor().r << "," << text->GetColor().g;
    const Opal::Transform& world = o.GetWorldTransform();
    out << " world";
    for (float v : {0.0f, 10.0f}) {
        const Opal::Vector2 at = world.TransformPoint(v, v);
        out << " " << at.x << "," << at.y;
    }
    out << "\n";
    for (std::size_t i = 0; i < o.GetChildCount(); ++i)
        if (DisplayObject* c = o.GetChildAt(i))
            Describe(*c, out, depth + 1);
}

std::string Describe(DisplayObject& o)
{
    std::ostringstream out;
    Describe(o, out, 0);
    return out.str();
}

class ClonePoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        OpalAnimation::RegisterAnimationMutators();
        images = std::make_unique<testsupport::BoardTestImages>(&recorder.device);
        // The burst picture: six 20 x 20 sprites tagged "gfx" on a 60 x 60
        // container, cells 0 to 3 of one picture.
        auto burst = std::make_unique<DisplayObject>();
        burst->SetWidth(60.0f);
        burst->SetHeight(60.0f);
        for (int i = 0; i < 6; ++i) {
            auto piece = std::make_unique<OpalAnimation::Sprite>();
            piece->SetImage(images->GetImage(KString("GFX_DEBRIS_BOMB1")), false);
            piece->SetWidth(20.0f);
            piece->SetHeight(20.0f);
            piece->SetPosition(Opal::PointF(float(8 + 12 * (i % 3)), float(6 + 14 * (i / 3))), false);
            piece->SetRotationCenter(Opal::PointF(10.0f, 10.0f), false);
            piece->SetCel(i % 4);
            piece->AddTag("gfx");
            burst->AddChild(std::move(piece));
        }
        library.SetDisplayObject(kBurst, std::move(burst));
        // The praise label: an invisible container holding the label.
        auto praise = std::make_unique<DisplayObject>();
        praise->SetAlpha(0.0f);
        auto label = std::make_unique<OpalAnimation::Label>();
        label->SetText("Master!");
        label->SetTextColor(Opal::Color(1.0f, 0.9f, 0.35f, 1.0f));
        label->SetPosition(Opal::PointF(-200.0f, -35.0f), false);
        label->SetWidth(400.0f);
        label->SetHeight(70.0f);
        praise->AddChild(std::move(label));
        library.SetDisplayObject(kLabel, std::move(praise));
        // The praise's list: it shows the label growing in, then fades it.
        auto show = std::make_unique<OpalAnimation::MutatorList>();
        show->AddMutator(std::make_unique<OpalAnimation::MutateProperty>("scale", "0.2", "0", "R"));
        show->AddMutator(std::make_unique<OpalAnimation::MutateProperty>("alpha", "1", "0", "R"));
        show->AddMutator(std::make_unique<OpalAnimation::MutateProperty>("scale", "1", "0.35", "R"));
        show->AddMutator(std::make_unique<OpalAnimation::MutateProperty>("alpha", "0", "0.3", "R"));
        library.SetLibObject(kShow, std::move(show));
    }

    // What the copy draws at a place, as vertex text.
    std::string Drawn(DisplayObject& o)
    {
        recorder.device.draws.clear();
        Opal::Graphics* g = recorder.get();
        g->BeginBatch();
        o.Render(g);
        g->EndBatch();
        recorder.device.flushDynamicGeometry();
        std::ostringstream out;
        for (const mockrender::MockDraw& d : recorder.device.draws) {
            out << "draw " << d.texture << ":";
            for (const KBatchVertex& v : d.vertices)
                out << " " << v.x << "," << v.y << "," << v.u << "," << v.v << "," << v.a;
            out << "\n";
        }
        return out.str();
    }

    // Everything a use of a copy may change, on the copy and its children.
    void UseHard(DisplayObject& o, std::vector<DisplayObject::WeakRef>& refs)
    {
        o.SetPosition(Opal::PointF(300.0f, 220.0f), false);
        o.SetScaleX(1.7f);
        o.SetScaleY(0.4f);
        o.SetRotation(0.8f);
        o.SetAlpha(0.3f);
        o.SetShade(0.5f);
        o.SetVisible(false);
        o.SetPaused(true);
        o.SetPaused(false);
        o.AddTag("used");
        static_cast<void>(o.AddMutatorListByName(kShow, &library, false));
        o.Update(0.2f);
        refs.push_back(o.GetWeakRef());
        for (std::size_t i = 0; i < o.GetChildCount(); ++i) {
            DisplayObject* c = o.GetChildAt(i);
            c->SetPosition(c->GetPosition(false) + Opal::Vector2(float(i) * 13.0f, -9.0f), false);
            c->SetRotation(2.5f + float(i));
            c->SetScaleX(0.1f);
            c->SetAlpha(0.0f);
            c->SetShade(0.2f);
            c->SetVisible(i % 2 == 0);
            c->SetAnimationValue(0, 3.0f);
            c->Update(0.7f);
            if (auto* sprite = dynamic_cast<OpalAnimation::Sprite*>(c))
                sprite->SetImage(images->GetImage(KString("GFX_DEBRIS_BOMB4")), true);
            if (auto* text = dynamic_cast<OpalAnimation::TextArea*>(c)) {
                text->SetText("Spectacular and longer than before!");
                text->SetTextColor(Opal::Color(0.1f, 0.2f, 0.3f, 1.0f));
            }
            refs.push_back(c->GetWeakRef());
        }
    }

    testsupport::RecordingGraphics recorder;
    std::unique_ptr<testsupport::BoardTestImages> images;
    Opal::Library library;
};

TEST_F(ClonePoolTest, ACopyTakenAgainDrawsAndRunsAsAFreshCopy)
{
    for (const char* name : {kBurst, kLabel}) {
        SCOPED_TRACE(name);
        ClonePool pool(&library);
        PooledObject first = pool.Take(name);
        ASSERT_TRUE(first);
        DisplayObject* used = first.get();
        std::vector<DisplayObject::WeakRef> refs;
        UseHard(*used, refs);
        first.reset();
        EXPECT_EQ(pool.Waiting(name), 1u);

        PooledObject again = pool.Take(name);
        ASSERT_TRUE(again);
        EXPECT_EQ(again.get(), used) << "the finished copy is the one handed out again";
        for (const DisplayObject::WeakRef& ref : refs)
            EXPECT_TRUE(ref.expired()) << "weak references to the used copy end, as for a deleted one";
        std::unique_ptr<DisplayObject> fresh = library.Clone(name);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(Describe(*again.get()), Describe(*fresh));
        // Placed and run alike, by the praise's list, they stay alike frame
        // by frame and draw the same.
        for (DisplayObject* o : {again.get(), fresh.get()}) {
            o->SetPosition(Opal::PointF(120.0f, 90.0f), false);
            ASSERT_TRUE(o->AddMutatorListByName(kShow, &library, false));
        }
        for (int frame = 0; frame < 40; ++frame) {
            SCOPED_TRACE(frame);
            again->Update(0.016f);
            fresh->Update(0.016f);
            ASSERT_EQ(Describe(*again.get()), Describe(*fresh));
            ASSERT_EQ(Drawn(*again.get()), Drawn(*fresh));
        }
        EXPECT_EQ(again->HasMutators(), fresh->HasMutators());
    }
}

TEST_F(ClonePoolTest, ShelvesHoldNoMoreCopiesThanWereOutAtOnce)
{
    struct Case {
        const char* name;
        std::size_t ready;   // readied ahead
        std::size_t atOnce;  // out together, in every round
        std::size_t made;    // copies made in the end
    };
    const Case cases[] = {{"one at a time", 0, 1, 1},
                          {"three at once", 0, 3, 3},
                          {"readied two, one at a time", 2, 1, 2},
                          {"readied two, four at once", 2, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClonePool pool(&library);
        if (c.ready > 0) {
            ASSERT_TRUE(pool.Ready(kBurst, c.ready));
            EXPECT_EQ(pool.Waiting(kBurst), c.ready);
        }
        for (int round = 0; round < 30; ++round) {
            std::vector<PooledObject> out;
            for (std::size_t i = 0; i < c.atOnce; ++i)
                out.push_back(pool.Take(kBurst));
            EXPECT_EQ(pool.Waiting(kBurst), c.made - c.atOnce);
        }
        EXPECT_EQ(pool.Made(kBurst), c.made);
        EXPECT_EQ(pool.Waiting(kBurst), c.made);
    }
    // A name the library does not hold is neither readied nor handed out.
    ClonePool pool(&library);
    EXPECT_FALSE(pool.Ready("gfx_missing", 2));
    EXPECT_FALSE(pool.Take("gfx_missing"));
    EXPECT_EQ(pool.Made("gfx_missing"), 0u);
}

TEST_F(ClonePoolTest, ACopyThatCannotBeRestoredIsReplacedByAFreshOne)
{
    // A class that does not restore its own state (a filled rectangle) in
    // the tree; a copy that took properties in its use.
    auto boxed = std::make_unique<DisplayObject>();
    boxed->AddChild(std::make_unique<OpalAnimation::FillRect>());
    library.SetDisplayObject("gfx_boxed", std::move(boxed));
    struct Case {
        const char* name;
        const char* object;
        bool giveProperties;
    };
    const Case cases[] = {{"unrestorable class", "gfx_boxed", false}, {"properties", kBurst, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClonePool pool(&library);
        for (int round = 0; round < 5; ++round) {
            PooledObject copy = pool.Take(c.object);
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->GetAlpha(), 1.0f) << "a new copy, not the changed one";
            EXPECT_FALSE(copy->HasProperties());
            copy->SetAlpha(0.25f);
            if (c.giveProperties)
                copy->GetProperties();
        }
        EXPECT_EQ(pool.Made(c.object), 1u) << "the refused copy is deleted, not kept beside the new one";
    }
}

TEST_F(ClonePoolTest, ACopyOutlivingItsPoolOrLibraryChangeIsDeleted)
{
    PooledObject kept;
    PooledObject moved;
    {
        ClonePool pool(&library);
        kept = pool.Take(kBurst);
        PooledObject other = pool.Take(kBurst);
        moved = std::move(other);
        EXPECT_FALSE(other);
        pool.SetLibrary(&library);
        EXPECT_EQ(pool.Made(kBurst), 0u) << "the shelves start anew";
        moved.reset();
        EXPECT_EQ(pool.Waiting(kBurst), 0u) << "a copy of the old shelves does not join the new ones";
    }
    ASSERT_TRUE(kept);
    kept.reset();
    EXPECT_FALSE(kept);
}

TEST_F(ClonePoolTest, BurstsOfALayerReuseTheCopiesItReadied)
{
    GfxLayer layer;
    layer.SetLibrary(&library);
    layer.ReserveForBoard(130);
    EXPECT_EQ(layer.GetClonePool().Waiting(kBurst), 2u);
    for (int burst = 0; burst < 20; ++burst) {
        SCOPED_TRACE(burst);
        auto effect = std::make_unique<GfxExplodeBombDebris>(Opal::Vector2(100.0f, 80.0f), 2);
        GfxExplodeBombDebris* raw = effect.get();
        layer.AddGfx(std::move(effect));
        layer.OnUpdate(0.0f);
        ASSERT_NE(raw->GetPicture(), nullptr);
        ASSERT_EQ(raw->GetPieces().size(), 6u);
        // Its middle on the point, as a fresh copy is placed.
        EXPECT_FLOAT_EQ(raw->GetPicture()->GetPosition(false).x, 70.0f);
        EXPECT_FLOAT_EQ(raw->GetPicture()->GetAlpha(), 1.0f);
        // The pieces start where the library has them, untouched by the
        // last burst that flew them.
        DisplayObject* piece = raw->GetPieces().front().part;
        EXPECT_FLOAT_EQ(piece->GetPosition(false).x, 8.0f);
        EXPECT_FLOAT_EQ(piece->GetPosition(false).y, 6.0f);
        EXPECT_FLOAT_EQ(piece->GetRotation(), 0.0f);
        EXPECT_FLOAT_EQ(piece->GetAlpha(), 1.0f);
        EXPECT_FLOAT_EQ(piece->GetScaleX(), 1.0f);
        for (int step = 0; step < 100 && !layer.IsEmpty(); ++step)
            layer.OnUpdate(0.05f);
        EXPECT_TRUE(layer.IsEmpty());
    }
    EXPECT_EQ(layer.GetClonePool().Made(kBurst), 2u) << "no copy made in play";
    EXPECT_EQ(layer.GetClonePool().Waiting(kBurst), 2u);
}

// Taking, readying, giving back and changing the library are each caught
// on a thread other than the one running the frame's update; between frames
// the thread holding the loop may use the pool.
TEST_F(ClonePoolTest, APoolUsedFromAnotherThreadWhileAFrameRunsIsCaught)
{
#if !defined(VELTRA_ASSERTS)
    GTEST_SKIP() << "checks are compiled out of this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ClonePool pool(&library);
    PooledObject out = pool.Take(kBurst);
    struct Case {
        const char* name;
        std::function<void()> use;
    };
    const std::vector<Case> cases{
        {"take", [&] { (void)pool.Take(kBurst); }},
        {"ready", [&] { (void)pool.Ready(kLabel, 2); }},
        {"give back", [&] { out.reset(); }},
        {"change the library", [&] { pool.SetLibrary(&library); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                const Opal::UpdateFrameScope frame;
                std::thread(c.use).join();
            },
            "ASSERTION FAILED: a clone pool and its copies are used on the update thread only");
    }
    std::thread([&] {
        out.reset();
        out = pool.Take(kBurst);
    }).join();
    EXPECT_TRUE(out);
    EXPECT_EQ(pool.Made(kBurst), 1u);
#endif
}

}  // namespace
