// The ambient particle effects on real frames of the gameplay harness: the
// manager's collection (direct, active children only), play and stop over
// nested systems, the doubled intensity, its depth and its hub events, its
// instance (stored, found, or cloned from the prefab) and the visuals'
// table entries over it; the splash emitter's placement along its boxes
// (rows, a turned box, trigger columns, other layers and narrow boxes), its
// seeded bursts, its start, stop and cover check, and its silence after the
// effects are hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/ParticleEffectManager.h"
#include "Game/Visuals/SplashBurstEmitter.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::ParticleSystem;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
const bool s_EffectClassesAdded = (RegisterGameVisuals(), true);

void Post(const char* type) { EventHub::Instance()->Send(mr::StringFromUtf8(type)); }

float RateOf(ParticleSystem* system) { return system->get_emission().get_rate().get_constantMax(); }

class Visuals_ParticleEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_EffectClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->SeedRandom(5);
    }
    void TearDown() override
    {
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kEffectManagerPrefab));
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kSplashPrefab));
        world.reset();
    }

    ParticleSystem* MakeSystem(const char* name, QuarnEngine::GameObject* parent, float rate, Vector3 box)
    {
        ParticleSystem* system = world->MakeObject(name, Vector2(0.0f, 0.0f), parent)->AddComponent<ParticleSystem>();
        ParticleSystem::MinMaxCurve curve = system->get_emission().get_rate();
        curve.m_Mode = 0;
        curve.set_constantMax(rate);
        system->get_emission().set_rate(curve);
        system->get_shape().set_box(box);
        return system;
    }

    // A manager over a direct child, an inactive direct child and a system
    // nested below the first.
    struct Effects
    {
        ParticleEffectManager* manager;
        ParticleSystem* direct;
        ParticleSystem* inactive;
        ParticleSystem* nested;
    };
    Effects MakeEffects()
    {
        QuarnEngine::GameObject* root = world->MakeObject("Effects", Vector2(1.5f, -2.5f));
        Effects made{};
        made.direct = MakeSystem("Rain", root, 10.0f, Vector3(3.0f, 0.5f, 0.25f));
        made.inactive = MakeSystem("Snow", root, 4.0f, Vector3(1.0f, 1.0f, 1.0f));
        made.inactive->get_gameObject()->SetActive(Bool::From(false));
        made.nested = MakeSystem("Drops", made.direct->get_gameObject(), 5.0f, Vector3(2.0f, 2.0f, 2.0f));
        made.manager = root->AddComponent<ParticleEffectManager>();
        return made;
    }

    // The splash emitter with its prefab in the cache; its boxes are made by
    // the caller before the frame that starts it.
    SplashBurstEmitter* MakeSplash()
    {
        QuarnEngine::GameObject* prefab = world->MakeObject("SplashPrefab", Vector2(80.0f, 80.0f));
        prefab->AddComponent<ParticleSystem>();
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kSplashPrefab), prefab);
        splashRoot = world->MakeObject("Splashes", Vector2(0.0f, 0.0f));
        return splashRoot->AddComponent<SplashBurstEmitter>();
    }
    QuarnEngine::BoxCollider2D* AddSplashBox(Vector2 at, Vector2 size, bool trigger, const char* layerKey = "SplashLayer",
                                             float turn = 0.0f)
    {
        QuarnEngine::GameObject* box = world->MakeBox("SplashBox", at, size, layerKey, nullptr, splashRoot);
        box->get_transform()->SetEulerAngles(Vector3(0.0f, 0.0f, turn));
        QuarnEngine::BoxCollider2D* collider = box->GetComponent<QuarnEngine::BoxCollider2D>();
        collider->set_isTrigger(Bool::From(trigger));
        return collider;
    }
    int32_t Playing(SplashBurstEmitter* splash)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < splash->emitters->get_Count(); ++i)
            count += splash->emitters->get_Item(i)->get_isPlaying().IsTrue() ? 1 : 0;
        return count;
    }
    void StopEvery(SplashBurstEmitter* splash)
    {
        for (int32_t i = 0; i < splash->emitters->get_Count(); ++i)
            splash->emitters->get_Item(i)->Stop();
    }

    std::unique_ptr<GameplayWorld> world;
    QuarnEngine::GameObject* splashRoot = nullptr;
};
}  // namespace

