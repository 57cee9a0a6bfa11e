// The animation clip asset: hand-written stored bytes through every reader
// and the writer, its type tree and older trees edited from it, rotation
// compression, the time range and length, event dispatch over intervals,
// the messages to its users, and stored muscle clips that cannot be right.
#include "Runtime/Animation/Clips/AnimationClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace animtest;
using namespace cliptest;
using namespace serializetest;
using motari::animation::ClipMuscleConstant;

namespace
{
// The golden clip "Hop": a float curve, a binding, an event and the small
// blob of the test support, stored in either byte order.
std::vector<uint8_t> StoredHop(bool bigEndian)
{
    // The order of these calls is the stored field order, so a field added to the clip needs its
    // bytes at the matching place here. The corrupt clip test also counts back from the end of
    // this stream, over 32 bytes of binding constant and 48 bytes of events, and must change with
    // it.
    StoredBytes out(bigEndian);
    out.String("Hop");
    out.U8(0).U8(0).U8(1).Align();               // legacy, compressed, high quality
    out.I32(0).I32(0).I32(0).I32(0).I32(0);      // rotation, packed, Euler, position, scale
    out.I32(1);                                  // float curves
    // Two keys of four floats each, the first at time 0 and the second at time 1, with the key
    // count in front.
    out.I32(2).Floats({0, 0, 0, 0}).Floats({1, 1, 0, 0}).I32(2).I32(2).I32(4);
    out.String("m_Alpha").String("Body").I32(23).I32(0).I64(0);
    out.I32(0);                                  // PPtr curves
    out.F32(30.0f).I32(2);                       // sample rate, wrap mode
    out.Floats({0, 1, 0, 0.5f, 0.5f, 0.5f});     // bounds
    // The blob is built in the same byte order as the stream around it, and its size goes in front
    // of it as m_MuscleClipSize. The corrupt clip test relies on that word standing directly
    // before the blob.
    const std::vector<uint8_t> blob = SmallStoredBlob(bigEndian);
    out.U32(static_cast<uint32_t>(blob.size()));
    out.bytes.insert(out.bytes.end(), blob.begin(), blob.end());
    out.I32(1).U32(7).U32(14).I32(0).I64(0);     // one binding: path 7, attribute 14, no script,
    out.bytes.push_back(0);                      // class ID 95 (2 bytes in stream order)
    out.bytes.push_back(0);
    // The two zero bytes just pushed are patched with 95 in the host's order, which this helper
    // takes to be little-endian: 5F 00. For a big-endian stream the pair is then swapped to 00 5F.
    uint16_t classID = 95;
    std::memcpy(out.bytes.data() + out.bytes.size() - 2, &classID, 2);
    if (bigEndian)
        std::swap(out.bytes[out.bytes.size() - 2], out.bytes[out.bytes.size() - 1]);
    out.U8(0).U8(0);                             // custom type, not a PPtr curve
    out.I32(0);                                  // PPtr curve mapping
    out.I32(1);                                  // events
    // The event takes 44 bytes: 4 for the time, 8 for each of the two strings with their length, 4
    // and 8 for the object reference, and 4 each for the float, the integer and the last word.
    // With the count before it that makes 48.
    out.F32(0.5f).String("Step").String("left").I32(0).I64(0).F32(1.5f).I32(3).I32(0);
    return out.bytes;
}

// The ASSERT lines guard the indexing and the blob access after them. A failing one leaves this
// helper but not the test that called it, so the caller still runs its own checks.
void CheckHop(AnimationClip& clip)
{
    EXPECT_STREQ("Hop", clip.GetName());
    EXPECT_FALSE(clip.m_Legacy);
    EXPECT_FALSE(clip.m_Compressed);
    EXPECT_TRUE(clip.m_UseHighQualityCurve);
    ASSERT_EQ(1u, clip.m_FloatCurves.size());
    EXPECT_STREQ("m_Alpha", clip.m_FloatCurves[0].attribute.c_str());
    EXPECT_STREQ("Body", clip.m_FloatCurves[0].path.c_str());
    EXPECT_EQ(23, clip.m_FloatCurves[0].classID);
    EXPECT_EQ(2, clip.m_FloatCurves[0].curve.GetKeyCount());
    EXPECT_EQ(30.0f, clip.m_SampleRate);
    EXPECT_EQ(2, clip.m_WrapMode);
    EXPECT_EQ(0.5f, clip.m_Bounds.m_Extent.z);
    // A non-null result needs both the blob and a stored size other than 0, so this one check
    // covers m_MuscleClipSize and m_MuscleClip together.
    ASSERT_NE(nullptr, clip.ValidMuscleClip());
    EXPECT_EQ(2.0f, clip.MuscleClipDuration());
    EXPECT_TRUE(clip.LoopsTime());
    ASSERT_EQ(1u, clip.m_ClipBindingConstant.genericBindings.size());
    const GenericBinding& binding = clip.m_ClipBindingConstant.genericBindings[0];
    EXPECT_EQ(7u, binding.path);
    EXPECT_EQ(14u, binding.attribute);
    EXPECT_EQ(95, binding.classID);
    ASSERT_EQ(1u, clip.m_Events.size());
    EXPECT_EQ(0.5f, clip.m_Events[0].time);
    EXPECT_STREQ("Step", clip.m_Events[0].functionName.c_str());
    EXPECT_STREQ("left", clip.m_Events[0].data.c_str());
    EXPECT_EQ(1.5f, clip.m_Events[0].floatParameter);
    EXPECT_EQ(3, clip.m_Events[0].intParameter);
}

// Walks the direct children of the root by their sibling links and does not descend, so names
// inside nested records stay out. The result keeps tree order, which lets one vector comparison
// check names, order and count at once.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    TypeTreeIterator root = tree.Root();
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Makes two keys one second apart, both unit quaternions (0.6 squared plus 0.8 squared is 1). A
// first time of -1 puts the keys at -1 and 0, which is what brings out the message about negative
// time keys when the curve is packed.
QuaternionCurve RotationCurve(const char* path, float firstTime)
{
    QuaternionCurve curve;
    curve.path.assign(path);
    curve.curve.AddKey(KeyframeTpl<Quaternionf>(firstTime, Quaternionf(0, 0, 0, 1)));
    curve.curve.AddKey(KeyframeTpl<Quaternionf>(firstTime + 1.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    return curve;
}

// The event dispatcher's double: the times of the events it was handed.
std::vector<float> g_Fired;
// Keeps the time the event carries, in the order of the calls. The list is a global that outlives
// a dispatch, so the test clears it before each one.
bool RecordEvent(AnimationEvent& event, Object*, void*, AnimatorStateInfo*, AnimatorClipInfo*)
{
    g_Fired.push_back(event.time);
    return true;
}

struct RemapRecord
{
    InstanceID id;
    TransferMetaFlags flags;
};
class RecordingRemap : public GenerateIDFunctor
{
public:
    // Notes each ID before mapping it, so the list shows the visiting order in old IDs. 5 becomes
    // 50 and other IDs come back unchanged, which lets a test see that a new ID is written back
    // into its field.
    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags flags) override
    {
        seen.push_back(RemapRecord{oldID, flags});
        return oldID == 5 ? 50 : oldID;
    }
    std::vector<RemapRecord> seen;
};
}  // namespace

using Animation_Clip = ClipTest;

TEST_F(Animation_Clip, RegistersMotionFirstAsAnAbstractBase)
{
    const ClassRecord* motion = ClassRegistry::FindClass(CLASS_Motion);
    ASSERT_NE(nullptr, motion);
    // Motion has pure virtual methods, so the registry knows the class but has no object to make
    // for it and must answer with null.
    EXPECT_EQ(nullptr, ClassRegistry::CreateObject(CLASS_Motion, kInstanceIDNone, kMemBaseObject,
                                                   ObjectCreationMode::CreateDefault));
    AnimationClip* clip = MakeClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(74, clip->GetClassID());
    const dynamic_array<InstanceID> clips = clip->ListClips();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(clip->GetInstanceID(), clips[0]);
}

TEST_F(Animation_Clip, GoldenBytesReadThroughEveryReaderAndWriteBack)
{
    const std::vector<uint8_t> little = StoredHop(false);
    const std::vector<uint8_t> big = StoredHop(true);
    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        SCOPED_TRACE(ReaderName(reader));
        AnimationClip* clip = MakeClip();
        // Only the two swapped readers get the big-endian stream. Both streams hold the same
        // fields and differ in byte order alone, so the end position below can be compared with
        // the length of the little-endian one.
        const bool swapped = reader == kReadSwapped || reader == kReadTypeTreeSwapped;
        const ReadResult result = ReadObjectAs(reader, *clip, swapped ? big : little);
        ASSERT_FALSE(result.failed);
        // Ending exactly at the stream's length shows that the last field was reached without
        // skipping or reading twice. A misplaced alignment earlier on could otherwise go unseen by
        // the field checks.
        EXPECT_EQ(little.size(), result.endPosition);
        CheckHop(*clip);
        // Writing gives the little-endian bytes whichever reader filled the clip, so a value lost
        // or altered by one of the readers shows up as a difference here.
        EXPECT_EQ(little, WriteObjectBytes(*clip));
    }
}

