#pragma once

// InitialModulePropertyBindings: the animatable values of a particle
// system's main settings and initial module, by index: the looping switch,
// the start delay, the start scalars, the start colour channels, the
// rotation share and the gravity multiplier. Main thread only; every set
// completes the frame's particle jobs before it writes (the jobs only read
// these values, so a get does not wait).

#include <cstdint>

class ParticleSystem;

class InitialModulePropertyBindings
{
public:
    enum
    {
        kCount = 20,
        kValueKindBool = 100001,
        kValueKindFloat = 100002,
    };

    // The path of a binding ("looping", "InitialModule.startSpeed.scalar",
    // ...); an empty text outside the table.
    static const char* GetPath(int index);
    // The index of a path, -1 when none.
    static int FindIndex(const char* path);
    // kValueKindBool for index 0, kValueKindFloat for the others, 0 outside.
    static int GetValueKind(int index);

    // The value: the looping switch as 0 or 1, colour channels as their
    // byte; 0 outside the table.
    static float GetValue(ParticleSystem& system, int index);
    // Writes the value (looping: non-zero is on; scalars rebuild their
    // polynomials; colour channels take the low 8 bits of the value
    // truncated toward zero); outside the table nothing happens.
    static void SetValue(ParticleSystem& system, int index, float value);
};
