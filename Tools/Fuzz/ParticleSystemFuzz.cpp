// libFuzzer target for the particle system's stored form and its update:
// the input is a stored ParticleSystem after one option byte that picks the
// reader (plain, byte-swapped, or tree-guided in either byte order). What was
// read, the initial, shape and emission modules included, must satisfy the
// consistency rules; the system is then put on a game object and run for a
// few frames through the particles module's two player-loop hooks, with its
// jobs on a worker, emitting through its own modules. Every frame must leave
// at most the particle limit, each particle with an age of at most 100
// percent after the kill scan and a size that is a number of at least 0.
//
// The update's cost grows with the stored speed times the frame time (a
// speed of a million asks for a million seconds of simulation per second)
// and with the particle limit: the target bounds the speed to 10 and the
// limit to 256 after reading, so that each frame stays short.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a default system, a non-looping world-space one, one with a start
// delay, and three with other shapes, bursts, per-distance emission, gravity
// and three-axis sizes and rotations, for the little-endian readers, then
// runs as usual.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const int32_t kFuzzParticleLimit = 256;
particlestest::ParticleWorld* s_World = nullptr;
const TypeTree* s_Tree = nullptr;

ParticleSystem* NewSystem()
{
    ParticleSystem* system = CreateObjectOfClass<ParticleSystem>(CLASS_ParticleSystem);
    system->Reset();
    return system;
}

void Prepare()
{
    s_World = new particlestest::ParticleWorld(1);
    s_Tree = NewObjectTypeTree<ParticleSystem>(CLASS_ParticleSystem);
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    for (int variant = 0; variant < 6; ++variant)
    {
        ParticleSystem* system = NewSystem();
        ParticleSystemMainSettings& main = system->GetMainSettings();
        main.autoRandomSeed = false;
        main.randomSeed = 42;
        if (variant == 1)
        {
            main.looping = false;
            main.moveWithTransform = false;
            main.lengthInSec = 0.5f;
        }
        if (variant == 2)
            system->SetStartDelay(0.05f);
        InitialModule& initial = system->GetInitialModule();
        ShapeModule& shape = system->GetShapeModule();
        EmissionModule& emission = system->GetEmissionModule();
        if (variant == 3)
        {
            shape.type = kShapeSphere;
            emission.m_BurstCount = 2;
            emission.time[1] = 0.5f;
            emission.cntmax[1] = 60;
            initial.gravityModifier = 0.5f;
            initial.startLifetime.scalar = 0.4f;
            initial.startLifetime.BuildPolynomials();
        }
        if (variant == 4)
        {
            shape.type = kShapeBox;
            shape.randomDirection = true;
            emission.m_Type = kParticleEmitOverDistance;
            initial.size3D = true;
            initial.startSizeY.scalar = 2.0f;
            initial.startSizeY.BuildPolynomials();
        }
        if (variant == 5)
        {
            shape.type = kShapeConeVolume;
            shape.angle = 40.0f;
            emission.rate.scalar = 200.0f;
            emission.rate.BuildPolynomials();
            initial.startSpeed.scalar = -2.0f;
            initial.startSpeed.BuildPolynomials();
            initial.rotation3D = true;
            initial.randomizeRotationDirection = 0.5f;
            initial.maxNumParticles = 100;
        }
        written += WriteReaderSeeds(folder, "variant" + std::to_string(variant), WriteObject(*system));
        DeleteObject(system);
    }
    return written;
}

void CheckMainSettings(const ParticleSystemMainSettings& main)
{
    if (!(main.lengthInSec >= 0.1f && main.lengthInSec <= 100000.0f))
        Fail("the cycle length lies outside [0.1, 100000]");
    if (!(main.speed >= 0.0f))
        Fail("a negative speed survived the consistency rules");
    if (main.prewarm && !main.looping)
        Fail("prewarm without looping survived the consistency rules");
}

void CheckBirthModules(ParticleSystem& system)
{
    const InitialModule& initial = system.GetInitialModule();
    if (!(initial.startLifetime.scalar >= 0.05f && initial.startLifetime.scalar <= 100000.0f))
        Fail("the start lifetime lies outside [0.05, 100000]");
    if (!(std::fabs(initial.startSpeed.scalar) <= 100000.0f) || !(initial.startSize.scalar >= 0.0f))
        Fail("a start speed or size survived the consistency rules");
    if (initial.maxNumParticles < 0 || !(initial.randomizeRotationDirection >= 0.0f))
        Fail("a particle limit or rotation share survived the consistency rules");
    const ShapeModule& shape = system.GetShapeModule();
    if (shape.type < 0 || shape.type > 14 || !(shape.angle >= 0.0f && shape.angle <= 90.0f) ||
        !(shape.radius >= 0.01f) || !(shape.arc >= 0.0f && shape.arc <= 360.0f))
        Fail("a shape setting survived the consistency rules");
    const EmissionModule& emission = system.GetEmissionModule();
    if (!(emission.rate.scalar >= 0.0f))
        Fail("a negative emission rate survived the consistency rules");
    for (int i = 0; i < emission.GetBurstCount(); ++i)
    {
        if (!(emission.time[i] >= 0.0f) || emission.cntmax[i] < emission.cnt[i])
            Fail("a burst survived the consistency rules");
    }
}

void CheckParticles(const ParticleSystem& system, uint32_t limit)
{
    const ParticleBuffer& buffer = system.GetBuffer();
    if (buffer.GetCount() > limit)
        Fail("more particles than the limit allows");
    for (size_t i = 0; i < buffer.GetCount(); ++i)
    {
        if (buffer.agePercent[i] > 100.0f)
            Fail("a dead particle survived the frame");
        if (!(buffer.size[0][i] >= 0.0f))
            Fail("a particle size is negative or not a number");
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Reader reader = ReaderFromBits(data[0]);
    ParticleSystem* system = NewSystem();
    ReadObject(*system, *s_Tree, data + 1, size - 1, reader);
    CheckMainSettings(system->GetMainSettings());
    CheckBirthModules(*system);
    ParticleSystemMainSettings& main = system->GetMainSettings();
    main.speed = std::min(main.speed, 10.0f);
    InitialModule& initial = system->GetInitialModule();
    initial.maxNumParticles = std::min(initial.maxNumParticles, kFuzzParticleLimit);
    const uint32_t limit = static_cast<uint32_t>(initial.maxNumParticles);
    Transform* node = s_World->MakeNode("fuzzed");
    node->GetGameObject().AddComponentInternal(system);
    system->AwakeFromLoad(kAwakeFromLoadFromFile);
    system->Play(true);
    for (int frame = 0; frame < 4; ++frame)
    {
        s_World->Frame(1.0f / 30.0f);
        CheckParticles(*system, limit);
    }
    system->Stop();
    s_World->Frame(1.0f / 30.0f);
    DestroyObjectWithChecks(&node->GetGameObject());
    return 0;
}
