#pragma once

// Where the board's painter gets its pictures by name. Implemented by the
// resource library's image lookup (Opal::Library::GetImage); a name it does
// not hold answers null and draws nothing.

#include <string>

namespace Opal {
class Image;
}

class BoardImageSource {
public:
    virtual ~BoardImageSource() = default;
    virtual Opal::Image* GetImage(const std::string& name) = 0;
    // A name that will be asked for later: a source that keeps what it finds
    // makes room for it now, so that the first GetImage of it stores nothing
    // new. It is not looked up yet.
    virtual void Expect(const std::string& /*name*/) {}
};
