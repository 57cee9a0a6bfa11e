/*
 * Resolves the references to child systems and turns births, collisions and deaths of parent
 * particles into requests for those children. The recorder works from the snapshots in the
 * system's state, not from the SubModule references. RecordBirths goes over living particles and
 * keeps a carry per particle and child, while collisions and deaths go through RecordBurst. Both
 * end in Request, which works out the count and appends to the state's fixed array.
 */
#include "Runtime/Particles/SubModule.h"

#include <algorithm>

#include "Runtime/Particles/ParticleBirthModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Step length and interval end of collision and death requests.
constexpr float kBurstRequestTime = 0.0001f;
}  // namespace

// Clears only the references; the systems they pointed to and the enabled switch are left alone.
void SubModule::ResetSettings()
{
    for (PPtr<ParticleSystem>* reference : {&subEmitterBirth, &subEmitterBirth1, &subEmitterCollision,
                                            &subEmitterCollision1, &subEmitterDeath, &subEmitterDeath1})
        *reference = PPtr<ParticleSystem>();
}

// A position in out is not a field position: with only the second reference set, that system comes
// back in out[0]. Both slots are nulled first, so unused ones read as null even for an unknown
// kind.
int SubModule::GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const
{
    out[0] = out[1] = nullptr;
    const PPtr<ParticleSystem>* references[2] = {nullptr, nullptr};
    switch (kind)
    {
        case kParticleSubEmitterBirth: references[0] = &subEmitterBirth; references[1] = &subEmitterBirth1; break;
        case kParticleSubEmitterCollision:
            references[0] = &subEmitterCollision;
            references[1] = &subEmitterCollision1;
            break;
        case kParticleSubEmitterDeath: references[0] = &subEmitterDeath; references[1] = &subEmitterDeath1; break;
        default: return 0;
    }
    int count = 0;
    for (const PPtr<ParticleSystem>* reference : references)
    {
        // A reference to a destroyed system converts to null and is passed over like an empty one.
        if (ParticleSystem* system = *reference)
            out[count++] = system;
    }
    return count;
}

int SubModule::GetAllSubEmitters(ParticleSystem* out[kReferenceCount]) const
{
    int count = 0;
    // Each call nulls two slots from out + count on before filling them, so the array must have
    // its full length even when few references are set. Slots further on may keep what the caller
    // had there. A system referenced twice is listed twice.
    for (int32_t kind = 0; kind < kParticleSubEmitterKindCount; ++kind)
        count += GetSubEmitters(kind, out + count);
    return count;
}

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(subEmitterBirth, "subEmitterBirth");
    transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
    transfer.Transfer(subEmitterCollision, "subEmitterCollision");
    transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
    transfer.Transfer(subEmitterDeath, "subEmitterDeath");
    transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(SubModule)

// ---------------------------------------------------------------------------
// Requests

bool SubEmitterRecorder::HasBirths() const
{
    return m_State.subEmitterSnapshotCount[kParticleSubEmitterBirth] > 0;
}

void SubEmitterRecorder::RecordBirths(ParticleBuffer& b, size_t first, size_t end, float dt)
{
    // A birth child needs both a snapshot and an accumulator array in the buffer; with two
    // snapshots and one array, only the first child emits.
    const int snapshots = std::min<int>(m_State.subEmitterSnapshotCount[kParticleSubEmitterBirth],
                                        std::min<int>(b.subEmitterAccumulatorCount,
                                                      ParticleBuffer::kMaxSubEmitterAccumulators));
    end = std::min(end, b.GetCount());
    for (int k = 0; k < snapshots; ++k)
    {
        const SubEmitterSnapshot& snapshot = m_State.subEmitterSnapshots[kParticleSubEmitterBirth][k];
        float* accumulators = b.subEmitterAccumulators[k].data();
        for (size_t j = first; j < end; ++j)
        {
            // Age in seconds: 25 percent with an inverse lifetime of 0.1 is 0.25 / 0.1 = 2.5 s.
            const float age = b.agePercent[j] * 0.01f / b.invStartLifetime[j];
            const float c = age - snapshot.startDelay;
            // The child's clock starts after its delay and the window is half open. With a delay
            // of 2 s, an age of 1.9 s gives c = -0.1 and no request; c equal to cycleLength gives
            // none either.
            if (c >= 0.0f && c < snapshot.cycleLength)
                Request(b, j, kParticleSubEmitterBirth, k, snapshot, &accumulators[j], c, dt);
        }
    }
}

