/*
 * Moves the control points of a picture's grid by formulas of time, one formula per effect. Create
 * picks the class; the grid size has to be set before the picture, because resizing clears the
 * points and SetImage spaces them out from the size it finds. On each frame Update writes
 * positions into m_surface through Offset or SetPoint, and Draw shows that same surface. Points an
 * Update does not write keep their place from SetImage. Jello's energy is the one value that runs
 * down from update to update; the rest follows from t, the settings and, for Water, a table of
 * phases drawn per row.
 */
#include "game/effects/MeshEffects.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/math/FastMath.h"
#include "engine/system/SharedItem.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

float Sin(double a)
{
    return float(std::sin(a));
}

float Cos(double a)
{
    return float(std::cos(a));
}

float Sqrt(double a)
{
    return float(std::sqrt(a));
}

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Every attribute of the element, names compared without regard to case.
template <class F>
void ForEachAttribute(const Opal::DOMNodeIterator& node, F&& visit)
{
    if (!node.IsValid())
        return;
    const Opal::DOMAttributeIterator end = node.AttributesEnd();
    // HasImpl is tested first, so an iterator without an implementation ends the loop before it is
    // compared or read.
    for (Opal::DOMAttributeIterator a = node.AttributesBegin(); a.HasImpl() && a != end; ++a)
        visit(a.GetName(), a);
}

// A number from a document; one that is not finite keeps the old value.
void ReadFloat(const Opal::DOMAttributeIterator& a, float& value)
{
    // The current value goes in as the fallback. A speed of NaN or infinity let through here would
    // reach the control points by way of Sin and Cos.
    const float read = a.AsFloat(value);
    if (std::isfinite(read))
        value = read;
}

// The edge locks' attributes; false when the name is none of them.
bool ReadLock(const KString& name, const Opal::DOMAttributeIterator& a, MeshEdgeLocks& locks)
{
    // For fix_border one value is read, with top's as its fallback, and goes to all four sides.
    // Attributes act in the order visited, so a fix_left after fix_border overrides it for the
    // left side.
    if (NameIs(name, "fix_top"))
        locks.top = a.AsBool(locks.top);
    else if (NameIs(name, "fix_bottom"))
        locks.bottom = a.AsBool(locks.bottom);
    else if (NameIs(name, "fix_left"))
        locks.left = a.AsBool(locks.left);
    else if (NameIs(name, "fix_right"))
        locks.right = a.AsBool(locks.right);
    else if (NameIs(name, "fix_border"))
        locks.top = locks.bottom = locks.left = locks.right = a.AsBool(locks.top);
    else
        return false;
    return true;
}

int Side(int n)
{
    return std::clamp(n, 0, GfxLimits::kMaxGridSide);
}

}  // namespace

// --- MeshEffect -------------------------------------------------------------------------

MeshEffect::MeshEffect() : m_surface(std::make_unique<MeshGridSurface>(m_cols, m_rows)) {}

// The sizes are declared before m_surface and so are set first; moved below it in the class, they
// would be read unset here. Points and picture stay behind, so a clone needs SetImage before it
// shows anything, unless its class copies the surface itself.
MeshEffect::MeshEffect(const MeshEffect& other)
    : m_rows(other.m_rows), m_cols(other.m_cols), m_surface(std::make_unique<MeshGridSurface>(m_cols, m_rows))
{}

MeshEffect::~MeshEffect() = default;

// Falls through to MeshEffectDefault, so the result is never null. A new effect class needs a line
// here before documents can name it.
std::unique_ptr<MeshEffect> MeshEffect::Create(const KString& name)
{
    const char* n = name.c_str();
    if (NameIs(n, "Twist"))
        return std::make_unique<MeshEffectTwist>();
    if (NameIs(n, "Jello"))
        return std::make_unique<MeshEffectJello>();
    if (NameIs(n, "Candle"))
        return std::make_unique<MeshEffectCandle>();
    if (NameIs(n, "WaveFlag"))
        return std::make_unique<MeshEffectWaveFlag>();
    if (NameIs(n, "Water"))
        return std::make_unique<MeshEffectWater>();
    if (NameIs(n, "Lens"))
        return std::make_unique<MeshEffectLens>();
    if (NameIs(n, "Sideways"))
        return std::make_unique<MeshEffectSideways>();
    if (NameIs(n, "Ripples"))
        return std::make_unique<MeshEffectRipples>();
    if (NameIs(n, "Curtain"))
        return std::make_unique<MeshEffectCurtain>();
    return std::make_unique<MeshEffectDefault>();
}

