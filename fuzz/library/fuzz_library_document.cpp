// Reads arbitrary bytes as a library document (the first byte picks the
// form: xml, xjsn or ubj) into a library, through every element handler,
// then loads it blocking on this thread (the loader's work items run here
// against silent sound managers and a missing render device) and lets it go.
// A small game folder holds documents that imports, string maps and custom
// libraries may reach, including one that imports itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/files/KPathRules.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundNoSound.h"

namespace {

class SilentHost : public Opal::SoundHost {
public:
    bool HasWindow() override { return false; }
    Opal::SoundManager* GetSoundManager() override { return &sounds; }
    Opal::MusicManager* GetMusicManager() override { return &music; }
    int GetSample(const char*) override { return -1; }
    int GetStream(const char*) override { return -1; }
    std::vector<KString> GetSampleExportNames() override { return {}; }
    void ShowMessageBox(const KString&, const KString&) override {}
    std::uint32_t GetTime() override { return 0; }

    Opal::SoundManager_NoSound sounds;
    Opal::MusicManager_NoSound music;
};

void WriteFile(const std::filesystem::path& path, const char* text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

bool Setup()
{
    char pattern[] = "/tmp/veltra-fuzz-library-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr)
        return false;
    const std::filesystem::path game(root);
    WriteFile(game / "a.xml",
              "<Library><Import path='b.xml'/><StringMap><String id='a'>A</String></StringMap>"
              "<Group prefix='p' dir='sub/'><Sample path='s.wav' export='s'/></Group></Library>");
    WriteFile(game / "b.xml",
              "<Library src='a.xml'><MutatorList export='m'><mutWait time='1'/></MutatorList>"
              "</Library>");
    WriteFile(game / "self.xml", "<Library path='self.xml'/>");
    WriteFile(game / "map.xml", "<StringMap src='map.xml'><String id='x'>&amp;</String></StringMap>");
    KPathRules::setGameFolder(root);
    OpalAnimation::RegisterAnimationMutators();
    static SilentHost host;
    Opal::SetSoundHost(&host);
    static Opal::SharedImageRepository images;
    Opal::SetSharedImageRepository(&images);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    if (!ready || size == 0)
        return 0;
    std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(data + 1, size - 1, data[0] % 3));
    if (!doc)
        return 0;
    {
        Opal::Library parent;
        Opal::Library library(&parent);
        const Opal::DOMNodeIterator root = doc->GetRoot();
        for (const Opal::DOMNodeIterator& e : Opal::Children(root))
            if (e.GetType() == Opal::DOMNODE_ELEMENT)
                library.ParseDOM(e, KString(), KString());
        library.Load(true);
        KString text;
        static_cast<void>(library.GetString("a", text));
        static_cast<void>(library.GetMutatorList("m"));
        library.Clear();
    }
    if (Opal::SharedImageRepository* images = Opal::GetSharedImageRepository())
        images->PurgeUnused(false);
    return 0;
}
