#pragma once

// SubModule: up to six other particle systems that emit where a particle of
// this system lives (birth: continuously at their own rate from the
// particle's position), collides or dies (one burst of the child's first
// burst range). The parent's job only records SubEmitterRequest records in
// its state; after the jobs the system hands them to the children on the
// main thread (ParticleSystem::ProcessSubEmitterRequests).
//
// SubEmitterRecorder records them: it is made over a system's settings and
// state for one job (or for the main-thread finish) and is the death
// recorder its kills go through.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystem;
struct EmissionState;
struct ParticleSystemMainSettings;
struct ParticleSystemState;
struct SubEmitterSnapshot;

class SubModule : public ParticleSystemModule
{
public:
    enum { kReferenceCount = 6 };

    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;

    SubModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SubModule"; }
    void ResetSettings();

    // The live systems of one kind (0 birth, 1 collision, 2 death) in field
    // order, into out[0..1]; a missing reference leaves no gap. Returns
    // their number. Main thread (references may load).
    int GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const;
    // All live systems in field order (up to six).
    int GetAllSubEmitters(ParticleSystem* out[kReferenceCount]) const;

    // The six references in field order, after the base fields.
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Appends the sub-emitter requests of one system to its state, as far as the
// frame's capacity goes (further requests are dropped).
class SubEmitterRecorder final : public ParticleDeathRecorder
{
public:
    SubEmitterRecorder(const ParticleSystemMainSettings& main, ParticleSystemState& state)
        : m_Main(main), m_State(state)
    {
    }

    // Birth emission of particles [first, end) over a step of length dt.
    void RecordBirths(ParticleBuffer& buffer, size_t first, size_t end, float dt);
    // One burst of every collision sub-emitter at particle index.
    void RecordCollision(const ParticleBuffer& buffer, size_t index);
    // One burst of every death sub-emitter at particle index.
    void RecordDeath(const ParticleBuffer& buffer, size_t index) override;

    bool HasBirths() const;

private:
    void Request(const ParticleBuffer& buffer, size_t index, int32_t kind, int32_t subIndex,
                 const SubEmitterSnapshot& snapshot, float* accumulator, float time, float dt);
    void RecordBurst(const ParticleBuffer& buffer, size_t index, int32_t kind);

    const ParticleSystemMainSettings& m_Main;
    ParticleSystemState& m_State;
};
