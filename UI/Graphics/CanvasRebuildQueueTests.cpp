// The canvas rebuild queue over real frames of the player loop: recording
// elements queued by the tests (or by each other from inside the passes)
// are rebuilt in the canvas step, slot 40, through Canvas.willRenderCanvases.
#include "UI/Testing/UIHarnessDefinitions.h"
#include "UI/Testing/RebuildDoublesDefinitions.h"

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/RectClipperRegistry.h"

using namespace uitest;
using QuarnEngine::UI::CanvasRebuildQueue;
using QuarnEngine::UI::RebuildStage;
using QuarnEngine::UI::RectClipperRegistry;

namespace
{
// The recording classes are added during static initialisation, before the first SetUp starts the
// player.
const bool s_RebuildDoublesAdded = (AddUITestClasses(&AddRebuildDoubleClasses), true);

typedef std::vector<std::string> Lines;

// Each test gets its own world, while the player, the queue and the clipper registry are shared by
// the process. What a test leaves in those would show in the next one's journal, hence the resets
// at both ends.
class UI_CanvasRebuildQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_RebuildDoublesAdded);
        const std::string& started = StartUIPlayer();
        ASSERT_EQ(started, "");
        m_World = std::make_unique<UIWorld>();
        ResetRebuildDoubles();
    }
    // Runs even when SetUp has failed. The hooks go first, so nothing a test captured is called
    // while the clippers and the world are taken down.
    void TearDown() override
    {
        ResetRebuildDoubles();
        for (RecordingClipper* clipper : m_Clippers)
            RectClipperRegistry::Unregister(clipper->AsClipper());
        m_Clippers.clear();
        m_World.reset();
    }

    RecordingElement* Element(int32_t label, QuarnEngine::GameObject* parent = nullptr)
    {
        return MakeRecordingElement(*m_World, label, parent);
    }
    RecordingClipper* Clipper(int32_t label)
    {
        RecordingClipper* clipper = MakeRecordingClipper(label);
        // Remembered so that TearDown can unregister it; the registry would otherwise call it in
        // later tests' frames.
        m_Clippers.push_back(clipper);
        RectClipperRegistry::Register(clipper->AsClipper());
        return clipper;
    }
    static void QueueBoth(RecordingElement* element)
    {
        CanvasRebuildQueue::QueueLayoutRebuild(element->AsElement());
        CanvasRebuildQueue::QueueGraphicRebuild(element->AsElement());
    }
    // The journal of one frame.
    Lines Frame()
    {
        // Emptied first and returned as a copy, so each call gives just the lines of its own frame
        // and earlier results stay as they were.
        RebuildJournal().clear();
        m_World->Frames(1);
        return RebuildJournal();
    }

    std::unique_ptr<UIWorld> m_World;
    std::vector<RecordingClipper*> m_Clippers;
};

