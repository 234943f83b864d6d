#pragma once

// The distributor pictures, managed as "Branding": it opens
// "screens/branding/layout", opens the branding archive (the layout's text
// property "BrandingFile", default "branding.zip", beside the program) on
// its own, reads its list and shows its pictures one after the other on the
// layout's "BrandingLayer" (a CustomDrawLayer), each with its effect list.
// A click or any key plays "ForceHide" on the layer; the next picture comes
// when a list on the layer has finished. The screen pops itself when the
// list is exhausted, at once when there is none.
//
// The layout's bool property "CheckImages" (default true) asks for each
// picture's signature (BrandingList.h) to match its file.

#include <memory>

#include "game/screens/ScreenWidgetStretch.h"
#include "game/startup/BrandingList.h"

namespace Opal {
class ImageBase;
}

class BrandingScreen : public ScreenWidgetStretch {
public:
    BrandingScreen();
    ~BrandingScreen() override;

    void OnInit() override;
    void OnCleanup() override;
    void Tick() override;
    void KeyDown(int keyCode) override;
    void MouseDown(int x, int y, int code, int clicks) override;

    // "Change" (ASCII case ignored): the next entry; other scripts are
    // ignored.
    void RunScript(const KString& script, OpalAnimation::DisplayObject* target);
    // Draws the current picture by its entry's stretch.
    void DrawPicture(Opal::Graphics* graphics);

    bool HasPicture() const { return m_picture != nullptr; }
    bool IsFinished() const { return m_finished; }

private:
    bool LoadEntry(const BrandingEntry& entry, const KString& fileName);
    void Skip();
    // Plays the list on the layer, then "Change" once everything on the
    // layer has finished.
    void PlayOnLayer(const KString& list);
    OpalAnimation::DisplayObject* Layer();
    KString PropertyText(const char* name, const char* fallback);

    BrandingArchive m_archive;
    BrandingSequence m_sequence;
    std::unique_ptr<Opal::ImageBase> m_picture;
    bool m_hiding = false;
    bool m_finished = false;
};
