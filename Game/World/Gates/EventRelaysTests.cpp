// The event relays through the game's hub on the gameplay harness: the
// message relay's RelayMessage for its own level object only (two relays of
// one id both send; another id, other data or none send nothing), and the
// resender's re-posted events, once each and without data, only while it is
// enabled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/World/Gates/EventRelays.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using gameplaytest::SiblingMessages;
using QuarnEngine::Vector2;

namespace
{
// Takes any managed object, so a test can announce with null or with data of the wrong type as
// well as with a real holder.
void RelayAnnounce(ManagedObject* data)
{
    EventHub::Instance()->SendWithData(WorldEventType("LevelObjectAnnounced"), data);
}

// Each test gets a new GameplayWorld. The recorded sibling messages outlive the fixture, so they
// are cleared on both sides of a test.
class World_EventRelays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        SiblingMessages().clear();
    }
    void TearDown() override
    {
        // The world goes first, so a message recorded while it is torn down is cleared as well.
        world.reset();
        SiblingMessages().clear();
    }

    // The recorder sits on the relay's own object because the relay sends its message there.
    // Setting relayId after AddComponent is early enough, as HandleEvent reads it only when an
    // event arrives.
    SendMessageRelay* MakeRelay(const char* name, int32_t relayId)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(0.0f, 0.0f));
        object->AddComponent<gameplaytest::SiblingMessageRecorder>();
        SendMessageRelay* relay = object->AddComponent<SendMessageRelay>();
        relay->relayId = relayId;
        return relay;
    }
    // The id is what the relay compares; the position plays no part in the match.
    WorldTouchController* MakeHolder(const char* name, int32_t id)
    {
        WorldTouchController* holder = world->MakeObject(name, Vector2(4.0f, 0.0f))->AddComponent<WorldTouchController>();
        holder->id = id;
        return holder;
    }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

// Relays with ids 6, 6 and 7 hear an announcement from holder 6, so two messages are expected and
// the third relay stays silent.
TEST_F(World_EventRelays, TheMessageRelaySendsForItsOwnLevelObjectOnly)
{
    SendMessageRelay* first = MakeRelay("first", 6);
    SendMessageRelay* second = MakeRelay("second", 6);
    MakeRelay("third", 7);
    WorldTouchController* six = MakeHolder("six", 6);
    WorldTouchController* eight = MakeHolder("eight", 8);
    world->Frames(1);

    RelayAnnounce(six);
    ASSERT_EQ(SiblingMessages().size(), 2u) << "both relays of the id";
    // The checks by index also fix the order: the relay made first sends first.
    EXPECT_EQ(SiblingMessages()[0].message, "RelayMessage");
    EXPECT_EQ(SiblingMessages()[0].sender, first);
    EXPECT_EQ(SiblingMessages()[0].receiver->get_gameObject(), first->get_gameObject());
    EXPECT_EQ(SiblingMessages()[1].sender, second);
    EXPECT_EQ(SiblingMessages()[1].receiver->get_gameObject(), second->get_gameObject());

    SiblingMessages().clear();
    // Four announcements that must send nothing: id 8, which no relay has; no data; the transform
    // of the matching object, which is not the WorldTouchController itself; and the text "6",
    // which is not read as an id.
    RelayAnnounce(eight);
    RelayAnnounce(nullptr);
    RelayAnnounce(six->get_transform());
    RelayAnnounce(mr::StringFromUtf8("6"));
    EXPECT_TRUE(SiblingMessages().empty());

    // Only the second relay is disabled, so the same announcement that gave two messages now gives
    // one.
    second->set_enabled(Bool::From(false));
    RelayAnnounce(six);
    ASSERT_EQ(SiblingMessages().size(), 1u) << "a disabled relay is off the hub";
    EXPECT_EQ(SiblingMessages()[0].sender, first);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_EventRelays, TheResenderPostsTheInterfacesEventsOnceEachWithoutData)
{
    EventResender* resender = world->MakeObject("resender", Vector2(0.0f, 0.0f))->AddComponent<EventResender>();
    world->RecordHubEvents({"HudMarkerHome", "HudPanelHide"});
    // The resent type must not depend on what came with the event, so the sends vary: sender and
    // data, data only, then neither. StoryStarted is not a received type and must add nothing.
    EventHub::Instance()->SendFrom(WorldEventType("StoryEnded"), resender, mr::StringFromUtf8("story"));
    EventHub::Instance()->SendWithData(WorldEventType("HudButtonUsed"), mr::StringFromUtf8("button"));
    EventHub::Instance()->Send(WorldEventType("StoryEnded"));
    EventHub::Instance()->Send(WorldEventType("StoryStarted"));
    // Four sends give three entries, in the order of the sends. StoryEnded appears twice as
    // HudMarkerHome, so repeats are not merged.
    EXPECT_EQ(HubEvents(), (std::vector<std::string>{"HudMarkerHome", "HudPanelHide", "HudMarkerHome"}));

    // Emptied so that the last check sees only what is posted after the resender is disabled.
    HubEvents().clear();
    resender->set_enabled(Bool::From(false));
    EventHub::Instance()->Send(WorldEventType("StoryEnded"));
    EventHub::Instance()->Send(WorldEventType("HudButtonUsed"));
    EXPECT_TRUE(HubEvents().empty()) << "disabled: off the hub";
}