TEST_F(Animation_Clip, TypeTreeHoldsTheFieldsInOrder)
{
    AnimationClip* clip = MakeClip();
    const TypeTree tree = BuildObjectTree(*clip);
    EXPECT_STREQ("AnimationClip", tree.Root().Type());
    EXPECT_EQ(6, tree.Root().GetNode()->m_Version);
    const std::vector<std::string> expected = {
        "m_Name", "m_Legacy", "m_Compressed", "m_UseHighQualityCurve", "m_RotationCurves",
        "m_CompressedRotationCurves", "m_EulerCurves", "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves",
        "m_PPtrCurves", "m_SampleRate", "m_WrapMode", "m_Bounds", "m_MuscleClipSize", "m_MuscleClip",
        "m_ClipBindingConstant", "m_Events"};
    EXPECT_EQ(expected, ChildNames(tree));
    // Bit 0x10 is kSettingMetaFlags and bit 0x1 on the next line is kCurveArrayMetaFlags. Both are
    // masked out of the node's flags, since a node can carry other bits, such as the alignment bit
    // 0x4000.
    EXPECT_EQ(0x10u, tree.Nodes()[FindNode(tree, "m_Compressed")].m_MetaFlag & 0x10u);
    EXPECT_EQ(0x1u, tree.Nodes()[FindNode(tree, "m_Events")].m_MetaFlag & 0x1u);
    // The three flags are followed by the alignment.
    EXPECT_NE(0u, tree.Nodes()[FindNode(tree, "m_UseHighQualityCurve")].m_MetaFlag & 0x4000u);
    // A GenericBinding is 24 bytes: two words, a reference, two and one and one.
    const int binding = FindNode(tree, "genericBindings");
    ASSERT_GE(binding, 0);
    // The nodes form one flat list with descendants behind their parent, and the array's element
    // node sits three places after the field's own node. A change to how arrays are laid out in
    // the tree would move this offset.
    EXPECT_STREQ("GenericBinding", tree.GetString(tree.Nodes()[binding + 3].m_TypeStrOffset));

    // Compressed under the unused-asset walk: no packed rotation curves.
    clip->m_Compressed = true;
    // Leaving the field out takes both the compressed setting and the option bit: the tree built
    // above without the option lists 18 fields, this one 17.
    const std::vector<std::string> names = ChildNames(BuildObjectTree(*clip, kCollectUnusedAssetsWalk));
    EXPECT_EQ(expected.size() - 1, names.size());
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "m_CompressedRotationCurves"));
}

