/*
 * Hands staged bytes on to the output buffer and lets bulk data bypass the staging area, moving
 * the staged bytes first so the order stays.
 */
#include "sources/opal/document/StagedOutput.h"

#include "sources/opal/buffer/Buffer.h"

namespace Opal {

void StagedOutput::MoveOut()
{
    if (m_count > 0 && m_target) {
        m_target->WriteBytes(reinterpret_cast<const unsigned char*>(m_area), static_cast<int>(m_count));
    }
    m_count = 0;
}

void StagedOutput::PutDirect(const void* data, size_t size)
{
    MoveOut();
    if (size > 0 && m_target)
        m_target->WriteBytes(static_cast<const unsigned char*>(data), static_cast<int>(size));
}

}  // namespace Opal
