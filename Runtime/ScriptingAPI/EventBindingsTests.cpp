// QuarnEngine.Event over its internal calls and the GUI's display states:
// a new event's record, the type GUI code reads, the master event, the queue
// it pops, equality and hash codes, and the refusals for a missing record
// and a display index outside 0 to 7.
#include "Runtime/ScriptingAPI/EventBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedEvent.h"

namespace qe = QuarnEngine;

namespace
{
// The scripting manager of the fixture installs the bridge that raises.
class ScriptingAPI_Event : public apitest::ScriptingAPITest
{
protected:
    // The base fixture comes first because the bridge that raises must be in place before any
    // binding is called. Clearing the queue keeps events left by another test out of this one.
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        CreateGUIDisplayStates();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        // Undone in reverse order, with the base fixture last.
        GetGUIEventManager().Clear();
        DestroyGUIDisplayStates();
        apitest::ScriptingAPITest::TearDown();
    }

    // mr::New alone leaves m_Ptr null; Construct makes the native record. The tests call Cleanup
    // themselves to free it.
    static qe::Event* NewEvent(int32_t display = 0)
    {
        qe::Event* event = mr::New<qe::Event>();
        event->Construct(display);
        return event;
    }
    // An event whose mouse lies inside the root clip, for a clip Begin.
    static InputEventRecord MakeEventRecordAt(float x, float y)
    {
        InputEventRecord record(0);
        record.type = InputEventRecord::kMouseMove;
        record.mousePosition = Vector2f(x, y);
        return record;
    }
    // Usable only between Construct and Cleanup. The reference points into the native record, so
    // writes through it are seen by the event's getters at once.
    static InputEventRecord& RecordOf(qe::Event* event) { return *static_cast<InputEventRecord*>(event->m_Ptr); }
    // A key or mouse event as the platform queues it.
    static qe::Event* Make(int32_t type, int32_t modifiers, int32_t keyCode, float x, float y)
    {
        qe::Event* event = NewEvent();
        InputEventRecord& record = RecordOf(event);
        record.type = type;
        record.modifiers = modifiers;
        // The record's key code is set from 16 bits; the small codes used here, such as 97, pass
        // unchanged.
        record.keyCode = static_cast<uint16_t>(keyCode);
        record.mousePosition = Vector2f(x, y);
        return event;
    }
};

// Checks the defaults of a fresh record through the getters, then changes the record directly to
// show that the getters read it live.
TEST_F(ScriptingAPI_Event, ANewEventHasARecordOfItsOwnForItsDisplay)
{
    qe::Event* event = NewEvent(3);
    ASSERT_NE(event->m_Ptr, nullptr);
    EXPECT_EQ(RecordOf(event).displayIndex, 3);
    EXPECT_EQ(event->get_rawType(), qe::EventType::Ignore);
    EXPECT_EQ(event->get_modifiers(), qe::EventModifiers::None);
    EXPECT_EQ(event->get_character(), u'\0');
    EXPECT_EQ(event->get_keyCode(), qe::KeyCode::None);
    const qe::Vector2 position = event->get_mousePosition();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    ManagedString* name = event->get_commandName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(mr::StringToUtf8(name), "");
    // An empty name was read just before, so reading "Copy" now proves that the managed string is
    // built anew on each call.
    RecordOf(event).SetCommandName("Copy");
    EXPECT_EQ(mr::StringToUtf8(event->get_commandName()), "Copy");

    qe::Event* plain = mr::New<qe::Event>();
    plain->Construct();
    EXPECT_EQ(RecordOf(plain).displayIndex, 0);
    event->Cleanup();
    plain->Cleanup();
}