TEST_F(Animation_Clip, CompressedClipsWritePackedRotationsAndReadThemExpanded)
{
    AnimationClip* clip = MakeClip();
    clip->SetName("Spin");
    clip->m_Compressed = true;
    clip->m_RotationCurves.push_back(RotationCurve("Arm", -1.0f));
    clip->m_RotationCurves.push_back(RotationCurve("Leg", -1.0f));
    std::vector<uint8_t> bytes;
    {
        LogCapture log;
        bytes = WriteObjectBytes(*clip);
        // Both curves start at -1, yet one message is expected, so it is given once for the clip
        // and not once for each curve. The next check makes sure that nothing else was logged and
        // that it is a plain log entry, not a warning.
        EXPECT_EQ(1, log.Count("Animation Clip Spin contains negative time keys."));
        EXPECT_EQ(std::vector<LogType>{LogType_Log}, log.Types());
    }
    // "Spin", three flags and padding, then an empty m_RotationCurves and two
    // packed curves.
    EXPECT_EQ(0, StoredAt<int32_t>(bytes, 12));
    // The name takes 8 bytes (length and four letters, no padding) and the flags with padding take
    // 4, so the empty array's count is at 12 and the packed count at 16. A clip name of another
    // length would shift both offsets.
    EXPECT_EQ(2, StoredAt<int32_t>(bytes, 16));
    for (Reader reader : {kReadBinary, kReadTypeTree})
    {
        SCOPED_TRACE(ReaderName(reader));
        AnimationClip* read = MakeClip();
        LogCapture log;
        ASSERT_FALSE(ReadObjectAs(reader, *read, bytes).failed);
        ASSERT_EQ(2u, read->m_RotationCurves.size());
        EXPECT_STREQ("Leg", read->m_RotationCurves[1].path.c_str());
        // Path, order and key count are what the test holds the packed form to; it does not
        // compare the quaternions themselves.
        EXPECT_EQ(2, read->m_RotationCurves[1].curve.GetKeyCount());
        EXPECT_TRUE(read->m_Compressed);
    }

    // A tree-guided read of data without the packed field expands nothing.
    TypeTree tree = BuildObjectTree(*clip);
    // Readers guided by a tree find fields by name, so renaming the node hides the packed curves
    // while the bytes stay the same.
    RenameNode(tree, "m_CompressedRotationCurves", "m_OlderRotations");
    AnimationClip* older = MakeClip();
    older->m_RotationCurves.push_back(RotationCurve("Kept", 0.0f));
    ASSERT_FALSE(ReadObjectAs(kReadTypeTree, *older, bytes, &tree).failed);
    // The data says compressed and holds an empty m_RotationCurves, yet the curve that was in the
    // clip before the read is still there. For such a clip neither the empty field nor the absent
    // packed one may clear m_RotationCurves.
    ASSERT_EQ(1u, older->m_RotationCurves.size());
    EXPECT_STREQ("Kept", older->m_RotationCurves[0].path.c_str());

    // An uncompressed clip keeps its curves as they are.
    AnimationClip* plain = MakeClip();
    // The same negative start time as above, but now without a message: it belongs to packing,
    // which an uncompressed clip does not go through. The time of -1 must also come back
    // unchanged.
    plain->m_RotationCurves.push_back(RotationCurve("Head", -1.0f));
    LogCapture quiet;
    const std::vector<uint8_t> plainBytes = WriteObjectBytes(*plain);
    EXPECT_EQ(0u, quiet.Size());
    AnimationClip* plainRead = MakeClip();
    ASSERT_FALSE(ReadObjectAs(kReadBinary, *plainRead, plainBytes).failed);
    ASSERT_EQ(1u, plainRead->m_RotationCurves.size());
    EXPECT_EQ(-1.0f, plainRead->m_RotationCurves[0].curve.GetKey(0).time);
}