TEST_F(Visuals_ParticleEffects, TheManagerCollectsItsActiveDirectChildrenButPlaysAndStopsEveryActiveSystem)
{
    Effects effects = MakeEffects();
    ASSERT_EQ(effects.manager->effects->get_Count(), 1);
    EXPECT_TRUE(effects.manager->effects->ContainsKey(effects.direct).IsTrue());

    effects.manager->PlayAll();
    EXPECT_TRUE(effects.direct->get_isPlaying().IsTrue());
    EXPECT_TRUE(effects.nested->get_isPlaying().IsTrue());
    EXPECT_FALSE(effects.inactive->get_isPlaying().IsTrue());
    effects.manager->StopAll();
    EXPECT_FALSE(effects.direct->get_isPlaying().IsTrue());
    EXPECT_FALSE(effects.nested->get_isPlaying().IsTrue());

    // Doubled twice is still twice the collected values; the box keeps its
    // y and z; false restores them; a system not collected is not touched.
    effects.manager->SetIntensity(Bool::From(true));
    effects.manager->SetIntensity(Bool::From(true));
    EXPECT_FLOAT_EQ(RateOf(effects.direct), 20.0f);
    const Vector3 box = effects.direct->get_shape().get_box();
    EXPECT_FLOAT_EQ(box.x, 6.0f);
    EXPECT_FLOAT_EQ(box.y, 0.5f);
    EXPECT_FLOAT_EQ(box.z, 0.25f);
    EXPECT_FLOAT_EQ(RateOf(effects.nested), 5.0f);
    effects.manager->SetIntensity(Bool::From(false));
    EXPECT_FLOAT_EQ(RateOf(effects.direct), 10.0f);
    EXPECT_FLOAT_EQ(effects.direct->get_shape().get_box().x, 3.0f);

    // Hidden and shown by depth, x and y kept; the hub's events do the same
    // and stop the systems.
    effects.manager->SetVisible(Bool::From(false));
    Vector3 at = effects.manager->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.z, -20.0f);
    effects.manager->SetVisible(Bool::From(true));
    at = effects.manager->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 1.5f);
    EXPECT_FLOAT_EQ(at.y, -2.5f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    Post(kEffectsHiddenEvent);
    EXPECT_FLOAT_EQ(effects.manager->get_transform()->get_position().z, -20.0f);
    Post(kEffectsShownEvent);
    EXPECT_FLOAT_EQ(effects.manager->get_transform()->get_position().z, 0.0f);
    effects.manager->PlayAll();
    Post(kEffectsStoppedEvent);
    EXPECT_FALSE(effects.direct->get_isPlaying().IsTrue());
    effects.manager->SetPosition(10.24f, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(effects.manager->get_transform()->get_position().x, 10.24f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_ParticleEffects, TheInstanceIsKeptFoundOrClonedFromItsPrefabAndTheVisualsTableReachesIt)
{
    Effects effects = MakeEffects();
    EXPECT_EQ(ParticleEffectManager::Instance(), effects.manager) << "found in the scene";
    world->DestroyNow(effects.manager->get_gameObject());

    QuarnEngine::GameObject* prefab = world->MakeObject("EffectsPrefab", Vector2(0.0f, 0.0f));
    prefab->SetActive(Bool::From(false));
    prefab->AddComponent<ParticleEffectManager>();
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kEffectManagerPrefab), prefab);
    ParticleEffectManager* cloned = ParticleEffectManager::Instance();
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned->get_gameObject(), prefab);
    EXPECT_EQ(ParticleEffectManager::Instance(), cloned) << "stored";

    const GameVisualServices* visuals = GetGameVisualServices();
    ASSERT_NE(visuals, nullptr);
    ASSERT_NE(visuals->effectManager, nullptr);
    EXPECT_EQ(visuals->effectManager(), cloned);
    visuals->setEffectsOffset(10.24f, 2.0f, 0.0f);
    visuals->setEffectsVisible(false);
    const Vector3 at = cloned->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 10.24f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, -20.0f);
    visuals->setEffectsWide(true);
    // The level entry's call also starts the level's splashes.
    SplashBurstEmitter* splash = MakeSplash();
    world->Frames(1);
    EXPECT_FALSE(splash->IsInvoking(mr::StringFromUtf8(kSplashBurstMethod)).IsTrue());
    visuals->playAllEffects();
    EXPECT_TRUE(splash->IsInvoking(mr::StringFromUtf8(kSplashBurstMethod)).IsTrue());
    world->DestroyNow(splash->get_gameObject());
    world->DestroyNow(cloned->get_gameObject());

    // Nothing in the scene and no prefab: the cache says so and the clone
    // raises.
    ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kEffectManagerPrefab));
    gameplaytest::LoggedErrors().clear();
    bool raised = false;
    try
    {
        ParticleEffectManager::Instance();
    }
    catch (const mr::RaisedException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    ASSERT_FALSE(gameplaytest::LoggedErrors().empty());
    EXPECT_NE(gameplaytest::LoggedErrors()[0].find(kEffectManagerPrefab), std::string::npos);
}