// Compares the filtered and the raw type of one event while the state of its display changes
// around it.
TEST_F(ScriptingAPI_Event, TheTypeIsFilteredByTheDisplaysGUIState)
{
    qe::Event* event = NewEvent(2);
    InputEventRecord& record = RecordOf(event);
    GUIDisplayState& state = *GetGUIDisplayState(2);
    InputEventRecord inside = MakeEventRecordAt(20.0f, 20.0f);
    // The clip is begun with the mouse inside, so that the mouse press is not filtered out for its
    // position and only the enabled flag decides.
    state.clipStack.Begin(inside);

    record.type = InputEventRecord::kMouseDown;
    EXPECT_EQ(event->get_type(), qe::EventType::MouseDown);
    // A disabled GUI turns the mouse press into Ignore, yet the stored type stays MouseDown, and a
    // Repaint still gets through.
    state.enabled = 0;
    EXPECT_EQ(event->get_type(), qe::EventType::Ignore);
    EXPECT_EQ(event->get_rawType(), qe::EventType::MouseDown);
    EXPECT_FALSE(event->get_isMouse().IsTrue()) << "isMouse reads the filtered type";
    record.type = InputEventRecord::kRepaint;
    EXPECT_EQ(event->get_type(), qe::EventType::Repaint);

    // Without the GUI module's states the type reads as stored.
    state.clipStack.Reset();
    // The reference named state is dead from here on. The event's record lives on, since the
    // managed event owns it.
    DestroyGUIDisplayStates();
    record.type = InputEventRecord::kMouseUp;
    EXPECT_EQ(event->get_type(), qe::EventType::MouseUp);
    // Made again so that Cleanup and TearDown run with the states they had at the start.
    CreateGUIDisplayStates();
    event->Cleanup();
}

TEST_F(ScriptingAPI_Event, TheMasterEventBecomesCurrentForEachDisplayInTurn)
{
    qe::Event::Internal_MakeMasterEventCurrent(3);
    qe::Event* master = qe::Event::get_current();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(RecordOf(master).displayIndex, 3);
    GUIDisplayState& three = *GetGUIDisplayState(3);
    EXPECT_EQ(three.currentEvent, master->m_Ptr);
    // The state borrows the master's record and must not free it, as the managed master event owns
    // it.
    EXPECT_FALSE(three.ownsEvent);

    // The same managed object moves on: its display index goes from 3 to 5, and state 5 now points
    // at its record.
    qe::Event::Internal_MakeMasterEventCurrent(5);
    EXPECT_EQ(qe::Event::get_current(), master) << "one master event for every display";
    EXPECT_EQ(RecordOf(master).displayIndex, 5);
    EXPECT_EQ(GetGUIDisplayState(5)->currentEvent, master->m_Ptr);

    // A script's event made current and then freed leaves the state a
    // record of its own.
    qe::Event* own = NewEvent(5);
    qe::Event::Internal_SetNativeEvent(own->m_Ptr);
    EXPECT_EQ(GetGUIDisplayState(5)->currentEvent, own->m_Ptr);
    // State 5 still points at this record, so freeing it has to give the state a new one, which is
    // why ownsEvent turns true and the type reads kIgnore.
    own->Cleanup();
    EXPECT_EQ(own->m_Ptr, nullptr);
    EXPECT_TRUE(GetGUIDisplayState(5)->ownsEvent);
    EXPECT_EQ(GetGUIDisplayState(5)->currentEvent->type, InputEventRecord::kIgnore);
    // A repeated Cleanup finds a null handle and does nothing.
    own->Cleanup();
}

