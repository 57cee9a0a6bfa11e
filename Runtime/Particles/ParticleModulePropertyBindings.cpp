/*
 * Lets float properties of particle modules be read and written by the hash of a path. Each
 * bindings class supplies a path table and a Resolve that turns an index into a pointer to a
 * curve, a plain float or a colour byte. RegisterProperties publishes hash and index, and GetValue
 * and SetValue take the index back, check it and go through Resolve. The order of a path table and
 * of its Resolve must therefore agree.
 */
#include "Runtime/Particles/ParticleModulePropertyBindings.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/VelocityModule.h"

// The CRC covers the characters without the terminating zero. Changing one letter or the case of a
// path changes the key under which it is registered.
uint32_t HashParticlePropertyPath(const char* path)
{
    return CRC32End(CRC32Update(CRC32Begin(), path, std::strlen(path)));
}

// An index out of range gives an empty string, never null.
const char* ParticleModuleFloatBindings::GetPath(int index) const
{
    return index >= 0 && index < m_Count ? m_Paths[index] : "";
}

// The entries hold a plain pointer to this object, so it must live as long as the table is used.
void ParticleModuleFloatBindings::RegisterProperties(ParticlePropertyTable& table)
{
    for (int i = 0; i < m_Count; ++i)
        table.push_back(ParticlePropertyEntry{HashParticlePropertyPath(m_Paths[i]), this, kParticlePropertyKindFloat, i});
}

float ParticleModuleFloatBindings::GetValue(ParticleSystem& system, int index)
{
    if (index < 0 || index >= m_Count)
        return 0.0f;
    // Resolve indexes its arrays without a check of its own, so the range test has to come first.
    const Target target = Resolve(system, index);
    if (target.curve != nullptr)
        return target.curve->scalar;
    if (target.plain != nullptr)
        return *target.plain;
    // A colour channel reads as 0 to 255, not as 0 to 1.
    return target.channel != nullptr ? static_cast<float>(*target.channel) : 0.0f;
}

// An index out of range returns before the jobs are waited for. Otherwise the wait comes before
// the write, and the kind of target decides how the value is stored.
void ParticleModuleFloatBindings::SetValue(ParticleSystem& system, int index, float value)
{
    if (index < 0 || index >= m_Count)
        return;
    // The update and geometry jobs read these values.
    ParticleSystem::SyncJobs(true);
    const Target target = Resolve(system, index);
    if (target.curve != nullptr)
    {
        target.curve->scalar = value;
        // Evaluation uses the polynomials when they are valid, not the scalar, so they must be
        // rebuilt after each change to it.
        target.curve->BuildPolynomials();
    }
    else if (target.plain != nullptr)
    {
        *target.plain = value;
    }
    else if (target.channel != nullptr)
    {
        // Truncated toward zero, the low 8 bits kept; values no integer
        // holds store 0.
        const float truncated = std::trunc(value);
        // The test keeps the cast to int32_t defined; a NaN fails both comparisons and stores 0.
        // The step through int32_t lets negative values wrap: 300.7 becomes 300 and stores 44, and
        // -1 stores 255.
        const bool representable = truncated > -2147483648.0f && truncated < 2147483648.0f;
        *target.channel =
            representable ? static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(truncated))) : 0;
    }
}

