// Distance-field set-up of a font: the program from the font manager, the
// uniforms for smooth edges, shadow and outline, and the description's
// shader script.

#include <algorithm>
#include <cmath>

#include "engine/render/KShaderProgram.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

// Programs may declare only some of these uniforms, above all those loaded from a font's own
// shader path. Absent ones are skipped.
void SetIfPresent(KShaderProgram* program, const char* name, float v)
{
    if (program->hasUniform(name))
        program->setUniformFloat(name, v);
}

void SetIfPresent(KShaderProgram* program, const char* name, const Color& c)
{
    if (program->hasUniform(name))
        program->setUniformVec4f(name, c.r, c.g, c.b, c.a);
}

}  // namespace

// Evaluates the script and copies its variables into uniforms of the same name. The script stays
// pending until at least one variable matches a uniform, so one without a match runs again at the
// next BeginDraw.
void FontRenderer::RunShaderScript()
{
    if (!m_scriptPending || shaderScript.empty() || m_shaderProgram == nullptr)
        return;
    ScriptBox box;
    const std::string script = shaderScript;
    if (script.find(';') == std::string::npos) {
        box.Evaluate(script, nullptr, this);
    } else {
        std::size_t start = 0;
        // "a;b" evaluates "a", then "b", and ends with start at 4, past the size of 3. A trailing
        // semicolon adds one empty piece.
        while (start <= script.size()) {
            std::size_t end = script.find(';', start);
            if (end == std::string::npos)
                end = script.size();
            box.Evaluate(script.substr(start, end - start), nullptr, this);
            start = end + 1;
        }
    }
    for (const auto& [name, variable] : box.GetVariables()) {
        const std::size_t dot = name.find('.');
        std::string uniform = name;
        if (dot != std::string::npos) {
            const std::size_t end = name.find('.', dot + 1);
            // Takes the part between the first and second dots: "a.b.c" gives "b", and "a.b" gives
            // "b" too. A name with no dot is used whole.
            uniform = name.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
        }
        if (m_shaderProgram->hasUniform(uniform.c_str())) {
            const float value = variable.address != nullptr ? *variable.address : variable.value;
            m_shaderProgram->setUniformFloat(uniform.c_str(), value);
            m_scriptPending = false;
        }
    }
}

void FontRenderer::BeginDraw(Graphics& g)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "fonts draw on the update thread only");
    if (!effects)
        return;
    if (m_shaderProgram == nullptr) {
        FontManager* manager = FontManager::GetInstance();
        m_shaderProgram = manager != nullptr ? manager->GetFontShader(*this) : nullptr;
        if (m_shaderProgram == nullptr) {
            // Turning effects off makes later draws return at once and keeps EndDraw from popping
            // a shader that was never pushed.
            effects = false;
            return;
        }
        m_scriptPending = true;
    }
    if (m_scriptPending)
        RunShaderScript();

    float scale = 1.0f;
    if (g.transformCount > 0 && static_cast<std::size_t>(g.transformCount) <= g.transformStack.size()) {
        const Matrix4& m = g.transformStack[static_cast<std::size_t>(g.transformCount - 1)];
        // The larger of the two axis scales of the topmost transform. The negated test below
        // raises values under 1 to 1 and catches NaN as well.
        scale = std::max(std::hypot(m[0], m[4]), std::hypot(m[1], m[5]));
        if (!(scale >= 1.0f))
            scale = 1.0f;
    }
    // Greater scale or spread gives a narrower edge: scale 2 and spread 4 give 0.24 / 2 / 2 =
    // 0.06. Spread 1 at scale 1 gives 0.48, which is cut to 0.4.
    float smoothing = 0.24f / scale / (spread * 0.5f);
    if (!(smoothing >= 0.0f))
        smoothing = 0.0f;
    if (smoothing > 0.4f)
        smoothing = 0.4f;

    KShaderProgram* program = m_shaderProgram;
    SetIfPresent(program, "dfSmoothing", smoothing);
    if (shadow || innerShadow) {
        SetIfPresent(program, "dfShadowColor", shadowColor);
        SetIfPresent(program, "dfShadowBlur", shadowBlur);
        SetIfPresent(program, "dfShadowOffset", shadowOffset);
    }
    if (outline) {
        SetIfPresent(program, "dfOutlineColor", outlineColor);
        // With smoothing 0.06 and outlineSize 2.5, e is 0.15 and the edge centre 0.35. The upper
        // limit keeps the centre at least smoothing + 0.1; at smoothing 0.4 it leaves no room, and
        // the centre stays at 0.5.
        float e = outlineSize * smoothing;
        if (e < 0.0f)
            e = 0.0f;
        if (e > 0.4f - smoothing)
            e = 0.4f - smoothing;
        SetIfPresent(program, "dfOutlineEdgeCenter", 0.5f - e);
    }
    g.PushShader(program);
}

void FontRenderer::EndDraw(Graphics& g)
{
    // Mirrors the condition under which BeginDraw pushed, so effects and the program must not
    // change between the two calls.
    if (effects && m_shaderProgram != nullptr)
        g.PopShader();
}

}  // namespace Opal