TEST_F(Visuals_ParticleEffects, SplashEmittersLineTheTopsOfTheSplashBoxesAndColumnsReachDownTheTriggers)
{
    SplashBurstEmitter* splash = MakeSplash();
    // An unrotated 2.1-unit box with its top at y 1: rows 0.25, 0.75, 1.25
    // and 1.75 from its left end at x -1.05.
    AddSplashBox(Vector2(0.0f, 0.8f), Vector2(2.1f, 0.4f), false);
    // Another layer, and a box narrower than 0.25: none.
    AddSplashBox(Vector2(10.0f, 0.0f), Vector2(3.0f, 1.0f), false, "PieceLayer");
    AddSplashBox(Vector2(20.0f, 0.0f), Vector2(0.2f, 1.0f), false);
    world->Frames(1);
    ASSERT_EQ(splash->emitters->get_Count(), 4);
    const float rows[] = {0.25f, 0.75f, 1.25f, 1.75f};
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector2 at = splash->basePositions->get_Item(i);
        EXPECT_NEAR(at.x, -1.05f + rows[i], 1e-5f) << i;
        EXPECT_NEAR(at.y, 1.0f, 0.05f + 1e-5f) << i;
        const Vector3 placed = splash->emitters->get_Item(i)->get_transform()->get_position();
        EXPECT_FLOAT_EQ(placed.x, at.x);
        EXPECT_EQ(mr::StringToUtf8(splash->emitters->get_Item(i)->get_transform()->GetParent()->get_gameObject()->get_name()), "Splashes");
    }
}

TEST_F(Visuals_ParticleEffects, ATurnedBoxEndsAndATriggerBoxGetsColumnsOfThreeHalfAUnitApart)
{
    SplashBurstEmitter* splash = MakeSplash();
    // Turned 90 degrees the 2.1-unit edge runs upward: its four points are
    // found by distance along it (an x bound would never be passed).
    AddSplashBox(Vector2(0.0f, 0.0f), Vector2(2.1f, 0.4f), false, "SplashLayer", 90.0f);
    // A 1-unit trigger box 1.2 high: 2 columns of int(2.4) + 1 = 3.
    AddSplashBox(Vector2(10.0f, 0.0f), Vector2(1.0f, 1.2f), true);
    world->Frames(1);
    ASSERT_EQ(splash->emitters->get_Count(), 4 + 6);
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_NEAR(splash->basePositions->get_Item(i).y - splash->basePositions->get_Item(i - 1).y, 0.5f, 0.1f + 1e-5f) << i;
    for (int32_t column = 0; column < 2; ++column)
    {
        const int32_t first = 4 + 3 * column;
        const float x = 9.5f + 0.25f + 0.5f * static_cast<float>(column);
        for (int32_t j = 0; j < 3; ++j)
        {
            const Vector2 at = splash->basePositions->get_Item(first + j);
            EXPECT_NEAR(at.x, x, 1e-5f);
            // Top 0.6, 0.5 further down a row; the first row never above
            // the top, the last never below its place.
            const float place = 0.6f - 0.5f * static_cast<float>(j);
            EXPECT_LE(at.y, place + (j == 0 ? 1e-5f : 0.25f + 1e-5f));
            EXPECT_GE(at.y, place - (j == 2 ? 1e-5f : 0.25f + 1e-5f));
        }
    }
}