void MeshEffect::Draw(Opal::Graphics& g, bool drawGrid)
{
    m_surface->Draw(g, 0.0f, 0.0f);
    if (drawGrid)
        m_surface->DrawGrid(g, 0.0f, 0.0f);
}

void MeshEffect::SetGridSize(int cols, int rows)
{
    // Clamping comes before the comparison, so -3 on a grid with 0 columns counts as no change and
    // keeps the points.
    cols = Side(cols);
    rows = Side(rows);
    if (cols == m_cols && rows == m_rows)
        return;
    m_cols = cols;
    m_rows = rows;
    // Resize leaves the cell size as it was, so SetImage must follow to lay the grid out again.
    m_surface->Resize(cols, rows);
}

void MeshEffect::SetImage(Opal::Image* image)
{
    m_surface->SetImage(Opal::SharedItem<Opal::Image>(image, false), true);
}

// --- Default, Twist, Sideways -----------------------------------------------------------

std::unique_ptr<MeshEffect> MeshEffectDefault::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectDefault(*this));
}

// Nothing to write: the points stay at rest where SetImage put them.
void MeshEffectDefault::Update(float /*t*/) {}

std::unique_ptr<MeshEffect> MeshEffectTwist::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectTwist(*this));
}

// px and py run from the picture's centre, and mode 2 adds that centre back after the turn. The
// distance behind the angle is counted from (m_cols / 2, m_rows / 2): on a 10 x 10 grid point (5,
// 5) does not turn, while point (0, 0) at t = 0 turns by sqrt(50) * 0.1, about 0.71 radians.
void MeshEffectTwist::Update(float t)
{
    const float halfW = float(m_surface->GetImageWidth()) * 0.5f;
    const float halfH = float(m_surface->GetImageHeight()) * 0.5f;
    const float c = Cos(2.0 * double(t));
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_cols; ++j) {
            const float dj = float(j) - float(m_cols) * 0.5f;
            const float di = float(i) - float(m_rows) * 0.5f;
            // Each point turns about the centre by an angle that grows with
            // its distance (in grid units) and swings with cos(2t).
            const float a = Sqrt(double(dj) * dj + double(di) * di) * c * 0.1f;
            const float px = float(j) * CellWidth() - halfW;
            const float py = float(i) * CellHeight() - halfH;
            const float ca = Cos(a);
            const float sa = Sin(a);
            m_surface->SetPoint(j, i, px * ca + py * sa, py * ca - px * sa, 2);
        }
    }
}

std::unique_ptr<MeshEffect> MeshEffectSideways::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectSideways(*this));
}

// Neighbouring columns share a phase because j / 2 is an integer division: columns 2 and 3 both
// use 1, column 1 uses 0. With two columns or fewer nothing is written.
void MeshEffectSideways::Update(float t)
{
    // The outer columns stay where they are.
    for (int i = 0; i < m_rows; ++i)
        for (int j = 1; j + 1 < m_cols; ++j)
            Offset(j, i, 15.0f * Cos(double(j / 2) + 5.0 * double(t)), 0.0f);
}

// --- the radial waves -------------------------------------------------------------------

void MeshEffectRadial::Wave(float t, float* energy)
{
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_cols; ++j) {
            const float dx = float(j) * CellWidth() - centre.x;
            const float dy = float(i) * CellHeight() - centre.y;
            const float d = Sqrt(double(dx) * dx + double(dy) * dy);
            // Written as a negated test so that a NaN distance is caught too; the divisions by d
            // and its root below need d above 0.
            if (!(d > 1e-9f)) {
                // On the centre: no direction, so no push.
                Offset(j, i, 0.0f, 0.0f);
                continue;
            }
            // A crest keeps k * d - w * t constant, so it runs outwards at w / k pixels per
            // second: for Jello 20 / 0.09, about 222.
            float h = Sin(double(k) * d - double(w) * t) * amplitude / Sqrt(d);
            if (energy) {
                // The energy drains inside the loop, so later points get slightly less than
                // earlier ones, and the fade depends on the grid and the number of updates, not on
                // t. A 20 x 20 grid takes about 400 * 0.00005 = 0.02 per update, so a touch lasts
                // about 50 updates.
                h *= *energy;
                *energy = std::max(0.0f, *energy - 0.00005f);
            }
            // Near the centre amplitude / sqrt(d) outgrows d: Jello's 40 at d = 4 gives up to 20,
            // cut here to 4. A point can reach the centre but not cross to its other side.
            h = std::clamp(h, -d, d);
            Offset(j, i, dx / d * h, dy / d * h);
        }
    }
}

