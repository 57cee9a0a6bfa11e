// The gameplay harness itself: frames move the clock by 0.02 s each, the
// random sequence follows the seed, builders put objects on the world's
// layers and tags, the hub recorder hears the types it was given, and the
// world takes its objects away when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Random.h"

namespace
{
TEST(Gameplay_Harness, FramesRandomBuildersAndTheHubRecorder)
{
    ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
    auto world = std::make_unique<gameplaytest::GameplayWorld>();
    world->Frames(2);
    const int32_t frames = QuarnEngine::Time::get_frameCount();
    const float time = QuarnEngine::Time::get_time();
    world->Frames(5);
    EXPECT_EQ(QuarnEngine::Time::get_frameCount(), frames + 5);
    EXPECT_NEAR(QuarnEngine::Time::get_time() - time, 0.1f, 1e-5f);
    EXPECT_NEAR(QuarnEngine::Time::get_deltaTime(), 0.02f, 1e-6f);
    EXPECT_EQ(world->FrameNumber(), 7);

    world->SeedRandom(7);
    const int32_t first = QuarnEngine::Random::Range(0, 1000000);
    const float second = QuarnEngine::Random::Range(0.0f, 1.0f);
    world->SeedRandom(7);
    EXPECT_EQ(QuarnEngine::Random::Range(0, 1000000), first);
    EXPECT_EQ(QuarnEngine::Random::Range(0.0f, 1.0f), second);

    QuarnEngine::GameObject* piece =
        world->MakeBox("HarnessPiece", QuarnEngine::Vector2(1.0f, 2.0f), QuarnEngine::Vector2(0.5f, 0.5f), "PieceLayer", "HolderTag");
    EXPECT_EQ(piece->get_layer(), gameplaytest::GameplayWorld::LayerOf("PieceLayer"));
    EXPECT_GE(piece->get_layer(), 8);
    EXPECT_EQ(mr::StringToUtf8(piece->get_tag()), "Holder");
    EXPECT_EQ(gameplaytest::GameplayWorld::LayerOf("NoSuchLayer"), -1);

    // Not a gate's event: the level controller that earlier tests made stays
    // on the hub and would leave the level on it.
    EventHub* hub = EventHub::Instance();
    const int32_t listenersBefore = hub->CountListeners(mr::StringFromUtf8("ObjectSolved"));
    world->RecordHubEvents({"ObjectSolved", "StoryLineShown"});
    int32_t three = 3;
    hub->SendWithData(mr::StringFromUtf8("ObjectSolved"), mr::ValueBox(mr::ClassOf<int32_t>(), &three));
    hub->Send(mr::StringFromUtf8("StoryEnded"));
    hub->Send(mr::StringFromUtf8("StoryLineShown"));
    EXPECT_EQ(gameplaytest::HubEvents(), std::vector<std::string>({"ObjectSolved:3", "StoryLineShown"}));

    world.reset();
    EXPECT_EQ(QuarnEngine::GameObject::Find(mr::StringFromUtf8("HarnessPiece")), nullptr) << "the world took it along";
    EXPECT_EQ(hub->CountListeners(mr::StringFromUtf8("ObjectSolved")), listenersBefore) << "and its recorder";
}
}  // namespace