namespace
{
const char* const kVelocityPaths[] = {"VelocityModule.x.scalar", "VelocityModule.y.scalar",
                                      "VelocityModule.z.scalar"};
// The third rotation path names the member curve; there is no z path.
const char* const kRotationPaths[] = {"RotationModule.x.scalar", "RotationModule.y.scalar",
                                      "RotationModule.curve.scalar"};
const char* const kRotationBySpeedPaths[] = {"RotationBySpeedModule.x.scalar", "RotationBySpeedModule.y.scalar",
                                             "RotationBySpeedModule.curve.scalar", "RotationBySpeedModule.range.x",
                                             "RotationBySpeedModule.range.y"};
// Here curve comes first, followed by y and z, unlike the rotation tables, where it comes last.
const char* const kSizePaths[] = {"SizeModule.curve.scalar", "SizeModule.y.scalar", "SizeModule.z.scalar"};
const char* const kSizeBySpeedPaths[] = {"SizeBySpeedModule.curve.scalar", "SizeBySpeedModule.y.scalar",
                                         "SizeBySpeedModule.z.scalar", "SizeBySpeedModule.range.x",
                                         "SizeBySpeedModule.range.y"};
const char* const kColorPaths[] = {
    "ColorModule.gradient.minColor.r", "ColorModule.gradient.minColor.g", "ColorModule.gradient.minColor.b",
    "ColorModule.gradient.minColor.a", "ColorModule.gradient.maxColor.r", "ColorModule.gradient.maxColor.g",
    "ColorModule.gradient.maxColor.b", "ColorModule.gradient.maxColor.a"};
// Indices 0 to 7 are the colour channels, 8 and 9 the two ends of the speed range.
const char* const kColorBySpeedPaths[] = {
    "ColorBySpeedModule.gradient.minColor.r", "ColorBySpeedModule.gradient.minColor.g",
    "ColorBySpeedModule.gradient.minColor.b", "ColorBySpeedModule.gradient.minColor.a",
    "ColorBySpeedModule.gradient.maxColor.r", "ColorBySpeedModule.gradient.maxColor.g",
    "ColorBySpeedModule.gradient.maxColor.b", "ColorBySpeedModule.gradient.maxColor.a",
    "ColorBySpeedModule.range.x",             "ColorBySpeedModule.range.y"};

// Takes the array by reference, so passing a pointer does not compile instead of giving a wrong
// count.
template<class T, size_t N>
constexpr int CountOf(T (&)[N])
{
    return static_cast<int>(N);
}

// The cast is unchecked, so the caller must pair the module type with its own index.
template<class Module>
Module& GetModuleOf(ParticleSystem& system, int index)
{
    return static_cast<Module&>(system.GetModule(index));
}

// Maps 0 to 3 to r, g, b, a of minColor and 4 to 7 to those of maxColor: k 6 gives maxColor.b. The
// pointer leads into the gradient itself, so a write through it changes the module.
uint8_t* GradientChannel(MinMaxGradient& gradient, int k)
{
    ColorRGBA32& color = k < 4 ? gradient.minColor : gradient.maxColor;
    uint8_t* const channels[] = {&color.r, &color.g, &color.b, &color.a};
    return channels[k % 4];
}
}  // namespace

// The path table has static storage and so outlasts any bindings object. The count comes from the
// table, so a new path also needs a new entry in Resolve.
VelocityModulePropertyBindings::VelocityModulePropertyBindings()
    : ParticleModuleFloatBindings(kVelocityPaths, CountOf(kVelocityPaths))
{
}

ParticleModuleFloatBindings::Target VelocityModulePropertyBindings::Resolve(ParticleSystem& system, int index)
{
    VelocityModule& m = GetModuleOf<VelocityModule>(system, kParticleVelocityModule);
    MinMaxCurve* const curves[] = {&m.x, &m.y, &m.z};
    Target target;
    // Only one of the three pointers is set; GetValue and SetValue take the first that is not
    // null.
    target.curve = curves[index];
    return target;
}

RotationModulePropertyBindings::RotationModulePropertyBindings()
    : ParticleModuleFloatBindings(kRotationPaths, CountOf(kRotationPaths))
{
}

ParticleModuleFloatBindings::Target RotationModulePropertyBindings::Resolve(ParticleSystem& system, int index)
{
    RotationModule& m = GetModuleOf<RotationModule>(system, kParticleRotationModule);
    MinMaxCurve* const curves[] = {&m.x, &m.y, &m.curve};
    Target target;
    target.curve = curves[index];
    return target;
}

