#pragma once

// What the drawing context, images and fonts need of the application shell
// and the resource library, as narrow interfaces. The shell's application
// object (`Opal::OpalAppBase`), the resource library (`Opal::Library`) and the
// shared image repository implement them; the application object installs
// itself with SetAppServices at start-up, and tests install doubles.

#include "engine/math/Matrix4.h"
#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"

class KRenderSystem;
class KShaderProgram;

namespace Opal {

class Image;
class Font;

// The resource library's image services.
class ImageLibrary {
public:
    virtual ~ImageLibrary() = default;
    // Expands a leading "~/" or "~\" to the library's current folder and
    // %NAME% segments through its folder aliases; other text unchanged.
    virtual KString ResolvePath(const KString& path) = 0;
    // The image of that name (ASCII case ignored) in this library or its
    // parents; an empty item, after the log line
    // "ERROR: Opal::Library::GetImage: '%s' not found", when absent.
    virtual SharedItem<Image> GetImage(const KString& name) = 0;
};

// The shared image repository: one image per (path, variant).
class SharedImageSource {
public:
    virtual ~SharedImageSource() = default;
    // Finds or creates the entry under the repository's lock; a new entry
    // gets an empty image that the caller describes and loads.
    virtual SharedItem<Image> GetSharedImage(const KString& path, const KString& variant, bool* created) = 0;
    // Finds or creates the entry under the repository's lock; a new entry is
    // loaded from the path with the flags (a path starting with '!' gets an
    // empty image). *created, when given, tells whether it was new.
    virtual SharedItem<Image> LoadSharedImage(const KString& path, const KString& variant, int flags, bool* created,
                                              int extra) = 0;
};

// The process-wide application object as seen from the drawing code.
class AppServices {
public:
    virtual ~AppServices() = default;
    // True once the application window exists.
    virtual bool HasWindow() = 0;
    // The window's render system; none before the window opens.
    virtual KRenderSystem* GetRenderSystem() = 0;
    // With `recompute`, recomputes the screen transform from the window and
    // game sizes (and resets the main drawing context); when `matrix` is
    // given, copies the current screen transform into it.
    virtual void UpdateScreenScale(Matrix4* matrix, bool recompute) = 0;
    // The font manager's default font; none without one.
    virtual Font* GetDefaultFont() = 0;
    // The font manager's shared colour-matrix program (built-in shader 9),
    // created on first use; none when the device has no shaders.
    virtual KShaderProgram* GetColorMatrixProgram() = 0;
    // None until the shell creates the repository.
    virtual SharedImageSource* GetSharedImageSource() = 0;
};

// The installed application object; none until the shell installs one.
AppServices* GetAppServices();
void SetAppServices(AppServices* services);

// The render system of the application's window, or none.
KRenderSystem* GetAppRenderSystem();

}  // namespace Opal