TEST_F(UI_CanvasRebuildQueue, AFrameRunsTheLayoutStagesTheClippersAndTheGraphicStagesOnceEach)
{
    RecordingElement* e1 = Element(1);
    Clipper(7);
    // Queue and TryQueue share one path, so only the first call per queue adds the element: true,
    // then false twice for layout, and the same for graphics.
    EXPECT_TRUE(CanvasRebuildQueue::QueueLayoutRebuild(e1->AsElement()).IsTrue());
    EXPECT_FALSE(CanvasRebuildQueue::QueueLayoutRebuild(e1->AsElement()).IsTrue());
    EXPECT_FALSE(CanvasRebuildQueue::TryQueueLayoutRebuild(e1->AsElement()).IsTrue());
    EXPECT_TRUE(CanvasRebuildQueue::TryQueueGraphicRebuild(e1->AsElement()).IsTrue());
    EXPECT_FALSE(CanvasRebuildQueue::QueueGraphicRebuild(e1->AsElement()).IsTrue());
    EXPECT_FALSE(CanvasRebuildQueue::TryQueueGraphicRebuild(e1->AsElement()).IsTrue());

    // Six queuing calls still give one run of each stage. The clipper's line stands between the
    // layout done call and stage 3, which fixes the place of clipping in the frame.
    EXPECT_EQ(Frame(), (Lines{"e1:0", "e1:1", "e1:2", "e1:layout done", "clip 7", "e1:3", "e1:4", "e1:graphic done"}));
    // Both queues are empty afterwards: the next frame only clips.
    EXPECT_EQ(Frame(), (Lines{"clip 7"}));
    EXPECT_FALSE(CanvasRebuildQueue::IsRunningLayoutPass().IsTrue());
    EXPECT_FALSE(CanvasRebuildQueue::IsRunningGraphicPass().IsTrue());
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(UI_CanvasRebuildQueue, LayoutRunsFromTheRootDownAndGraphicsInQueueOrder)
{
    RecordingElement* root = Element(1);
    RecordingElement* middle = Element(2, root->get_gameObject());
    RecordingElement* leaf = Element(3, middle->get_gameObject());
    // Queued as 3, 1, 2 with 2, 0 and 1 ancestors: layout is sorted to 1, 2, 3 and graphics keep
    // 3, 1, 2.
    for (RecordingElement* element : {leaf, root, middle})
        QueueBoth(element);
    const Lines frame = Frame();
    const Lines layout(frame.begin(), frame.begin() + 3);
    EXPECT_EQ(layout, (Lines{"e1:0", "e2:0", "e3:0"}));
    // Three elements times three layout stages make 9 lines and the done calls 3 more, so the
    // first graphic line is at index 12.
    const Lines graphics(frame.begin() + 12, frame.begin() + 15);
    EXPECT_EQ(graphics, (Lines{"e3:3", "e1:3", "e2:3"}));
    EXPECT_EQ(CanvasRebuildQueue::CountAncestors(leaf->get_transform()), 2);
    EXPECT_EQ(CanvasRebuildQueue::CountAncestors(nullptr), 0);
    EXPECT_GT(CanvasRebuildQueue::CompareByAncestorCount(leaf->AsElement(), root->AsElement()), 0);
}

// What an element does from inside the passes, and what the frame makes of it.
TEST_F(UI_CanvasRebuildQueue, ChangesDuringThePassesFollowTheRulesOfEachQueue)
{
    struct Case
    {
        const char* what;
        // Set up with e1 and e2 made; e1 is queued for layout and graphics.
        std::function<void(RecordingElement* e1, RecordingElement* e2)> hook;
        Lines frame;
        Lines next;
        size_t errors;
    };
    // Wraps an action so that it runs only for e1 and only in the given stage; without the label
    // test e2 would set it off too once it is rebuilt.
    auto at = [](RebuildStage stage, std::function<void(RecordingElement*)> action) {
        return [stage, action](RecordingElement* element, RebuildStage now) {
            if (element->label == 1 && now == stage)
                action(element);
        };
    };
    const std::vector<Case> cases = {
        {"a layout element queued in stage 1 gets stages 1 and 2 now",
         [&](RecordingElement*, RecordingElement* e2) {
             // e1 is at index 0 of 1 in stage 1 when e2 is appended, so the walk goes on to index
             // 1. Stage 0 is over by then and e2 never gets it.
             StageHook() = at(RebuildStage::LayoutSolve,
                              [e2](RecordingElement*) { CanvasRebuildQueue::QueueLayoutRebuild(e2->AsElement()); });
         },
         {"e1:0", "e1:1", "e2:1", "e1:2", "e2:2", "e1:layout done", "e2:layout done", "e1:3", "e1:4", "e1:graphic done"},
         {},
         0},
        {"a graphic queued during the layout passes is rebuilt in this frame",
         [&](RecordingElement*, RecordingElement* e2) {
             // The graphic flag is still off, so AddUnique takes e2. It lands after e1, and both
             // graphic stages have yet to begin.
             StageHook() = at(RebuildStage::LayoutPrepare,
                              [e2](RecordingElement*) { CanvasRebuildQueue::QueueGraphicRebuild(e2->AsElement()); });
         },
         {"e1:0", "e1:1", "e1:2", "e1:layout done", "e1:3", "e2:3", "e1:4", "e2:4", "e1:graphic done", "e2:graphic done"},
         {},
         0},
        {"a graphic queued during the graphic passes is refused",
         [&](RecordingElement*, RecordingElement* e2) {
             // Two refusals make the two errors expected below. The second is for e1 itself, which
             // is already queued: the flag is tested before the duplicate check.
             StageHook() = at(RebuildStage::RenderPrepare, [e2](RecordingElement* self) {
                 EXPECT_FALSE(CanvasRebuildQueue::QueueGraphicRebuild(e2->AsElement()).IsTrue());
                 EXPECT_FALSE(CanvasRebuildQueue::QueueGraphicRebuild(self->AsElement()).IsTrue());
             });
         },
         {"e1:0", "e1:1", "e1:2", "e1:layout done", "e1:3", "e1:4", "e1:graphic done"},
         {},
         2},
        {"a layout element queued during the graphic passes waits for the next frame",
         [&](RecordingElement*, RecordingElement* e2) {
             // The layout passes are over and their queue was cleared, so e2 is simply held there
             // and shows up in the following frame's lines.
             StageHook() = at(RebuildStage::RenderLate,
                              [e2](RecordingElement*) { CanvasRebuildQueue::QueueLayoutRebuild(e2->AsElement()); });
         },
         {"e1:0", "e1:1", "e1:2", "e1:layout done", "e1:3", "e1:4", "e1:graphic done"},
         {"e2:0", "e2:1", "e2:2", "e2:layout done"},
         0},
        {"a removal during the layout passes is refused there and leaves the graphic queue",
         [&](RecordingElement*, RecordingElement*) {
             // DequeueElement gives one error, not two: the layout half is refused, and the
             // graphic half goes through and makes its done call at once. That is why the graphic
             // done line comes right after stage 0 and stages 3 and 4 are missing.
             StageHook() = at(RebuildStage::LayoutPrepare,
                              [](RecordingElement* self) { CanvasRebuildQueue::DequeueElement(self->AsElement()); });
         },
         {"e1:0", "e1:graphic done", "e1:1", "e1:2", "e1:layout done"},
         {},
         1},
        {"a removal during the graphic passes is refused; it still gets its later stage and done call",
         [&](RecordingElement*, RecordingElement*) {
             // RemoveFromGraphicQueue is called by itself because DequeueElement would also carry
             // out the layout removal here, adding a second layout done line.
             StageHook() = at(RebuildStage::RenderPrepare, [](RecordingElement* self) {
                 CanvasRebuildQueue::get_Instance()->RemoveFromGraphicQueue(self->AsElement());
             });
         },
         {"e1:0", "e1:1", "e1:2", "e1:layout done", "e1:3", "e1:4", "e1:graphic done"},
         {},
         1},
        {"an element destroyed during the layout passes is skipped and still told it is done",
         [&](RecordingElement*, RecordingElement*) {
             // The refused removal leaves e1 in the layout queue. Once it is destroyed,
             // IsElementAlive makes stages 1 and 2 pass it over, but FinishQueue doesn't test for
             // life and still tells it.
             StageHook() = at(RebuildStage::LayoutPrepare, [this](RecordingElement* self) {
                 CanvasRebuildQueue::DequeueElement(self->AsElement());
                 m_World->DestroyNow(self);
             });
         },
         {"e1:0", "e1:graphic done", "e1:layout done"},
         {},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetRebuildDoubles();
        LoggedErrors().clear();
        RecordingElement* e1 = Element(1);
        RecordingElement* e2 = Element(2);
        QueueBoth(e1);
        c.hook(e1, e2);
        EXPECT_EQ(Frame(), c.frame);
        // Without the hook the second frame shows only what the first one left queued.
        StageHook() = nullptr;
        EXPECT_EQ(Frame(), c.next);
        EXPECT_EQ(LoggedErrors().size(), c.errors);
        for (const std::string& error : LoggedErrors())
            EXPECT_NE(error.find("CanvasRebuildQueue: refused to"), std::string::npos) << error;
        if (!LoggedErrors().empty())
            EXPECT_NE(LoggedErrors()[0].find("e"), std::string::npos) << "the error names the element";
        m_World->DestroyNow(e2);
        m_World->DestroyNow(e1);
    }
}

TEST_F(UI_CanvasRebuildQueue, AnElementDestroyedAfterQueuingIsDroppedAndToldItIsDone)
{
    RecordingElement* e1 = Element(1);
    RecordingElement* e2 = Element(2);
    QueueBoth(e1);
    QueueBoth(e2);
    m_World->DestroyNow(e1);
    // Both of e1's done calls come before any stage, because DropDeadElements goes through the two
    // queues first. e2 then runs as if e1 had never been queued.
    EXPECT_EQ(Frame(), (Lines{"e1:layout done", "e1:graphic done", "e2:0", "e2:1", "e2:2", "e2:layout done", "e2:3", "e2:4",
                              "e2:graphic done"}));
    EXPECT_FALSE(CanvasRebuildQueue::IsElementAlive(e1->AsElement()).IsTrue());
    EXPECT_FALSE(CanvasRebuildQueue::IsElementAlive(nullptr).IsTrue());
    EXPECT_TRUE(LoggedErrors().empty());
}

// One bad element no longer freezes the UI: each of its errors is logged and
// the frame (and the next) goes on for the others.
TEST_F(UI_CanvasRebuildQueue, ErrorsOfStagesDoneCallsClippersAndTransformsStayWithTheirElement)
{
    struct Case
    {
        const char* what;
        std::function<void(RecordingElement* e1)> arm;
        Lines frame;
        const char* context;
    };
    const std::vector<Case> cases = {
        {"a stage raises",
         [](RecordingElement*) {
             // The journal has e1's line for stage 1 although that stage raises, and its stage 2
             // line too: an error ends one call, not the element's turn in later stages.
             StageHook() = [](RecordingElement* e, RebuildStage stage) {
                 if (e->label == 1 && stage == RebuildStage::LayoutSolve)
                     mr::RaiseNamed("System", "InvalidOperationException", "stage trouble");
             };
         },
         {"e1:0", "e2:0", "e1:1", "e2:1", "e1:2", "e2:2", "e1:layout done", "e2:layout done", "clip 7", "e1:3", "e2:3", "e1:4",
          "e2:4", "e1:graphic done", "e2:graphic done"},
         "e1"},
        {"a done call raises",
         [](RecordingElement*) {
             DoneHook() = [](RecordingElement* e, bool layout) {
                 if (e->label == 1)
                     mr::RaiseNamed("System", "InvalidOperationException", layout ? "layout done trouble" : "graphic done trouble");
             };
         },
         {"e1:0", "e2:0", "e1:1", "e2:1", "e1:2", "e2:2", "e1:layout done", "e2:layout done", "clip 7", "e1:3", "e2:3", "e1:4",
          "e2:4", "e1:graphic done", "e2:graphic done"},
         "e1"},
        {"a clipper raises",
         [](RecordingElement*) {
             // Clipper 7 raises and 8 is registered after it, so the "clip 8" line shows that the
             // clipping went on.
             ClipHook() = [](RecordingClipper* c) {
                 if (c->label == 7)
                     mr::RaiseNamed("System", "InvalidOperationException", "clipper trouble");
             };
         },
         {"e1:0", "e2:0", "e1:1", "e2:1", "e1:2", "e2:2", "e1:layout done", "e2:layout done", "clip 7", "clip 8", "e1:3", "e2:3",
          "e1:4", "e2:4", "e1:graphic done", "e2:graphic done"},
         ""},
        {"the transform raises: the element counts 0 ancestors",
         [](RecordingElement* e1) { e1->brokenTransform = ::Bool::From(true); },
         {"e1:0", "e2:0", "e1:1", "e2:1", "e1:2", "e2:2", "e1:layout done", "e2:layout done", "clip 7", "e1:3", "e2:3", "e1:4",
          "e2:4", "e1:graphic done", "e2:graphic done"},
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetRebuildDoubles();
        LoggedExceptions().clear();
        LoggedExceptionContexts().clear();
        for (RecordingClipper* clipper : m_Clippers)
            RectClipperRegistry::Unregister(clipper->AsClipper());
        m_Clippers.clear();
        Clipper(7);
        // The second clipper only where the first raises: it still runs.
        if (std::string(c.what) == "a clipper raises")
            Clipper(8);
        RecordingElement* e1 = Element(1);
        // A child of e1 has one ancestor, so the layout order e1, e2 is settled by the sort. It
        // holds with the broken transform as well, where e1 counts 0.
        RecordingElement* e2 = Element(2, e1->get_gameObject());
        QueueBoth(e1);
        QueueBoth(e2);
        c.arm(e1);
        EXPECT_EQ(Frame(), c.frame);
        ASSERT_FALSE(LoggedExceptions().empty());
        EXPECT_NE(LoggedExceptions()[0].find("InvalidOperationException"), std::string::npos) << LoggedExceptions()[0];
        // For the broken transform the context is empty because ContextOf asks the same failing
        // method again and falls back to null.
        EXPECT_EQ(LoggedExceptionContexts()[0], c.context);
        EXPECT_FALSE(CanvasRebuildQueue::IsRunningLayoutPass().IsTrue());
        EXPECT_FALSE(CanvasRebuildQueue::IsRunningGraphicPass().IsTrue());

        // The next frame rebuilds normally.
        ResetRebuildDoubles();
        // The arming has to be undone along with the hooks, or the next frame would log the
        // transform's error again.
        e1->brokenTransform = ::Bool::From(false);
        QueueBoth(e1);
        const Lines next = Frame();
        ASSERT_GE(next.size(), 4u);
        EXPECT_EQ(Lines(next.begin(), next.begin() + 4), (Lines{"e1:0", "e1:1", "e1:2", "e1:layout done"}));
        EXPECT_EQ(next.back(), "e1:graphic done");
        m_World->DestroyNow(e2);
        m_World->DestroyNow(e1);
    }
}

// 200 elements queued for layout and graphics every frame for 100 frames:
// once the queues have grown, a frame's rebuilds allocate nothing on the
// collected heap or through the engine's allocator.
TEST_F(UI_CanvasRebuildQueue, QueuingTwoHundredElementsEveryFrameAllocatesNothingInSteadyState)
{
    QuarnEngine::GameObject* root = m_World->MakeObject("root");
    std::vector<RecordingElement*> elements;
    for (int32_t i = 0; i < 200; ++i)
    {
        RecordingElement* element = Element(100 + i, i % 2 == 0 ? root : nullptr);
        element->quiet = ::Bool::From(true);
        elements.push_back(element);
    }
    auto queueAll = [&] {
        for (RecordingElement* element : elements)
            QueueBoth(element);
    };
    // Warm-up: the lists and the sort keys grow here. 200 elements need at least 200 keys, and
    // once the array is that long later frames reuse it.
    for (int i = 0; i < 5; ++i)
    {
        queueAll();
        m_World->Frames(1);
    }
    // The same frames without the UI's work, as the baseline.
    mr::GCCollect();
    // Both counters are running totals, so differences are compared. The player loop may allocate
    // on its own; the idle frames measure that share.
    const size_t heapIdleBefore = mr::GCTotalAllocatedBytes();
    const uint64_t countIdleBefore = GetThreadAllocationCount();
    m_World->Frames(100);
    const size_t heapIdle = mr::GCTotalAllocatedBytes() - heapIdleBefore;
    const uint64_t countIdle = GetThreadAllocationCount() - countIdleBefore;

    const size_t heapBefore = mr::GCTotalAllocatedBytes();
    const uint64_t countBefore = GetThreadAllocationCount();
    for (int i = 0; i < 100; ++i)
    {
        queueAll();
        m_World->Frames(1);
    }
    // Equal, not merely close: one extra byte or allocation in 100 frames of 200 elements fails
    // the test.
    EXPECT_EQ(mr::GCTotalAllocatedBytes() - heapBefore, heapIdle);
    EXPECT_EQ(GetThreadAllocationCount() - countBefore, countIdle);
    for (RecordingElement* element : elements)
    {
        // 5 warm-up and 100 measured frames make 105: 525 stage calls and 210 done calls for each
        // element. The 100 idle frames add none, as nothing was queued.
        EXPECT_EQ(element->stageCount, 105 * 5);
        EXPECT_EQ(element->doneCount, 105 * 2);
    }
    EXPECT_TRUE(LoggedErrors().empty());
    EXPECT_TRUE(LoggedExceptions().empty());
}

// The queue in frames that render on the OpenGL ES device, as the player
// runs them.
TEST_F(UI_CanvasRebuildQueue, RebuildsRunInFramesThatRenderOnTheDevice)
{
    // An empty text means the device started; otherwise the text becomes the reason for skipping.
    const std::string& graphics = StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    // Reset by itself first: assigning the new world directly would build it while the old one
    // still exists.
    m_World.reset();
    m_World = std::make_unique<UIWorld>(true);
    RecordingElement* e1 = Element(1);
    QueueBoth(e1);
    EXPECT_EQ(Frame(), (Lines{"e1:0", "e1:1", "e1:2", "e1:layout done", "e1:3", "e1:4", "e1:graphic done"}));
}
}  // namespace