RotationBySpeedModulePropertyBindings::RotationBySpeedModulePropertyBindings()
    : ParticleModuleFloatBindings(kRotationBySpeedPaths, CountOf(kRotationBySpeedPaths))
{
}

ParticleModuleFloatBindings::Target RotationBySpeedModulePropertyBindings::Resolve(ParticleSystem& system,
                                                                                  int index)
{
    RotationBySpeedModule& m = GetModuleOf<RotationBySpeedModule>(system, kParticleRotationBySpeedModule);
    Target target;
    if (index < 3)
    {
        MinMaxCurve* const curves[] = {&m.x, &m.y, &m.curve};
        target.curve = curves[index];
    }
    else
    {
        // Index 3 is the lower end of the range and 4 the upper. They are stored as plain floats
        // with no check of their order; SpeedRangeToSafeScaleOffset exists for ranges that end up
        // reversed or empty.
        target.plain = index == 3 ? &m.range.x : &m.range.y;
    }
    return target;
}

SizeModulePropertyBindings::SizeModulePropertyBindings()
    : ParticleModuleFloatBindings(kSizePaths, CountOf(kSizePaths))
{
}

ParticleModuleFloatBindings::Target SizeModulePropertyBindings::Resolve(ParticleSystem& system, int index)
{
    SizeModule& m = GetModuleOf<SizeModule>(system, kParticleSizeModule);
    // Must follow the order of kSizePaths: index 0 is curve, not y.
    MinMaxCurve* const curves[] = {&m.curve, &m.y, &m.z};
    Target target;
    target.curve = curves[index];
    return target;
}

SizeBySpeedModulePropertyBindings::SizeBySpeedModulePropertyBindings()
    : ParticleModuleFloatBindings(kSizeBySpeedPaths, CountOf(kSizeBySpeedPaths))
{
}

ParticleModuleFloatBindings::Target SizeBySpeedModulePropertyBindings::Resolve(ParticleSystem& system, int index)
{
    SizeBySpeedModule& m = GetModuleOf<SizeBySpeedModule>(system, kParticleSizeBySpeedModule);
    Target target;
    // The first three indices are curves, whose polynomials SetValue rebuilds; the range ends need
    // no such step.
    if (index < 3)
    {
        MinMaxCurve* const curves[] = {&m.curve, &m.y, &m.z};
        target.curve = curves[index];
    }
    else
    {
        target.plain = index == 3 ? &m.range.x : &m.range.y;
    }
    return target;
}

ColorModulePropertyBindings::ColorModulePropertyBindings()
    : ParticleModuleFloatBindings(kColorPaths, CountOf(kColorPaths))
{
}

ParticleModuleFloatBindings::Target ColorModulePropertyBindings::Resolve(ParticleSystem& system, int index)
{
    Target target;
    // All eight paths are colour bytes, so written values are truncated to whole numbers and keep
    // only their low 8 bits.
    target.channel = GradientChannel(GetModuleOf<ColorModule>(system, kParticleColorModule).gradient, index);
    return target;
}

ColorBySpeedModulePropertyBindings::ColorBySpeedModulePropertyBindings()
    : ParticleModuleFloatBindings(kColorBySpeedPaths, CountOf(kColorBySpeedPaths))
{
}

ParticleModuleFloatBindings::Target ColorBySpeedModulePropertyBindings::Resolve(ParticleSystem& system, int index)
{
    ColorBySpeedModule& m = GetModuleOf<ColorBySpeedModule>(system, kParticleColorBySpeedModule);
    Target target;
    // The split at 8 keeps GradientChannel within its two colours. The range ends behind it are
    // floats and keep their fractions.
    if (index < 8)
        target.channel = GradientChannel(m.gradient, index);
    else
        target.plain = index == 8 ? &m.range.x : &m.range.y;
    return target;
}
