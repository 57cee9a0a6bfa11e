#pragma once

// Animatable properties of the particle modules. Each module with animatable
// values has one binding class (an IParticleSystemModulePropertyBindings):
// it registers its property paths, by CRC-32 of the path, into the table the
// animation binding of particle systems searches, and reads and writes the
// values of a system by index. Main thread only: every set first completes
// the frame's particle jobs (update and geometry), a get does not wait.
//
// Conventions: a MinMaxCurve scalar is written through the scalar and
// BuildPolynomials; plain floats are stored as they are (a speed range
// without its consistency check); a colour channel reads as its byte (0 to
// 255) and stores the value truncated toward zero, its low 8 bits kept. An
// index outside a class's list reads 0 and is ignored on write.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class ParticleSystem;
class IParticleSystemModulePropertyBindings;
class MinMaxCurve;

enum
{
    kParticlePropertyKindBool = 100001,
    kParticlePropertyKindFloat = 100002,
};

struct ParticlePropertyEntry
{
    uint32_t hash;
    IParticleSystemModulePropertyBindings* owner;
    int32_t valueKind;
    int32_t index;
};

typedef dynamic_array<ParticlePropertyEntry> ParticlePropertyTable;

// The standard CRC-32 of the path's bytes (no terminator).
uint32_t HashParticlePropertyPath(const char* path);

class IParticleSystemModulePropertyBindings
{
public:
    // Appends one entry per property, in path order, with index 0, 1, 2 ...
    virtual void RegisterProperties(ParticlePropertyTable& table) = 0;
    virtual float GetValue(ParticleSystem& system, int index) = 0;
    virtual void SetValue(ParticleSystem& system, int index, float value) = 0;

protected:
    ~IParticleSystemModulePropertyBindings() {}
};

// A binding class over a fixed list of float paths.
class ParticleModuleFloatBindings : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(ParticlePropertyTable& table) override;
    float GetValue(ParticleSystem& system, int index) override;
    void SetValue(ParticleSystem& system, int index, float value) override;

    int GetCount() const { return m_Count; }
    // The path of index, an empty text outside the list.
    const char* GetPath(int index) const;

protected:
    // One property: a curve's scalar, a plain float or a colour channel.
    struct Target
    {
        MinMaxCurve* curve = nullptr;
        float* plain = nullptr;
        uint8_t* channel = nullptr;
    };
    ParticleModuleFloatBindings(const char* const* paths, int count) : m_Paths(paths), m_Count(count) {}
    ~ParticleModuleFloatBindings() {}
    virtual Target Resolve(ParticleSystem& system, int index) = 0;

private:
    const char* const* m_Paths;
    int m_Count;
};

#define QUARN_PARTICLE_MODULE_BINDINGS(NAME)                      \
    class NAME final : public ParticleModuleFloatBindings         \
    {                                                             \
    public:                                                       \
        NAME();                                                   \
                                                                  \
    protected:                                                    \
        Target Resolve(ParticleSystem& system, int index) override; \
    };

// "VelocityModule.x.scalar", ".y.scalar", ".z.scalar".
QUARN_PARTICLE_MODULE_BINDINGS(VelocityModulePropertyBindings)
// "RotationModule.x.scalar", ".y.scalar", ".curve.scalar".
QUARN_PARTICLE_MODULE_BINDINGS(RotationModulePropertyBindings)
// As the rotation module, then ".range.x", ".range.y".
QUARN_PARTICLE_MODULE_BINDINGS(RotationBySpeedModulePropertyBindings)
// "SizeModule.curve.scalar", ".y.scalar", ".z.scalar".
QUARN_PARTICLE_MODULE_BINDINGS(SizeModulePropertyBindings)
// As the size module, then ".range.x", ".range.y".
QUARN_PARTICLE_MODULE_BINDINGS(SizeBySpeedModulePropertyBindings)
// "ColorModule.gradient.minColor.r" ... ".maxColor.a".
QUARN_PARTICLE_MODULE_BINDINGS(ColorModulePropertyBindings)
// As the colour module, then ".range.x", ".range.y".
QUARN_PARTICLE_MODULE_BINDINGS(ColorBySpeedModulePropertyBindings)

#undef QUARN_PARTICLE_MODULE_BINDINGS
