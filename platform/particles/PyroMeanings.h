#pragma once

// What our simulation makes of a particle file's curves, gradients and
// flags. The file format leaves these meanings to whoever reads it; these are
// ours, and our content tools write files by them. Numbers are the curve
// numbers of PyroFileData.h (curve 1 is curves[0]). Values in brackets are
// what a curve the content does not set holds (the writer's defaults).
//
// Emitter curves, read at the emitter's time (seconds since it started):
//   1 rate multiplier of every layer [1]      2 life multiplier [1]
//   3 size multiplier [1]                     4 speed multiplier [1]
//   13, 14 width and height of the area new particles appear in, centred on
//          the emitter [0: a point]
//   17 alpha multiplier of every particle [1]
// Layer curves read when a particle is emitted, at the emitter's time:
//   1 particles per second [0]                2 life in seconds [1]
//   3 life variation, +/- seconds [0]         4 size in pixels [32]
//   5 size variation, +/- pixels [0]          6 speed in pixels per second [0]
//   7 speed variation [0]                     8 spin in degrees per second [0]
//   9 spin variation [0]                      10 direction in degrees, 0 up,
//                                                clockwise [0]
//   11 spread: the whole angle the directions fill, degrees [0]
//   12 gravity in pixels per second squared, downwards [0]
//   13 starting angle in degrees [0]          14 starting angle variation [0]
//   27 wind in pixels per second squared, to the right [0]
// Layer curves read over a particle's life (age / life, 0 to 1):
//   20 size multiplier [1]     21 speed multiplier [1]
//   22 spin multiplier [1]     23 alpha multiplier [1]
// Layer gradient: colour and alpha over the particle's life (or at a random
// place, per particle, when the gradient is random).
// Layer flags: bit 0, particles move with the emitter (drawn relative to
// where it is now); bit 1, each particle shows one random frame of the shape
// (otherwise the frames play once over its life).
// Layer "additive": blend destination factor 1 (else 5); layer "alpha
// source": source factor 4 (else 1).
// The emitter vector (SetVector) is added to the velocity of every particle
// emitted after it is set.
// A curve without keys counts as 1 where it multiplies and 0 elsewhere.
// Every other curve, value and flag is kept and written back, unused; the
// emitters nested in layers are kept but not simulated.

namespace PyroParticles::PyroMeaning {

inline constexpr int kEmitterRate = 1;
inline constexpr int kEmitterLife = 2;
inline constexpr int kEmitterSize = 3;
inline constexpr int kEmitterSpeed = 4;
inline constexpr int kEmitterWidth = 13;
inline constexpr int kEmitterHeight = 14;
inline constexpr int kEmitterAlpha = 17;

inline constexpr int kRate = 1;
inline constexpr int kLife = 2;
inline constexpr int kLifeVariation = 3;
inline constexpr int kSize = 4;
inline constexpr int kSizeVariation = 5;
inline constexpr int kSpeed = 6;
inline constexpr int kSpeedVariation = 7;
inline constexpr int kSpin = 8;
inline constexpr int kSpinVariation = 9;
inline constexpr int kDirection = 10;
inline constexpr int kSpread = 11;
inline constexpr int kGravity = 12;
inline constexpr int kAngle = 13;
inline constexpr int kAngleVariation = 14;
inline constexpr int kWind = 27;

inline constexpr int kSizeOverLife = 20;
inline constexpr int kSpeedOverLife = 21;
inline constexpr int kSpinOverLife = 22;
inline constexpr int kAlphaOverLife = 23;

inline constexpr int kLayerFlagAttached = 1;
inline constexpr int kLayerFlagRandomFrame = 2;

}  // namespace PyroParticles::PyroMeaning