TEST_F(Animation_Clip, TimeRangeAndLength)
{
    struct Case
    {
        const char* what;
        void (*build)(AnimationClip&);
        float start, stop, length;
    };
    const Case cases[] = {
        {"nothing", [](AnimationClip&) {}, 0.0f, 1.0f, 1.0f},
        {"reference keys at 30 per second",
         [](AnimationClip& c) {
             // A reference key holds for one more sample after its own time, so the range ends at
             // 2 + 1/30, about 2.033. The first of the two curves has no keys and must add nothing
             // to the range.
             c.m_SampleRate = 30.0f;
             c.m_PPtrCurves.resize(2);
             c.m_PPtrCurves[1].curve.push_back(PPtrKeyframe{0.0f, {}});
             c.m_PPtrCurves[1].curve.push_back(PPtrKeyframe{2.0f, {}});
         },
         0.0f, 2.0f + 1.0f / 30.0f, 2.0f + 1.0f / 30.0f},
        {"legacy float keys",
         [](AnimationClip& c) {
             // The length of a legacy clip is the stop of its range, 2.0, and not the span of 1.5
             // from the first key to the last.
             c.m_Legacy = true;
             c.m_FloatCurves.resize(1);
             c.m_FloatCurves[0].curve.AddKey(Keyframe(0.5f, 0.0f));
             c.m_FloatCurves[0].curve.AddKey(Keyframe(2.0f, 0.0f));
         },
         0.5f, 2.0f, 2.0f},
        {"events, infinite ones skipped",
         [](AnimationClip& c) {
             // The range looks at the first and the last event and does not scan those between.
             // Here the first is infinite and drops out, the last gives 4 for both ends, and the
             // -5 in the middle leaves no trace. This relies on the events being in time order.
             c.m_Events.resize(3);
             c.m_Events[0].time = -std::numeric_limits<float>::infinity();
             c.m_Events[1].time = -5.0f;  // not looked at
             c.m_Events[2].time = 4.0f;
         },
         4.0f, 4.0f, 4.0f},
        {"position keys and an empty curve",
         [](AnimationClip& c) {
             // The second curve stays without keys, so its first and last key must not be asked
             // for. The start of -1 does not lengthen the clip: ClipLength is 3, not 4.
             c.m_PositionCurves.resize(2);
             c.m_PositionCurves[0].curve.AddKey(KeyframeTpl<Vector3f>(-1.0f, Vector3f()));
             c.m_PositionCurves[0].curve.AddKey(KeyframeTpl<Vector3f>(3.0f, Vector3f()));
         },
         -1.0f, 3.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClip* clip = MakeClip();
        c.build(*clip);
        // Writing to the public curve and event fields does not tell the clip that its cached
        // range is out of date. AwakeFromLoad empties that cache, so TimeRange computes from what
        // the case has just built.
        clip->AwakeFromLoad(kAwakeFromLoadDefault);
        float start = 0, stop = 0;
        clip->TimeRange(start, stop);
        EXPECT_EQ(c.start, start);
        EXPECT_EQ(c.stop, stop);
        EXPECT_EQ(c.length, clip->ClipLength());
    }
}

TEST_F(Animation_Clip, QueriesReadTheBlob)
{
    AnimationClip* clip = MakeClip();
    // With no blob set, the queries must give neutral answers instead of reading through a null
    // pointer.
    EXPECT_EQ(0.0f, clip->EffectiveSpeed());
    EXPECT_FALSE(clip->LoopsTime());
    EXPECT_EQ(nullptr, clip->ValidMuscleClip());
    // The clip adopts blobs that live in its own chained allocator, so the memory is taken from
    // there and the object is built in place. The test keeps a plain pointer and must not delete
    // it.
    void* memory = clip->GetBlobAllocator().Allocate(sizeof(ClipMuscleConstant), 16);
    ClipMuscleConstant* blob = new (memory) ClipMuscleConstant();
    blob->m_AverageSpeed = motari::math::float3{3.0f, 4.0f, 0.0f, 0.0f};
    blob->m_AverageAngularSpeed = 1.0f;
    blob->m_StartTime = 0.5f;
    blob->m_StopTime = 2.0f;
    clip->SetMuscleClip(blob, 0);
    // A blob of stored size 0 is not a valid muscle clip, but is read.
    EXPECT_EQ(nullptr, clip->ValidMuscleClip());
    // The duration is stop minus start: 2.0 - 0.5 = 1.5. ClipLength gives the same, although
    // ValidMuscleClip is null for this blob: it goes by the blob being set, not by the stored
    // size. From the empty curves it would have got 1.
    EXPECT_EQ(1.5f, clip->MuscleClipDuration());
    EXPECT_EQ(1.5f, clip->ClipLength());
    // The velocity (3, 4, 0) has a length of 5, so the expected 6.25 is not simply the length of
    // MeanVelocity.
    EXPECT_EQ(6.25f, clip->EffectiveSpeed());
    EXPECT_EQ(4.0f, clip->MeanVelocity().y);
    // The same blob is handed over again with a size. For ValidMuscleClip it matters only that the
    // size is not 0, so 100 is an arbitrary choice.
    clip->SetMuscleClip(blob, 100);
    EXPECT_EQ(blob, clip->ValidMuscleClip());
}

TEST_F(Animation_Clip, DrivesHumanoidOnlyThroughMuscleSlots)
{
    struct Case
    {
        const char* what;
        const char* curveAttribute;  // class 95 float curve, or null
        uint32_t bindingAttribute;   // class 95 binding, or 0
        bool blob;
        bool humanoid;
    };
    // RootQ.w and MotionT.x are animated values of the animator too, but not muscles, so finding a
    // name among the known values is not enough to make a clip humanoid. Curves count without a
    // blob, while a muscle binding counts only with one.
    const Case cases[] = {
        {"muscle curve", "Spine Front-Back", 0, false, true},
        {"hand curve", "Left Thumb 1 Stretched", 0, false, true},
        {"root curve", "RootQ.w", 0, false, false},
        {"parameter curve", "Speed", 0, false, false},
        {"muscle binding", nullptr, AnimatedValueNameHash("Chest Left-Right"), true, true},
        {"muscle binding without a blob", nullptr, AnimatedValueNameHash("Chest Left-Right"), false, false},
        {"parameter binding", nullptr, AnimatedValueNameHash("Speed"), true, false},
        {"motion binding", nullptr, AnimatedValueNameHash("MotionT.x"), true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClip* clip = MakeClip();
        if (c.curveAttribute != nullptr)
        {
            clip->m_FloatCurves.resize(1);
            clip->m_FloatCurves[0].classID = CLASS_Animator;
            clip->m_FloatCurves[0].attribute.assign(c.curveAttribute);
        }
        // 0 stands for no binding in the table above, so a case cannot use an attribute whose hash
        // is 0.
        if (c.bindingAttribute != 0)
        {
            GenericBinding binding;
            // A binding holds the CRC-32 of the name where a float curve holds its text, so the
            // two kinds of case reach the same answer by different routes.
            binding.attribute = c.bindingAttribute;
            binding.classID = CLASS_Animator;
            clip->m_ClipBindingConstant.genericBindings.push_back(binding);
        }
        if (c.blob)
        {
            void* memory = clip->GetBlobAllocator().Allocate(sizeof(ClipMuscleConstant), 16);
            clip->SetMuscleClip(new (memory) ClipMuscleConstant(), 1);
        }
        EXPECT_EQ(c.humanoid, clip->DrivesHumanoid());
    }
}

TEST_F(Animation_Clip, DispatchFiresTheEventsOfThePlayedInterval)
{
    struct Case
    {
        const char* what;
        std::vector<float> events;
        bool looping;
        bool reverse;
        float from, to;
        std::vector<float> fired;
    };
    // The start of the interval is excluded and its end included, in both directions, so calls
    // that follow each other (0.2 to 0.5, then 0.5 to 0.8) fire an event at 0.5 once. With a loop
    // of length 1, playing 0.9 to 2.3 passes 0.25 at 1.25 and at 2.25. Backward play fires in
    // falling order: 0.7, then 0.3. The reverse flag silences a forward interval and leaves a
    // backward one as it is.
    const Case cases[] = {
        {"forward, end included", {0.2f, 0.5f}, false, false, 0.2f, 0.5f, {0.5f}},
        {"no interval", {0.5f}, false, false, 0.5f, 0.5f, {}},
        {"looping twice in one call", {0.25f}, true, false, 0.9f, 2.3f, {0.25f, 0.25f}},
        {"backward, start excluded", {0.3f, 0.7f, 0.8f}, false, false, 0.8f, 0.3f, {0.7f, 0.3f}},
        {"backward with the reverse flag", {0.3f, 0.7f}, false, true, 0.8f, 0.3f, {0.7f, 0.3f}},
        {"forward with the reverse flag", {0.5f}, false, true, 0.2f, 0.8f, {}},
        {"not looping past the end", {0.25f}, false, false, 0.9f, 2.3f, {}},
        {"backward past the start of a later loop", {0.25f}, true, false, 2.1f, 1.1f, {0.25f}},
        {"late in a long play", {0.25f}, true, false, 1000.9f, 1001.3f, {0.25f}},
    };
    // The dispatcher is shared by the whole program, so the previous one is kept and put back at
    // the end. The checks in between are EXPECT and not ASSERT, since an early return would leave
    // the double installed for later tests.
    const AnimationEventDispatcher previous = SetAnimationEventDispatcher(&RecordEvent);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClip* clip = MakeClip();
        for (float time : c.events)
        {
            AnimationEvent event;
            event.time = time;
            clip->m_Events.push_back(event);
        }
        void* memory = clip->GetBlobAllocator().Allocate(sizeof(ClipMuscleConstant), 16);
        ClipMuscleConstant* blob = new (memory) ClipMuscleConstant();
        // Whether the clip loops is read from the blob, so even the cases that do not loop get
        // one, with the flag off.
        blob->m_LoopTime = c.looping;
        clip->SetMuscleClip(blob, 1);
        g_Fired.clear();
        clip->DispatchEventsBetween(nullptr, nullptr, nullptr, c.reverse, c.from, c.to);
        // The event arrives with its own time in the clip, not the play time, so two passes give
        // 0.25 twice and not 1.25 and 2.25. That is also why exact float comparison works here.
        EXPECT_EQ(c.fired, g_Fired);
    }

    // A stored length far below the interval's does not make the call loop
    // without end.
    AnimationClip* clip = MakeClip();
    clip->m_Events.resize(1);
    void* memory = clip->GetBlobAllocator().Allocate(sizeof(ClipMuscleConstant), 16);
    ClipMuscleConstant* blob = new (memory) ClipMuscleConstant();
    blob->m_LoopTime = true;
    // A loop of 1e-30 would fit about 2.5e29 times into the interval of 0.25, too many to walk one
    // by one. The test sets 65536 as the upper bound on the events of one call and tries both
    // directions, as each has its own interval to cover.
    blob->m_StopTime = 1e-30f;
    clip->SetMuscleClip(blob, 1);
    g_Fired.clear();
    clip->DispatchEventsBetween(nullptr, nullptr, nullptr, false, 0.5f, 0.75f);
    EXPECT_LE(g_Fired.size(), 65536u);
    g_Fired.clear();
    clip->DispatchEventsBetween(nullptr, nullptr, nullptr, false, 0.75f, 0.5f);
    EXPECT_LE(g_Fired.size(), 65536u);
    SetAnimationEventDispatcher(previous);
}

TEST_F(Animation_Clip, UsersHearOfChangesAndOfTheEnd)
{
    AnimationClip* clip = MakeClip();
    MotionUser* first = Make<MotionUser>();
    MotionUser* second = Make<MotionUser>();
    clip->LinkUser(first->links);
    clip->LinkUser(second->links);
    EXPECT_EQ(2u, clip->GetUserLinks().GetLinkCount());

    clip->AwakeFromLoad(kAwakeFromLoadDefault);
    clip->SetName("Run");
    clip->SetName("Run");
    // Two messages from three calls: one from AwakeFromLoad and one from the first SetName. The
    // second SetName gives the name the clip already has and stays silent.
    const std::vector<std::string> modified = {"OnDidModifyMotion", "OnDidModifyMotion"};
    EXPECT_EQ(modified, first->received);
    EXPECT_EQ(modified, second->received);

    // A user that unlinks while it hears the message does not stop the rest.
    second->unlinkOnMessage = true;
    // The second user removes its link while the clip is going through its users, so the list
    // shrinks during the walk. The first user must still get its third message, and the link must
    // be gone at both ends.
    clip->SetName("Walk");
    EXPECT_EQ(3u, first->received.size());
    EXPECT_EQ(1u, clip->GetUserLinks().GetLinkCount());
    EXPECT_EQ(0u, second->links.GetLinkCount());

    // The message has to go out before the links are cut, or there would be nobody left to tell.
    // Afterwards neither side may keep a link, since the user outlives the clip's registration.
    clip->WillUnregister();
    EXPECT_EQ("OnDidDeleteMotion", first->received.back());
    EXPECT_EQ(0u, first->links.GetLinkCount());
    EXPECT_EQ(0u, clip->GetUserLinks().GetLinkCount());
}

TEST_F(Animation_Clip, OlderTreesConvertTheirFields)
{
    AnimationClip* source = MakeClip();
    source->m_FloatCurves.resize(2);
    source->m_FloatCurves[0].classID = CLASS_Animator;
    source->m_FloatCurves[0].attribute.assign("MotionQ.w");
    source->m_FloatCurves[1].classID = CLASS_Animator;
    source->m_FloatCurves[1].attribute.assign("MotionT.x");
    source->m_Compressed = false;
    source->m_WrapMode = 2;
    // One set of bytes serves the four cases below; only the type tree that describes them is
    // edited. The differences in the results therefore come from the version and the field names,
    // not from the data.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);

    struct Case
    {
        int16_t version;
        bool storedAnimationType;  // m_WrapMode's value 2 stored as "m_AnimationType"
        bool legacy;
        const char* firstAttribute;
    };
    const Case cases[] = {
        {6, false, false, "MotionQ.w"},
        {5, false, true, "MotionQ.w"},
        {5, true, false, "MotionQ.w"},
        {4, false, true, "RootQ.w"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        TypeTree tree = BuildObjectTree(*source);
        tree.Nodes()[0].m_Version = c.version;
        // The renamed field keeps its place and size, so its stored 2 is now read as the animation
        // type. In a version 5 tree that makes the clip non-legacy, where the same tree without
        // the field makes it legacy.
        if (c.storedAnimationType)
            RenameNode(tree, "m_WrapMode", "m_AnimationType");
        AnimationClip* read = MakeClip();
        ASSERT_FALSE(ReadObjectAs(kReadTypeTree, *read, bytes, &tree).failed);
        // The bytes hold m_Legacy as false, so a true here comes from the conversion of versions
        // before 6 and overrides the stored value. The change from MotionQ to RootQ is expected
        // for version 4 but not yet for 5.
        EXPECT_EQ(c.legacy, read->m_Legacy);
        EXPECT_STREQ(c.firstAttribute, read->m_FloatCurves[0].attribute.c_str());
    }

    // The old name of m_Compressed.
    source->m_Compressed = true;
    // This tree keeps version 6, so the old field name is accepted by name alone and does not
    // depend on the version.
    const std::vector<uint8_t> compressed = WriteObjectBytes(*source);
    TypeTree renamed = BuildObjectTree(*source);
    RenameNode(renamed, "m_Compressed", "m_UseCompression");
    AnimationClip* read = MakeClip();
    ASSERT_FALSE(ReadObjectAs(kReadTypeTree, *read, compressed, &renamed).failed);
    EXPECT_TRUE(read->m_Compressed);
}

TEST_F(Animation_Clip, BindingsFollowFromTheValueTableOnlyWhenNoneAreStored)
{
    AnimationClip* built = MakeClip();
    {
        motari::memory::ChainedAllocator& allocator = built->GetBlobAllocator();
        ClipMuscleConstant* b = new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        motari::animation::Clip* clip = new (allocator.Allocate(sizeof(motari::animation::Clip), 8))
            motari::animation::Clip();
        b->m_Clip.Set(clip);
        auto* values = new (allocator.Allocate(sizeof(motari::animation::ValueArrayConstant), 8))
            motari::animation::ValueArrayConstant();
        clip->m_Binding.Set(values);
        const uint32_t position = AnimatedValueNameHash("PositionX");
        const uint32_t rotation = AnimatedValueNameHash("QuaternionX");
        const uint32_t scale = AnimatedValueNameHash("ScaleX");
        // Each row is an ID and a type hash. A position takes three rows, a rotation four and a
        // scale three, with the hash in the first row of its group. The last row has a hash that
        // belongs to none of them and stands alone, which makes 3 + 4 + 3 + 1 = 11.
        const uint32_t table[][2] = {{5, position}, {5, 0}, {5, 0}, {6, rotation}, {6, 0}, {6, 0},
                                     {6, 0},       {7, scale}, {7, 0}, {7, 0}, {99, 1234}};
        auto* elements = static_cast<motari::animation::ValueConstant*>(
            allocator.Allocate(sizeof(motari::animation::ValueConstant) * 11, 4));
        for (int i = 0; i < 11; ++i)
            elements[i] = motari::animation::ValueConstant{table[i][0], table[i][1], 10, 0};
        // This count has to match the 11 elements allocated and filled above, as the array itself
        // carries no other end mark.
        values->m_ValueArray.size = 11;
        values->m_ValueArray.data.Set(elements);
        built->SetMuscleClip(b, 64);
        GenericBinding stored;
        // No row of the table has the ID 42, so a binding with this path can only be the stored
        // one.
        stored.path = 42;
        built->m_ClipBindingConstant.genericBindings.push_back(stored);
    }
    const std::vector<uint8_t> bytes = WriteObjectBytes(*built);

    // Stored bindings stand alone.
    AnimationClip* withField = MakeClip();
    ASSERT_FALSE(ReadObjectAs(kReadTypeTree, *withField, bytes).failed);
    // Exactly one binding shows that the table's four were not appended behind the stored one.
    ASSERT_EQ(1u, withField->m_ClipBindingConstant.genericBindings.size());
    EXPECT_EQ(42u, withField->m_ClipBindingConstant.genericBindings[0].path);

    // Without stored bindings they are built from the table.
    TypeTree tree = BuildObjectTree(*built);
    RenameNode(tree, "m_ClipBindingConstant", "m_OlderBindings");
    AnimationClip* fromTable = MakeClip();
    ASSERT_FALSE(ReadObjectAs(kReadTypeTree, *fromTable, bytes, &tree).failed);
    const dynamic_array<GenericBinding>& bindings = fromTable->m_ClipBindingConstant.genericBindings;
    ASSERT_EQ(4u, bindings.size());
    // Path, attribute and class ID. Transform groups keep their ID as the path and get attribute
    // 1, 2 or 3 for position, rotation or scale, with class 4. The row of unknown type becomes an
    // animator binding (class 95): its ID 99 is the attribute and the path is 0.
    const uint32_t expected[4][3] = {{5, 1, 4}, {6, 2, 4}, {7, 3, 4}, {0, 99, 95}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], bindings[i].path) << i;
        EXPECT_EQ(expected[i][1], bindings[i].attribute) << i;
        EXPECT_EQ(expected[i][2], bindings[i].classID) << i;
        EXPECT_EQ(0, bindings[i].customType);
        EXPECT_EQ(0, bindings[i].isPPtrCurve);
    }
}

