// Panels of every drawing display object, read from layout documents and
// drawn on the OpenGL back end at 1024 x 768, against committed golden
// images (solid regions exact, edges within 2; scripts/update_golden.sh
// writes them again).

#include "tests/support/gl/GLTestSupport.h"

#include <map>
#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"
#include "sources/opal/Animation/drawables/TextSource.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/properties/Properties.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/render/GoldenImage.h"

namespace {

// The window, the frame read back and the golden images share this size. The panel documents
// repeat it as text in their size attribute, so a change here needs the documents and the golden
// images changed with it.
constexpr int kPanelWidth = 1024;
constexpr int kPanelHeight = 768;

// Images by name and one font, as the resource library would give them.
class PanelLibrary : public testsupport::TestObjectLibrary, public Opal::TextSource {
public:
    // A name that is not in the map gives an empty item and reports nothing here. The map is
    // filled by the fixture's SetUp, so the images exist before a panel is read.
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        const auto found = images.find(name);
        return found != images.end() ? found->second : Opal::SharedItem<Opal::Image>();
    }
    KString GetString(const KString&) override { return KString(); }
    Opal::SharedItem<Opal::Font> GetFont(const KString& name) override
    {
        // The unique_ptr below keeps ownership of the renderer, so the item is built from the raw
        // pointer with false as its second argument, unlike the images, which go through
        // MakeShared. Until a test has set the font, "dejavu" gives an empty item too.
        return name == "dejavu" && font ? Opal::SharedItem<Opal::Font>(font.get(), false)
                                        : Opal::SharedItem<Opal::Font>();
    }
    std::map<KString, Opal::SharedItem<Opal::Image>, Opal::PropertyNameLess> images;
    std::unique_ptr<Opal::FontRenderer> font;
};

// Draws a cross of two filled bars: the custom-draw layer's own content.
struct Cross {
    void Draw(Opal::Graphics* g)
    {
        // The bars span 100 by 100, the size ShapesPanel gives its custom layer. They overlap
        // where x and y both run from 40 to 60, and with alpha 1 the overlap keeps the same colour
        // as the rest.
        g->SetColor(Opal::Color(1.0f, 0.5f, 0.0f, 1.0f));
        g->FillRect(0, 40, 100, 20);
        g->FillRect(40, 0, 20, 100);
    }
};

