// The link between the OpenGL back end and the game window: the window
// services know back ends only through the factory and preparation they are
// given, so the window component never depends on this one.

#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/window/KWindowServices.h"

namespace {

KRenderSystem* makeRenderSystemGL()
{
    return new KRenderSystemGL();
}

// SDL fixes the visual when it makes the window: the multisample probe (or
// what an earlier start's probe found) and the attributes must come first.
void prepareGLWindow(const KRenderSystemFields& fields)
{
    KRenderSystemGL::prepareWindow(fields.requestFlags, true, KSystem::takeKnownMultisampleSamples());
    KSystem::setChosenMultisampleSamples(KRenderSystemGL::getPreparedSamples());
}

}  // namespace

void KRenderSystemGL::registerWithWindow()
{
    KSystem::setRenderSystemFactory(K_RENDER_OPENGL, &makeRenderSystemGL);
    KSystem::setWindowPreparation(K_RENDER_OPENGL, &prepareGLWindow);
}