void SubEmitterRecorder::RecordCollision(const ParticleBuffer& b, size_t index)
{
    RecordBurst(b, index, kParticleSubEmitterCollision);
}

void SubEmitterRecorder::RecordDeath(const ParticleBuffer& b, size_t index)
{
    RecordBurst(b, index, kParticleSubEmitterDeath);
}

// Bursts carry nothing over between steps, hence the null accumulator.
void SubEmitterRecorder::RecordBurst(const ParticleBuffer& b, size_t index, int32_t kind)
{
    const int snapshots = m_State.subEmitterSnapshotCount[kind];
    for (int k = 0; k < snapshots; ++k)
        Request(b, index, kind, k, m_State.subEmitterSnapshots[kind][k], nullptr, kBurstRequestTime,
                kBurstRequestTime);
}

void SubEmitterRecorder::Request(const ParticleBuffer& b, size_t index, int32_t kind, int32_t subIndex,
                                 const SubEmitterSnapshot& snapshot, float* accumulator, float time, float dt)
{
    ParticleSystem* child = snapshot.system;
    ParticleBirthModules* childBirth = child != nullptr ? child->GetBirthModules() : nullptr;
    if (childBirth == nullptr)
        return;
    // The particle is read from the buffer here, so a death has to be recorded while index still
    // holds the dying particle.
    Vector3f position(b.position[0][index], b.position[1][index], b.position[2][index]);
    Vector3f velocity(b.velocity[0][index] + b.animatedVelocity[0][index],
                      b.velocity[1][index] + b.animatedVelocity[1][index],
                      b.velocity[2][index] + b.animatedVelocity[2][index]);
    // Particles that move with the transform are stored in its local space, so they are converted
    // to world space for the child. Velocity is a direction and must not pick up the translation.
    if (m_Main.moveWithTransform)
    {
        position = m_State.localToWorld.MultiplyPoint3(position);
        velocity = m_State.localToWorld.MultiplyVector3(velocity);
    }

    SubEmitterRequest request;
    request.spacing = 0.0f;
    request.carry = 0.0f;
    request.rateCount = 0;
    if (kind == kParticleSubEmitterBirth)
    {
        EmissionState emission;
        emission.spacing = 0.0f;
        emission.carry = accumulator != nullptr ? *accumulator : 0.0f;
        // The interval start is held at 0: with time 0.01 and dt 0.02 it runs from 0 to 0.01, not
        // from -0.01.
        const ParticleEmissionCount counted = childBirth->ComputeEmission(
            emission, velocity, std::max(time - dt, 0.0f), time, dt, snapshot.cycleLength);
        // Stored before the early returns below, so the fraction left by a step that yields no
        // particle still counts in the next one. It also means that a request dropped for lack of
        // room is not made up later.
        if (accumulator != nullptr)
            *accumulator = emission.carry;
        request.count = counted.total;
        request.rateCount = counted.rateCount;
        request.spacing = emission.spacing;
        request.carry = emission.carry;
        request.stepLength = dt;
        request.intervalEndTime = time;
    }
    else
    {
        // Drawn anew for each request, so two deaths in one step can give different counts.
        request.count = childBirth->DrawSubEmitterBurstCount();
        request.stepLength = kBurstRequestTime;
        request.intervalEndTime = kBurstRequestTime;
    }
    if (request.count == 0)
        return;
    // Checked before writing, so the count cannot pass the capacity.
    if (m_State.subEmitterRequests == nullptr || m_State.subEmitterRequestCount >= m_State.subEmitterRequestCapacity)
        return;
    request.position[0] = position.x;
    request.position[1] = position.y;
    request.position[2] = position.z;
    request.velocity[0] = velocity.x;
    request.velocity[1] = velocity.y;
    request.velocity[2] = velocity.z;
    request.kind = kind;
    request.subEmitterIndex = subIndex;
    request.age = 0.0f;
    m_State.subEmitterRequests[m_State.subEmitterRequestCount++] = request;
}
