// Event delivery over objects of the UI harness: which components receive,
// what a failing or mismatched receiver does to the rest, the walk up the
// hierarchy, nested deliveries, and 1,000 deliveries a frame in steady state.
#include "UI/Testing/UIHarness.h"
#include "UI/Testing/EventDoublesDefinitions.h"

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventExecution.h"

namespace uitest
{
// A component that is no behaviour (never enabled or disabled) and
// receives PointerDown.
struct PlainReceiver : QuarnEngine::Component {};
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::PlainReceiver);

namespace
{
using namespace uitest;
using QuarnEngine::UI::EventExecution;
using QuarnEngine::UI::EventRecordBase;
using QuarnEngine::UI::PointerEventRecord;
using QuarnEngine::UI::UIEventKind;
typedef std::vector<std::string> Lines;

void PlainDown(ManagedObject*, PointerEventRecord*) {}
// Registered by address at the end of the file, so it has to be an object that lives as long as
// the class does.
const QuarnEngine::UI::PointerDownReceiverVTable kPlainDownTable = {&PlainDown};

void AddExecutionTestClasses(mr::AssemblyBuilder& assembly)
{
    AddEventDoubleClasses(assembly);
    assembly.Add<PlainReceiver>();
}
// The comma expression registers the classes during static initialisation, before any test can
// start the player, and leaves true for SetUp to assert.
const bool s_ExecutionDoublesAdded = (AddUITestClasses(&AddExecutionTestClasses), true);

// Gives each test a fresh world and freshly reset doubles, so labels, journal lines and pooled
// counts can be checked without regard to other tests.
class UI_EventExecution : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ExecutionDoublesAdded);
        // StartUIPlayer answers with an error text, empty on success. The fatal assertion keeps
        // the test body from running without a player.
        ASSERT_EQ(StartUIPlayer(), "");
        m_World = std::make_unique<UIWorld>();
        ResetEventDoubles();
    }
    void TearDown() override
    {
        // The doubles are reset while the world still exists. Hooks set by the tests can capture
        // locals by reference, and those locals are gone once the body ends, so no event may reach
        // such a hook afterwards.
        ResetEventDoubles();
        m_World.reset();
    }

    // The label tells receivers apart in the journal, whose lines read "e", label, colon, kind
    // number: "e1:2" is receiver 1 getting PointerDown, "e2:4" receiver 2 getting PointerClick.
    ReceiverScript* Receiver(int32_t label, QuarnEngine::GameObject* object)
    {
        ReceiverScript* script = object->AddComponent<ReceiverScript>();
        script->label = label;
        return script;
    }
    QuarnEngine::GameObject* Object(const char* name, QuarnEngine::GameObject* parent = nullptr)
    {
        return m_World->MakeObject(name, parent);
    }

    std::unique_ptr<UIWorld> m_World;
};

