#pragma once

// What the particle kit throws when a library, a file or a texture cannot be
// made. The message is the whole text the program logs; loaders catch it at
// their boundary (PyroLibrary::Load) and go on without the file.

#include <stdexcept>
#include <string>

namespace PyroParticles {

class CPyroException : public std::runtime_error {
public:
    explicit CPyroException(const std::string& message) : std::runtime_error(message) {}
    // printf-style message.
    static CPyroException Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    const char* GetMessage() const { return what(); }
};

namespace PyroGraphics {

// A failure of the graphics device while the kit makes textures or buffers.
class CPyroGraphicsException : public CPyroException {
public:
    using CPyroException::CPyroException;
};

}  // namespace PyroGraphics

// The texts the kit throws with (the numbers and names are filled in).
namespace PyroErrors {
inline constexpr const char* kBadId = "Invalid .pyro file ID";
inline constexpr const char* kOldVersion = "File was saved using old Pyro editor. Please, update this .pyro file.";
inline constexpr const char* kNewVersion =
    "File was saved using new Pyro editor. Please, make sure your are using SDK from the same distribution.";
inline constexpr const char* kCorrupted = "Invalid or corrupted .pyro file ";
inline constexpr const char* kShortRead = "Archive serialization error: Cannot read %d bytes, %d readed";
inline constexpr const char* kMeshBuffer = "Unable to create mesh vertex buffer";
inline constexpr const char* kMeshBitmap = "Can't create mesh bitmap";
inline constexpr const char* kShapeBitmap = "Can't create shape bitmap for shape '%s'";
inline constexpr const char* kShapeTexture = "Can't create shape texture for shape '%s'";
inline constexpr const char* kSetSize = "You must call SetSize for encoded bitmaps during creation of texture";
inline constexpr const char* kIncompatible = "Incompatible Pyro.dll and SDK version (DLL = %d.%d.%d, SDK = %d.%d.%d)";
}  // namespace PyroErrors

}  // namespace PyroParticles