TEST_F(Visuals_ParticleEffects, SeededBurstsFireAboutOneIdleEmitterInTenAndHiddenEffectsSilenceThemForGood)
{
    SplashBurstEmitter* splash = MakeSplash();
    // 40 emitters along a 20-unit box.
    AddSplashBox(Vector2(0.0f, 0.0f), Vector2(20.0f, 1.0f), false);
    world->Frames(1);
    ASSERT_EQ(splash->emitters->get_Count(), 40);
    world->SeedRandom(17);
    int32_t fired = 0;
    for (int step = 0; step < 50; ++step)
    {
        StopEvery(splash);
        splash->EmitBursts();
        fired += Playing(splash);
    }
    // 2,000 draws of one chance in ten.
    EXPECT_GT(fired, 140);
    EXPECT_LT(fired, 260);
    // A burst replays its emitter at z 0 within its jitter of its place.
    for (int32_t i = 0; i < 40; ++i)
    {
        if (!splash->emitters->get_Item(i)->get_isPlaying().IsTrue())
            continue;
        const Vector3 at = splash->emitters->get_Item(i)->get_transform()->get_position();
        const Vector2 base = splash->basePositions->get_Item(i);
        EXPECT_LE(std::fabs(at.x - base.x), 0.15f + 1e-5f);
        EXPECT_LE(std::fabs(at.y - base.y), 0.05f + 1e-5f);
        EXPECT_FLOAT_EQ(at.z, 0.0f);
    }
    // A playing emitter is not drawn for.
    splash->burstThreshold = 10;
    splash->EmitBursts();
    EXPECT_EQ(Playing(splash), 40);

    // Start: the step by name after 0.5 s and every 0.5 s; stop cancels it.
    StopEvery(splash);
    splash->burstThreshold = 1;
    Post(kSplashStartEvent);
    EXPECT_TRUE(splash->IsInvokingAny().IsTrue());
    Post(kSplashStopEvent);
    EXPECT_FALSE(splash->IsInvokingAny().IsTrue());
    EXPECT_TRUE(splash->recheckCover.IsTrue());

    // Hidden effects silence it, even after a new start.
    Post(kEffectsHiddenEvent);
    Post(kSplashStartEvent);
    StopEvery(splash);
    world->Frames(100);
    EXPECT_EQ(Playing(splash), 0);
    EXPECT_EQ(splash->burstThreshold, 0);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_ParticleEffects, ACoverCheckSwitchesOffTheEmittersInTheCoverZone)
{
    SplashBurstEmitter* splash = MakeSplash();
    AddSplashBox(Vector2(0.0f, 0.0f), Vector2(4.0f, 1.0f), false);
    // The cover zone over the left half of the top edge.
    world->MakeBox("Cover", Vector2(-1.0f, 0.5f), Vector2(2.0f, 1.0f), "CeilingLayer");
    world->Frames(2);
    ASSERT_EQ(splash->emitters->get_Count(), 8);
    splash->burstThreshold = 0;
    splash->EmitBursts();
    EXPECT_FALSE(splash->recheckCover.IsTrue());
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(splash->emitters->get_Item(i)->get_gameObject()->get_activeSelf().IsTrue(), i >= 4) << i;
    EXPECT_STREQ(worldnames::TextOf(worldnames::Layers(), "SplashLayer"), kSplashLayerName);
}
