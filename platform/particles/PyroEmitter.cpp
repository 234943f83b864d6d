// The running emitter and its layers' particles (PyroKit.h); what each curve
// means is in PyroMeanings.h.

#include <algorithm>
#include <cmath>

#include "engine/math/FastMath.h"
#include "platform/particles/PyroKit.h"
#include "platform/particles/PyroMeanings.h"

namespace PyroParticles {

namespace M = PyroMeaning;
using PyroGraphics::ParticleVertex;

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
// Particles shorter-lived than this are given this life.
constexpr float kMinLife = 0.01f;

// Multipliers without keys leave what they multiply as it is.
float Multiplier(const PyroCurve& curve, float x)
{
    // An empty curve evaluates to 0, which would wipe out the product instead of leaving it alone.
    return curve.keys.empty() ? 1.0f : curve.Evaluate(x);
}

uint32_t Channel(float v)
{
    // The clamp keeps the result within 0 to 255, so PackColor's shifted bytes cannot overlap.
    // With rounding, 0.5 becomes 128.
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

uint32_t PackColor(const std::array<float, 4>& c, float alpha)
{
    // Alpha takes the top byte, then red, green and blue: opaque red is 0xFFFF0000. Draw relies on
    // this when it tests the top byte.
    return Channel(c[3] * alpha) << 24 | Channel(c[0]) << 16 | Channel(c[1]) << 8 | Channel(c[2]);
}

}  // namespace

// ---- emitter

CPyroParticleEmitter::CPyroParticleEmitter(CPyroParticleEmitterPrototype& prototype, uint32_t seed)
    : m_prototype(&prototype), m_random(seed ? seed : 1)
{
    // Each layer keeps a pointer back to this emitter, so the emitter must stay at its address
    // while its layers are in use.
    m_layers.reserve(static_cast<std::size_t>(prototype.GetNumLayers()));
    for (int i = 0; i < prototype.GetNumLayers(); ++i)
        m_layers.emplace_back(*this, prototype.GetLayer(i));
}

CPyroParticleLibrary& CPyroParticleEmitter::Library() const
{
    return m_prototype->GetFile().GetLibrary();
}

float CPyroParticleEmitter::Random()
{
    // xorshift64*: small, fast and the same on every machine.
    m_random ^= m_random >> 12;
    // These shifts never turn a nonzero state into zero, and a zero state would stay zero for
    // good; that is why the constructor replaces seed 0 with 1.
    m_random ^= m_random << 25;
    m_random ^= m_random >> 27;
    // Keeps the top 24 bits, 0 to 16777215, and divides by 2^24. The result is exact in a float,
    // can be 0 and stays below 1.
    return static_cast<float>((m_random * 0x2545F4914F6CDD1DULL) >> 40) * (1.0f / 16777216.0f);
}

// Drops the particles and the fractions still owed, but leaves position, time and the random
// sequence as they are.
void CPyroParticleEmitter::Reset()
{
    for (CPyroParticleLayer& l : m_layers)
        l.Clear();
}

// Ages living particles only. For one step, call it before Prepare: Emit already advances new
// particles by their share of the step, and ageing them afterwards would count that time twice.
void CPyroParticleEmitter::Move(float time, float dt)
{
    m_time = time;
    if (dt <= 0.0f)
        return;
    for (CPyroParticleLayer& l : m_layers)
        l.Age(dt);
}

void CPyroParticleEmitter::Prepare(float time, float dt, float x, float y, float z, bool emit)
{
    // On the first placement the path starts and ends at the new position, so no particles are
    // strewn along a line from the initial coordinates.
    const float fromX = m_placed ? m_x : x;
    const float fromY = m_placed ? m_y : y;
    m_time = time;
    m_x = x;
    m_y = y;
    m_z = z;
    m_placed = true;
    // Position and time are stored even when nothing is emitted, so emission that resumes later
    // starts from the latest place.
    if (!emit || dt <= 0.0f)
        return;
    for (CPyroParticleLayer& l : m_layers)
        l.Emit(time, dt, fromX, fromY, x, y, m_vector);
}

bool CPyroParticleEmitter::HasParticles() const
{
    for (const CPyroParticleLayer& l : m_layers)
        if (l.m_count > 0)
            return true;
    return false;
}

int CPyroParticleEmitter::GetParticleCount() const
{
    int n = 0;
    for (const CPyroParticleLayer& l : m_layers)
        n += l.m_count;
    return n;
}

void CPyroParticleEmitter::SetVector(float a, float b, float c)
{
    // Spawn adds this to a new particle's velocity, so a change does not touch particles already
    // flying.
    m_vector[0] = a;
    m_vector[1] = b;
    m_vector[2] = c;
}

void CPyroParticleEmitter::Render()
{
    PyroGraphics::IDevice* device = Library().GetDevice();
    // When BeginEmitter refuses, EndEmitter is not called either; the same pairing holds for each
    // layer below.
    if (!device || !device->BeginEmitter(*this))
        return;
    // Read once at the emitter's time, then multiplied into the alpha of every particle in all
    // layers.
    const float alpha = Multiplier(m_prototype->GetRecord().Curve(M::kEmitterAlpha), m_time);
    for (CPyroParticleLayer& l : m_layers) {
        device->SetLayerState(0, 1);
        if (l.m_count == 0 || !device->BeginLayer(l))
            continue;
        l.Draw(m_x, m_y, alpha);
        device->EndLayer(l);
    }
    device->EndEmitter(*this);
}

// ---- layer

CPyroParticleLayer::CPyroParticleLayer(CPyroParticleEmitter& emitter, CPyroParticleLayerPrototype& prototype)
    : m_emitter(&emitter), m_prototype(&prototype), m_renderCommands(prototype.GetRenderCommands())
{}

// The arrays keep their size, so refilling the layer needs no new allocation.
void CPyroParticleLayer::Clear()
{
    m_count = 0;
    m_pending = 0.0f;
}

void CPyroParticleLayer::Grow(int capacity)
{
    // At least doubles, up to the limit, so that steady growth reallocates rarely: at capacity
    // 100, a request for 101 gives 200 if the limit allows.
    capacity = std::min(std::max(capacity, m_capacity * 2), kMaxParticlesPerLayer);
    if (capacity <= m_capacity)
        return;
    // Index i is the same particle in all these arrays. A new per-particle array must be added
    // here and in Remove, or its values drift away from their particles. Resizing may move the
    // data, so pointers into it must be fetched again.
    for (std::vector<float>* v :
         {&m_x, &m_y, &m_vx, &m_vy, &m_age, &m_life, &m_size, &m_angle, &m_spin, &m_gravity, &m_wind, &m_place})
        v->resize(static_cast<std::size_t>(capacity));
    m_frame.resize(static_cast<std::size_t>(capacity));
    m_capacity = capacity;
}

void CPyroParticleLayer::Remove(int i)
{
    // The last particle fills the gap, which keeps the arrays dense at constant cost but does not
    // preserve particle order.
    const int last = --m_count;
    if (i == last)
        return;
    for (std::vector<float>* v :
         {&m_x, &m_y, &m_vx, &m_vy, &m_age, &m_life, &m_size, &m_angle, &m_spin, &m_gravity, &m_wind, &m_place})
        (*v)[static_cast<std::size_t>(i)] = (*v)[static_cast<std::size_t>(last)];
    m_frame[static_cast<std::size_t>(i)] = m_frame[static_cast<std::size_t>(last)];
}

void CPyroParticleLayer::Age(float dt)
{
    const PyroLayerRecord& r = m_prototype->GetRecord();
    const PyroCurve& speedCurve = r.Curve(M::kSpeedOverLife);
    const PyroCurve& spinCurve = r.Curve(M::kSpinOverLife);
    // A curve with at most one key has the same value at any age, so it is read once here instead
    // of for each particle.
    const bool speedFlat = speedCurve.IsConstant();
    const bool spinFlat = spinCurve.IsConstant();
    const float speedConst = speedCurve.keys.empty() ? 1.0f : speedCurve.Evaluate(0.0f);
    const float spinConst = spinCurve.keys.empty() ? 1.0f : spinCurve.Evaluate(0.0f);
    float* x = m_x.data();
    float* y = m_y.data();
    float* vx = m_vx.data();
    float* vy = m_vy.data();
    float* age = m_age.data();
    const float* life = m_life.data();
    float* angle = m_angle.data();
    const float* spin = m_spin.data();
    const float* gravity = m_gravity.data();
    const float* wind = m_wind.data();
    for (int i = 0; i < m_count;) {
        const float a = age[i] + dt;
        // Removing at exactly the full life keeps the age fraction t of the survivors below 1.
        if (a >= life[i]) {
            Remove(i);
            // The index stays put because slot i now holds the former last particle, which has not
            // been aged yet.
            continue;
        }
        age[i] = a;
        const float t = a / life[i];
        const float speed = speedFlat ? speedConst : speedCurve.Evaluate(t);
        const float turn = spinFlat ? spinConst : spinCurve.Evaluate(t);
        // Velocity changes before position. With vx 10, wind 2, dt 0.5 and speed 1, vx becomes 11
        // and x moves 5.5. The speed curve scales the movement only, never the stored velocity, so
        // its effect does not build up.
        vx[i] += wind[i] * dt;
        vy[i] += gravity[i] * dt;
        x[i] += vx[i] * speed * dt;
        y[i] += vy[i] * speed * dt;
        angle[i] += spin[i] * turn * dt;
        ++i;
    }
}

void CPyroParticleLayer::Emit(float time, float dt, float fromX, float fromY, float toX, float toY, const float* vector)
{
    const PyroLayerRecord& r = m_prototype->GetRecord();
    const PyroEmitterRecord& e = m_emitter->GetPrototype().GetRecord();
    const float rate = r.Curve(M::kRate).Evaluate(time) * Multiplier(e.Curve(M::kEmitterRate), time);
    // Written as a negation so that a NaN rate stops here too. Clearing the fraction makes later
    // emission start afresh.
    if (!(rate > 0.0f)) {
        m_pending = 0.0f;
        return;
    }
    // The fraction carries over between steps: rate 30 with dt 0.05 owes 1.5, so one particle
    // leaves and 0.5 waits; the next step owes 2 and sends two.
    const float owed = m_pending + rate * dt;
    const float room = static_cast<float>(kMaxParticlesPerLayer - m_count);
    const int n = static_cast<int>(std::min(std::floor(owed), room));
    // Subtracts the whole part even when room allowed fewer, so particles that did not fit are
    // dropped rather than released in a burst later.
    m_pending = owed - std::floor(owed);
    if (n <= 0)
        return;
    // Spawn does no bounds check of its own, so the space for all n must exist before the loop.
    if (m_count + n > m_capacity)
        Grow(m_count + n);
    const bool attached = (r.flags & M::kLayerFlagAttached) != 0;
    for (int k = 0; k < n; ++k) {
        // The k-th particle of the step left the emitter at this part of it.
        const float f = (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
        // With two particles in a step of 0.1, f is 0.25 and 0.75, and their ages at the end of
        // the step are 0.075 and 0.025.
        const float age = dt * (1.0f - f);
        // Attached particles are stored relative to the emitter, and Draw adds its current
        // position; the others are placed along the path it travelled.
        const float x = attached ? 0.0f : fromX + (toX - fromX) * f;
        const float y = attached ? 0.0f : fromY + (toY - fromY) * f;
        // Passes the moment of birth, so the curves are read at the time the particle left, not at
        // the end of the step.
        Spawn(time - age, age, x, y, vector);
    }
}

void CPyroParticleLayer::Spawn(float time, float age, float x, float y, const float* vector)
{
    CPyroParticleEmitter& em = *m_emitter;
    const PyroLayerRecord& r = m_prototype->GetRecord();
    const PyroEmitterRecord& e = em.GetPrototype().GetRecord();
    // Takes the next free slot, which the caller has made sure exists. The random draws below
    // follow a fixed order, so adding or moving one changes every later particle for the same
    // seed.
    const std::size_t i = static_cast<std::size_t>(m_count++);

    const float life = r.Curve(M::kLife).Evaluate(time) * Multiplier(e.Curve(M::kEmitterLife), time) +
                       r.Curve(M::kLifeVariation).Evaluate(time) * em.Signed();
    // The lower bound also keeps the divisions by life in Age and Draw away from zero.
    m_life[i] = std::max(life, kMinLife);
    m_size[i] = (r.Curve(M::kSize).Evaluate(time) + r.Curve(M::kSizeVariation).Evaluate(time) * em.Signed()) *
                Multiplier(e.Curve(M::kEmitterSize), time);
    const float speed = (r.Curve(M::kSpeed).Evaluate(time) + r.Curve(M::kSpeedVariation).Evaluate(time) * em.Signed()) *
                        Multiplier(e.Curve(M::kEmitterSpeed), time);
    // The spread is the full width of the cone: 40 gives up to 20 degrees either side of the
    // direction.
    const float direction =
        (r.Curve(M::kDirection).Evaluate(time) + r.Curve(M::kSpread).Evaluate(time) * (em.Random() - 0.5f)) * kDegrees;
    // Direction 0 points toward negative y, which is up here, and 90 toward positive x.
    m_vx[i] = speed * FastSinPrecise(direction) + vector[0];
    m_vy[i] = -speed * FastCosPrecise(direction) + vector[1];
    m_spin[i] = (r.Curve(M::kSpin).Evaluate(time) + r.Curve(M::kSpinVariation).Evaluate(time) * em.Signed()) * kDegrees;
    m_angle[i] =
        (r.Curve(M::kAngle).Evaluate(time) + r.Curve(M::kAngleVariation).Evaluate(time) * em.Signed()) * kDegrees;
    m_gravity[i] = r.Curve(M::kGravity).Evaluate(time);
    m_wind[i] = r.Curve(M::kWind).Evaluate(time);
    // Fixed for the particle's life, so a random gradient gives it one steady colour instead of
    // flicker.
    m_place[i] = em.Random();
    const float width = e.Curve(M::kEmitterWidth).Evaluate(time);
    const float height = e.Curve(M::kEmitterHeight).Evaluate(time);
    // Scatters births over a width by height rectangle centred on the given point.
    m_x[i] = x + (em.Random() - 0.5f) * width;
    m_y[i] = y + (em.Random() - 0.5f) * height;
    // A number from 0 to 65535, which Draw reduces by the shape's frame count.
    m_frame[i] = static_cast<int32_t>(em.Random() * 65536.0f);
    // It has already flown for its share of the step.
    m_age[i] = 0.0f;
    // If the share would use up the whole life, it is skipped and the particle starts at age 0, so
    // it can still be drawn.
    if (age > 0.0f && age < m_life[i]) {
        m_age[i] = age;
        m_vx[i] += m_wind[i] * age;
        m_vy[i] += m_gravity[i] * age;
        m_x[i] += m_vx[i] * age;
        m_y[i] += m_vy[i] * age;
        m_angle[i] += m_spin[i] * age;
    }
}

void CPyroParticleLayer::Draw(float emitterX, float emitterY, float alpha)
{
    CPyroParticleLibrary& library = m_emitter->Library();
    PyroGraphics::IDevice* device = library.GetDevice();
    PyroGraphics::IVertexBuffer2* buffer = library.GetParticleBuffer();
    ParticleVertex* scratch = library.GetScratch();
    if (!buffer || !scratch)
        return;
    const PyroLayerRecord& r = m_prototype->GetRecord();
    device->SetBlend(r.alphaSource ? 4 : 1, r.additive ? 1 : 5);

    const int shape = m_prototype->GetShapeIndex();
    IPyroFile& file = m_emitter->GetPrototype().GetFile();
    // Without a shape the count is 0, and the loop below still runs once, with a null texture.
    const int frames = shape >= 0 ? static_cast<int>(file.GetShapeTextures(shape).size()) : 0;
    const bool randomFrame = (r.flags & M::kLayerFlagRandomFrame) != 0;
    const float ox = (r.flags & M::kLayerFlagAttached) ? emitterX : 0.0f;
    const float oy = (r.flags & M::kLayerFlagAttached) ? emitterY : 0.0f;
    const PyroCurve& sizeCurve = r.Curve(M::kSizeOverLife);
    const PyroCurve& alphaCurve = r.Curve(M::kAlphaOverLife);

    // One run per frame of the shape: every run has one texture.
    for (int frame = 0; frame < std::max(frames, 1); ++frame) {
        device->SetTexture(0,
                           frames > 0 ? file.GetShapeTextures(shape)[static_cast<std::size_t>(frame)].get() : nullptr);
        int queued = 0;
        const auto flush = [&] {
            if (queued == 0)
                return;
            // Four vertices per quad; writing starts at the front of the buffer again for each
            // batch.
            buffer->Write(scratch, 0, queued * 4 * static_cast<int>(sizeof(ParticleVertex)), 0);
            device->DrawQuads2(buffer, 0, queued, 0);
            queued = 0;
        };
        for (int i = 0; i < m_count; ++i) {
            const std::size_t p = static_cast<std::size_t>(i);
            const float t = m_age[p] / m_life[p];
            if (frames > 1) {
                // A random frame stays with its particle; otherwise the frames play once over its
                // life: with 4 frames, t = 0.6 shows frame 2.
                const int f = randomFrame ? m_frame[p] % frames
                                          : std::min(frames - 1, static_cast<int>(t * static_cast<float>(frames)));
                if (f != frame)
                    continue;
            }
            const std::array<float, 4> color = r.gradient.Evaluate(r.gradient.random ? m_place[p] : t);
            const uint32_t packed = PackColor(color, alpha * Multiplier(alphaCurve, t));
            // Tested after rounding, so alpha below about 0.002 also saves the quad.
            if ((packed >> 24) == 0)
                continue;
            const float half = 0.5f * m_size[p] * Multiplier(sizeCurve, t);
            // Cosine and sine already include the half size, so each corner needs only sums. At
            // angle 0, v[0] is half a size left of and above the centre; a positive angle turns
            // the quad clockwise on screen.
            const float c = FastCosPrecise(m_angle[p]) * half;
            const float s = FastSinPrecise(m_angle[p]) * half;
            const float cx = m_x[p] + ox;
            const float cy = m_y[p] + oy;
            ParticleVertex* v = scratch + queued * 4;
            // Corners top-left, top-right, bottom-right, bottom-left turned by the angle.
            v[0] = {cx - c + s, cy - s - c, 0.0f, 1.0f, packed, 0.0f, 0.0f};
            v[1] = {cx + c + s, cy + s - c, 0.0f, 1.0f, packed, 1.0f, 0.0f};
            v[2] = {cx + c - s, cy + s + c, 0.0f, 1.0f, packed, 1.0f, 1.0f};
            v[3] = {cx - c - s, cy - s + c, 0.0f, 1.0f, packed, 0.0f, 1.0f};
            // Empties the scratch array once a full batch is queued, before another quad could run
            // past that count.
            if (++queued == kParticleBufferQuads)
                flush();
        }
        // The remainder must be drawn before the next pass sets a different texture.
        flush();
    }
}

}  // namespace PyroParticles
