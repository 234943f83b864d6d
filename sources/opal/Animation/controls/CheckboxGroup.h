#pragma once

// A plain display object that makes the check boxes inside it a radio group:
// Init (after loading) collects every Checkbox of its subtree once, checks
// the first without notifying and listens to all of them; a member that
// flips is selected (and, clicked while checked, is checked again at once,
// so the user cannot switch a member off). The selection is reported to the
// group's own listener, which a clone keeps. Right after Init no member is
// `selected`: GetSelectedName answers "" until a click or Select. Registered
// as "CheckboxGroup".

#include <vector>

#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class CheckboxGroup : public OpalAnimation::DisplayObject, public CheckboxListener {
public:
    CheckboxGroup();
    // Keeps the group listener; members and selection start empty.
    CheckboxGroup(const CheckboxGroup& other);

    KString GetTypeName() const override { return "CheckboxGroup"; }
    void Init() override;
    virtual CheckboxListener* GetListener() const { return group_listener; }
    virtual void SetListener(CheckboxListener* listener) { group_listener = listener; }

    void OnCheckboxChanged(Checkbox* checkbox, bool state) override;

    // Checks the member and unchecks the others; with notify the group
    // listener hears the member with state true.
    void Select(Checkbox* member, bool notify);
    // The first member of that name (ASCII case ignored) is selected; false
    // when none matches (nothing changes).
    bool SetCheckedByName(const KString& memberName, bool notify);
    KString GetSelectedName() const;
    const std::vector<Checkbox*>& GetMembers() const { return members; }

private:
    std::vector<Checkbox*> members;
    Checkbox* selected = nullptr;
    CheckboxListener* group_listener = nullptr;
};

// Documents create CheckboxGroup by the name "CheckboxGroup".
static const OpalAnimation::CDisplayObjectConcreteCreator<CheckboxGroup> kCheckboxGroupCreator("CheckboxGroup", 0);

}  // namespace Opal
