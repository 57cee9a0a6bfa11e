// libFuzzer target for the particle system's stored form and its update:
// the input is a stored ParticleSystem after one option byte that picks the
// reader (plain, byte-swapped, or tree-guided in either byte order). What was
// read must satisfy the consistency rules; the system is then put on a game
// object with the test emitter and run for a few frames through the
// particles module's two player-loop hooks, with its jobs on a worker.
// Every frame must leave at most the emitter's limit of particles, each
// with an age of at most 100 percent after the kill scan.
//
// The update's cost grows with the stored speed times the frame time (a
// speed of a million asks for a million seconds of simulation per second):
// the target bounds the speed to 10 after reading, so that each frame stays
// short.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a default system, a non-looping world-space one and one with a
// start delay, for the little-endian readers, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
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
    for (int variant = 0; variant < 3; ++variant)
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

void CheckParticles(const ParticleSystem& system, uint32_t limit)
{
    const ParticleBuffer& buffer = system.GetBuffer();
    if (buffer.GetCount() > limit)
        Fail("more particles than the emitter allows");
    for (size_t i = 0; i < buffer.GetCount(); ++i)
    {
        if (buffer.agePercent[i] > 100.0f)
            Fail("a dead particle survived the frame");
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
    ParticleSystemMainSettings& main = system->GetMainSettings();
    main.speed = std::min(main.speed, 10.0f);

    particlestest::TestParticleEmitter emitter;
    emitter.rate = 300.0f;
    emitter.startLifetime = 0.2f;
    emitter.maxParticles = 256;
    emitter.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    system->SetBirthModules(&emitter);
    Transform* node = s_World->MakeNode("fuzzed");
    node->GetGameObject().AddComponentInternal(system);
    system->AwakeFromLoad(kAwakeFromLoadFromFile);
    system->Play(true);
    for (int frame = 0; frame < 4; ++frame)
    {
        s_World->Frame(1.0f / 30.0f);
        CheckParticles(*system, emitter.maxParticles);
    }
    system->Stop();
    s_World->Frame(1.0f / 30.0f);
    DestroyObjectWithChecks(&node->GetGameObject());
    return 0;
}