TEST_F(Animation_Clip, CorruptMuscleClipsAreDroppedWithAWarningNamingTheClip)
{
    std::vector<uint8_t> bytes = StoredHop(false);
    // Index slot 42 of the golden blob names curve 0; make it name curve 9.
    const std::vector<uint8_t> blob = SmallStoredBlob(false);
    // After the blob: the binding constant (32 bytes) and the event (48).
    const size_t blobStart = bytes.size() - blob.size() - 32 - 48;
    // Checks the offset worked out by hand: 32 is two counts and a 24-byte binding, 48 a count and
    // a 44-byte event. If StoredHop changes, the test stops here and does not damage some other
    // field.
    ASSERT_EQ(static_cast<uint32_t>(blob.size()), StoredAt<uint32_t>(bytes, blobStart - 4));
    size_t slot42 = std::string::npos;
    // Finds the index table by its length, 155, in steps of one word. The entries follow the
    // length, so slot 42 lies 4 + 42 * 4 = 172 bytes after it.
    for (size_t i = blobStart; i + 4 <= blobStart + blob.size(); i += 4)
    {
        if (StoredAt<int32_t>(bytes, i) == 155)
        {
            slot42 = i + 4 + 42 * 4;
            break;
        }
    }
    ASSERT_NE(std::string::npos, slot42);
    // Slot 42 must hold 0 before the edit, which confirms that the scan stopped at the index table
    // and not at another word that happens to be 155.
    ASSERT_EQ(0, StoredAt<int32_t>(bytes, slot42));
    const int32_t nine = 9;
    std::memcpy(bytes.data() + slot42, &nine, 4);

    for (Reader reader : {kReadBinary, kReadTypeTree})
    {
        SCOPED_TRACE(ReaderName(reader));
        AnimationClip* clip = MakeClip();
        LogCapture log;
        // A blob with a bad index is not a failed read. Its bytes are still consumed, so the
        // binding constant and the events behind it are read from their proper places.
        EXPECT_FALSE(ReadObjectAs(reader, *clip, bytes).failed);
        EXPECT_EQ(nullptr, clip->ValidMuscleClip());
        // The size is cleared along with the blob, so the two never disagree.
        EXPECT_EQ(0u, clip->GetMuscleClipSize());
        EXPECT_EQ(1, log.Count("Animation clip 'Hop' has a corrupt muscle clip"));
        // The rest of the clip is read.
        ASSERT_EQ(1u, clip->m_Events.size());
        EXPECT_STREQ("Step", clip->m_Events[0].functionName.c_str());
    }

    // A stream that ends inside the blob drops it too.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(blobStart + 100));
    // The stream ends 100 bytes into the blob, well before slot 42, so the changed index is not
    // reached. This time the blob is dropped because the read itself failed.
    AnimationClip* clip = MakeClip();
    LogCapture log;
    EXPECT_TRUE(ReadObjectAs(kReadBinary, *clip, cut).failed);
    EXPECT_EQ(nullptr, clip->ValidMuscleClip());
}

