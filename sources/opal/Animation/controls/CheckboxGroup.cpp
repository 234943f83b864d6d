/*
 * Keeps a set of check boxes exclusive by rewriting the state of all members whenever one of them
 * reports a change. That report arrives in OnCheckboxChanged, whose state argument is ignored, and
 * Select then sets the members and passes the news to the group listener, by name first and then
 * by pointer.
 */
#include "sources/opal/Animation/controls/CheckboxGroup.h"

namespace Opal {

CheckboxGroup::CheckboxGroup()
{
    AddTypeName("CheckboxGroup");
}

CheckboxGroup::CheckboxGroup(const CheckboxGroup& other)
    : OpalAnimation::DisplayObject(other), CheckboxListener(other), group_listener(other.group_listener)
{}

void CheckboxGroup::Init()
{
    members.clear();
    selected = nullptr;
    ObjectList found;
    GetChildrenOfType("Checkbox", found, true);
    for (std::size_t i = 0; i < found.size(); ++i) {
        auto* member = dynamic_cast<Checkbox*>(found[i]);
        if (member == nullptr)
            continue;
        // The list is still empty for the first box found, so that one is checked and later ones
        // are not; push_back has to stay after this.
        member->SetChecked(members.empty(), false);
        member->SetListener(this);
        members.push_back(member);
    }
}

void CheckboxGroup::OnCheckboxChanged(Checkbox* checkbox, bool)
{
    Select(checkbox, true);
}

void CheckboxGroup::Select(Checkbox* member, bool notify)
{
    // A null member unchecks the whole group and reports nothing.
    for (Checkbox* m : members)
        m->SetChecked(m == member, false);
    selected = member;
    if (notify && group_listener != nullptr && member != nullptr) {
        CheckboxListener* listener = group_listener;
        listener->OnCheckboxChangedByName(member->GetName(), true);
        listener->OnCheckboxChanged(member, true);
    }
}

bool CheckboxGroup::SetCheckedByName(const KString& memberName, bool notify)
{
    for (Checkbox* m : members) {
        if (KString::compareNoCaseAscii(m->GetName().c_str(), memberName.c_str()) == 0) {
            Select(m, notify);
            return true;
        }
    }
    return false;
}

KString CheckboxGroup::GetSelectedName() const
{
    return selected != nullptr ? selected->GetName() : KString();
}

}  // namespace Opal
