// The requirement list and the event hint spot on real frames of the
// gameplay harness, with level records put into the level state: a table
// of entries against records (none, one id lacking, one count 0, all held,
// no ids), answers that follow records stored between two questions, the
// announcement on enable and after saves (none during a scene change),
// index errors, entries scene data left broken, the level builder's gate
// requirements; the hint spot's channel fades and its timed-enabler
// handler over a bubble double in the interface's table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::SiblingMessages;
using QuarnEngine::Vector2;

namespace
{
// Two levels let a test vary the record of one while the other stays satisfied.
constexpr int32_t kRequirementTestLevelA = 711;
constexpr int32_t kRequirementTestLevelB = 712;

// An empty value list gives an array of length 0, not null. That is the difference between an
// entry that asks for no ids and a broken one.
ManagedArrayOf<int32_t>* RequirementIds(std::initializer_list<int32_t> values)
{
    auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (int32_t value : values)
        ids->Data()[i++] = value;
    return ids;
}

// Takes its values unchecked, so that tests can build broken entries with a level id of -1 or a
// null array.
RequirementEntry* RequirementOf(int32_t levelId, ManagedArrayOf<int32_t>* ids)
{
    RequirementEntry* entry = mr::New<RequirementEntry>();
    entry->levelId = levelId;
    entry->itemIds = ids;
    return entry;
}

// Sends only the event and changes no record, so what follows from it is the list's reaction to
// the event type alone.
void RequirementSave()
{
    EventHub::Instance()->Send(WorldEventType("LevelStateSaved"));
}

// The interface's bubble as the hint spot drives it.
std::vector<std::string>& BubbleCalls()
{
    // A static store is needed because the interface's table holds plain function pointers, which
    // carry no state of their own. SetUp empties it for each test.
    static std::vector<std::string> calls;
    return calls;
}
void BubbleShow(ManagedString* text, bool localize, float x, float y)
{
    // The coordinates are cut to whole numbers so that the text compares exactly: 2.0 and 3.0
    // become "at 2,3".
    BubbleCalls().push_back("show " + mr::StringToUtf8(text) + (localize ? " localized" : "") + " at " +
                            std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
}
void BubbleHide() { BubbleCalls().push_back("hide"); }

// A transform stands for a timed enabler; its flag is its object's active state.
bool EnablerFlagDouble(ManagedObject* sender, bool* flag)
{
    // A sender of another type, such as the sprite renderer in the last test, returns false and
    // leaves the flag untouched.
    QuarnEngine::Transform* enabler = mr::As<QuarnEngine::Transform>(sender);
    if (enabler == nullptr)
        return false;
    *flag = enabler->get_gameObject()->get_activeSelf().IsTrue();
    return true;
}

class World_RequirementList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The player has to run before the world is built; an empty text means that it started,
        // and any other text stops the test here.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        state = LevelStateManager::Instance();
        // The level state is a shared instance that outlives a single test, so leftover records
        // are dropped before each one.
        state->levelRecords->Clear();
        // With ready false the list ignores saves, so each test starts from true and sets false
        // only where it needs to.
        GameFlow::Settings()->ready = Bool::From(true);
        SiblingMessages().clear();
        BubbleCalls().clear();
    }
    void TearDown() override
    {
        // The world goes first, so messages sent while its objects are taken down are cleared as
        // well, and no recorded pointer to them is left for the next test.
        world.reset();
        state->levelRecords->Clear();
        GameFlow::Settings()->ready = Bool::From(true);
        SiblingMessages().clear();
    }

    // A list on a new object beside a recorder of its messages.
    RequirementList* MakeList(std::initializer_list<RequirementEntry*> entries)
    {
        QuarnEngine::GameObject* object = world->MakeObject("gate", Vector2(0.0f, 0.0f));
        object->AddComponent<gameplaytest::SiblingMessageRecorder>();
        // The object is inactive while the list is added and filled, so OnEnable runs only at
        // SetActive(true), with the entries in place and the recorder already beside it. Each call
        // therefore leaves one RequirementsChanged in SiblingMessages().
        object->SetActive(Bool::From(false));
        RequirementList* list = object->AddComponent<RequirementList>();
        list->entries = mr::New<System::Collections::Generic::List<RequirementEntry*>>();
        for (RequirementEntry* entry : entries)
            list->entries->Add(entry);
        object->SetActive(Bool::From(true));
        return list;
    }

    std::unique_ptr<GameplayWorld> world;
    // Not owned: it points to the shared instance and is taken anew in SetUp.
    LevelStateManager* state = nullptr;
};
}  // namespace

