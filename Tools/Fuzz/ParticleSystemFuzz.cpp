// libFuzzer target for the particle system's stored form and its update:
// the input is a stored ParticleSystem after one option byte that picks the
// reader (plain, byte-swapped, or tree-guided in either byte order). What was
// read, the initial, shape, emission, texture sheet, collision and trigger
// modules and the speed ranges included, must satisfy the
// consistency rules; the system is then put on a game object and run for a
// few frames through the particles module's two player-loop hooks, with its
// jobs on a worker, emitting through its own modules. Every frame must leave
// at most the particle limit, each particle with an age of at most 100
// percent after the kill scan and a size that is a number of at least 0.
//
// With bit 2 of the option byte a particle renderer record comes first: two
// bytes of its length (little-endian, cut to what is there), then the
// renderer's stored bytes through the same reader, then the system's. The
// renderer must satisfy its consistency rules; after the frames its
// billboards are prepared for a camera at the origin and drawn on a
// recording device, and the system's geometry job must let go of the
// particle buffer.
//
// The update's cost grows with the stored speed times the frame time (a
// speed of a million asks for a million seconds of simulation per second)
// and with the particle limit: the target bounds the speed to 10 and the
// limit to 256 after reading, so that each frame stays short. A prewarm
// counts the emission over the whole start lifetime in fixed steps before the
// first frame (a lifetime of 100000 s at a 0.02 s step is five million
// counts): the target scales a prewarmed system's start lifetime down to at
// most 100 s.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a default system, a non-looping world-space one, one with a start
// delay, three with other shapes, bursts, per-distance emission, gravity
// and three-axis sizes and rotations, one with the force modules, and three
// with the collision, trigger
// and sub-emitter modules, for the little-endian readers, and
// the default system behind renderer records of each billboard mode and sort
// mode, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Runtime/Particles/UVModule.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const int32_t kFuzzParticleLimit = 256;
const float kFuzzPrewarmLifetime = 100.0f;
particlestest::ParticleWorld* s_World = nullptr;
const TypeTree* s_Tree = nullptr;
const TypeTree* s_RendererTree = nullptr;
RecordingGfxDevice* s_Device = nullptr;
ScopedGlobalGfxDevice* s_DeviceScope = nullptr;
constexpr uint8_t kRendererRecordBit = 0x04;

ParticleSystemRenderer* NewRenderer()
{
    ParticleSystemRenderer* renderer = CreateObjectOfClass<ParticleSystemRenderer>(CLASS_ParticleSystemRenderer);
    renderer->Reset();
    return renderer;
}

ParticleSystem* NewSystem()
{
    ParticleSystem* system = CreateObjectOfClass<ParticleSystem>(CLASS_ParticleSystem);
    system->Reset();
    return system;
}

void Prepare()
{
    s_World = new particlestest::ParticleWorld(1);
    // A spherical and a directional wind zone for the external forces
    // module.
    Transform* pull = s_World->MakeNode("pull");
    pull->SetPosition(Vector3f(1.0f, 0.5f, 0.0f));
    s_World->AddWindZone(*pull, [](WindZone& zone) {
        zone.SetMode(WindZone::kModeSpherical);
        zone.SetRadius(4.0f);
    });
    s_World->AddWindZone(*s_World->MakeNode("breeze"), [](WindZone&) {});
    s_Tree = NewObjectTypeTree<ParticleSystem>(CLASS_ParticleSystem);
    s_RendererTree = NewObjectTypeTree<ParticleSystemRenderer>(CLASS_ParticleSystemRenderer);
    s_Device = new RecordingGfxDevice();
    s_Device->SetRecording(false);
    s_Device->scripts.MakeDynamicVBO = []() -> DynamicVBO* {
        return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(*s_Device, 1, 0, 0);
    };
    s_DeviceScope = new ScopedGlobalGfxDevice(*s_Device);
}