TEST_F(UI_EventExecution, ExecuteAnswersWhetherReceiversExistedAndLogsTheFailuresOfEach)
{
    // One delivery of PointerDown and all it should leave behind. The target is a function so that
    // its objects and hook are made inside the loop, after the reset for that case.
    struct Case
    {
        const char* what;
        // Makes the target (and what sits on it).
        std::function<QuarnEngine::GameObject*()> target;
        // False passes a plain EventRecordBase, which PointerDown refuses because it needs a
        // PointerEventRecord.
        bool pointerRecord;
        bool answer;
        Lines journal;
        // The expected start of each logged exception, in order; the rest of the text is not
        // compared.
        std::vector<std::string> exceptions;
    };
    const std::vector<Case> cases = {
        {"an absent object", [] { return nullptr; }, true, false, {}, {}},
        {"a destroyed object",
         [&] {
             QuarnEngine::GameObject* gone = Object("gone");
             Receiver(1, gone);
             m_World->DestroyNow(gone);
             // Returns the pointer of an object already destroyed: it is not null, so this case
             // exercises the object's own conversion to false and not a null test.
             return gone;
         },
         true, false, {}, {}},
        {"an inactive object",
         [&] {
             QuarnEngine::GameObject* sleeping = Object("sleeping");
             Receiver(1, sleeping);
             sleeping->SetActive(::Bool::From(false));
             return sleeping;
         },
         true, false, {}, {}},
        {"a disabled behaviour is skipped",
         [&] {
             QuarnEngine::GameObject* holder = Object("holder");
             // The disabled receiver comes first in component order, so the case also shows that
             // skipping it does not end the collection.
             Receiver(1, holder)->set_enabled(::Bool::From(false));
             Receiver(2, holder);
             return holder;
         },
         true, true, {"e2:2"}, {}},
        {"every receiver in component order",
         [&] {
             QuarnEngine::GameObject* holder = Object("holder");
             Receiver(1, holder);
             Receiver(2, holder);
             return holder;
         },
         true, true, {"e1:2", "e2:2"}, {}},
        {"a raising receiver is logged and the next one is called",
         [&] {
             QuarnEngine::GameObject* holder = Object("holder");
             Receiver(1, holder);
             Receiver(2, holder);
             // Raises for label 1 alone. The journal still expects "e1:2", since the double writes
             // its line before the hook runs.
             ReceiverHook() = [](ReceiverScript* script, UIEventKind, EventRecordBase*) {
                 if (script->label == 1)
                     mr::RaiseNamed("System", "InvalidOperationException", "receiver trouble");
             };
             return holder;
         },
         true, true, {"e1:2", "e2:2"}, {"InvalidOperationException: receiver trouble"}},
        {"a record of the wrong class calls nothing and is logged",
         [&] {
             // The answer is true although nothing is called: the receiver was collected, and the
             // record is refused later, inside the handler call.
             QuarnEngine::GameObject* holder = Object("holder");
             Receiver(1, holder);
             return holder;
         },
         false, true, {}, {"ArgumentException"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to come before c.target(), because one of the targets installs the hook its case
        // depends on.
        ResetEventDoubles();
        LoggedExceptions().clear();
        LoggedExceptionContexts().clear();
        QuarnEngine::GameObject* target = c.target();
        EventRecordBase* record = c.pointerRecord ? PointerEventRecord::New(nullptr) : EventRecordBase::New(nullptr);
        EXPECT_EQ(EventExecution::Execute(target, record, UIEventKind::PointerDown).IsTrue(), c.answer);
        EXPECT_EQ(EventJournal(), c.journal);
        // Fatal on a mismatch, since the loop below indexes both logs by the expected count.
        ASSERT_EQ(LoggedExceptions().size(), c.exceptions.size());
        for (size_t i = 0; i < c.exceptions.size(); ++i)
        {
            // rfind with position 0 can match only at the start, so this is a prefix test:
            // "ArgumentException" is accepted whatever message follows it.
            EXPECT_EQ(LoggedExceptions()[i].rfind(c.exceptions[i], 0), 0u) << LoggedExceptions()[i];
            EXPECT_EQ(LoggedExceptionContexts()[i], "holder") << "the receiver is the log's context";
        }
    }
    // The record's class is named in the argument error.
    QuarnEngine::GameObject* holder = Object("holder");
    Receiver(3, holder);
    LoggedExceptions().clear();
    // Move needs an AxisEventRecord, so the base record is refused and the message should carry
    // both class names.
    EventExecution::Execute(holder, EventRecordBase::New(nullptr), UIEventKind::Move);
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    EXPECT_NE(LoggedExceptions()[0].find("EventRecordBase"), std::string::npos) << LoggedExceptions()[0];
    EXPECT_NE(LoggedExceptions()[0].find("AxisEventRecord"), std::string::npos) << LoggedExceptions()[0];
}

TEST_F(UI_EventExecution, OnlyBehavioursAreAskedWhetherTheyAreEnabled)
{
    // Made without a game object, which is enough here: for a component that is no behaviour,
    // AcceptsEvents looks at nothing but its class.
    PlainReceiver* plain = mr::New<PlainReceiver>();
    EXPECT_TRUE(EventExecution::AcceptsEvents(plain, UIEventKind::PointerDown).IsTrue());
    // The class implements the PointerDown interface and no other kind, so the same component is
    // refused for PointerClick.
    EXPECT_FALSE(EventExecution::AcceptsEvents(plain, UIEventKind::PointerClick).IsTrue());
    QuarnEngine::GameObject* holder = Object("holder");
    ReceiverScript* script = Receiver(1, holder);
    EXPECT_TRUE(EventExecution::AcceptsEvents(script, UIEventKind::PointerClick).IsTrue());
    script->set_enabled(::Bool::From(false));
    EXPECT_FALSE(EventExecution::AcceptsEvents(script, UIEventKind::PointerClick).IsTrue());
    // A transform is an ordinary component without the interface, so it is turned away by the
    // class test before any enabled state matters.
    EXPECT_FALSE(EventExecution::AcceptsEvents(holder->get_transform(), UIEventKind::PointerDown).IsTrue());
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { EventExecution::CollectReceivers(holder, UIEventKind::Drop, nullptr); })),
              "ArgumentNullException");
    // 17 is the first number past the table, whose entries run from 0 to 16.
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([] { EventExecution::GetHandler(static_cast<UIEventKind>(17)); })),
              "ArgumentOutOfRangeException");
    for (int32_t kind = 0; kind < QuarnEngine::UI::kUIEventKindCount; ++kind)
        EXPECT_NE(EventExecution::GetHandler(static_cast<UIEventKind>(kind)), nullptr);
    // Pointer equality holds because both calls read the same table entry; no delegate is made per
    // request.
    EXPECT_EQ(EventExecution::get_PointerClickHandler(), EventExecution::GetHandler(UIEventKind::PointerClick));
}

