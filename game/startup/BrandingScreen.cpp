/*
 * Shows the archive's pictures one after another and then leaves the screen. The loop runs through
 * the layer's mutators: "Change" loads a picture and plays its effect, and behind the effect waits
 * a step that runs "Change" again. A key or mouse press swaps the running effect for "ForceHide",
 * which ends in the same step. When no entry is left the sequence empties itself, and Tick sees
 * that and pops the screen.
 */
#include "game/startup/BrandingScreen.h"

#include <cmath>

#include "engine/files/KPathRules.h"
#include "engine/system/KLog.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/MutatorLambda.h"
#include "game/screens/StringCompare.h"
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"

BrandingScreen::BrandingScreen() = default;
BrandingScreen::~BrandingScreen() = default;

KString BrandingScreen::PropertyText(const char* name, const char* fallback)
{
    return HasProperties() ? GetProperties()->GetStringOr(name, fallback) : KString(fallback);
}

OpalAnimation::DisplayObject* BrandingScreen::Layer()
{
    OpalAnimation::DisplayObject* layer = FindChild("BrandingLayer");
    // An object of that name but of another type counts as no layer.
    return layer != nullptr && layer->IsA("CustomDrawLayer") ? layer : nullptr;
}

void BrandingScreen::OnInit()
{
    OpenFile("screens/branding/layout");
    LoadLibrary(true);
    InitAll();
    m_picture.reset();
    m_finished = false;
    if (auto* layer = dynamic_cast<OpalAnimation::CustomDrawLayer*>(Layer()))
        layer->SetCallback(std::make_unique<OpalAnimation::MakeCustomDrawLayerCallback<BrandingScreen>>(
            this, &BrandingScreen::DrawPicture));
    const KString archive = PropertyText("BrandingFile", "branding.zip");
    std::vector<BrandingEntry> entries;
    // The archive's own name can come from a property, so it must pass the same test as the names
    // inside before it is joined to the game folder.
    if (IsAcceptableBrandingName(archive)) {
        const KString path = KPathRules::checkRead((KPathRules::getGameFolder() + "/" + archive).c_str());
        // A missing archive is no error: there is simply nothing to show.
        if (!path.empty() && m_archive.Open(path))
            entries = ReadBrandingList(m_archive);
    }
    m_sequence.Reset(std::move(entries));
    // Starts the chain with the first picture. With no entries this call leaves the sequence
    // empty, and the next Tick pops the screen.
    RunScript("Change", Layer());
}

void BrandingScreen::OnCleanup()
{
    m_archive.Close();
    m_picture.reset();
    RemoveAllChildren(true);
    ResetLibrary();
}

void BrandingScreen::RunScript(const KString& script, OpalAnimation::DisplayObject*)
{
    if (Opal::StringCompare(script, "Change") != 0)
        return;
    // Dropped before the search, so nothing is drawn once the list has run out.
    m_picture.reset();
    const int index = m_sequence.Next(
        GetLanguage(), [this](const KString& name) { return m_archive.Exists(name); },
        [this](const BrandingEntry& entry, const KString& name) { return LoadEntry(entry, name); });
    if (index < 0)
        return;
    // The entry's own effect wins over the "DefaultEffect" property, and "Default" serves when
    // neither is given.
    KString effect = PropertyText("DefaultEffect", "Default");
    if (!m_sequence.Current()->effect.empty())
        effect = m_sequence.Current()->effect;
    PlayOnLayer(effect);
    // The new picture may be skipped again.
    m_hiding = false;
}

bool BrandingScreen::LoadEntry(const BrandingEntry& entry, const KString& fileName)
{
    std::vector<uint8_t> bytes;
    if (!m_archive.Read(fileName, bytes))
        return false;
    auto picture = std::make_unique<Opal::ImageBase>();
    // A zero width must not get through, as DrawPicture divides by it when it zooms.
    if (!picture->SetCompressedBits(bytes.data(), static_cast<int>(bytes.size())) || picture->GetWidth() == 0 ||
        picture->GetHeight() == 0)
        return false;
    // Checking is on unless the property turns it off. The signature covers the file's bytes as
    // stored in the archive, not the decoded pixels.
    const bool check = !HasProperties() || GetProperties()->GetBoolean("CheckImages", true);
    if (check && BrandingSignature(bytes, BrandingSignatureSeed()) != entry.signature)
        return false;
    // Set only after every test has passed, so a refused entry leaves no picture behind and the
    // sequence tries the next one.
    m_picture = std::move(picture);
    return true;
}

void BrandingScreen::PlayOnLayer(const KString& list)
{
    OpalAnimation::DisplayObject* layer = Layer();
    if (layer == nullptr)
        return;
    (void)PlayMutatorList(layer, list, false, false);
    // The next picture once everything playing on the layer has ended.
    layer->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.0f, true), false);
    layer->AddMutator(std::make_unique<MutatorLambda>([this, layer] { RunScript("Change", layer); }), false);
}

void BrandingScreen::Tick()
{
    // An empty sequence stays empty on later ticks, so m_finished keeps the screen from being
    // popped twice.
    if (m_sequence.IsEmpty() && !m_finished) {
        m_finished = true;
        if (manager != nullptr)
            manager->Pop();
    }
}

void BrandingScreen::Skip()
{
    OpalAnimation::DisplayObject* layer = Layer();
    // A second press while the picture is already hiding is ignored; otherwise each press would
    // start "ForceHide" anew.
    if (layer == nullptr || m_hiding)
        return;
    // Clearing also removes the queued "Change" step. PlayOnLayer puts a new one behind
    // "ForceHide"; without it the chain would stop here.
    layer->ClearMutators(false);
    PlayOnLayer("ForceHide");
    m_hiding = true;
}

void BrandingScreen::KeyDown(int)
{
    Skip();
}

void BrandingScreen::MouseDown(int, int, int, int)
{
    Skip();
}

void BrandingScreen::DrawPicture(Opal::Graphics* graphics)
{
    const BrandingEntry* entry = m_sequence.Current();
    if (graphics == nullptr || m_picture == nullptr || entry == nullptr)
        return;
    // The game size is used when it is set; at zero or below, this screen's own size stands in.
    const float width = Opal::GetScreenScale().gameWidth > 0.0f ? Opal::GetScreenScale().gameWidth : GetWidth();
    const float height = Opal::GetScreenScale().gameHeight > 0.0f ? Opal::GetScreenScale().gameHeight : GetHeight();
    const float w = static_cast<float>(m_picture->GetWidth());
    const float h = static_cast<float>(m_picture->GetHeight());
    switch (entry->stretch) {
    case 0: graphics->DrawImage(m_picture.get(), std::floor(width * 0.5f), std::floor(height * 0.5f), true); break;
    case 1: graphics->DrawImageSized(m_picture.get(), 0.0f, 0.0f, width, height, false); break;
    default: {
        // Enlarges to the screen's width but never shrinks: on a width of 1024, a 512x300 picture
        // gets a = 2 and is drawn at 1024x600, while one 2048 wide keeps a = 1 and its own size.
        // Height plays no part in the factor.
        const float a = width > w ? width / w : 1.0f;
        graphics->DrawImageSized(m_picture.get(), std::floor(width / 2), std::floor(height / 2), w * a, h * a, true);
        break;
    }
    }
}