// Each case varies entry 0 on level A, while entry 1 on level B is satisfied throughout. An
// unsatisfied case must therefore count exactly 1 and a satisfied one 2, which would expose an
// answer taken from the wrong entry.
TEST_F(World_RequirementList, EntriesAgainstTheStoredRecords)
{
    struct Case
    {
        const char* what;
        bool recordA;
        // Pairs of item id and item count for level A's record, used only when recordA is true.
        std::initializer_list<std::pair<int32_t, int32_t>> countsA;
        // The ids that entry 0 asks for, which need not match the ids in the record.
        std::initializer_list<int32_t> ids;
        bool satisfied;
    };
    // In the case with count 0, id 1 has count 1 and id 2 is present with count 0, so the entry
    // fails although both ids are in the record. With id 2 at count 4 the same question passes.
    const Case cases[] = {
        {"no record", false, {}, {1}, false},
        {"no record, no ids", false, {}, {}, false},
        {"a record, no ids", true, {}, {}, true},
        {"the record lacks one id", true, {{1, 1}}, {1, 2}, false},
        {"one id with count 0", true, {{1, 1}, {2, 0}}, {1, 2}, false},
        {"all held", true, {{1, 1}, {2, 4}}, {1, 2}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, level A's record from an earlier case could stay in place for a case that
        // expects none.
        state->levelRecords->Clear();
        if (c.recordA)
            gameplaytest::StoreTestLevelRecord(kRequirementTestLevelA, c.countsA);
        gameplaytest::StoreTestLevelRecord(kRequirementTestLevelB, {{5, 1}});
        RequirementList* list =
            MakeList({RequirementOf(kRequirementTestLevelA, RequirementIds(c.ids)), RequirementOf(kRequirementTestLevelB, RequirementIds({5}))});
        EXPECT_EQ(list->Count(), 2);
        EXPECT_EQ(list->IsSatisfied(0).IsTrue(), c.satisfied);
        EXPECT_TRUE(list->IsSatisfied(1).IsTrue());
        EXPECT_EQ(list->CountSatisfied(), c.satisfied ? 2 : 1);
        EXPECT_EQ(list->AllSatisfied().IsTrue(), c.satisfied);
        // Destroyed within its round, so that the lists of earlier cases do not pile up on the
        // hub.
        world->DestroyNow(list->get_gameObject());
    }
    // An empty list is satisfied, with nothing counted.
    RequirementList* empty = MakeList({});
    EXPECT_EQ(empty->CountSatisfied(), 0);
    EXPECT_TRUE(empty->AllSatisfied().IsTrue());
    // A null list has to behave like the empty one above: Count() gives 0, and 0 of 0 is
    // satisfied.
    empty->entries = nullptr;
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_TRUE(empty->AllSatisfied().IsTrue());
    // Missing records, empty id arrays and empty lists are ordinary states, so none of them may
    // use the error reserved for broken entries.
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

// One list is asked four times: without a record, with count 0, with count 1 and after the record
// is removed. Only the third answer is true.
TEST_F(World_RequirementList, EveryQuestionReadsTheRecordsAgain)
{
    RequirementList* list = MakeList({RequirementOf(kRequirementTestLevelA, RequirementIds({3}))});
    EXPECT_FALSE(list->AllSatisfied().IsTrue());
    LevelRecord* record = gameplaytest::StoreTestLevelRecord(kRequirementTestLevelA, {{3, 0}});
    EXPECT_FALSE(list->AllSatisfied().IsTrue());
    // Changes the stored record in place, with no save event and no announcement, so the answer
    // can turn only if the question itself reads the record.
    record->GetValue(3)->counts->itemCount = 1;
    EXPECT_TRUE(list->AllSatisfied().IsTrue());
    state->levelRecords->Clear();
    EXPECT_FALSE(list->AllSatisfied().IsTrue()) << "the record is gone again";
}

// The running total of messages is the measure: 1 on enable, 3 after two saves, still 3 through
// the blocked cases, and 4 after the list is enabled again.
TEST_F(World_RequirementList, AnnouncedOnEnableAndAfterSavesButNotDuringASceneChange)
{
    RequirementList* list = MakeList({});
    // This recorder sits on another object and must hear nothing; the loop at the end checks that
    // each message was received on the list's own object.
    world->MakeObject("other", Vector2(0.0f, 0.0f))->AddComponent<gameplaytest::SiblingMessageRecorder>();
    ASSERT_EQ(gameplaytest::SiblingMessageKeys(), (std::vector<std::string>{"RequirementsChanged"})) << "on enable";
    EXPECT_EQ(SiblingMessages()[0].sender, list);
    world->Frames(1);
    RequirementSave();
    RequirementSave();
    EXPECT_EQ(SiblingMessages().size(), 3u) << "each save while ready";
    GameFlow::Settings()->ready = Bool::From(false);
    RequirementSave();
    EXPECT_EQ(SiblingMessages().size(), 3u) << "not while a scene change runs";
    // Ready is restored before the next event, so that only its type can be what keeps the list
    // silent.
    GameFlow::Settings()->ready = Bool::From(true);
    EventHub::Instance()->Send(WorldEventType("ProgressCommitted"));
    EXPECT_EQ(SiblingMessages().size(), 3u) << "another event type";
    list->set_enabled(Bool::From(false));
    RequirementSave();
    EXPECT_EQ(SiblingMessages().size(), 3u) << "disabled: off the hub";
    list->set_enabled(Bool::From(true));
    EXPECT_EQ(SiblingMessages().size(), 4u) << "enabled again";
    for (const gameplaytest::SiblingMessage& message : SiblingMessages())
        EXPECT_EQ(message.receiver->get_gameObject(), list->get_gameObject());
}

TEST_F(World_RequirementList, BadIndicesAndBrokenEntriesAreUnsatisfiedWithAnError)
{
    gameplaytest::StoreTestLevelRecord(kRequirementTestLevelA, {{1, 1}});
    RequirementList* list = MakeList({RequirementOf(kRequirementTestLevelA, RequirementIds({1}))});
    // The list has one entry, so -1 and 1 lie just outside its range on either side. Each bad
    // index logs its own error, unlike broken entries, which share one.
    EXPECT_FALSE(list->IsSatisfied(-1).IsTrue());
    EXPECT_FALSE(list->IsSatisfied(1).IsTrue());
    EXPECT_TRUE(list->IsSatisfied(0).IsTrue());
    EXPECT_EQ(gameplaytest::LoggedErrors(),
              (std::vector<std::string>{"RequirementList: no entry at index -1", "RequirementList: no entry at index 1"}));

    // Removes the two index errors, so that the count below belongs to the broken list alone.
    gameplaytest::LoggedErrors().clear();
    // Entries 0 to 2 are broken in three different ways and entry 3 is intact, hence the count of
    // 1. The three questions below meet broken entries 3 + 3 + 1 = 7 times, yet one error is
    // expected.
    RequirementList* broken = MakeList({RequirementOf(-1, RequirementIds({})), RequirementOf(kRequirementTestLevelA, nullptr), nullptr,
                                        RequirementOf(kRequirementTestLevelA, RequirementIds({1}))});
    EXPECT_EQ(broken->CountSatisfied(), 1);
    EXPECT_FALSE(broken->AllSatisfied().IsTrue());
    EXPECT_FALSE(broken->IsSatisfied(1).IsTrue());
    ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u) << "once per list";
    // The error ends with the name of the list's object, which MakeList sets to "gate".
    EXPECT_EQ(gameplaytest::LoggedErrors()[0], std::string(kRequirementEntryError) + "gate");
}

TEST_F(World_RequirementList, TheLevelBuilderSetsAGatesRequirements)
{
    const GameWorldServices& table = GameWorldServiceTable();
    ASSERT_NE(table.setGateRequirements, nullptr);
    gameplaytest::StoreTestLevelRecord(kRequirementTestLevelA, {{4, 1}});
    // Starts with an entry on level B, which has no record, so a satisfied answer later can come
    // only from the replaced entries.
    RequirementList* list = MakeList({RequirementOf(kRequirementTestLevelB, RequirementIds({9}))});
    // The gate is any component of the list's object.
    QuarnEngine::Component* gate = list->get_transform();
    // Drops the message from MakeList's enable, so that the one expected below stems from the
    // table call.
    SiblingMessages().clear();

    auto* records = static_cast<ManagedArrayOf<RequirementData*>*>(mr::ArrayNew(mr::ClassOf<RequirementData>(), 2));
    // Both records point to the same id array, so the pointer comparison further down would fail
    // if the ids were copied.
    ManagedArrayOf<int32_t>* shared = RequirementIds({4});
    for (int32_t i = 0; i < 2; ++i)
    {
        RequirementData* record = mr::New<RequirementData>();
        record->levelID = kRequirementTestLevelA;
        record->ids = shared;
        records->Set(i, record);
    }
    table.setGateRequirements(gate, records);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->entries->get_Item(1)->itemIds, shared) << "the id arrays are shared";
    EXPECT_TRUE(list->AllSatisfied().IsTrue());
    // Two records still give a single announcement, as it is sent once per call after the entries
    // are replaced.
    EXPECT_EQ(gameplaytest::SiblingMessageKeys(), (std::vector<std::string>{"RequirementsChanged"})) << "the receivers follow";

    table.setGateRequirements(gate, nullptr);
    EXPECT_FALSE(list->get_enabled().IsTrue()) << "no requirements: the list is off";
    // The count stays at 2 because null requirements disable the list without dropping its
    // entries.
    EXPECT_EQ(list->Count(), 2);
    // An object without a list and a null gate are left alone.
    table.setGateRequirements(world->MakeObject("plain", Vector2(0.0f, 0.0f))->get_transform(), records);
    // Neither this call nor the one before has a list to work on; the check for logged exceptions
    // shows that both return quietly.
    table.setGateRequirements(nullptr, records);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_RequirementList, TheHintSpotFadesOnChannelsAndShowsTheBubbleForATimedEnabler)
{
    QuarnEngine::GameObject* object = world->MakeObject("spot", Vector2(0.0f, 0.0f));
    QuarnEngine::SpriteRenderer* sprite = object->AddComponent<QuarnEngine::SpriteRenderer>();
    // Inactive until the sprite is assigned, because OnEnable hides the sprite only if it finds
    // one.
    object->SetActive(Bool::From(false));
    EventHintSpot* spot = object->AddComponent<EventHintSpot>();
    spot->spotSprite = sprite;
    object->SetActive(Bool::From(true));
    EXPECT_EQ(sprite->get_color().a, 0.0f) << "transparent on enable";
    EventHub::Instance()->SendWithData(WorldEventType("ChannelOn"), nullptr);
    // Twelve frames lie near the middle of the 0.5 s fade, so alpha is held to a range of 0.3 to
    // 0.7. After 15 more the fade has ended and alpha is exactly 1.
    world->Frames(12);
    EXPECT_GT(sprite->get_color().a, 0.3f);
    EXPECT_LT(sprite->get_color().a, 0.7f);
    world->Frames(15);
    EXPECT_EQ(sprite->get_color().a, 1.0f);
    // ChannelOn was sent with null data and ChannelOff carries a boxed 42; both work because the
    // handler does not read the data.
    int32_t channel = 42;
    EventHub::Instance()->SendWithData(WorldEventType("ChannelOff"), mr::ValueBox(mr::ClassOf<int32_t>(), &channel));
    world->Frames(27);
    EXPECT_EQ(sprite->get_color().a, 0.0f);
    // Without a sprite the channels are ignored.
    world->MakeObject("bare", Vector2(0.0f, 0.0f))->AddComponent<EventHintSpot>();
    EventHub::Instance()->SendWithData(WorldEventType("ChannelOn"), nullptr);
    // The frames give a wrongly started fade time to fail, which would show in the exception check
    // at the end.
    world->Frames(2);

    GameUiServices ui{};
    ui.showHintBubble = &BubbleShow;
    ui.hideHintBubble = &BubbleHide;
    // The table being installed is a local variable, so the previous one must be put back before
    // the test returns; the reader is saved and restored in the same way.
    const GameUiServices* previousUi = GetGameUiServices();
    SetGameUiServices(&ui);
    const TimedEnablerFlagReader previousReader = GetTimedEnablerFlagReader();
    QuarnEngine::GameObject* enabler = world->MakeObject("enabler", Vector2(2.0f, 3.0f));
    // Relies on no reader being installed yet, and must therefore run before the double is set.
    EventHintSpot::OnTimedEnablerToggled(enabler->get_transform());
    EXPECT_TRUE(BubbleCalls().empty()) << "no timed enabler without its reader";
    SetTimedEnablerFlagReader(&EnablerFlagDouble);
    EventHintSpot::OnTimedEnablerToggled(enabler->get_transform());
    // The double reads the flag from the active state, so this is what turns the next toggle from
    // show to hide.
    enabler->SetActive(Bool::From(false));
    EventHintSpot::OnTimedEnablerToggled(enabler->get_transform());
    EventHintSpot::OnTimedEnablerToggled(sprite);
    EventHintSpot::OnTimedEnablerToggled(nullptr);
    // Five toggles leave two calls: the active enabler shows the bubble at its position and the
    // inactive one hides it. The toggle before the reader was set, the sprite renderer and the
    // null sender add nothing, not even a hide.
    EXPECT_EQ(BubbleCalls(), (std::vector<std::string>{"show hint_spot localized at 2,3", "hide"}));
    SetTimedEnablerFlagReader(previousReader);
    SetGameUiServices(previousUi);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