TEST_F(UI_EventExecution, AWalkUpTheHierarchyStopsAtTheFirstObjectWithAReceiver)
{
    QuarnEngine::GameObject* top = Object("top");
    QuarnEngine::GameObject* middle = Object("middle", top);
    QuarnEngine::GameObject* leaf = Object("leaf", middle);
    Receiver(3, top);
    // Quiet keeps the double from writing a journal line, yet it is still a receiver, and that
    // alone must stop the walk.
    Receiver(2, middle)->quiet = ::Bool::From(true);
    PointerEventRecord* record = PointerEventRecord::New(nullptr);

    // The middle one's receiver does nothing; the walk still stops there.
    EXPECT_EQ(EventExecution::ExecuteUpHierarchy(leaf, record, UIEventKind::PointerDown), middle);
    // A walk that went on to the top would have written "e3:2" here.
    EXPECT_TRUE(EventJournal().empty());
    EXPECT_EQ(EventExecution::FindHandlingAncestor(leaf, UIEventKind::PointerDown), middle);
    // The double does not receive Submit, so both forms of the walk run past the top and come back
    // with nothing.
    EXPECT_EQ(EventExecution::FindHandlingAncestor(leaf, UIEventKind::Submit), nullptr);
    EXPECT_EQ(EventExecution::ExecuteUpHierarchy(leaf, record, UIEventKind::Submit), nullptr);
    EXPECT_EQ(EventExecution::ExecuteUpHierarchy(nullptr, record, UIEventKind::PointerDown), nullptr);
    EXPECT_TRUE(EventExecution::CanHandle(top, UIEventKind::Move).IsTrue());
    // CanHandle asks about the one object and does not look at parents: the leaf has no receiver
    // although two ancestors do.
    EXPECT_FALSE(EventExecution::CanHandle(leaf, UIEventKind::Move).IsTrue());

    QuarnEngine::UI::TransformList* chain = QuarnEngine::UI::ListRecycler<QuarnEngine::Transform*>::Take();
    EventExecution::BuildEventChain(leaf, chain);
    ASSERT_EQ(chain->get_Count(), 3);
    // Child first: index 0 is the leaf, 1 the middle object and 2 the top.
    EXPECT_EQ(chain->get_Item(0), leaf->get_transform());
    EXPECT_EQ(chain->get_Item(2), top->get_transform());
    // The list still holds three transforms at this point, so a count of 0 shows that an absent
    // root clears it too.
    EventExecution::BuildEventChain(nullptr, chain);
    EXPECT_EQ(chain->get_Count(), 0);
    QuarnEngine::UI::ListRecycler<QuarnEngine::Transform*>::Give(chain);
}

