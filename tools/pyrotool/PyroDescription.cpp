/*
 * Turns a JSON particle description into particle-file records and then into bytes. Parsing yields
 * an Opal variant tree, and a chain of readers (file, shape or emitter, layer, curve, key) walks
 * it, each filling a record that its caller has already placed in the output. Emitters and layers
 * start from their defaults, so keys left out keep those values. The first failure stops the whole
 * read and leaves its reason in the shared error string. Rules that depend on the version run only
 * once the whole tree is read.
 */
#include "tools/pyrotool/PyroDescription.h"

#include <map>

#include "platform/particles/PyroMeanings.h"
#include "sources/opal/var/OpalVar.h"
#include "tools/description/DescriptionReading.h"
#include "tools/pyrotool/PyroWriter.h"

namespace PyroTool {

using namespace PyroParticles;
using Description::Fail;
using Description::FailUnknownKey;
using Description::ListOf;
using Description::ObjectOf;
using Description::ReadFlag;
using Description::ReadFloat;
using Description::ReadIntOrText;
using Description::ReadText;
using Opal::OpalVar;
using Opal::OpalVarMap;

namespace {

namespace M = PyroMeaning;

// Both name tables give curve numbers that count from 1, as the record's Curve() takes them;
// ReadCurves subtracts 1 to index the array.
const std::map<std::string, int> kEmitterCurves = {
    {"rate", M::kEmitterRate},   {"life", M::kEmitterLife},   {"size", M::kEmitterSize},
    {"speed", M::kEmitterSpeed}, {"width", M::kEmitterWidth}, {"height", M::kEmitterHeight},
    {"alpha", M::kEmitterAlpha},
};

const std::map<std::string, int> kLayerCurves = {
    {"rate", M::kRate},
    {"life", M::kLife},
    {"life_variation", M::kLifeVariation},
    {"size", M::kSize},
    {"size_variation", M::kSizeVariation},
    {"speed", M::kSpeed},
    {"speed_variation", M::kSpeedVariation},
    {"spin", M::kSpin},
    {"spin_variation", M::kSpinVariation},
    {"direction", M::kDirection},
    {"spread", M::kSpread},
    {"gravity", M::kGravity},
    {"angle", M::kAngle},
    {"angle_variation", M::kAngleVariation},
    {"wind", M::kWind},
    {"size_over_life", M::kSizeOverLife},
    {"speed_over_life", M::kSpeedOverLife},
    {"spin_over_life", M::kSpinOverLife},
    {"alpha_over_life", M::kAlphaOverLife},
};

// Fills a curve from [time, value] pairs. The old keys are dropped first, so a list replaces the
// default key instead of adding to it, and an empty list leaves a curve without keys. On false the
// curve may be half filled, which is harmless only because the callers give up the whole read.
bool ReadKeys(const OpalVar& v, PyroCurve& curve)
{
    const Opal::OpalVarArray* keys = v.ArrayOrNull();
    if (!keys)
        return false;
    curve.keys.clear();
    for (const OpalVar& key : *keys) {
        const Opal::OpalVarArray* pair = key.ArrayOrNull();
        PyroKey k;
        // The tests run left to right, so the pair is indexed only once it is known to be a list
        // of exactly two.
        if (!pair || pair->size() != 2 || !ReadFloat((*pair)[0], k.time) || !ReadFloat((*pair)[1], k.value))
            return false;
        // Times must not go backwards, but equal times pass: 0, 0.1, 0.1 is accepted as a jump,
        // while 0, 0.2, 0.1 is refused.
        if (!curve.keys.empty() && k.time < curve.keys.back().time)
            return false;
        curve.keys.push_back(k);
    }
    return true;
}

// Tries the three spellings in turn: a plain number, then an object, then a bare key list. It
// returns only true or false; ReadCurves adds the text that names the curve.
bool ReadCurve(const OpalVar& v, PyroCurve& curve)
{
    float constant = 0.0f;
    if (ReadFloat(v, constant)) {
        curve = PyroCurve::Constant(constant);
        return true;
    }
    if (const OpalVarMap* m = v.MapOrNull()) {
        // An object that leaves out "smooth" is not smooth, whatever the curve held before. One
        // that leaves out "keys" keeps the keys already there, so {"smooth": true} changes only
        // the smoothing of the default curve.
        curve.smooth = false;
        for (const auto& [key, value] : *m) {
            if (key == "keys") {
                if (!ReadKeys(value, curve))
                    return false;
            } else if (key == "smooth") {
                if (!Opal::OpalVarIsBool(value))
                    return false;
                curve.smooth = OpalVarGetBool(value);
            } else {
                return false;
            }
        }
        return true;
    }
    return ReadKeys(v, curve);
}

// N is deduced from the record's curve array, so emitters and layers share this code and each gets
// its own upper limit for curve numbers. Curves that are not named stay untouched.
template <std::size_t N>
bool ReadCurves(const OpalVar& v, const std::map<std::string, int>& names, std::array<PyroCurve, N>& curves,
                const std::string& where, std::string& error)
{
    const OpalVarMap* m = ObjectOf(v, where + ": \"curves\"", error);
    if (!m)
        return false;
    for (const auto& [key, value] : *m) {
        // 0 stands for "no such curve", since the numbers start at 1; the range check below then
        // reports unknown names and bad numbers alike.
        int number = 0;
        if (const auto found = names.find(key); found != names.end()) {
            number = found->second;
        } else if (key.rfind("curve", 0) == 0) {
            // The text after the five letters of "curve" is the number: "curve12" gives 12 and
            // fills element 11. std::stoi throws when there are no digits or the value does not
            // fit an int, and both cases end as 0.
            try {
                number = std::stoi(key.substr(5));
            } catch (...) {
                number = 0;
            }
        }
        if (number < 1 || number > static_cast<int>(N))
            return Fail(error, where + ": unknown curve \"" + key + "\"");
        if (!ReadCurve(value, curves[static_cast<std::size_t>(number - 1)]))
            return Fail(error, where + ": curve \"" + key + "\" is not a number, a key list or a curve object");
    }
    return true;
}

// Each entry is a flat list of five numbers, the position followed by the four colour components,
// so [1, 1, 0.5, 0, 0] sits at position 1 with colour 1, 0.5, 0, 0. Only the entries are replaced;
// repeat and random keep their values, so "gradient" and "gradient_random" can be visited in
// either order.
bool ReadGradient(const OpalVar& v, PyroGradient& g)
{
    const Opal::OpalVarArray* entries = v.ArrayOrNull();
    if (!entries)
        return false;
    g.entries.clear();
    for (const OpalVar& e : *entries) {
        const Opal::OpalVarArray* five = e.ArrayOrNull();
        if (!five || five->size() != 5)
            return false;
        PyroGradientEntry entry;
        if (!ReadFloat((*five)[0], entry.position))
            return false;
        for (std::size_t i = 0; i < 4; ++i)
            if (!ReadFloat((*five)[i + 1], entry.color[i]))
                return false;
        g.entries.push_back(entry);
    }
    return true;
}

// Overwrites the fields named in the object on a layer that the caller has set to its defaults.
// Simple values report through ok and share one error message, while nested readers that have
// already written a more exact reason return at once.
bool ReadLayer(const OpalVar& v, PyroLayerRecord& layer, const std::string& where, std::string& error)
{
    const OpalVarMap* m = ObjectOf(v, where, error);
    if (!m)
        return false;
    for (const auto& [key, value] : *m) {
        bool ok = true;
        if (key == "name")
            ok = ReadText(value, layer.name);
        else if (key == "render_commands")
            ok = ReadText(value, layer.renderCommands);
        else if (key == "shape") {
            ok = ReadIntOrText(value, layer.shapeId);
            // The writer stores the shape id only when this is set, so naming a shape must also
            // switch it on.
            layer.hasShape = 1;
        } else if (key == "additive")
            ok = ReadFlag(value, layer.additive);
        else if (key == "alpha_source")
            ok = ReadFlag(value, layer.alphaSource);
        else if (key == "flags")
            ok = ReadIntOrText(value, layer.flags);
        else if (key == "gradient")
            ok = ReadGradient(value, layer.gradient);
        else if (key == "gradient_random") {
            ok = Opal::OpalVarIsBool(value);
            // The && keeps OpalVarGetBool from being called on a value that is not a boolean.
            layer.gradient.random = ok && OpalVarGetBool(value);
        } else if (key == "curves") {
            if (!ReadCurves(value, kLayerCurves, layer.curves, where, error))
                return false;
        } else
            return FailUnknownKey(error, where, key);
        if (!ok)
            return Fail(error, where + ": \"" + key + "\" has a value of the wrong kind");
    }
    return true;
}

// Works like ReadLayer, with the layers as a nested list. The name is the one required key, and it
// is checked after the loop because it may be visited last or be missing.
bool ReadEmitter(const OpalVar& v, PyroEmitterRecord& emitter, const std::string& where, std::string& error)
{
    const OpalVarMap* m = ObjectOf(v, where, error);
    if (!m)
        return false;
    for (const auto& [key, value] : *m) {
        bool ok = true;
        if (key == "name")
            ok = ReadText(value, emitter.name);
        else if (key == "render_commands")
            ok = ReadText(value, emitter.renderCommands);
        else if (key == "flags")
            ok = ReadIntOrText(value, emitter.flags);
        else if (key == "curves") {
            if (!ReadCurves(value, kEmitterCurves, emitter.curves, where, error))
                return false;
        } else if (key == "layers") {
            const Opal::OpalVarArray* layers = ListOf(value, where + ": \"layers\"", error);
            if (!layers)
                return false;
            for (const OpalVar& l : *layers) {
                // The layer is placed in the vector first and filled there. ReadLayer does not
                // touch the vector, so the reference from back() stays valid, and size() - 1 is
                // the layer's index from 0 in error texts.
                emitter.layers.push_back(DefaultLayer());
                if (!ReadLayer(l, emitter.layers.back(), where + " layer " + std::to_string(emitter.layers.size() - 1),
                               error))
                    return false;
            }
        } else
            return FailUnknownKey(error, where, key);
        if (!ok)
            return Fail(error, where + ": \"" + key + "\" has a value of the wrong kind");
    }
    if (emitter.name.empty())
        return Fail(error, where + ": no \"name\"");
    return true;
}

// Reads a shape and loads its frame images from disk at once, so the finished record holds the
// image bytes and no longer needs the paths.
bool ReadShape(const OpalVar& v, const std::string& baseFolder, PyroShape& shape, const std::string& where,
               std::string& error)
{
    const OpalVarMap* m = ObjectOf(v, where, error);
    if (!m)
        return false;
    for (const auto& [key, value] : *m) {
        bool ok = true;
        if (key == "name")
            ok = ReadText(value, shape.name);
        else if (key == "id")
            ok = ReadIntOrText(value, shape.id);
        else if (key == "frames") {
            const Opal::OpalVarArray* frames = value.ArrayOrNull();
            ok = frames != nullptr;
            // Testing ok in the loop condition keeps a null list from being dereferenced; the
            // shared message below then reports the wrong kind.
            for (std::size_t i = 0; ok && i < frames->size(); ++i) {
                std::string path;
                if (!ReadText((*frames)[i], path))
                    return Fail(error, where + ": a frame is not a path");
                PyroShapeFrame frame;
                if (!Description::ReadFileBytes(baseFolder + "/" + path, frame.image))
                    return Fail(error, where + ": cannot read \"" + path + "\"");
                // Moved so that the image bytes are not copied; frames keep the order of the list.
                shape.frames.push_back(std::move(frame));
            }
        } else
            return FailUnknownKey(error, where, key);
        if (!ok)
            return Fail(error, where + ": \"" + key + "\" has a value of the wrong kind");
    }
    return true;
}

// Older files keep a half width that the reader doubles.
void HalveOldWidth(PyroEmitterRecord& e)
{
    // A described width of 20 is stored as 10, which the reader doubles back to 20. Every key is
    // scaled, so an animated width keeps its form.
    for (PyroKey& k : e.Curve(M::kEmitterWidth).keys)
        k.value *= 0.5f;
    for (PyroLayerRecord& l : e.layers)
        for (PyroEmitterRecord& sub : l.subEmitters)
            HalveOldWidth(sub);
}

}  // namespace

// Sets every curve to 0 first and then raises those where 0 would be wrong. The over-life curves
// rest at 1, and the single gradient entry gives a layer without "gradient" a colour.
PyroLayerRecord DefaultLayer()
{
    PyroLayerRecord l;
    for (PyroCurve& c : l.curves)
        c = PyroCurve::Constant(0.0f);
    l.Curve(M::kLife) = PyroCurve::Constant(1.0f);
    l.Curve(M::kSize) = PyroCurve::Constant(32.0f);
    for (int n : {M::kSizeOverLife, M::kSpeedOverLife, M::kSpinOverLife, M::kAlphaOverLife})
        l.Curve(n) = PyroCurve::Constant(1.0f);
    l.gradient.entries.push_back(PyroGradientEntry{0.0f, {1.0f, 1.0f, 1.0f, 1.0f}});
    l.gradient.repeat = 1.0f;
    return l;
}

// Width and height are left at 0, while the other named emitter curves rest at 1.
PyroEmitterRecord DefaultEmitter()
{
    PyroEmitterRecord e;
    for (PyroCurve& c : e.curves)
        c = PyroCurve::Constant(0.0f);
    for (int n : {M::kEmitterRate, M::kEmitterLife, M::kEmitterSize, M::kEmitterSpeed, M::kEmitterAlpha})
        e.Curve(n) = PyroCurve::Constant(1.0f);
    return e;
}

bool ReadPyroDescription(const std::string& json, const std::string& baseFolder, PyroFileData& out, std::string& error)
{
    OpalVar root;
    if (!Description::ParseDescription(json, root, error))
        return false;
    const OpalVarMap* m = root.MapOrNull();
    if (!m)
        return Fail(error, "the description is not an object");
    // Starts from a fresh record so that nothing from an earlier read survives. After a failure
    // the record may be partly filled and should not be used.
    out = PyroFileData();
    for (const auto& [key, value] : *m) {
        if (key == "version") {
            // A version outside the supported range is refused here, since the writer picks its
            // fields by comparing this number. Without the key the record's own default version
            // stands.
            if (!ReadIntOrText(value, out.version) || out.version < kMinVersion || out.version > kMaxVersion)
                return Fail(error, "\"version\" is not a version from 0x24000 to 0x2F000");
        } else if (key == "shapes") {
            const Opal::OpalVarArray* shapes = ListOf(value, "\"shapes\"", error);
            if (!shapes)
                return false;
            for (const OpalVar& s : *shapes) {
                // As with layers, the element is added first and filled in place, and its index
                // from 0 names it in errors.
                out.shapes.emplace_back();
                if (!ReadShape(s, baseFolder, out.shapes.back(), "shape " + std::to_string(out.shapes.size() - 1),
                               error))
                    return false;
            }
        } else if (key == "emitters") {
            const Opal::OpalVarArray* emitters = ListOf(value, "\"emitters\"", error);
            if (!emitters)
                return false;
            for (const OpalVar& e : *emitters) {
                out.emitters.push_back(DefaultEmitter());
                if (!ReadEmitter(e, out.emitters.back(), "emitter " + std::to_string(out.emitters.size() - 1), error))
                    return false;
            }
        } else {
            return FailUnknownKey(error, "", key);
        }
    }
    // This waits until all keys are read, because the emitters may be visited before "version" and
    // the version would not be known yet.
    for (PyroEmitterRecord& e : out.emitters) {
        if (out.version < 0x2F000) {
            // The writer leaves render commands out below 0x2F000, so a description that has them
            // on the emitter or one of its layers is refused rather than losing them silently.
            bool commands = !e.renderCommands.empty();
            for (const PyroLayerRecord& l : e.layers)
                commands = commands || !l.renderCommands.empty();
            if (commands)
                return Fail(error, "emitter \"" + e.name + "\": render commands need version 0x2F000");
        }
        // Must run exactly once for each emitter; a second pass would halve the width again.
        if (out.version < 0x25000)
            HalveOldWidth(e);
    }
    return true;
}

// The output vector is replaced only when the description was read in full; on failure it keeps
// its old content.
bool MakePyroFileBytes(const std::string& json, const std::string& baseFolder, std::vector<uint8_t>& bytes,
                       std::string& error)
{
    PyroFileData data;
    if (!ReadPyroDescription(json, baseFolder, data, error))
        return false;
    bytes = WritePyroFile(data);
    return true;
}

}  // namespace PyroTool