TEST_F(Animation_Clip, ReferenceRemapVisitsScriptsKeysBindingsMappingAndEvents)
{
    AnimationClip* clip = MakeClip();
    clip->m_FloatCurves.resize(1);
    // The IDs differ from each other, so the recorded list alone tells which field was visited and
    // when.
    clip->m_FloatCurves[0].script.instanceID = 1;
    clip->m_PPtrCurves.resize(1);
    clip->m_PPtrCurves[0].script.instanceID = 2;
    PPtrKeyframe key;
    key.value.SetInstanceID(3);
    clip->m_PPtrCurves[0].curve.push_back(key);
    GenericBinding binding;
    binding.script.SetInstanceID(5);
    binding.path = 77;
    clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    clip->m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>());
    clip->m_ClipBindingConstant.pptrCurveMapping[0].SetInstanceID(6);
    clip->m_Events.resize(1);
    clip->m_Events[0].objectReferenceParameter.SetInstanceID(7);

    RecordingRemap remap;
    ReferenceRemapTransfer transfer(&remap, kNoTransferOptions, true);
    clip->Transfer_ReferenceRemap(transfer);
    std::vector<InstanceID> ids;
    std::vector<TransferMetaFlags> flags;
    for (const RemapRecord& record : remap.seen)
    {
        ids.push_back(record.id);
        flags.push_back(record.flags & 0x1u);
    }
    // Visits follow the stored order, and in a reference curve the keys come before the script,
    // hence 3 before 2. Bit 0x1 of the curve and event arrays reaches the references inside them,
    // while the binding constant's references, 5 and 6, come without it.
    EXPECT_EQ((std::vector<InstanceID>{1, 3, 2, 5, 6, 7}), ids);
    EXPECT_EQ((std::vector<TransferMetaFlags>{1, 1, 1, 0, 0, 1}), flags);
    // Only the binding's script changed.
    EXPECT_EQ(50, clip->m_ClipBindingConstant.genericBindings[0].script.GetInstanceID());
    EXPECT_EQ(77u, clip->m_ClipBindingConstant.genericBindings[0].path);
}

