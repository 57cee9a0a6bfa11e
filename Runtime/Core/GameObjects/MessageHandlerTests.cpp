/*
 * Checks the message table from registration to delivery, using the engine's handler, handlers
 * built inside a test, and game objects with journaling test components. The tests that only read
 * or send start from a resolved table. Those that register handlers of their own start with
 * registrations still open and call ResolveAll themselves, because it closes registration for
 * good. Delivery is judged by the lines the test components write to a shared journal, and
 * refusals by the captured log text. The last test needs no fixture: it runs two threads against
 * the shared version counter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace gotest;

namespace
{
// Tests here find the handlers already resolved, so support bits can be read at once but
// registrations would be refused.
class Core_MessageHandler : public GameObjectTest
{
};

// Wrapping the list in a function call keeps its commas inside parentheses; a bare braced list
// would be split into several macro arguments by EXPECT_EQ.
std::vector<std::string> MakeLines(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}

// A non-null handler without effect, for registrations where only the table entry or the refusal
// matters. A null pointer would not do, since HasHandler counts null as no handler.
void Ignore(Object*, int, MessageData&) {}
}  // namespace

TEST_F(Core_MessageHandler, IndexesTheBuiltinMessagesInNameOrder)
{
    MessageHandler& handler = GetMessageHandler();
    // The fixed indices below hold only while the global list has nothing but built-in records, so
    // a test that adds a record has to take it out again.
    ASSERT_EQ(GetMessageIdentifierCount(), kBuiltinMessageCount);
    EXPECT_EQ(handler.GetMessageCount(), 71);
    // Indices 0, 1 and 70 pin both ends of the name order. A built-in message added or renamed can
    // shift them, and the expected numbers then have to move too.
    EXPECT_EQ(kForceRecreateCollider.messageID, 0);
    EXPECT_EQ(kOnAnimatorIK.messageID, 1);
    EXPECT_EQ(kOnWillRenderObject.messageID, 70);
    EXPECT_EQ(kOnDestroyedComponent.messageID, -1);
    EXPECT_EQ(handler.GetMessageIndex("OnDestroyedComponent"), -1);

    // Against the names themselves: every record carries the index of its
    // name, and the table is in strictly ascending byte order.
    for (size_t i = 0; i < GetMessageIdentifierCount(); ++i)
    {
        const MessageIdentifier& record = *GetMessageIdentifier(i);
        // The excluded record is skipped by address: its index of -1 would stop the loop at the
        // assertion below.
        if (&record == &kOnDestroyedComponent)
            continue;
        // Asserted rather than expected, because the reads that follow use the value as a table
        // index.
        ASSERT_GE(record.messageID, 0) << record.messageName;
        EXPECT_STREQ(handler.GetMessageName(record.messageID), record.messageName);
        EXPECT_EQ(handler.GetMessageParameterType(record.messageID), record.parameterType);
        EXPECT_EQ(handler.GetMessageIdentifier(record.messageID).options, record.options);
    }
    // Strictly less, not less or equal: this also proves that no name takes up two indices.
    for (int i = 1; i < handler.GetMessageCount(); ++i)
        EXPECT_LT(std::strcmp(handler.GetMessageName(i - 1), handler.GetMessageName(i)), 0) << i;

    // With 71 messages the valid indices are 0 to 70, so -1 and 71 are the nearest misses on
    // either side.
    for (int outside : {-1, 71, 1000})
    {
        EXPECT_EQ(handler.GetMessageName(outside), nullptr);
        EXPECT_EQ(handler.GetMessageParameterType(outside), 0);
        EXPECT_EQ(handler.GetMessageIdentifier(outside).messageID, -1);
    }
    EXPECT_STREQ(handler.GetMessageIdentifier(kOnServerInitialized.messageID).scriptParameterClass, "NetworkPlayer");
}

TEST_F(Core_MessageHandler, ConflictingDefinitionsKeepTheFirstAndLog)
{
    // Each of the next three records differs from this one in a single respect: parameter type,
    // script parameter class, options. That way each log line can be traced to one cause.
    MessageIdentifier first("OnTestMessage", kMessageParameterInt, MessageIdentifier::kSendToScripts, "NetworkPlayer");
    MessageIdentifier otherType("OnTestMessage", kMessageParameterFloat, MessageIdentifier::kSendToScripts, "NetworkPlayer");
    MessageIdentifier otherClass("OnTestMessage", kMessageParameterInt, MessageIdentifier::kSendToScripts);
    MessageIdentifier otherOptions("OnTestMessage", kMessageParameterInt, MessageIdentifier::kNoOptions, "NetworkPlayer");
    // Its type conflicts as well, but an excluded record is not compared, so it must add no fourth
    // log line.
    MessageIdentifier excluded("OnTestMessage", kMessageParameterBool, MessageIdentifier::kExcludedFromHandler);
    MessageIdentifier another("OnAnother", kMessageParameterNone, MessageIdentifier::kNoOptions);
    MessageIdentifier* list[] = {&first, &otherType, &otherClass, &otherOptions, &excluded, &another};

    LogCapture log;
    MessageHandler handler;
    handler.IndexMessages(list, 6);
    const std::string definitions = "There are conflicting definitions of the message: OnTestMessage. The parameter of "
                                    "one message has to be the same across all definitions of that message.";
    // In list order: otherType and otherClass each give the definitions text, then otherOptions
    // gives the options text.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{definitions, definitions,
                                                        "There are conflicting options of the message: OnTestMessage"}));

    // Six records but two indexed names. "OnAnother" sorts before "OnTestMessage" ('A' is below
    // 'T'), so it gets 0 although it comes last in the list.
    EXPECT_EQ(handler.GetMessageCount(), 2);
    EXPECT_EQ(another.messageID, 0);
    // Records that lose a conflict still share the name's index, so sending through one of them
    // reaches the same row of the table.
    for (MessageIdentifier* record : {&first, &otherType, &otherClass, &otherOptions})
        EXPECT_EQ(record->messageID, 1);
    EXPECT_EQ(excluded.messageID, -1) << "an excluded record never gets an index, even under a used name";
    EXPECT_EQ(handler.GetMessageParameterType(1), kMessageParameterInt) << "the first definition is kept";
}

TEST_F(Core_MessageHandler, DerivedClassesInheritHandlersAndTheirOwnWin)
{
    MessageHandler& handler = GetMessageHandler();
    EXPECT_TRUE(handler.HasMessage(kTestDerivedComponentClassID, kOnLayersChanged.messageID));
    EXPECT_FALSE(handler.HasMessage(kTestQuietComponentClassID, kOnLayersChanged.messageID));
    // Inheritance runs from base to derived only; a handler of a derived class must not set the
    // bit of its base.
    EXPECT_FALSE(handler.HasMessage(CLASS_Component, kOnLayersChanged.messageID));

    GameObject* go = Make<GameObject>("Go");
    TestComponent* base = Make<TestComponent>("base");
    TestDerivedComponent* derived = Make<TestDerivedComponent>("derived");
    TestQuietComponent* quiet = Make<TestQuietComponent>("quiet");
    go->AddComponentInternal(base);
    // The quiet component sits between the other two, so the scan has to pass over it and still
    // reach the derived one.
    go->AddComponentInternal(quiet);
    go->AddComponentInternal(derived);
    Journal().clear();

    MessageData data;
    data.SetObject(nullptr, 56);
    go->SendMessageToComponents(kOnTriggerEnter, data);
    go->SendMessageToComponents(kOnLayersChanged, data);
    // Messages come in the order sent, and within a message the components in the order added. The
    // "own" mark shows the derived class's handler winning for OnTriggerEnter; its absence for
    // OnLayersChanged shows the inherited one running.
    EXPECT_EQ(Journal(), MakeLines({"base:OnTriggerEnter", "derived:own:OnTriggerEnter", "base:OnLayersChanged",
                                "derived:OnLayersChanged"}));

    Journal().clear();
    go->SendMessageToComponents(kOnBecameVisible, data);
    EXPECT_TRUE(Journal().empty()) << "components that register nothing are skipped";
    EXPECT_TRUE(go->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(go->WillHandleMessage(kOnBecameVisible));

    // One component alone.
    Journal().clear();
    // Addressed directly, without the game object's component list, a component still has to
    // honour its class's support bits.
    derived->HandleMessage(kOnLayersChanged, data);
    quiet->HandleMessage(kOnLayersChanged, data);
    EXPECT_EQ(Journal(), MakeLines({"derived:OnLayersChanged"}));
}

TEST_F(Core_MessageHandler, GenericHandlerReceivesOnlyScriptMessages)
{
    MessageHandler& handler = GetMessageHandler();
    // The bit belongs to the class, so it is set before any script exists; whether one script
    // defines the method is asked later, per object.
    EXPECT_TRUE(handler.HasMessage(CLASS_MonoBehaviour, kOnTriggerEnter.messageID));
    EXPECT_TRUE(handler.HasMessage(CLASS_MonoBehaviour, kOnWillRenderObject.messageID));
    EXPECT_FALSE(handler.HasMessage(CLASS_MonoBehaviour, kOnLayersChanged.messageID)) << "option 0x1 is clear";
    EXPECT_FALSE(handler.HasMessage(CLASS_MonoBehaviour, kOnTransformChanged.messageID));

    GameObject* go = Make<GameObject>("Go");
    TestScript* script = Make<TestScript>("script");
    // OnLayersChanged is named on purpose: without the method, the empty journal below would prove
    // nothing about the message's options.
    script->methods = {"OnTriggerEnter", "OnLayersChanged"};
    go->AddComponentInternal(script);
    Journal().clear();

    MessageData data;
    go->SendMessageToComponents(kOnLayersChanged, data);
    EXPECT_TRUE(Journal().empty()) << "the script defines the method, but the message is not for scripts";
    go->SendMessageToComponents(kOnTriggerEnter, data);
    EXPECT_EQ(Journal(), MakeLines({"script:script:OnTriggerEnter"}));

    // The check decides whether a script really handles a message.
    EXPECT_TRUE(go->WillHandleMessage(kOnTriggerEnter));
    // The script has no OnTriggerExit method, so the per-object check answers no.
    EXPECT_FALSE(go->WillHandleMessage(kOnTriggerExit));
    EXPECT_FALSE(go->WillHandleMessage(kOnLayersChanged));
    EXPECT_TRUE(handler.WillHandle(script, CLASS_MonoBehaviour, kOnTriggerEnter.messageID));
    EXPECT_FALSE(handler.WillHandle(script, CLASS_MonoBehaviour, kOnTriggerExit.messageID));
}

TEST_F(Core_MessageHandler, DataReachesTheReceiverUnchanged)
{
    GameObject* go = Make<GameObject>("Go");
    TestComponent* receiver = Make<TestComponent>("receiver");
    go->AddComponentInternal(receiver);
    // Without this flag the test would also pass if the message never arrived, since the
    // expectations inside the callback would simply not run.
    bool seen = false;
    receiver->onMessage = [&](int index, MessageData& data) {
        EXPECT_EQ(index, kOnApplicationPause.messageID);
        EXPECT_EQ(data.type, kMessageParameterBool);
        EXPECT_TRUE(data.GetBool());
        seen = true;
    };
    MessageData data;
    data.SetBool(true);
    go->SendMessageToComponents(kOnApplicationPause, data);
    EXPECT_TRUE(seen);

    MessageData number;
    number.SetFloat(2.5f);
    EXPECT_EQ(number.GetFloat(), 2.5f);
    // Reusing the same record shows that a setter replaces the type along with the value.
    number.SetInt(-7);
    EXPECT_EQ(number.GetInt(), -7);
    EXPECT_EQ(number.type, kMessageParameterInt);
    EXPECT_EQ(sizeof(MessageData), 24u);
}

// Caches of who hears a message are keyed on support versions: each moves
// with a real change of its own message's bits and with nothing else, never
// back to an earlier value; the rows scans read agree with the bits.
TEST_F(Core_MessageHandler, SupportVersionsFollowTheirOwnMessagesBits)
{
    MessageHandler& handler = GetMessageHandler();
    const int layers = kOnLayersChanged.messageID;
    const int trigger = kOnTriggerEnter.messageID;
    const uint64_t layersAtStart = handler.GetSupportVersion(layers);
    const uint64_t triggerAtStart = handler.GetSupportVersion(trigger);
    // 0 is kept for "outside the table" and "not resolved yet", so a resolved message must never
    // show it.
    EXPECT_NE(layersAtStart, 0u);
    // Both versions come from one counter that does not repeat, so two messages cannot share one.
    EXPECT_NE(layersAtStart, triggerAtStart);

    handler.SetMessageSupported(kTestComponentClassID, layers, true);
    EXPECT_EQ(handler.GetSupportVersion(layers), layersAtStart) << "already supported";
    handler.SetMessageSupported(kTestComponentClassID, layers, false);
    const uint64_t off = handler.GetSupportVersion(layers);
    // Greater, not merely different: a cache keyed on the largest of several versions would miss a
    // change that moved to a smaller number.
    EXPECT_GT(off, layersAtStart);
    EXPECT_FALSE(handler.HasMessage(kTestComponentClassID, layers));
    handler.SetMessageSupported(kTestComponentClassID, layers, true);
    EXPECT_GT(handler.GetSupportVersion(layers), off) << "switching back is a change of its own";
    EXPECT_EQ(handler.GetSupportVersion(trigger), triggerAtStart) << "another message's bits";
    const uint64_t now = handler.GetSupportVersion(layers);
    // One call has a bad class with a good message, the next a good class with a bad message;
    // either alone must be enough to change nothing.
    handler.SetMessageSupported(handler.GetClassCount() + 5, layers, false);
    handler.SetMessageSupported(kTestComponentClassID, handler.GetMessageCount(), false);
    EXPECT_EQ(handler.GetSupportVersion(layers), now) << "outside the table nothing changes";
    for (int outside : {-1, handler.GetMessageCount(), 1000})
        EXPECT_EQ(handler.GetSupportVersion(outside), 0u);

    // Turns on a bit that ResolveAll left clear, so the comparison below also covers a bit set
    // later.
    handler.SetMessageSupported(kTestQuietComponentClassID, trigger, true);
    for (int message = -1; message <= handler.GetMessageCount(); ++message)
    {
        // For -1 and for the message count this is a null row with no classes; Has compares with
        // the class count before it reads a word, so the null pointer is not followed.
        const MessageSupportRow row = handler.GetSupportRow(message);
        // Running 40 past the class count crosses at least one 32-bit word boundary, so a missing
        // range check would read beyond the row. An ID of -1 turns into 4294967295 as unsigned and
        // fails the same check.
        for (int32_t classID = -1; classID <= handler.GetClassCount() + 40; ++classID)
            ASSERT_EQ(row.Has(classID), handler.HasMessage(classID, message)) << message << " " << classID;
    }

    // Before the bits are resolved no class supports anything.
    MessageHandler unresolved;
    MessageIdentifier local("OnLocalMessage", kMessageParameterNone, MessageIdentifier::kNoOptions);
    MessageIdentifier* list[] = {&local};
    // This gives the message index 0, so the answers below come from unresolved bits and not from
    // an index outside the table.
    unresolved.IndexMessages(list, 1);
    EXPECT_EQ(unresolved.GetSupportVersion(0), 0u);
    EXPECT_FALSE(unresolved.GetSupportRow(0).Has(kTestComponentClassID));
}

// The class-level checks need their own registrations, resolved in the test.
class Core_MessageHandlerResolution : public GameObjectTest
{
protected:
    // The flag has to be cleared before the base set-up runs, or the handlers would be resolved
    // there and the tests' own registrations refused.
    void SetUp() override
    {
        m_ResolveHandlers = false;
        GameObjectTest::SetUp();
    }
};

TEST_F(Core_MessageHandlerResolution, ParameterMismatchIsLoggedAndTheClassIgnoresTheMessage)
{
    MessageHandler& handler = GetMessageHandler();
    // "OnTriggerExit" carries a Collider (56); the class claims an integer.
    handler.AddMessageHandler(kTestComponentClassID, kOnTriggerExit, &JournalMessage, kMessageParameterInt);
    // Capturing starts after the registration, so the expected lines are those of ResolveAll,
    // where the types are compared.
    LogCapture log;
    handler.ResolveAll();
    // The class's claimed type stands left of "!=" and the message's own type right of it.
    const std::string base = "The message: OnTriggerExit in the class with classID: 1100 uses a parameter type that is "
                             "different from the message's parameter type: 100000 != 56.";
    const std::string derived = "The message: OnTriggerExit in the class with classID: 1101 uses a parameter type that "
                                "is different from the message's parameter type: 100000 != 56.";
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{base, derived})) << "the derived class inherits the handler";
    EXPECT_FALSE(handler.HasMessage(kTestComponentClassID, kOnTriggerExit.messageID));
    EXPECT_FALSE(handler.HasMessage(kTestDerivedComponentClassID, kOnTriggerExit.messageID));
    // A mismatch costs the class that one message; its other handlers keep working.
    EXPECT_TRUE(handler.HasMessage(kTestComponentClassID, kOnTriggerEnter.messageID));

    GameObject* go = Make<GameObject>("Go");
    go->AddComponentInternal(Make<TestComponent>("c"));
    Journal().clear();
    MessageData data;
    go->SendMessageToComponents(kOnTriggerExit, data);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(Core_MessageHandlerResolution, RegistrationsAfterResolutionAndBadClassesAreRefused)
{
    MessageHandler& handler = GetMessageHandler();
    LogCapture log;
    // One ID just below 0 and one just above kMaxClassID, both while registration is still open,
    // so the range is the only reason to refuse.
    handler.AddMessageHandler(-1, kOnLayersChanged, &Ignore, 0);
    handler.AddMessageHandler(kMaxClassID + 1, kOnLayersChanged, &Ignore, 0);
    EXPECT_EQ(log.Count("names the invalid class ID"), 2);

    handler.ResolveAll();
    EXPECT_FALSE(handler.IsCollectingRegistrations());
    // ResolveAll has dropped the registrations, so neither kind of handler has a place to be
    // recorded; the count of 2 below is one refusal for each.
    handler.AddMessageHandler(kTestQuietComponentClassID, kOnLayersChanged, &Ignore, 0);
    handler.AddGenericHandler(kTestQuietComponentClassID, &Ignore, nullptr);
    EXPECT_EQ(log.Count("comes after the message handlers were resolved"), 2);
    EXPECT_FALSE(handler.HasMessage(kTestQuietComponentClassID, kOnLayersChanged.messageID));

    // Classes and messages outside the table answer no and deliver nothing.
    EXPECT_FALSE(handler.HasMessage(5000, kOnLayersChanged.messageID));
    // HasMessage compares as unsigned, so -3 becomes 4294967293 and one comparison rejects both
    // negative and too large IDs.
    EXPECT_FALSE(handler.HasMessage(-3, kOnLayersChanged.messageID));
    EXPECT_FALSE(handler.HasMessage(kTestComponentClassID, 71));
    EXPECT_FALSE(handler.WillHandle(nullptr, 5000, 0));
    MessageData data;
    // The null receiver does no harm only because no handler is reached: first the class is
    // outside the table, then the message index is.
    handler.DeliverMessage(5000, nullptr, 0, data);
    handler.DeliverMessage(kTestComponentClassID, nullptr, 500, data);
}

// A message without an index is refused wherever it would be used as one.
TEST_F(Core_MessageHandlerResolution, MessageWithoutIndexIsRefused)
{
    MessageHandler& handler = GetMessageHandler();
    LogCapture log;
    // The record's index is -1, which must not be used to index the class's handler arrays.
    handler.AddMessageHandler(kTestComponentClassID, kOnDestroyedComponent, &JournalMessage, 0);
    EXPECT_EQ(log.Count("The message OnDestroyedComponent has no index in the message handler; class ID 1100 cannot "
                        "register a handler for it."),
              1);
    handler.ResolveAll();
    EXPECT_FALSE(handler.HasMessage(kTestComponentClassID, -1));
    EXPECT_FALSE(handler.WillHandle(nullptr, kTestComponentClassID, -1));

    GameObject* go = Make<GameObject>("Go");
    TestComponent* component = Make<TestComponent>("c");
    go->AddComponentInternal(component);
    Journal().clear();
    // Drops the registration error, so that the count below covers the send alone.
    log.Clear();
    MessageData data;
    go->SendMessageToComponents(kOnDestroyedComponent, data);
    EXPECT_EQ(log.Count("The message OnDestroyedComponent is not dispatched by the message handler and cannot be sent."), 1);
    // These calls take the other routes to a handler: the component itself, its own send, and the
    // table directly. None may add to the journal.
    component->HandleMessage(kOnDestroyedComponent, data);
    component->SendMessage(kOnDestroyedComponent, data);
    EXPECT_FALSE(go->WillHandleMessage(kOnDestroyedComponent));
    handler.DeliverMessage(kTestComponentClassID, component, -1, data);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(Core_MessageHandlerResolution, ClassesOutsideTheComponentTreeAreTabledToo)
{
    // A handler registered for a class that is not a component still lands in
    // the table once the class is registered; the table spans every class.
    MessageHandler& handler = GetMessageHandler();
    handler.AddMessageHandler(CLASS_GameObject, kOnLayersChanged, &Ignore, 0);
    handler.ResolveAll();
    EXPECT_TRUE(handler.HasMessage(CLASS_GameObject, kOnLayersChanged.messageID));
    // Class IDs serve as bit numbers, so a table holding ID n needs a class count of at least n +
    // 1.
    EXPECT_GE(handler.GetClassCount(), kTestBehaviourClassID + 1);
}

TEST_F(Core_MessageHandler, ModuleMessagesJoinTheGlobalList)
{
    // Static because the global list keeps the record's address, which must stay valid even if an
    // assertion ends the test before the record is unregistered.
    static MessageIdentifier moduleMessage("OnZzzModuleMessage", kMessageParameterNone, MessageIdentifier::kSendToScripts);
    const size_t before = GetMessageIdentifierCount();
    RegisterMessageIdentifier(moduleMessage);
    RegisterMessageIdentifier(moduleMessage);
    ASSERT_EQ(GetMessageIdentifierCount(), before + 1) << "a record is listed once";
    EXPECT_EQ(GetMessageIdentifier(before), &moduleMessage);

    std::vector<MessageIdentifier*> list;
    for (size_t i = 0; i < GetMessageIdentifierCount(); ++i)
        list.push_back(GetMessageIdentifier(i));
    MessageHandler handler;
    // Indexing writes messageID into the shared built-in records too. The name sorts after all of
    // them, so they keep the indices that the engine's handler uses; a name sorting earlier would
    // shift those behind it.
    handler.IndexMessages(list.data(), list.size());
    EXPECT_EQ(handler.GetMessageCount(), 72);
    EXPECT_EQ(moduleMessage.messageID, 71) << "last in byte order";
    EXPECT_EQ(kOnWillRenderObject.messageID, 70);

    UnregisterMessageIdentifier(moduleMessage);
    // Asking to remove a built-in record must have no effect: the count drops by one, for the
    // module's record only.
    UnregisterMessageIdentifier(kOnTriggerEnter);
    EXPECT_EQ(GetMessageIdentifierCount(), before) << "built-in records stay";
    EXPECT_EQ(GetMessageIdentifier(before), nullptr);
}

// The loading thread and the main thread both move the route versions on:
// every version handed out is new, none is lost, and the component lists'
// version never goes back.
TEST(Core_MessageRouteVersions, TwoThreadsGetDistinctVersionsAndTheListsVersionOnlyMovesForward)
{
    // Each thread takes two versions a round, together 4 * 20000 = 80000, so the closing call must
    // get before + 80001. Any other use of the counter during the test would break this sum.
    const int kEach = 20000;
    const uint64_t before = NextMessageRouteVersion();
    std::vector<uint64_t> first, second;
    // Reserved up front so that the vectors do not reallocate in the loop, which keeps the two
    // threads close together on the counter.
    first.reserve(kEach);
    second.reserve(kEach);
    // Atomic because either thread may set it.
    std::atomic<bool> backwards{false};
    auto run = [&](std::vector<uint64_t>& out) {
        for (int i = 0; i < kEach; ++i)
        {
            out.push_back(NextMessageRouteVersion());
            // The other thread may change the lists between this read and the next one. That can
            // only raise the version further, so an equal or smaller value is wrong in any
            // interleaving.
            const uint64_t seen = GameObject::GetComponentListsVersion();
            GameObject::ComponentListsChanged();
            if (GameObject::GetComponentListsVersion() <= seen)
                backwards = true;
        }
    };
    std::thread other([&] { run(second); });
    run(first);
    // Must come before second is read and before the final version is taken, as the other thread
    // may still be using both.
    other.join();
    std::vector<uint64_t> all(first);
    all.insert(all.end(), second.begin(), second.end());
    // Sorting puts equal values side by side, so adjacent_find sees a duplicate whether it arose
    // within one thread or between the two.
    std::sort(all.begin(), all.end());
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "a version handed out twice";
    EXPECT_GT(all.front(), before);
    // Each round took two versions: its own and the lists' change.
    EXPECT_EQ(NextMessageRouteVersion(), before + 4u * kEach + 1u);
    EXPECT_FALSE(backwards.load());
}