std::unique_ptr<MeshEffect> MeshEffectJello::Clone() const
{
    // The base copy starts with an empty surface. Assigning the surface brings over its state as
    // well, next to the centre and energy that the copy constructor takes.
    auto copy = std::unique_ptr<MeshEffectJello>(new MeshEffectJello(*this));
    *copy->m_surface = *m_surface;
    return copy;
}

void MeshEffectJello::Touch(int x, int y)
{
    // In a picture 100 pixels wide, x from 11 to 89 counts. Without a picture both sizes are 0, so
    // no touch passes.
    if (x > 10 && x < m_surface->GetImageWidth() - 10 && y > 10 && y < m_surface->GetImageHeight() - 10) {
        centre = Opal::Vector2(float(x), float(y));
        energy = 1.0f;
    }
}

void MeshEffectJello::Update(float t)
{
    // An energy of 0 makes every height 0, so before the first touch and after the fade the grid
    // lies at rest.
    Wave(t, &energy);
}

std::unique_ptr<MeshEffect> MeshEffectCandle::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectCandle(*this));
}

void MeshEffectCandle::Update(float t)
{
    Wave(t, nullptr);
}

std::unique_ptr<MeshEffect> MeshEffectRipples::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectRipples(*this));
}

void MeshEffectRipples::Update(float t)
{
    // Taken anew on each update, so the centre follows a change of picture or size.
    centre = Opal::Vector2(float(m_surface->GetImageWidth()) * 0.5f, float(m_surface->GetImageHeight()) * 0.5f);
    Wave(t, nullptr);
}

// --- Lens -------------------------------------------------------------------------------

std::unique_ptr<MeshEffect> MeshEffectLens::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectLens(*this));
}

void MeshEffectLens::Touch(int x, int y)
{
    centre = Opal::Vector2(float(x), float(y));
}

void MeshEffectLens::Update(float /*t*/)
{
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_cols; ++j) {
            const float dx = float(j) * CellWidth() - centre.x;
            const float dy = float(i) * CellHeight() - centre.y;
            const float q = dx * dx + dy * dy;
            const float g = Sqrt(q);
            // A radius of 0 stops every point here, so the division by it below is not reached.
            if (!(q < radius * radius) || !(g > 1e-9f)) {
                Offset(j, i, 0.0f, 0.0f);
                continue;
            }
            // Strongest near the centre, none at the radius.
            float l = Sin(kPi / (2.0 * double(radius)) * (double(radius) + g)) * strength;
            // With radius 100 and strength 30, a point at g = 50 gets sin(135 degrees) * 30, about
            // 21, and moves out to 71. At g = 10 the push of 29.6 is cut to 10, which moves it to
            // 20.
            l = std::clamp(l, -g, g);
            Offset(j, i, dx / g * l, dy / g * l);
        }
    }
}

// --- WaveFlag ---------------------------------------------------------------------------

std::unique_ptr<MeshEffect> MeshEffectWaveFlag::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectWaveFlag(*this));
}

void MeshEffectWaveFlag::ParseDOM(const Opal::DOMNodeIterator& node)
{
    // Names that no branch knows end in ReadLock, whose false is ignored: the element also carries
    // its owner's attributes, such as the image and the grid size.
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "speed"))
            ReadFloat(a, speed);
        else if (NameIs(name, "wave_end"))
            ReadFloat(a, exponent);
        else if (NameIs(name, "wave_freq"))
            ReadFloat(a, frequency);
        else if (NameIs(name, "wave_amp"))
            ReadFloat(a, amplitude);
        else
            ReadLock(name, a, locks);
    });
}

void MeshEffectWaveFlag::Update(float t)
{
    const double e = double(frequency) * double(speed) * double(t);
    for (int i = 0; i < m_rows; ++i) {
        // Column 0 is set apart because pow(0, 0) is 1: with an exponent of 0 it would otherwise
        // swing like the others.
        for (int j = 0; j < m_cols; ++j) {
            // The flag hangs on its first column.
            const float a = j == 0 ? 0.0f : float(std::pow(double(j), double(exponent))) * amplitude;
            // x advances by 1 radian per diagonal i + j and y by a quarter turn, so y repeats
            // every four diagonals. With the default settings column 1 swings by 2.5 pixels and
            // column 32 by 2 * 2.5 = 5.
            float x = Cos(e + double(i + j)) * a;
            float y = Sin(double(i + j) * kPi / 2.0 + e) * a;
            // A lock holds one coordinate only: with locks.top set, the top row still slides
            // sideways.
            if ((j == 0 && locks.left) || (j == m_cols - 1 && locks.right))
                x = 0.0f;
            if ((i == 0 && locks.top) || (i == m_rows - 1 && locks.bottom))
                y = 0.0f;
            Offset(j, i, x, y);
        }
    }
}

