#include "game/boardview/LibraryBoardImages.h"

#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

Opal::Image* LibraryBoardImages::GetImage(const std::string& name)
{
    if (m_library == nullptr || name.empty())
        return nullptr;
    auto found = m_images.find(name);
    if (found == m_images.end())
        found = m_images.emplace(name, m_library->GetImage(KString(name.c_str()))).first;
    return found->second.Get();
}