class DrawablesGolden : public ::testing::Test {
protected:
    // The window and its context come first, because the images are created on its device. A
    // failed ASSERT here skips the test body but not TearDown, which therefore has to cope with
    // members that were never set.
    void SetUp() override
    {
        gl = std::make_unique<gltest::GLWindow>(kPanelWidth, kPanelHeight);
        ASSERT_NE(gl->window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl->create());
        device().setClearColor(0, 0, 0, 1);
        device().beginFrame(true);
        app.renderSystem = &device();
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device());
        fonts = std::make_unique<Opal::FontManager>();
        // Flat colours, so that solid regions have exact expected pixels.
        library.images["atlas"] = MakeImage(400, 100, 4, 2, [](int x, int y) {
            static const uint32_t cels[8] = {0xFF2020E0u, 0xFF20E020u, 0xFFE02020u, 0xFF20E0E0u,
                                             0xFFE020E0u, 0xFFE0E020u, 0xFF808080u, 0xFFFFFFFFu};
            return cels[(y / 50) * 4 + x / 100];
        });
        // The three colours mark corners, sides and centre. A pixel within 10 of an edge on both
        // axes is a corner, on one axis only a side, which matches the grid of 10,10,10,10 that
        // ShapesPanel cuts this image with.
        library.images["box"] = MakeImage(30, 30, 1, 1, [](int x, int y) {
            const bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
            return edgeX && edgeY ? 0xFF0000FFu : edgeX || edgeY ? 0xFF00FF00u : 0xFFFF0000u;
        });
        // The centre square is split into two colours at x 15. With a single colour, a repeated
        // centre would look the same as a stretched one, and the tiled panel would prove nothing.
        library.images["tile"] = MakeImage(30, 30, 1, 1, [](int x, int y) {
            if (x >= 10 && x < 20 && y >= 10 && y < 20)
                return x < 15 ? 0xFF00FFFFu : 0xFFFFFF00u;
            return 0xFF4040C0u;
        });
        // The two halves differ in colour, so the golden image shows which part of the bar is
        // drawn and not only how much of it. The column below does the same from top to bottom.
        library.images["bar"] =
            MakeImage(200, 20, 1, 1, [](int x, int) { return x < 100 ? 0xFF00C0FFu : 0xFF0060FFu; });
        library.images["column"] =
            MakeImage(20, 120, 1, 1, [](int, int y) { return y < 60 ? 0xFFFF80C0u : 0xFF8000C0u; });
    }
    // Release runs against the order of creation: images and font go before the font manager and
    // the device they were made with. The global pointers are cleared before the window, since
    // KBatch would otherwise keep the address of a device that is gone.
    void TearDown() override
    {
        library.images.clear();
        library.font.reset();
        fonts.reset();
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        gl.reset();
    }

    KRenderSystemGL& device() { return gl->device; }

    // The function is asked for the colour at each x and y, and pixels are stored row by row. The
    // cel count is cols * rows, so the image size should divide evenly by both; the atlas gives 4
    // * 2 = 8 cels.
    template <typename Fn>
    Opal::SharedItem<Opal::Image> MakeImage(int w, int h, int cols, int rows, Fn fn)
    {
        auto* image = new Opal::ImageBase(&device());
        Opal::CountedRef<uint32_t[]> pixels;
        pixels.Allocate(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y * w + x)] = fn(x, y);
        image->SetBits(pixels, w, h);
        image->SetCols(cols);
        image->SetRows(rows);
        image->SetCelCount(cols * rows);
        return Opal::SharedItem<Opal::Image>::MakeShared(image);
    }

    // Reads the panel, lays it out, draws it in one batch and compares the
    // frame with the golden image of that name.
    ::testing::AssertionResult DrawPanel(const std::string& xml, const std::string& golden,
                                         OpalAnimation::CustomDrawLayerCallbackFunctor* custom = nullptr)
    {
        auto doc = displayobject_test::ParseDoc(xml);
        std::unique_ptr<OpalAnimation::DisplayObject> panel =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
        if (!panel)
            return ::testing::AssertionFailure() << "the panel did not read";
        panel->InitAll();
        panel->Update(0.0f);
        if (custom != nullptr) {
            // The cast gives null both when no child has that name and when the child is of
            // another type, so one check covers the two.
            auto* layer = dynamic_cast<OpalAnimation::CustomDrawLayer*>(panel->FindChild("custom"));
            if (layer == nullptr)
                return ::testing::AssertionFailure() << "no custom-draw layer";
            // The layer takes ownership of what it is given, while the caller's functor lives on
            // the test's stack, so it gets a clone. The object the functor was made with must
            // still outlive the Render call below.
            layer->SetCallback(std::unique_ptr<OpalAnimation::CustomDrawLayerCallbackFunctor>(custom->Clone()));
        }
        Opal::Graphics g(true);
        // Without linear filtering, an enlarged cel keeps its flat colour up to its border instead
        // of blending with its neighbours, which the exact comparison of solid regions relies on.
        g.SetLinearFilter(false);
        g.BeginBatch();
        panel->Render(&g);
        g.EndBatch();
        // The frame is read only after EndBatch, because drawing collected in a batch need not
        // have reached the frame before that.
        return testsupport::MatchesGolden(testsupport::ReadFrame(kPanelWidth, kPanelHeight, kPanelHeight), kPanelWidth,
                                          kPanelHeight, std::string(VELTRA_FIXTURES) + "/drawables/" + golden);
    }

    std::unique_ptr<gltest::GLWindow> gl;
    testsupport::TestAppServices app;
    testsupport::TestLayoutServices layout;
    std::unique_ptr<Opal::FontManager> fonts;
    PanelLibrary library;
};

}  // namespace