// --- Water ------------------------------------------------------------------------------

MeshEffectWater::MeshEffectWater()
{
    DrawPhases();
}

MeshEffectWater::MeshEffectWater(const MeshEffectWater& other)
    : MeshEffect(other), amplitude(other.amplitude), speed(other.speed)
{
    // The phases are drawn afresh, not copied, so the clone's rows have a pattern of their own.
    // The base copy has already set m_rows, which sizes the table.
    DrawPhases();
}

std::unique_ptr<MeshEffect> MeshEffectWater::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectWater(*this));
}

void MeshEffectWater::DrawPhases()
{
    // One phase per row, since Update indexes the table by row. A draw of 20 gives row 3 the phase
    // 20 + 3 - 50 = -27.
    m_phases.resize(size_t(std::max(m_rows, 0)));
    for (size_t i = 0; i < m_phases.size(); ++i)
        m_phases[i] = GfxRandFloat(100.0f) + float(i) - 50.0f;
}

void MeshEffectWater::SetGridSize(int cols, int rows)
{
    const int oldCols = m_cols;
    const int oldRows = m_rows;
    MeshEffect::SetGridSize(cols, rows);
    // Compared after the base has clamped the sizes. Drawing again for an unchanged size would
    // make the rows jump; not drawing after a change of rows could leave the table too short for
    // Update.
    if (m_cols != oldCols || m_rows != oldRows)
        DrawPhases();
}

void MeshEffectWater::ParseDOM(const Opal::DOMNodeIterator& node)
{
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "speed"))
            ReadFloat(a, speed);
        else if (NameIs(name, "wave"))
            ReadFloat(a, amplitude);
    });
}

void MeshEffectWater::Update(float t)
{
    // The phase runs across the columns, so it needs two of them.
    if (m_cols < 2)
        return;
    // The columns span phases from -2 pi to 2 pi, two full waves: with 5 columns, column 0 is at
    // -2 pi, column 2 at 0 and column 4 at 2 pi. At the default amplitude row 3 swings by 30
    // pixels.
    const double time = double(speed) * double(t);
    // Row 0 never moves and the swell grows row by row; the last row is not
    // written.
    for (int i = 0; i + 1 < m_rows; ++i)
        for (int j = 0; j < m_cols; ++j)
            Offset(j, i, 0.0f,
                   Sin((double(j) / double(m_cols - 1) - 0.5) * kPi * 4.0 + double(m_phases[size_t(i)]) - time) *
                       amplitude * float(i));
}

// --- Curtain ----------------------------------------------------------------------------

std::unique_ptr<MeshEffect> MeshEffectCurtain::Clone() const
{
    return std::unique_ptr<MeshEffect>(new MeshEffectCurtain(*this));
}

void MeshEffectCurtain::ParseDOM(const Opal::DOMNodeIterator& node)
{
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "speed")) {
            ReadFloat(a, speed);
        } else if (NameIs(name, "wave_x")) {
            ReadFloat(a, waveX);
        } else if (NameIs(name, "wave_y")) {
            ReadFloat(a, waveY);
        } else if (NameIs(name, "wave")) {
            ReadFloat(a, waveX);
            // Copied after ReadFloat, so when "wave" is not finite waveY still takes on the waveX
            // in force.
            waveY = waveX;
        } else if (NameIs(name, "random")) {
            random = a.AsBool(random);
        } else {
            ReadLock(name, a, locks);
        }
    });
}

void MeshEffectCurtain::Update(float t)
{
    const float time = speed * t;
    for (int j = 0; j < m_cols; ++j) {
        for (int i = 0; i < m_rows; ++i) {
            float x;
            float y;
            // In both branches x and y travel opposite ways across the diagonals, because i + j is
            // added to the time for x and subtracted from it for y.
            if (random) {
                const float s = float(i + j) * 0.5f;
                x = Noise1D(s + time) * waveX;
                y = Noise1D(time - s) * waveY;
            } else {
                // The integer divisions move the points in bands: three neighbouring diagonals
                // share an x phase and five a y phase, so i + j = 3, 4 and 5 all use 1 for x.
                x = FastCos(float((i + j) / 3) + time) * waveX;
                y = FastSin(time - float((i + j) / 5)) * waveY;
            }
            if ((j == 0 && locks.left) || (j == m_cols - 1 && locks.right))
                x = 0.0f;
            if ((i == 0 && locks.top) || (i == m_rows - 1 && locks.bottom))
                y = 0.0f;
            Offset(j, i, x, y);
        }
    }
}
