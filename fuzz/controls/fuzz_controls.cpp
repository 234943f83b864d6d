// A screen of every control class, plus an arbitrary document read beside
// it, driven by an arbitrary event script through the widget manager:
// pointer, wheel, keys and characters with modifier keys, clipboard texts,
// ticks, frame updates with drawing, the spring scroller, dialogs opened
// and closed, and direct values (also NaN and infinities) set on sliders,
// scroll bars and lists.
//
// Input: one byte choosing the document form (XML, xjsn, UBJ), two bytes of
// document length, the document, then 4-byte events (op, a, b, c).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/controls/EditWidget.h"
#include "sources/opal/Animation/controls/ListListeners.h"
#include "sources/opal/Animation/controls/ListWidget.h"
#include "sources/opal/Animation/controls/ScrollbarWidget.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/controls/SpringScrollerController.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestAtlas.h"
#include "tests/support/opal/TestTextInputHost.h"

namespace {

// The event script looks controls up by these names, and a renamed one is skipped without an
// error. The sizes set up edge cases: the slider "zero" has no width, the list's items add up to
// 170 in a height of 100, and "content" is 700 high in a panel of 200, so both have something to
// scroll.
const char kScreen[] = R"(<DisplayObject name='screen' width='1024' height='768'>
  <Button name='ok' x='10' y='10' width='100' height='30'/>
  <CheckboxGroup name='radio' x='10' y='50' width='300' height='30'>
    <Checkbox name='r1' width='30' height='30'/><Checkbox name='r2' x='40' width='30' height='30'/>
  </CheckboxGroup>
  <Checkbox name='single' x='10' y='90' width='30' height='30' checkondown='false'/>
  <Slider name='volume' x='10' y='130' width='200' height='20'><FillRect tags='thumb' width='20' height='20'/>
    <FillRect tags='fill' height='20'/><ProgressBar width='200' height='20'/></Slider>
  <Slider name='zero' x='10' y='160' width='0' height='20' horiz='false'/>
  <Scrollbar name='bar' x='300' y='10' width='20' height='200'>
    <Button name='up' width='20' height='20'/><Button name='down' y='180' width='20' height='20'/>
    <Slice9 tags='thumb' width='20'/></Scrollbar>
  <EditBox name='edit' x='400' y='10' width='200' height='30' max_chars='40'/>
  <EditBox name='narrow' x='400' y='50' width='60' height='30' max_width='45'/>
  <ListWidget name='list' x='400' y='100' width='200' height='100' prototype='Label' color='red'>
    <Scrollbar name='listbar' x='190' width='10' height='100'/>
    <ListItems><Label name='head' height='20'/><li name='a' height='30'/><li name='b' height='30'/>
      <li name='c' height='30'/><li name='d' height='30'/><li name='e' height='30'/></ListItems></ListWidget>
  <DisplayObject name='panel' x='650' y='10' width='300' height='200' clip_children='1'>
    <DisplayObject name='content' width='300' height='700'/>
    <ScrollView/><Scrollbar name='springbar' x='290' width='10' height='200'/>
  </DisplayObject>
  <Dialog name='dlg' x='100' y='300' width='300' height='200' modal='false'>
    <Button name='close' x='10' y='150' width='80' height='30'/></Dialog>
</DisplayObject>)";

// Four of the eight values of a % 8 give NaN, the infinities and 1e30; the others give a moderate
// number of either sign. With a = 4 and b = 74 it is (74 - 64) * 4 / 5 = 8. The divisor is at
// least 5 on that path, so results stay between -51.2 and 152.8.
float FuzzFloat(uint8_t a, uint8_t b)
{
    switch (a % 8) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return 1e30f;
    default: return (static_cast<float>(b) - 64.0f) * 4.0f / static_cast<float>(1 + a % 16);
    }
}

