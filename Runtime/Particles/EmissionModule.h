#pragma once

// EmissionModule: how many particles a system releases in each simulation
// step: a continuous rate, per second of system time or per unit of distance
// the emitter travels, plus up to four bursts at fixed times of the cycle.
// It computes counts only; the system spawns the particles and spreads their
// birth times over the step with the spacing this module leaves in the
// emission state.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleBirthModules.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class EmissionModule : public ParticleSystemModule
{
public:
    enum { kMaxBursts = 4 };

    // 0 per second, 1 per distance; any other value counts as per second.
    int32_t m_Type;
    MinMaxCurve rate;
    float time[kMaxBursts];
    int32_t cnt[kMaxBursts];
    int32_t cntmax[kMaxBursts];
    // Bursts in use; read through GetBurstCount, which keeps it in 0..4.
    int32_t m_BurstCount;

    // Per second, constant rate 10, no bursts (each 30 at time 0).
    EmissionModule();
    static const char* GetTypeString() { return "EmissionModule"; }

    bool IsPerDistance() const { return m_Type == kParticleEmitOverDistance; }
    int GetBurstCount() const;
    void SeedRandom(uint32_t seed) { m_Random.Seed(seed); }
    // Copies the rate and the bursts of other (not the generator or the
    // switch).
    void CopySettingsFrom(const EmissionModule& other);

    // The particles released by a step from t0 to t1 of the cycle (seconds,
    // t1 < t0 when the cycle wrapped) of length dt; updates the spacing and
    // the carry of state. One generator step serves every rate evaluation.
    ParticleEmissionCount ComputeEmission(EmissionState& state, const Vector3f& emitterVelocity, float t0, float t1,
                                          float dt, float duration);

    // The count of one collision or death sub-emission: the first burst's
    // range drawn from the emission generator (its upper end is never
    // reached); 0 without bursts.
    uint32_t DrawFirstBurstCount();

    // Rate scalar at least 0; each burst in use: time at least 0 (NaN: 0)
    // and cntmax at least cnt.
    void CheckConsistency();

    // Version 2: "m_Type", "rate", "cnt0".."cnt3", "cntmax0".."cntmax3",
    // "time0".."time3", "m_BurstCount"; version 1 data has no maximum counts
    // (each equals its count).
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    uint32_t CountBursts(float from, float to);

    ParticleRandom m_Random;
};