TEST_F(ScriptingAPI_Event, PopEventTakesTheOldestQueuedEventAndLeavesTheEventAloneWhenEmpty)
{
    qe::Event* event = NewEvent();
    // Values unlike the defaults, so that a failed pop which reset or overwrote the record would
    // show.
    RecordOf(event).type = InputEventRecord::kKeyDown;
    RecordOf(event).keyCode = 9;
    EXPECT_FALSE(qe::Event::PopEvent(event).IsTrue());
    EXPECT_EQ(event->get_rawType(), qe::EventType::KeyDown);
    EXPECT_EQ(event->get_keyCode(), static_cast<qe::KeyCode>(9));

    InputEventRecord down(0);
    down.type = InputEventRecord::kMouseDown;
    down.mousePosition = Vector2f(4.0f, 5.0f);
    down.SetCommandName("first");
    InputEventRecord up(1);
    up.type = InputEventRecord::kMouseUp;
    // Queued in the order down, up. The first pop must give down, leaving a count of 1, and the
    // second gives up and empties the queue.
    GetGUIEventManager().QueueEvent(down);
    GetGUIEventManager().QueueEvent(up);
    ASSERT_TRUE(qe::Event::PopEvent(event).IsTrue());
    EXPECT_EQ(event->get_rawType(), qe::EventType::MouseDown);
    EXPECT_EQ(event->get_mousePosition().x, 4.0f);
    EXPECT_EQ(mr::StringToUtf8(event->get_commandName()), "first");
    EXPECT_EQ(GetGUIEventManager().GetCount(), 1u);
    ASSERT_TRUE(qe::Event::PopEvent(event).IsTrue());
    // The event was made for display 0; reading 1 shows that a pop replaces the display index
    // along with the other fields.
    EXPECT_EQ(RecordOf(event).displayIndex, 1);
    EXPECT_FALSE(qe::Event::PopEvent(event).IsTrue());
    event->Cleanup();
}

