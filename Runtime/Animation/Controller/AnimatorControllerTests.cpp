/*
 * Tests of the controller asset that work from byte images written by hand. The fixture swaps in
 * its own class tables and message handlers, and two helpers write a whole stored controller,
 * field by field, around the small test blob. A test reads such an image into a new controller and
 * then checks the blob, the tables, the links, the bindings or the bytes written back. Reading
 * alone links no clips, so the tests of links and bindings wake the controller after the read.
 * Objects come from Make, which records their IDs so that the clean-up can delete them before the
 * class tables are put back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/Testing/StoredController.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace animtest;
using namespace cliptest;
using namespace controllertest;
using namespace serializetest;

namespace
{
// The clip fixture's registry with the controller classes and their
// message handlers; motion users also hear of controller changes.
class Animation_Controller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime set-up outlives a single test, so it runs only when no instance ID map
        // exists yet.
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        m_Tables = ClassRegistry::CreateTables();
        // From here until TearDown, classes are registered in and objects created from this test's
        // own tables; the earlier ones are kept to be put back.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        RuntimeAnimatorController::RegisterClass();
        AnimatorController::RegisterClass();
        MotionUser::RegisterClass();
        // Runs after the last registration, because the ranges are computed over the classes known
        // at this point.
        ClassRegistry::BuildDerivedRanges();
        // Taken before Create, since afterwards the pointer no longer tells whether a handler was
        // there already. TearDown destroys the handler only when this test brought it in.
        m_OwnHandler = GetMessageHandlerPtr() == nullptr;
        MessageHandler::Create();
        MessageHandler& handler = GetMessageHandler();
        for (const MessageIdentifier* message : {&kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAnimatorController})
            handler.AddMessageHandler(kMotionUserClassID, *message, &MotionUser::OnMessage, message->parameterType);
        AnimatorController::InitializeClass();
        // Comes after both the users' handlers and those InitializeClass adds, so that resolving
        // covers them all.
        handler.ResolveAll();
        // With no builder installed the bindings stay null, so a test that wants them installs its
        // own. The previous builder is kept for TearDown.
        m_PreviousBuilder = SetControllerClipBindingsBuilder(nullptr);
    }

    void TearDown() override
    {
        SetControllerClipBindingsBuilder(m_PreviousBuilder);
        // Newest first: a controller made after its clips goes before them. Deletion happens while
        // the test's class tables and message handlers are still in place.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            // Looked up by ID rather than by a kept pointer, so an object that is already gone is
            // skipped.
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        if (m_OwnHandler)
            MessageHandler::Destroy();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Creates a default object of class T and records its ID for TearDown. A failed creation
    // returns null and records nothing.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A controller object as stored: its name, the small controller's blob,
    // the string table, the clip list, one behaviour range and its index, no
    // behaviours, and the multithreaded flag off. In written order the
    // string table is ascending without the repeated ID.
    std::vector<uint8_t> StoredController(bool bigEndian, bool writtenOrder, InstanceID clipA, InstanceID clipB,
                                          uint32_t controllerSize = 0)
    {
        StoredBytes s(bigEndian);
        s.String("Hero");
        const std::vector<uint8_t> blob = SmallControllerBytes(bigEndian, controllerSize);
        s.bytes.insert(s.bytes.end(), blob.begin(), blob.end());
        // Both forms describe the same table. Reading 5 Run, 2 Idle, 5 Later keeps the first
        // string for 5, and writing in ascending order then gives 2 Idle, 5 Run, which is the
        // written form.
        if (writtenOrder)
            s.I32(2).U32(2).String("Idle").U32(5).String("Run");
        else
            s.I32(3).U32(5).String("Run").U32(2).String("Idle").U32(5).String("Later");
        // Two clip entries, each a 32-bit word holding the clip's ID followed by a 64-bit zero.
        s.I32(2).I32(clipA).I64(0).I32(clipB).I64(0);
        // One range: its key is the idle state on layer 0, its value starts at index 0 and counts
        // 1. The single index that follows is 0.
        s.I32(1).U32(kIdleNameID).I32(0).U32(0).U32(1);
        s.I32(1).U32(0);
        s.I32(0);
        s.U8(0).Align();
        return s.bytes;
    }

    // The same with behaviour ranges of the test's own, in the order given
    // ((state, layer) -> (start, count)), and three behaviour indices.
    std::vector<uint8_t> StoredControllerWithRanges(const std::vector<std::pair<StateKey, StateRange>>& ranges)
    {
        StoredBytes s(false);
        s.String("Hero");
        const std::vector<uint8_t> blob = SmallControllerBytes(false);
        s.bytes.insert(s.bytes.end(), blob.begin(), blob.end());
        s.I32(2).U32(2).String("Idle").U32(5).String("Run");
        // The references are null but there must be two of them: the blob's leaves index the clip
        // list, and a list too short for them gets the blob dropped.
        s.I32(2).I32(0).I64(0).I32(0).I64(0);
        s.I32(static_cast<int32_t>(ranges.size()));
        for (const auto& range : ranges)
            s.U32(range.first.m_StateID).I32(range.first.m_LayerIndex).U32(range.second.m_StartIndex).U32(range.second.m_Count);
        // Three indices in an order that is not ascending, so that sorting or rewriting them would
        // show in a byte comparison.
        s.I32(3).U32(2).U32(0).U32(1);
        s.I32(0);
        s.U8(1).Align();
        return s.bytes;
    }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    // IDs in creation order, which TearDown walks backwards.
    std::vector<InstanceID> m_Created;
    bool m_OwnHandler = false;
    ControllerClipBindingsBuilder m_PreviousBuilder = nullptr;
};

// Shared by the whole program, so a test sets it to zero before it counts.
int g_BuilderCalls = 0;
motari::animation::ClipSetBindings* CountingBuilder(const motari::animation::ControllerConstant&,
                                                           const AnimationClipList& clips,
                                                           motari::memory::Allocator& allocator)
{
    ++g_BuilderCalls;
    // Stands in for real bindings: only the pointer matters and the memory is left unfilled. It
    // comes from the allocator passed in, as a builder's result must; two clips take 48 bytes.
    return static_cast<motari::animation::ClipSetBindings*>(allocator.Allocate(16 * clips.size() + 16, 8));
}
}  // namespace

// Each reader must give the same controller from the same content, whatever the byte order of the
// input.
TEST_F(Animation_Controller, StoredControllerReadsThroughEveryReaderAndWritesBackInOrder)
{
    AnimationClip* run = Make<AnimationClip>();
    AnimationClip* jump = Make<AnimationClip>();
    const InstanceID a = run->GetInstanceID();
    const InstanceID b = jump->GetInstanceID();
    const std::vector<uint8_t> little = StoredController(false, false, a, b);
    const std::vector<uint8_t> big = StoredController(true, false, a, b);
    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        SCOPED_TRACE(ReaderName(reader));
        AnimatorController* controller = Make<AnimatorController>();
        const bool swapped = reader == kReadSwapped || reader == kReadTypeTreeSwapped;
        // The swapped readers get the big-endian image, the others the little-endian one.
        ASSERT_FALSE(ReadObjectAs(reader, *controller, swapped ? big : little).failed);
        EXPECT_STREQ("Hero", controller->GetName());
        ASSERT_NE(nullptr, controller->GetControllerConstant());
        ExpectSmallController(*controller->GetControllerConstant(), ReaderName(reader));
        // The first string of a repeated ID stays.
        EXPECT_EQ("Run", controller->NameFromID(5));
        EXPECT_EQ("Idle", controller->NameFromID(2));
        // An ID missing from the table gives an empty string, not a failure.
        EXPECT_EQ("", controller->NameFromID(9));
        ASSERT_EQ(2u, controller->GetClipList().size());
        EXPECT_EQ(b, controller->GetClipList()[1].GetInstanceID());
        ASSERT_EQ(1u, controller->GetBehaviourDescription().m_StateMachineBehaviourRanges.size());
        EXPECT_EQ(1u, controller->GetBehaviourDescription().m_StateMachineBehaviourRanges[0].second.m_Count);
        EXPECT_FALSE(controller->IsMultiThreadedStateMachine());
        // The output is little-endian and in written order for all four readers, so neither the
        // input's byte order nor its repeated ID survives the round trip.
        EXPECT_EQ(StoredController(false, true, a, b), WriteObjectBytes(*controller));
    }
}

TEST_F(Animation_Controller, ANewControllersBehaviourDescriptionHoldsNothing)
{
    // A controller made in code, before any read, lists no behaviour
    // indices: its array starts empty, not holding its memory label.
    AnimatorController* controller = Make<AnimatorController>();
    EXPECT_TRUE(controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.empty());
    EXPECT_TRUE(controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.empty());
    StateMachineBehaviourVectorDescription description;
    EXPECT_TRUE(description.m_StateMachineBehaviourIndices.empty());
}

// The stored size is only a hint for the first block: it is used when the remaining bytes make it
// plausible and otherwise ignored, without failing the read.
TEST_F(Animation_Controller, TheFirstReadReservesTheStoredSizeWhenTheStreamCanBackIt)
{
    const struct
    {
        uint32_t stored;
        size_t firstBlock;
    } cases[] = {
        {0, 4096},          // ordinary blocks
        {3000, 3000},       // one block of exactly the stored size
        {200000, 4096},     // far above what the bytes left can describe: nothing reserved
    };
    for (const auto& c : cases)
    {
        AnimatorController* controller = Make<AnimatorController>();
        // Null clip references will do here, since nothing wakes the controller.
        const std::vector<uint8_t> bytes = StoredController(false, true, 0, 0, c.stored);
        ASSERT_FALSE(ReadObjectAs(kReadBinary, *controller, bytes).failed) << c.stored;
        ASSERT_NE(nullptr, controller->GetControllerConstant()) << c.stored;
        // The size is kept as stored even when it was not used to reserve memory, as with 200000.
        EXPECT_EQ(c.stored, controller->GetControllerSize());
        // The whole small blob fits the first block.
        EXPECT_EQ(1u, controller->GetBlobAllocator().GetBlockCount()) << c.stored;
        EXPECT_EQ(c.firstBlock, controller->GetBlobAllocator().GetLastBlockCapacity()) << c.stored;
    }
}

TEST_F(Animation_Controller, BlobsThatDoNotHoldTogetherAreDroppedWithAWarning)
{
    AnimationClip* clip = Make<AnimationClip>();
    const std::vector<uint8_t> good = StoredController(false, true, clip->GetInstanceID(), clip->GetInstanceID());
    // Byte offsets inside the stored object: "Hero" takes 8 bytes, the
    // controller size 4; the layer's state machine index is the first word
    // after the layer count.
    const size_t layerStateMachine = 8 + 4 + 4;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> badLayer = good;
    // Offset 16 is the low byte of the little-endian index, so the layer now names a state machine
    // the blob does not have. The bytes can still be read; only the index check afterwards can
    // catch this.
    badLayer[layerStateMachine] = 1;
    cases.push_back(Case{"a layer without its state machine", badLayer});
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    cases.push_back(Case{"a stream that ends in the blob", truncated});
    std::vector<uint8_t> hugeCount = good;
    // Sets the three low bytes of the count, making it at least 0x00FFFFFF, about 16.7 million
    // layers, far more than the remaining bytes could hold.
    hugeCount[8 + 4] = 0xFF;
    hugeCount[8 + 5] = 0xFF;
    hugeCount[8 + 6] = 0xFF;
    cases.push_back(Case{"a layer count beyond the bytes", hugeCount});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimatorController* controller = Make<AnimatorController>();
        LogCapture log;
        // The result is not asserted because the cases differ: a stream that ends early fails the
        // read itself, while a bad index is found only after it.
        ReadObjectAs(kReadBinary, *controller, c.bytes);
        EXPECT_EQ(nullptr, controller->GetControllerConstant());
        EXPECT_EQ(1, log.Count("Animator controller 'Hero' is not valid and was dropped"));
        // Waking a controller without a blob must link nothing, even in the first case, where the
        // clip list itself was left intact.
        controller->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(0u, controller->GetClipLinks().GetLinkCount());
    }
    // A clip ID past the clip list: the list holds one clip only.
    AnimatorController* controller = Make<AnimatorController>();
    StoredBytes s;
    s.String("Hero");
    const std::vector<uint8_t> blob = SmallControllerBytes(false);
    s.bytes.insert(s.bytes.end(), blob.begin(), blob.end());
    // After the blob: no strings, one clip, no ranges, no indices, no behaviours, and the flag on.
    s.I32(0).I32(1).I32(clip->GetInstanceID()).I64(0).I32(0).I32(0).I32(0).U8(1).Align();
    LogCapture log;
    // The read succeeds although the blob is dropped. The clip list is stored after the blob, so
    // leaf indices can be checked against it only once the rest has been read.
    ASSERT_FALSE(ReadObjectAs(kReadBinary, *controller, s.bytes).failed);
    EXPECT_EQ(nullptr, controller->GetControllerConstant());
    EXPECT_EQ(1, log.Count("a blend tree leaf names a clip outside the clip list"));
}

TEST_F(Animation_Controller, AwakeLinksTheClipsAndBuildsTheBindingsOnce)
{
    // A controller that was never read has no blob, and waking it must do nothing.
    AnimatorController* empty = Make<AnimatorController>();
    empty->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(0u, empty->GetClipLinks().GetLinkCount());

    SetControllerClipBindingsBuilder(&CountingBuilder);
    g_BuilderCalls = 0;
    AnimationClip* run = Make<AnimationClip>();
    AnimatorController* controller = Make<AnimatorController>();
    // The second entry names nothing that can be loaded.
    ASSERT_FALSE(
        ReadObjectAs(kReadBinary, *controller, StoredController(false, true, run->GetInstanceID(), 123456)).failed);
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, g_BuilderCalls);
    EXPECT_NE(nullptr, controller->GetClipBindings());
    // Two entries but one link: the entry that does not resolve is passed over and does not stop
    // the bindings from being built.
    EXPECT_EQ(1u, controller->GetClipLinks().GetLinkCount());
    EXPECT_EQ(1u, run->GetUserLinks().GetLinkCount());
    const motari::animation::ClipSetBindings* bindings = controller->GetClipBindings();
    // A second wake with the same blob must neither call the builder again nor link the clip
    // twice.
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, g_BuilderCalls);
    EXPECT_EQ(bindings, controller->GetClipBindings());
    EXPECT_EQ(1u, run->GetUserLinks().GetLinkCount());
}

TEST_F(Animation_Controller, UsersHearOfClipChangesAndOfTheCleanUpBeforeTheyAreUnlinked)
{
    AnimationClip* run = Make<AnimationClip>();
    AnimatorController* controller = Make<AnimatorController>();
    ASSERT_FALSE(ReadObjectAs(kReadBinary, *controller,
                              StoredController(false, true, run->GetInstanceID(), run->GetInstanceID()))
                     .failed);
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    // The same clip fills both entries and is linked once for each, so one change to it reaches
    // the controller twice.
    EXPECT_EQ(2u, run->GetUserLinks().GetLinkCount());
    MotionUser* first = Make<MotionUser>();
    MotionUser* second = Make<MotionUser>();
    MotionUser* third = Make<MotionUser>();
    for (MotionUser* user : {first, second, third})
        controller->GetUserLinks().LinkArrays(user->links);

    // A user that unlinks while it hears the message makes no other user
    // miss it or hear it twice.
    second->unlinkOnMessage = true;
    // Renaming the clip notifies its users; the controller passes this on to its own users as a
    // controller change, once per link, hence two messages for those that stay linked.
    run->SetName("Sprint");
    for (MotionUser* user : {first, third})
        EXPECT_EQ(std::vector<std::string>(2, "OnDidModifyAnimatorController"), user->received);
    // It unlinked during the first of the two rounds and so misses the second.
    EXPECT_EQ(std::vector<std::string>{"OnDidModifyAnimatorController"}, second->received);
    EXPECT_EQ(2u, controller->GetUserLinks().GetLinkCount());

    controller->WillUnregister();
    // The third message is the one sent by the clean-up. It can arrive only because the users are
    // told before their links are undone.
    EXPECT_EQ(3u, first->received.size());
    EXPECT_EQ(3u, third->received.size());
    EXPECT_EQ(0u, first->links.GetLinkCount());
    EXPECT_EQ(0u, run->GetUserLinks().GetLinkCount());
    EXPECT_EQ(nullptr, controller->GetControllerConstant());
    EXPECT_EQ(nullptr, controller->GetClipBindings());
    EXPECT_TRUE(controller->GetClipList().empty());
    EXPECT_TRUE(controller->GetBehaviourDescription().m_StateMachineBehaviourRanges.empty());
    EXPECT_EQ("", controller->NameFromID(5));
    // The stored flag was off, so true here shows a return to the default rather than a leftover
    // value.
    EXPECT_TRUE(controller->IsMultiThreadedStateMachine());
    // Dropping the blob gives back its memory as well, leaving the allocator without a block.
    EXPECT_EQ(0u, controller->GetBlobAllocator().GetBlockCount());
    const AnimationClipList copy = controller->CopyClipList();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(kMemDynamicArray, copy.get_memory_label());
}

TEST_F(Animation_Controller, UnsortedBehaviourRangesAreLookedUpInASortedCopyAndWrittenBackAsStored)
{
    // State IDs compare unsigned, then the layer index.
    const std::vector<std::pair<StateKey, StateRange>> stored = {
        {StateKey{0x90000000u, 0}, StateRange{0, 1}},
        {StateKey{5, 1}, StateRange{1, 1}},
        {StateKey{5, 0}, StateRange{2, 1}},
    };
    const std::vector<uint8_t> bytes = StoredControllerWithRanges(stored);
    AnimatorController* controller = Make<AnimatorController>();
    ASSERT_FALSE(ReadObjectAs(kReadBinary, *controller, bytes).failed);
    const auto& ranges = controller->GetBehaviourDescription().m_StateMachineBehaviourRanges;
    // The expected order is (5, 0), (5, 1), (0x90000000, 0). Compared as signed numbers,
    // 0x90000000 would be negative and come first.
    ASSERT_EQ(3u, ranges.size());
    EXPECT_EQ(5u, ranges[0].first.m_StateID);
    EXPECT_EQ(0, ranges[0].first.m_LayerIndex);
    // The range moves together with its key: start 2 belonged to (5, 0), which was stored last.
    EXPECT_EQ(2u, ranges[0].second.m_StartIndex);
    EXPECT_EQ(5u, ranges[1].first.m_StateID);
    EXPECT_EQ(1, ranges[1].first.m_LayerIndex);
    EXPECT_EQ(0x90000000u, ranges[2].first.m_StateID);
    EXPECT_EQ(3u, controller->GetBehaviourDescription().m_StateMachineBehaviourIndices.size());
    // The stored description still begins with the large ID, and writing uses this one, so the
    // bytes come back unchanged.
    EXPECT_EQ(0x90000000u, controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges[0].first.m_StateID);
    EXPECT_EQ(bytes, WriteObjectBytes(*controller));

    // Sorted ranges are used as stored.
    const std::vector<uint8_t> sortedBytes = StoredControllerWithRanges({stored[2], stored[1], stored[0]});
    AnimatorController* sorted = Make<AnimatorController>();
    ASSERT_FALSE(ReadObjectAs(kReadBinary, *sorted, sortedBytes).failed);
    // Comparing addresses proves that no copy is in use, which equal contents would not show.
    EXPECT_EQ(&sorted->m_StateMachineBehaviourVectorDescription, &sorted->GetBehaviourDescription());
}
