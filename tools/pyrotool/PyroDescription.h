#pragma once

// A particle file described in readable JSON, turned into particle-file
// records (platform/particles/PyroFileData.h) and bytes. The description:
//
//   {
//     "version": "0x2F000",            a number or a hexadecimal text
//     "shapes": [{"name": "spark", "id": 1, "frames": ["particles/images/spark.png"]}],
//     "emitters": [{
//       "name": "brick_explode",
//       "render_commands": "...",      files of 0x2F000 and later only
//       "flags": 0,
//       "curves": {"width": 20, "height": 20},
//       "layers": [{
//         "name": "sparks", "shape": 1, "additive": true, "alpha_source": true,
//         "flags": 0, "render_commands": "...",
//         "gradient": [[0, 1, 1, 1, 1], [1, 1, 0.5, 0, 0]], "gradient_random": false,
//         "curves": {"rate": [[0, 400], [0.1, 400], [0.11, 0]], "life": 0.6,
//                    "alpha_over_life": {"keys": [[0, 1], [1, 0]], "smooth": true}}
//       }]
//     }]
//   }
//
// Frame paths are read from the given base folder (content/) and embedded as
// they are (PNG files). A curve is a number (one key), a list of [time,
// value] keys, or {"keys": [...], "smooth": true}. Curves are named by the
// meanings of platform/particles/PyroMeanings.h:
//   emitter: rate, life, size, speed, width, height, alpha
//   layer:   rate, life, life_variation, size, size_variation, speed,
//            speed_variation, spin, spin_variation, direction, spread,
//            gravity, angle, angle_variation, wind, size_over_life,
//            speed_over_life, spin_over_life, alpha_over_life
// or as "curve<N>" by number. Curves left out hold the defaults that
// PyroMeanings.h gives. For files before 0x25000 the emitter's width is
// written halved, since the reader doubles it there. Unknown keys and values
// of the wrong kind are errors.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/particles/PyroFileData.h"

namespace PyroTool {

// False with the reason in `error` (naming the key at fault).
[[nodiscard]] bool ReadPyroDescription(const std::string& json, const std::string& baseFolder,
                                       PyroParticles::PyroFileData& out, std::string& error);
[[nodiscard]] bool MakePyroFileBytes(const std::string& json, const std::string& baseFolder,
                                     std::vector<uint8_t>& bytes, std::string& error);

// Every curve at its default (PyroMeanings.h), one opaque white gradient entry.
PyroParticles::PyroLayerRecord DefaultLayer();
PyroParticles::PyroEmitterRecord DefaultEmitter();

}  // namespace PyroTool
