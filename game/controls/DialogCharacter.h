#pragma once

// The animated character a dialog may hold (type "Shaman"): windows start it
// when their dialog first shows and stop it, with its leaving animation,
// when they close. The character class implements this; a dialog without
// one works the same.
class DialogCharacter {
public:
    virtual ~DialogCharacter() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};