// A receiver that starts another walk up another hierarchy: each walk has
// its own chain, and the outer one ends where it would have alone.
TEST_F(UI_EventExecution, ADeliveryStartedByAReceiverLeavesTheOuterWalkAlone)
{
    QuarnEngine::GameObject* outerTop = Object("outerTop");
    QuarnEngine::GameObject* outerLeaf = Object("outerLeaf", Object("outerMiddle", outerTop));
    QuarnEngine::GameObject* innerTop = Object("innerTop");
    // Four objects against three in the outer hierarchy, so a chain shared between the two walks
    // would show up as a changed length and wrong objects.
    QuarnEngine::GameObject* innerLeaf = Object("innerLeaf", Object("innerMiddle", Object("innerUpper", innerTop)));
    Receiver(1, outerTop);
    Receiver(2, innerTop);
    PointerEventRecord* record = PointerEventRecord::New(nullptr);
    QuarnEngine::GameObject* innerResult = nullptr;
    ReceiverHook() = [&](ReceiverScript* script, UIEventKind kind, EventRecordBase*) {
        // Limited to label 1 and PointerDown: the inner walk delivers PointerClick to label 2,
        // which must not start a further one.
        if (script->label == 1 && kind == UIEventKind::PointerDown)
            innerResult = EventExecution::ExecuteUpHierarchy(innerLeaf, record, UIEventKind::PointerClick);
    };
    auto* chains = QuarnEngine::UI::ListRecycler<QuarnEngine::Transform*>::GetPool();
    // The pool is shared by the whole process, so the test compares against the count before the
    // walks and does not assume zero.
    const int32_t activeBefore = chains->GetActiveCount();
    EXPECT_EQ(EventExecution::ExecuteUpHierarchy(outerLeaf, record, UIEventKind::PointerDown), outerTop);
    EXPECT_EQ(innerResult, innerTop);
    // The outer receiver's line comes first, as it is written before the hook starts the inner
    // walk.
    EXPECT_EQ(EventJournal(), (Lines{"e1:2", "e2:4"}));
    EXPECT_EQ(chains->GetActiveCount(), activeBefore) << "both chains went back to the pool";
}

// 1,000 deliveries up a five-object hierarchy every frame, from a script's
// Update: once the pools have grown, frames allocate nothing on the
// collected heap or through the engine's allocator.
TEST_F(UI_EventExecution, AThousandDeliveriesAFrameAllocateNothingInSteadyState)
{
    QuarnEngine::GameObject* top = Object("top");
    QuarnEngine::GameObject* leaf = top;
    // Four links below the top make five objects, with the single receiver at the far end, so each
    // delivery walks the full chain.
    for (int i = 0; i < 4; ++i)
        leaf = Object("link", leaf);
    ReceiverScript* receiver = Receiver(1, top);
    // Without this, every delivery would add a string to the journal and the test would measure
    // its own recording.
    receiver->quiet = ::Bool::From(true);
    DeliveryDriver* driver = Object("driver")->AddComponent<DeliveryDriver>();
    driver->target = leaf;
    driver->record = PointerEventRecord::New(nullptr);
    driver->count = 1000;
    // Warm-up frames: the pools make their lists here, outside the measured stretch.
    m_World->Frames(5);
    ASSERT_EQ(driver->lastHandler, top);

    // Measures what 50 frames allocate with the driver off. The engine's own frame work may
    // allocate, so the later figures are compared with this baseline and not with zero.
    driver->set_enabled(::Bool::From(false));
    mr::GCCollect();
    const size_t heapIdleBefore = mr::GCTotalAllocatedBytes();
    const uint64_t countIdleBefore = GetThreadAllocationCount();
    m_World->Frames(50);
    const size_t heapIdle = mr::GCTotalAllocatedBytes() - heapIdleBefore;
    const uint64_t countIdle = GetThreadAllocationCount() - countIdleBefore;

    driver->set_enabled(::Bool::From(true));
    // One frame passes before the counters are read, so that whatever enabling the driver costs is
    // not charged to the deliveries.
    m_World->Frames(1);
    const size_t heapBefore = mr::GCTotalAllocatedBytes();
    const uint64_t countBefore = GetThreadAllocationCount();
    const int32_t receivedBefore = receiver->received;
    m_World->Frames(50);
    // Proves the load really ran: 50 frames of 1,000 deliveries are 50,000 calls. Otherwise an
    // idle driver would pass the allocation checks.
    EXPECT_EQ(receiver->received - receivedBefore, 50 * 1000);
    // Equal to the idle figure over the same number of frames means the deliveries added nothing
    // to the collected heap; the next line asks the same of this thread's engine allocations.
    EXPECT_EQ(mr::GCTotalAllocatedBytes() - heapBefore, heapIdle);
    EXPECT_EQ(GetThreadAllocationCount() - countBefore, countIdle);
    // A failing receiver is logged and not thrown, so without this check errors during the run
    // would go unnoticed.
    EXPECT_TRUE(LoggedExceptions().empty());
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(uitest::PlainReceiver)
{
    builder.Name("ManagedUITests", "PlainReceiver").Base<QuarnEngine::Component>().Attributes(kTypeAttrPublic);
    QuarnEngine::UI::ImplementReceiverMarker(builder);
    // Ties the PointerDown interface to the native table. AcceptsEvents tests the class for this
    // interface, so without it the component would never be collected.
    QuarnEngine::UI::ImplementReceiver<QuarnEngine::UI::UIEventKind::PointerDown>(builder, &kPlainDownTable);
}
