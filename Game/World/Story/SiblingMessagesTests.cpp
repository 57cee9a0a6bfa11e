// The sibling messages of the level flags, relays and gates (ActorFlagChanged,
// RequirementsChanged, RelayMessage, GateStateChanged) reach the scripts that declare them:
// every method of the game's assembly named after one of them bears exactly
// the text the sender sends and takes the sender as its one argument, and
// on real frames one object's flag, list and relay reach the built
// receivers there (the show-if trigger, a recorder of all three).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Tween/GameAssembly.h"
#include "Game/World/Gates/EventRelays.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::SiblingMessages;
using QuarnEngine::Vector2;

// Walks all methods in the game assembly's metadata and checks those whose name contains a sent
// message. SendMessage finds its receiver by name, so a receiver with a slightly different name
// would never be called, and this test makes that visible.
TEST(World_SiblingMessages, EveryReceiverOfTheGameBearsTheSentNameAndTakesTheSender)
{
    ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
    ManagedImage* game = mr::ImageFind(kGameAssemblyFileName);
    ASSERT_NE(game, nullptr);
    // Ties a message key to the class that sends it and collects the names of the classes found to
    // receive it.
    struct Message
    {
        const char* key;
        ManagedClass* sender;
        std::set<std::string> receivers;
    };
    // The checks at the end pick entries by index (0, 1 and 3), so the order here matters.
    Message messages[] = {
        {"ActorFlagChanged", mr::ClassOf<ActorFlag>(), {}},
        {"RequirementsChanged", mr::ClassOf<RequirementList>(), {}},
        {"RelayMessage", mr::ClassOf<SendMessageRelay>(), {}},
        {"GateStateChanged", mr::ClassOf<MapGate>(), {}},
    };
    for (int c = 0; c < mr::ImageGetClassCount(game); ++c)
    {
        ManagedClass* klass = mr::ImageGetClass(game, c);
        for (int m = 0; m < mr::ClassGetMethodCount(klass); ++m)
        {
            const ManagedMethod* method = mr::ClassGetMethodAt(klass, m);
            for (Message& message : messages)
            {
                // The message's name in any spelling that holds it ("OnActorFlagChanged").
                const std::string text = WorldMessage(message.key);
                // Searching for the text inside the name is deliberately loose. It catches near
                // misses, which the exact comparison below then reports.
                if (std::string(method->name).find(text) == std::string::npos)
                    continue;
                SCOPED_TRACE(std::string(klass->name) + "::" + method->name);
                EXPECT_EQ(std::string(method->name), text) << "the sender sends " << text;
                EXPECT_TRUE(mr::MethodIsInstance(method));
                // An assert and not an expect, because the next line reads parameter 0.
                ASSERT_EQ(method->parameterCount, 1) << "the sender is the one argument";
                // The parameter may be a base class of the sender, as long as the sender can be
                // passed as it.
                ManagedClass* parameter = mr::ClassFromType(mr::MethodGetParameterType(method, 0));
                ASSERT_NE(parameter, nullptr);
                EXPECT_TRUE(mr::ClassIsSubclassOf(message.sender, parameter)) << "the argument takes the sender";
                // A set, so a class counts once however many of its methods match.
                message.receivers.insert(klass->name);
            }
        }
    }
    // The receivers built so far.
    for (const char* receiver : {"ShowIfTrigger", "AfterimageTrail", "CameraZoomByLevel"})
        EXPECT_EQ(messages[0].receivers.count(receiver), 1u) << receiver;
    // MapGate is both a receiver, of the flag and requirement messages, and the sender of its own.
    EXPECT_EQ(messages[0].receivers.count("MapGate"), 1u);
    EXPECT_EQ(messages[1].receivers.count("MapGate"), 1u);
    for (const char* receiver : {"MapGateDoor", "MapGatePortal", "MapGatePassage"})
        EXPECT_EQ(messages[3].receivers.count(receiver), 1u) << receiver;
}

// Puts the three senders and two receivers on one object, raises two events and compares the
// recorded messages by name, order and sender.
TEST(World_SiblingMessages, OneObjectsFlagListAndRelayReachTheReceiversBesideThem)
{
    ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
    auto world = std::make_unique<GameplayWorld>();
    // The service table is global, so the previous one is kept and restored at the end for the
    // tests that follow.
    const GameWorldServices* previousWorld = GetGameWorldServices();
    SetGameWorldServices(&GameWorldServiceTable());
    LevelStateManager* state = LevelStateManager::Instance();
    state->levelRecords->Clear();
    GameFlow::Settings()->ready = Bool::From(true);
    SiblingMessages().clear();

    QuarnEngine::GameObject* shown = world->MakeObject("shown", Vector2(0.0f, 0.0f));
    // Starts hidden, so it can only be visible later if the trigger switched it on.
    shown->SetActive(Bool::From(false));
    QuarnEngine::GameObject* object = world->MakeObject("piece", Vector2(0.0f, 0.0f));
    object->AddComponent<gameplaytest::SiblingMessageRecorder>();
    object->AddComponent<ShowIfTrigger>()->target = shown->get_transform();
    ActorFlag* flag = object->AddComponent<ActorFlag>();
    RequirementList* list = object->AddComponent<RequirementList>();
    SendMessageRelay* relay = object->AddComponent<SendMessageRelay>();
    // The relay and the touch controller on the other object share the id 3, which is how the
    // announced holder is matched to this relay.
    relay->relayId = 3;
    WorldTouchController* holder = world->MakeObject("holder", Vector2(2.0f, 0.0f))->AddComponent<WorldTouchController>();
    holder->id = 3;
    // The scripts get one frame to start before the events are sent, so that they are listening by
    // then.
    world->Frames(1);

    EventHub::Instance()->Send(WorldEventType("LevelStateSaved"));
    EventHub::Instance()->SendWithData(WorldEventType("LevelObjectAnnounced"), holder);
    EXPECT_TRUE(shown->get_activeSelf().IsTrue()) << "the show-if trigger heard the flag";
    EXPECT_EQ(gameplaytest::SiblingMessageKeys(),
              (std::vector<std::string>{"RequirementsChanged", "ActorFlagChanged", "RequirementsChanged", "RelayMessage"}));
    // The list stands here twice because RequirementsChanged is expected twice, before and after
    // the flag's message.
    const ManagedObject* senders[] = {list, flag, list, relay};
    // Bounded by both lengths, so a log of the wrong size fails the comparison above without
    // reading past either end here.
    for (size_t i = 0; i < SiblingMessages().size() && i < std::size(senders); ++i)
        EXPECT_EQ(SiblingMessages()[i].sender, senders[i]) << i;

    // The world is destroyed while the test's services are still set, and only then is the earlier
    // table put back.
    world.reset();
    SetGameWorldServices(previousWorld);
    SiblingMessages().clear();
}
