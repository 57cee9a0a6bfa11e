#pragma once

// TriggerModule: every step tests the particles against up to six trigger
// colliders (3D and 2D) and acts on four conditions: inside a collider,
// outside all of them, entered since the last test, left since the last
// test. Each condition is ignored, kills the particle (its age is set to
// 100 %, the finish removes it) or lists it for the script callback. After
// the frame's jobs the system's game object receives "OnParticleTrigger",
// then the marked particles are removed (their death sub-emitters fire).
//
// Threads: the update runs in its system's job, the finish on the main
// thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;
class ParticleSystem;
class SubEmitterRecorder;
struct ParticleSystemMainSettings;
struct ParticleSystemState;

class TriggerModule : public ParticleSystemModule
{
public:
    enum Action : int32_t
    {
        kActionIgnore = 0,
        kActionKill = 1,
        kActionCallback = 2,
    };
    enum List
    {
        kListInside = 0,
        kListOutside = 1,
        kListEnter = 2,
        kListExit = 3,
    };
    enum { kMaxShapes = 6 };

    PPtr<Component> collisionShape[kMaxShapes];
    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;

    // Disabled, no shapes, inside kills, the others ignored, radius scale 1.
    TriggerModule();
    static const char* GetTypeString() { return "TriggerModule"; }
    void ResetSettings();
    // radiusScale at least 0.01.
    void CheckConsistency();

    // One step for the particles from first on (marks, lists, inside bits).
    void Update(const ParticleSystemMainSettings& main, ParticleSystemState& state, ParticleBuffer& buffer,
                size_t first, float dt) const;
    // Main thread, after the jobs: "OnParticleTrigger" to the system's game
    // object, then every particle at 100 % or more removed through recorder
    // (may be null). False when the receiver destroyed the system (the
    // caller must not touch it again).
    static bool Finish(ParticleSystem& system, SubEmitterRecorder* recorder);

    // "collisionShape0".."collisionShape5", "inside", "outside", "enter",
    // "exit", "radiusScale", after the base fields.
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
