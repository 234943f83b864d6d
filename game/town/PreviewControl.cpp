/*
 * Shows one child picture at a time by switching alpha. Init maps the numbered children to stages,
 * and SetStage hides the old stage's picture before showing the new one.
 */
#include "game/town/PreviewControl.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/shell/UpdateFrameScope.h"

bool ReadStageNumber(const KString& name, int& number)
{
    // Six digits at most keep the value within 999999, so it cannot overflow; on failure `number`
    // stays untouched.
    if (name.empty() || name.size() > 6)
        return false;
    int value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    number = value;
    return true;
}

void PreviewControl::Init()
{
    m_pictures.clear();
    for (const OpalAnimation::ChildEntry& entry : GetChildren()) {
        if (entry.child == nullptr)
            continue;
        int number = 0;
        if (!ReadStageNumber(entry.child->GetName(), number) || number < 1) {
            Opal::LogPrintf("GAME: PreviewControl '%s': picture '%s' is no stage number from 1; not shown",
                            GetName().c_str(), entry.child->GetName().c_str());
            entry.child->SetAlpha(0.0f);
            continue;
        }
        m_pictures[number - 1] = entry.child;
    }
    for (auto& [key, picture] : m_pictures)
        picture->SetAlpha(0.0f);
    // Keys start at 0, so -1 matches no picture and SetStage has nothing to hide.
    m_stage = -1;
    SetStage(0);
}

void PreviewControl::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    // The defaulted copy constructor copied pointers to the source's pictures; Init collects the
    // copy's own.
    m_pictures.clear();
}

void PreviewControl::SetStage(int stage)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a preview is used on the update thread only");
    if (const auto it = m_pictures.find(m_stage); it != m_pictures.end())
        it->second->SetAlpha(0.0f);
    if (const auto it = m_pictures.find(stage); it != m_pictures.end())
        it->second->SetAlpha(1.0f);
    m_stage = stage;
}