// The FlowPanel holds four cels 100 wide, 400 together, in a width of 330, so the golden image
// also fixes where a cel goes that no longer fits. Cel 5 is drawn at twice its size of 100 by 50
// to cover scaling.
TEST_F(DrawablesGolden, ShapesPanel)
{
    Cross cross;
    OpalAnimation::MakeCustomDrawLayerCallback<Cross> callback(&cross, &Cross::Draw);
    EXPECT_TRUE(DrawPanel(R"(<DisplayObject size='1024,768'>
        <FillRect x='20' y='20' size='200,100' bgcolor='200,40,40,255'/>
        <FillRect x='240' y='20' size='200,100' bgcolor='0,0,128,255' outlinecolor='255,255,255,255'/>
        <Sprite image='atlas' cell='1' x='460' y='20'/>
        <Sprite image='atlas' cell='5' x='580' y='20' width='200' height='100'/>
        <Sprite image='atlas' cell='2' x='900' y='70' align='center'/>
        <Slice9 image='box' x='20' y='160' size='300,160' grid='10,10,10,10'/>
        <Slice9 image='tile' x='340' y='160' size='220,120' tiled='1'/>
        <ProgressBar image='bar' x='600' y='160' progress='0.25'/>
        <ProgressBar image='bar' x='600' y='200' progress='0.75' align='right'/>
        <ProgressBar image='column' x='840' y='160' progress='0.5' align='top'/>
        <ColorLayer rect='20,360,300,100' color='0,160,0,255'/>
        <Layer x='340' y='360' width='260' height='200'><Layout>
            <Sprite image='atlas' cell='3' x='0' y='0'/>
            <Sprite image='atlas' cell='4' x='120' y='60'/>
        </Layout></Layer>
        <FlowPanel layoutnew='' x='20' y='500' size='330,200' flow_dir='h'>
            <Sprite image='atlas' cell='0'/>
            <Sprite image='atlas' cell='6'/>
            <Sprite image='atlas' cell='7'/>
            <Sprite image='atlas' cell='1'/>
        </FlowPanel>
        <CustomDrawLayer name='custom' x='700' y='400' size='100,100'/>
    </DisplayObject>)",
                          "golden_shapes.png", &callback));
}

TEST_F(DrawablesGolden, TextPanel)
{
    // The font must be set before DrawPanel, which asks the library for it by name. The path is
    // absolute, so the test fails at the next line on a machine without this font there.
    library.font.reset(fonts->CreateFontRenderer("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24));
    ASSERT_TRUE(library.font && library.font->IsLoaded());
    library.font->SetSmoothing(false);
    // The first two text areas have a filled rectangle of the same position and size behind them,
    // which makes their alignment inside the box visible in the golden image.
    EXPECT_TRUE(DrawPanel(R"(<DisplayObject size='1024,768'>
        <FillRect x='20' y='20' size='400,200' bgcolor='40,40,80,255'/>
        <TextArea layoutnew='' x='20' y='20' size='400,200' font='dejavu' align='top,left'
            text='Match three gems of one colour to clear them from the board.'/>
        <FillRect x='460' y='20' size='300,100' bgcolor='80,40,40,255'/>
        <TextArea layoutnew='' x='460' y='20' size='300,100' font='dejavu' align='center' text='Centred'/>
        <TextArea layoutnew='' x='460' y='140' size='300,100' font='dejavu' align='bottom,right' text='Bottom right'/>
        <Label layoutnew='' x='20' y='260' size='200,40' font='dejavu' auto_scale='1' text='A label that shrinks to fit its box'/>
        <TextArea layoutnew='' x='20' y='320' size='600,60' font='dejavu' color='255,200,0,255' text='Yellow text'/>
    </DisplayObject>)",
                          "golden_text.png"));
}
