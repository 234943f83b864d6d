/*
 * Keeps an entry per picture name, so the library is asked on first use only.
 */
#include "game/boardview/LibraryBoardImages.h"

#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

Opal::Image* LibraryBoardImages::GetImage(const std::string& name)
{
    if (m_library == nullptr || name.empty())
        return nullptr;
    Entry& entry = m_images[name];
    if (!entry.lookedUp) {
        entry.image = m_library->GetImage(KString(name.c_str()));
        // Set even when nothing was found, so a missing picture is not asked for again.
        entry.lookedUp = true;
    }
    return entry.image.Get();
}

void LibraryBoardImages::Expect(const std::string& name)
{
    if (m_library != nullptr && !name.empty())
        m_images.try_emplace(name);
}