TEST_F(Animation_Clip, BindingConstantStoresTwentyFourBytesABinding)
{
    AnimationClipBindingConstant empty;
    // Even an empty constant stores its two counts, for the bindings and for the mapping, at 4
    // bytes each.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}), WriteBytes(empty));

    AnimationClipBindingConstant two;
    for (uint32_t i = 0; i < 2; ++i)
    {
        GenericBinding binding;
        // The paths differ by one so that the checks on the second binding notice a wrong distance
        // between elements.
        binding.path = 0x01020304u + i;
        binding.attribute = 2;
        binding.classID = 0x0104;
        binding.customType = 3;
        binding.isPPtrCurve = 1;
        two.genericBindings.push_back(binding);
    }
    const std::vector<uint8_t> bytes = WriteBytes(two);
    ASSERT_EQ(4u + 2 * 24 + 4, bytes.size());
    // The second binding starts at 4 + 24 = 28. Inside it the path, attribute, type word and
    // 8-byte script fields... fill the first 20 bytes, followed by the class ID at 20, the custom
    // type at 22 and the reference flag at 23.
    EXPECT_EQ(0x01020305u, StoredAt<uint32_t>(bytes, 4 + 24));
    EXPECT_EQ(0x0104, StoredAt<uint16_t>(bytes, 4 + 24 + 20));
    EXPECT_EQ(3, bytes[4 + 24 + 22]);
    EXPECT_EQ(1, bytes[4 + 24 + 23]);
    for (Reader reader : {kReadBinary, kReadTypeTree})
    {
        AnimationClipBindingConstant read;
        ASSERT_FALSE(ReadAs(reader, bytes, bytes, read).failed);
        ASSERT_EQ(2u, read.genericBindings.size());
        EXPECT_EQ(0x01020305u, read.genericBindings[1].path);
        EXPECT_EQ(0x0104, read.genericBindings[1].classID);
        EXPECT_EQ(1, read.genericBindings[1].isPPtrCurve);
    }
}