// A seed: the option bit, the renderer record's length and bytes, the
// system's bytes.
std::vector<uint8_t> RendererSeed(const std::vector<uint8_t>& renderer, const std::vector<uint8_t>& system)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(renderer.size() & 0xFF));
    bytes.push_back(static_cast<uint8_t>(renderer.size() >> 8));
    bytes.insert(bytes.end(), renderer.begin(), renderer.end());
    bytes.insert(bytes.end(), system.begin(), system.end());
    return bytes;
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    for (int variant = 0; variant < 10; ++variant)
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
        if (variant == 6)
        {
            // The forces on particles: per-step random force, wind, limits
            // per axis and inherited emitter motion.
            main.moveWithTransform = false;
            ForceModule& force = static_cast<ForceModule&>(system->GetModule(kParticleForceModule));
            force.enabled = true;
            force.randomizePerFrame = true;
            force.x.minMaxState = kMMCTwoConstants;
            force.x.BuildPolynomials();
            system->GetModule(kParticleExternalForcesModule).enabled = true;
            ClampVelocityModule& clamp =
                static_cast<ClampVelocityModule&>(system->GetModule(kParticleClampVelocityModule));
            clamp.enabled = true;
            clamp.separateAxis = true;
            clamp.SetDampen(0.5f);
            InheritVelocityModule& inherit =
                static_cast<InheritVelocityModule&>(system->GetModule(kParticleInheritVelocityModule));
            inherit.enabled = true;
            inherit.m_Curve.minMaxState = kMMCCurve;
            inherit.m_Curve.BuildPolynomials();
        }
        CollisionModule& collision = system->GetCollisionModule();
        if (variant == 7)
        {
            // Planes without transforms, then messages, loss and kill speeds.
            collision.enabled = true;
            collision.m_Bounce.scalar = 1.5f;
            collision.m_EnergyLossOnCollision.scalar = 0.2f;
            collision.minKillSpeed = 0.5f;
            collision.collisionMessages = true;
            collision.CheckConsistency();
        }
        if (variant == 8)
        {
            // World collisions of the lowest quality in both modes (no
            // physics module answers here), a trigger module listing all.
            collision.enabled = true;
            collision.type = CollisionModule::kTypeWorld;
            collision.collisionMode = CollisionModule::kMode2D;
            collision.quality = CollisionModule::kQualityLow;
            TriggerModule& trigger = static_cast<TriggerModule&>(system->GetModule(kParticleTriggerModule));
            trigger.enabled = true;
            trigger.inside = trigger.outside = trigger.enter = trigger.exit = TriggerModule::kActionCallback;
            trigger.radiusScale = 0.5f;
        }
        if (variant == 9)
        {
            // A sub-emitter module whose references name nothing here, and a
            // trigger that kills leavers.
            SubModule& sub = static_cast<SubModule&>(system->GetModule(kParticleSubModule));
            sub.enabled = true;
            TriggerModule& trigger = static_cast<TriggerModule&>(system->GetModule(kParticleTriggerModule));
            trigger.enabled = true;
            trigger.exit = TriggerModule::kActionKill;
        }
        written += WriteReaderSeeds(folder, "variant" + std::to_string(variant), WriteObject(*system));
        DeleteObject(system);
    }
    for (int mode = 0; mode < 4; ++mode)
    {
        ParticleSystem* system = NewSystem();
        system->GetMainSettings().autoRandomSeed = false;
        system->GetMainSettings().randomSeed = 42;
        ParticleSystemRenderer* renderer = NewRenderer();
        ParticleRendererSettings settings;
        settings.renderMode = static_cast<uint16_t>(mode);
        settings.sortMode = static_cast<uint16_t>(mode);
        settings.minParticleSize = mode == 1 ? 0.05f : 0.0f;
        settings.velocityScale = mode == 1 ? 0.5f : 0.0f;
        settings.pivot = mode == 2 ? Vector3f(0.25f, -0.5f, 0.1f) : Vector3f(0.0f, 0.0f, 0.0f);
        settings.renderAlignment = mode == 3 ? kParticleAlignLocal : kParticleAlignView;
        renderer->SetSettings(settings);
        written += WriteReaderSeeds(folder, "renderer" + std::to_string(mode),
                                    RendererSeed(WriteObject(*renderer), WriteObject(*system)), nullptr,
                                    kRendererRecordBit);
        DeleteObject(renderer);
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

void CheckLifeModules(ParticleSystem& system)
{
    const ParticleSharedModules& shared = system.GetBuffer().sharedModules;
    const UVModule& uv = *shared.uv;
    if (uv.tilesX < 1 || uv.tilesX > UVModule::kMaxTiles || uv.tilesY < 1 || uv.tilesY > UVModule::kMaxTiles ||
        uv.animationType < 0 || uv.animationType > 1 || uv.rowIndex < 0 || uv.rowIndex >= uv.tilesY)
        Fail("a texture sheet layout survived the consistency rules");
    if (!(uv.cycles >= 1.0f) || uv.cycles != std::trunc(uv.cycles) ||
        !(uv.frameOverTime.scalar >= 0.0f && uv.frameOverTime.scalar <= 0.9999f) ||
        !(uv.startFrame.scalar >= 0.0f && uv.startFrame.scalar <= 0.9999f))
        Fail("texture sheet cycles or frames survived the consistency rules");
    const RotationBySpeedModule& rotation = *shared.rotationBySpeed;
    if (rotation.range.y < rotation.range.x + 0.001f)
        Fail("a rotation speed range survived the consistency rules");
    if (shared.sizeBySpeed->range.x > shared.sizeBySpeed->range.y - 0.001f ||
        shared.colorBySpeed->range.x > shared.colorBySpeed->range.y - 0.001f)
        Fail("a size or colour speed range survived the consistency rules");
    const ClampVelocityModule& clamp =
        static_cast<ClampVelocityModule&>(system.GetModule(kParticleClampVelocityModule));
    if (!(clamp.dampen >= 0.0f && clamp.dampen <= 1.0f))
        Fail("a clamp damping outside [0, 1] survived the consistency rules");
    const float inherit =
        static_cast<InheritVelocityModule&>(system.GetModule(kParticleInheritVelocityModule)).m_Curve.scalar;
    if (!(inherit >= -100000.0f && inherit <= 100000.0f))
        Fail("an inherited fraction beyond 100000 survived the consistency rules");
}

void CheckWorldModules(ParticleSystem& system)
{
    CollisionModule& collision = system.GetCollisionModule();
    if (!(collision.m_Bounce.scalar >= 0.0f && collision.m_Bounce.scalar <= 2.0f) ||
        !(collision.m_Dampen.scalar >= 0.0f && collision.m_Dampen.scalar <= 1.0f) ||
        !(collision.m_EnergyLossOnCollision.scalar >= 0.0f && collision.m_EnergyLossOnCollision.scalar <= 1.0f))
        Fail("a collision bounce, dampen or loss survived the consistency rules");
    if (!(collision.maxKillSpeed >= 0.0f) || !(collision.minKillSpeed <= collision.maxKillSpeed) ||
        !(collision.radiusScale >= 0.01f) || collision.maxCollisionShapes < 0)
        Fail("collision kill speeds, radius or shape limit survived the consistency rules");
    const TriggerModule& trigger = static_cast<TriggerModule&>(system.GetModule(kParticleTriggerModule));
    if (!(trigger.radiusScale >= 0.01f))
        Fail("a trigger radius scale survived the consistency rules");
}

void CheckRenderer(const ParticleSystemRenderer& renderer)
{
    const ParticleRendererSettings& s = renderer.GetSettings();
    if (!(s.minParticleSize >= 0.0f) || !(s.maxParticleSize >= s.minParticleSize))
        Fail("particle size limits survived the consistency rules");
    if (!(s.normalDirection >= 0.0f && s.normalDirection <= 1.0f))
        Fail("a normal direction outside [0, 1] survived the consistency rules");
}

// The renderer's billboards for a camera at the origin looking down -z,
// drawn as one node.
void DrawRenderer(ParticleSystemRenderer& renderer, ParticleSystem& system)
{
    ParticleCameraView view;
    view.worldToCamera.SetIdentity();
    view.worldToClip.SetIdentity();
    view.farPlaneWidth = 20.0f;
    view.farClip = 10.0f;
    BaseRenderer* list[1] = {&renderer};
    PrepareParticleGeometry(list, 1, view);
    if (system.GetBuffer().refCount.load() != 1)
        Fail("a geometry job kept its reference on the particle buffer");
    PageAllocatorPool pool(kMemTempJobAlloc, "RenderNodeQueue");
    PageAllocator allocator(pool);
    RenderNode node;
    const RenderNodeFillRequest request{&renderer, 1.0f, 0, &allocator};
    if (renderer.FillRenderNode(&node, request) != 0)
        return;
    ShaderChannelBindings bindings;
    bindings.channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    Quarn::DrawParticleNode(&node, 0, bindings, 0);
    ReleaseRenderNode(&node, 0);
    // The frame ends: the dynamic buffer's chunks are given back.
    if (DynamicVBO* vbo = s_Device->GetOrCreateDynamicVBO())
        vbo->EndFrame(DynamicVBO::AdvanceFrame());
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
    const uint8_t* bytes = data + 1;
    size_t left = size - 1;
    ParticleSystemRenderer* renderer = nullptr;
    if ((data[0] & kRendererRecordBit) != 0)
    {
        if (left < 2)
            return 0;
        const size_t length = std::min<size_t>(bytes[0] | (static_cast<size_t>(bytes[1]) << 8), left - 2);
        renderer = NewRenderer();
        ReadObject(*renderer, *s_RendererTree, bytes + 2, length, reader);
        renderer->CheckConsistency();
        CheckRenderer(*renderer);
        bytes += 2 + length;
        left -= 2 + length;
    }
    ParticleSystem* system = NewSystem();
    ReadObject(*system, *s_Tree, bytes, left, reader);
    CheckMainSettings(system->GetMainSettings());
    CheckBirthModules(*system);
    CheckLifeModules(*system);
    CheckWorldModules(*system);
    ParticleSystemMainSettings& main = system->GetMainSettings();
    main.speed = std::min(main.speed, 10.0f);
    InitialModule& initial = system->GetInitialModule();
    initial.maxNumParticles = std::min(initial.maxNumParticles, kFuzzParticleLimit);
    const float lifetime = initial.GetStartLifetimeMax();
    if (main.prewarm && lifetime > kFuzzPrewarmLifetime)
    {
        initial.startLifetime.scalar *= kFuzzPrewarmLifetime / lifetime;
        initial.startLifetime.BuildPolynomials();
    }
    const uint32_t limit = static_cast<uint32_t>(initial.maxNumParticles);
    Transform* node = s_World->MakeNode("fuzzed");
    node->GetGameObject().AddComponentInternal(system);
    system->AwakeFromLoad(kAwakeFromLoadFromFile);
    if (renderer != nullptr)
    {
        node->GetGameObject().AddComponentInternal(renderer);
        renderer->AwakeFromLoad(kAwakeFromLoadFromFile);
    }
    system->Play(true);
    for (int frame = 0; frame < 4; ++frame)
    {
        s_World->Frame(1.0f / 30.0f);
        CheckParticles(*system, limit);
    }
    if (renderer != nullptr)
        DrawRenderer(*renderer, *system);
    system->Stop();
    s_World->Frame(1.0f / 30.0f);
    DestroyObjectWithChecks(&node->GetGameObject());
    return 0;
}