// Null when the name is not found or belongs to another class. The second test matters because the
// document read from the input may reuse a name of the fixed screen.
template <class T>
T* Find(OpalAnimation::DisplayObject* root, const char* name)
{
    return dynamic_cast<T*>(root->FindChild(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The recorder and the font outlive a single input, while the text input host and the widgets
    // are made afresh, so no held keys or clipboard text carry over.
    static testsupport::RecordingGraphics graphics;
    static std::unique_ptr<Opal::FontRenderer> font = testsupport::MakeFixedFont(nullptr);
    testsupport::TestTextInputHost host;

    auto manager = std::make_unique<Opal::WidgetManager>();
    manager->SetWidth(1024.0f);
    manager->SetHeight(768.0f);
    // The size leaves out the literal's terminating zero. This document is fixed, so a failure to
    // read it is a defect and traps, unlike a failure on the input's own document below.
    std::unique_ptr<OpalAnimation::DisplayObject> screen = OpalAnimation::ReadDisplayObjectBytes(
        reinterpret_cast<const unsigned char*>(kScreen), sizeof kScreen - 1, Opal::DOMDOC_XML, nullptr);
    if (!screen)
        __builtin_trap();
    OpalAnimation::DisplayObject* root = screen.get();
    manager->AddChild(std::move(screen));

    size_t at = 0;
    // With fewer than three bytes there is no document, and no events either, since an event needs
    // four.
    if (size >= 3) {
        const int form = data[0] % 3;
        // The length is little-endian and cut to what is left: bytes 0x10, 0x01 ask for 272, but
        // an input of 100 bytes gives 97 and leaves no events.
        const size_t length = std::min<size_t>(size - 3, data[1] | (static_cast<size_t>(data[2]) << 8));
        if (length > 0) {
            std::unique_ptr<OpalAnimation::DisplayObject> extra =
                OpalAnimation::ReadDisplayObjectBytes(data + 3, length, form, nullptr);
            if (extra)
                root->AddChild(std::move(extra));
        }
        // The document's bytes are skipped even when they could not be read, so the events start
        // at the same place either way.
        at = 3 + length;
    }
    // Comes after the extra document is added, so that its controls get the font too. The static
    // unique_ptr remains the font's owner.
    root->SetFontRecursive(Opal::SharedItem<Opal::Font>(font.get(), false));
    root->InitAll();

    Opal::ListListener_SelectionManager selection(nullptr);
    Opal::SpringScrollerController spring;
    if (auto* list = Find<Opal::ListWidget>(root, "list")) {
        list->SetListener(&selection);
        selection.SetList(list);
    }
    if (OpalAnimation::DisplayObject* panel = root->FindChild("panel"))
        spring.Attach(panel, root->FindChild("content"));
    // The dialog leaves the screen's tree for the manager's dialog list, where the last case of
    // the script finds it to close it.
    if (auto* dialog = Find<Opal::Dialog>(root, "dlg")) {
        root->RemoveChild(dialog);
        manager->AddDialog(dialog);
    }

    Opal::EventListener& events = manager->Events();
    for (; at + 4 <= size; at += 4) {
        const uint8_t op = data[at];
        const uint8_t a = data[at + 1];
        const uint8_t b = data[at + 2];
        const uint8_t c = data[at + 3];
        // Spreads a byte over the screen and slightly past its top left edge: x runs from -8 to
        // 1012, y from -8 to 757. With a = 5 and b = 7 the point is (12, 13), inside the button
        // "ok".
        const int x = a * 4 - 8;
        const int y = b * 3 - 8;
        static const int kCodes[] = {1, -1, 3, 2, -2};
        switch (op % 16) {
        case 0: events.MouseMove(x, y); break;
        case 1: events.MouseDown(x, y, kCodes[c % 5]); break;
        case 2: events.MouseUp(x, y, kCodes[c % 3]); break;
        // The signed remainder gives steps from -3 to 3, zero included: c = 0xFD is -3.
        case 3: events.MouseWheel(static_cast<int8_t>(c) % 4); break;
        // Bytes below 0x80 are sent as they are; the rest become characters from 1024 to 1913,
        // beyond ASCII.
        case 4: events.KeyChar(c < 0x80 ? c : 0x80 + c * 7); break;
        case 5: events.KeyDown(c % 101); break;
        case 6: events.KeyUp(c % 101); break;
        case 7:
            // The held keys are replaced, not added to. Bit k % 4 of c decides each key, so 5 and
            // 9 share bit 1: c = 2 holds both, c = 5 holds 6 and 8.
            host.held.clear();
            for (int k : {5, 6, 8, 9})
                if ((c >> (k % 4)) & 1)
                    host.held.insert(k);
            break;
        case 8: {
            // The next bytes of the script as clipboard text.
            const size_t n = std::min<size_t>(c % 32, size - at - 4);
            // The text is not consumed: the same bytes run as events afterwards. Going through
            // c_str() ends it at the first zero byte.
            host.clipboard = std::string(reinterpret_cast<const char*>(data + at + 4), n).c_str();
            break;
        }
        case 9: events.Update(); break;
        case 10:
            events.UpdateF(0.016f);
            spring.Update(static_cast<float>(c) / 1000.0f);
            // The recorder is shared by the whole run, so it is emptied before each drawing to
            // keep it from growing.
            graphics.device.clearRecord();
            events.Draw(graphics.get());
            break;
        case 11:
            if (auto* s = Find<Opal::Slider>(root, c % 2 ? "volume" : "zero"))
                s->SetValue(FuzzFloat(a, b), true);
            break;
        case 12:
            if (auto* bar = Find<Opal::ScrollbarWidget>(root, "bar")) {
                // The values go in unclamped and in any order, so the bar may meet a NaN maximum
                // or a page larger than its range.
                switch (c % 4) {
                case 0: bar->SetMaximum(FuzzFloat(a, b)); break;
                case 1: bar->SetPageSize(FuzzFloat(a, b)); break;
                case 2: bar->SetValue(FuzzFloat(a, b)); break;
                default: bar->SetThumbPosition(FuzzFloat(a, b)); break;
                }
            }
            break;
        case 13:
            if (auto* list = Find<Opal::ListWidget>(root, "list")) {
                if (c % 3 == 0) {
                    list->ScrollTo(FuzzFloat(a, b));
                } else if (c % 3 == 1) {
                    list->Rebuild();
                } else {
                    Opal::ListWidget::ItemBatch batch(list);
                    // Adds 0 to 19 items, so an empty batch is created too, and the texts start
                    // from "0" again in each batch.
                    for (int i = 0; i < a % 20; ++i)
                        batch.Add(std::to_string(i).c_str());
                    batch.Create(b % 2 ? "height=25" : "");
                }
            }
            break;
        case 14:
            if (auto* edit = Find<Opal::EditWidget>(root, c % 2 ? "edit" : "narrow")) {
                // Focus is set directly, so the script reaches text editing without first having
                // to hit the box with a click.
                manager->SetFocus(edit);
                edit->SetPasswordChar(a % 3 == 0 ? '*' : 0);
            }
            break;
        default:
            // The check is needed because front() on an empty list is undefined, and the script
            // may ask for more closings than there are dialogs.
            if (!manager->GetDialogs().empty())
                manager->RemoveDialog(manager->GetDialogs().front(), true, true);
            break;
        }
    }
    // The scroller and the selection listener are locals tied to widgets the manager owns, so both
    // ties are cut while those widgets still exist.
    spring.Detach();
    if (auto* list = Find<Opal::ListWidget>(root, "list"))
        list->SetListener(nullptr);
    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XML));
    // Must come before the manager is reset, since root belongs to it. The text is dropped; the
    // aim is to run the writer over whatever state the script left.
    root->WriteDOM(writer.get(), "name");
    writer->Flush();
    // Destroys the widgets while host, selection and spring are still alive. Left to scope exit,
    // the last two, declared after the manager, would go first.
    manager.reset();
    return 0;
}