TEST_F(ScriptingAPI_Event, EqualityAndHashCodesFollowTheTypeModifiersAndKeyOrPosition)
{
    InputEventRecord inside = MakeEventRecordAt(20.0f, 20.0f);
    // Events from Make belong to display 0, so its clip is begun with the mouse inside before the
    // mouse cases run. It is reset at the end of the test.
    GetGUIDisplayState(0)->clipStack.Begin(inside);
    const int32_t down = InputEventRecord::kKeyDown, mouse = InputEventRecord::kMouseDown;
    struct Case
    {
        const char* name;
        int32_t type[2], modifiers[2], key[2];
        float x[2];
        bool equal;
    };
    // Each row holds the two events side by side. Modifiers 1 and 33 differ by 32, which is bit 5
    // alone, and still compare equal, while 1 and 3 do not. Key events ignore the position (x 0
    // and 9), and mouse events ignore the key (1 and 2). Two events of type 7 with the same fields
    // are unequal.
    const Case cases[] = {
        {"the same key", {down, down}, {1, 1}, {97, 97}, {0, 9}, true},
        {"only modifier bit 5 differs", {down, down}, {1, 33}, {97, 97}, {0, 0}, true},
        {"another modifier differs", {down, down}, {1, 3}, {97, 97}, {0, 0}, false},
        {"another key", {down, down}, {0, 0}, {97, 98}, {0, 0}, false},
        {"mouse at one place", {mouse, mouse}, {0, 32}, {1, 2}, {5, 5}, true},
        {"mouse at one place, other modifiers", {mouse, mouse}, {0, 1}, {0, 0}, {5, 5}, false},
        {"mouse at two places", {mouse, mouse}, {0, 0}, {0, 0}, {5, 6}, false},
        {"two types", {down, mouse}, {0, 0}, {0, 0}, {0, 0}, false},
        {"neither key nor mouse", {7, 7}, {0, 0}, {0, 0}, {0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both get y 1, so the x column alone tells two positions apart.
        qe::Event* a = Make(c.type[0], c.modifiers[0], c.key[0], c.x[0], 1.0f);
        qe::Event* b = Make(c.type[1], c.modifiers[1], c.key[1], c.x[1], 1.0f);
        EXPECT_EQ(a->Equals(b).IsTrue(), c.equal);
        // Asked both ways round, since equality has to be symmetric.
        EXPECT_EQ(b->Equals(a).IsTrue(), c.equal);
        // An event equals itself even in the type 7 row, where two separate events with the same
        // fields do not.
        EXPECT_TRUE(a->Equals(a).IsTrue());
        EXPECT_FALSE(a->Equals(nullptr).IsTrue());
        EXPECT_FALSE(a->Equals(mr::StringFromUtf8("event")).IsTrue());
        // Through the class's function table, as managed code calls it.
        EXPECT_EQ(mr::ObjectEquals(a, b), c.equal);
        a->Cleanup();
        b->Cleanup();
    }

    // The hash: 1, or the key code, or the position's hash; times 37, or the
    // modifiers.
    qe::Event* key = Make(down, 2, 97, 0.0f, 0.0f);
    // 97 * 37 is 3589, whose bit 1 is clear, so or-ing in modifier 2 gives 3591.
    EXPECT_EQ(key->GetHashCode(), (97 * 37) | 2);
    qe::Event* click = Make(mouse, 1, 0, 3.0f, 4.0f);
    const uint32_t positionHash = static_cast<uint32_t>(qe::Vector2(3.0f, 4.0f).GetHashCode());
    // The product is formed in unsigned arithmetic, where overflow wraps, and is then converted to
    // the signed hash.
    EXPECT_EQ(click->GetHashCode(), static_cast<int32_t>(positionHash * 37u) | 1);
    qe::Event* repaint = Make(InputEventRecord::kRepaint, 0, 0, 0.0f, 0.0f);
    // Neither key nor mouse: 1 * 37, with no modifiers to add, is 37.
    EXPECT_EQ(mr::ObjectGetHashCode(repaint), 37);
    EXPECT_EQ(mr::StringToUtf8(repaint->ToString()), "Event:Repaint");
    EXPECT_NE(mr::StringToUtf8(key->ToString()).find("KeyCode:97"), std::string::npos);
    for (qe::Event* event : {key, click, repaint})
        event->Cleanup();
    GetGUIDisplayState(0)->clipStack.Reset();
}

TEST_F(ScriptingAPI_Event, AMissingRecordAndADisplayOutsideZeroToSevenAreRefused)
{
    qe::Event* event = NewEvent();
    event->Cleanup();
    // The second call shows that Cleanup accepts a missing record, unlike the calls listed below.
    event->Cleanup();
    // The unary plus turns each captureless lambda into a plain function pointer. Without it every
    // lambda has a type of its own and the braced list could not be looped over.
    for (auto call : {+[](qe::Event* e) { e->get_type(); }, +[](qe::Event* e) { e->get_rawType(); },
                      +[](qe::Event* e) { e->get_commandName(); }, +[](qe::Event* e) { e->set_displayIndex(1); },
                      +[](qe::Event* e) { e->get_mousePosition(); }, +[](qe::Event* e) { qe::Event::PopEvent(e); }})
    {
        ManagedObject* raised = apitest::RaisedBy([&] { call(event); });
        EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
        EXPECT_EQ(apitest::MessageOf(raised), "GetRef");
    }
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([] { qe::Event::PopEvent(nullptr); })), "NullReferenceException");

    qe::Event* other = mr::New<qe::Event>();
    // The nearest values on either side of the valid range.
    for (int32_t display : {-1, 8})
    {
        SCOPED_TRACE(display);
        EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { other->Construct(display); })), "ArgumentException");
        // The refusal comes before a record is made, so the handle stays null and the same object
        // can be constructed with 7 below.
        EXPECT_EQ(other->m_Ptr, nullptr);
    }
    other->Construct(7);
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { other->set_displayIndex(8); })), "ArgumentException");
    EXPECT_EQ(RecordOf(other).displayIndex, 7);
    // A record whose display index came from elsewhere selects no state.
    RecordOf(other).displayIndex = 9;
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { other->get_type(); })), "ArgumentException");
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { qe::Event::Internal_SetNativeEvent(other->m_Ptr); })),
              "ArgumentException");
    // Reading the raw type selects no display state, so a stored index of 9 does not matter.
    EXPECT_EQ(other->get_rawType(), qe::EventType::Ignore);
    // Freeing works with index 9 too, because it walks the states by its own counter and not by
    // the record's index.
    other->Cleanup();
}
}  // namespace
