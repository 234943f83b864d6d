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
};
