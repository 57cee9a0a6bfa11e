// The muscle clip blob: hand-written stored bytes through every reader and
// back through the writer, fixed arrays written with their capacity and
// read clamped, the padding after the flags, old versions, and stored blobs
// whose counts or indexes cannot be right.
#include "Runtime/Animation/Clips/MuscleClip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"

using namespace animtest;
using namespace serializetest;
using namespace motari;
using namespace motari::animation;

namespace
{
// The clip's pair of blob fields on their own.
struct BlobHolder
{
    // Backs the record and everything it reaches; blob is a plain pointer into it and is never
    // deleted, so it is only good while the holder lives. 4096 is the ordinary block capacity that
    // the block-count tests below rely on.
    motari::memory::ChainedAllocator allocator{4096};
    ClipMuscleConstant* blob = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "BlobHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Both fields go by reference: a null blob is replaced by a record made in allocator, and
        // that is how reads and writes alike leave one in the holder.
        TransferMuscleClipBlob(blob, size, transfer, allocator);
    }
};

// Puts the size word in front of the record's bytes. The size is whatever the caller states, not
// blob.size(), and blob must already be in the byte order named by bigEndian, as only the size
// word is encoded here.
std::vector<uint8_t> WithSize(uint32_t size, const std::vector<uint8_t>& blob, bool bigEndian)
{
    StoredBytes stored(bigEndian);
    stored.U32(size);
    stored.bytes.insert(stored.bytes.end(), blob.begin(), blob.end());
    return stored.bytes;
}

TypeTree HolderTree()
{
    // The holder's blob stays null: the tree comes from the default record that the type-tree
    // builder describes.
    BlobHolder shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    return tree;
}
}  // namespace

TEST(Animation_MuscleClip, ConstructorDefaults)
{
    ClipMuscleConstant blob;
    EXPECT_EQ(1.0f, blob.m_StopTime);
    EXPECT_EQ(0.0f, blob.m_StartTime);
    // -1 marks a slot that no curve drives. A default of 0 would bind all 155 slots to curve 0.
    for (int32_t index : blob.m_IndexArray)
        EXPECT_EQ(-1, index);
    EXPECT_TRUE(blob.m_KeepOriginalPositionY);
    EXPECT_FALSE(blob.m_LoopTime || blob.m_Mirror || blob.m_LoopBlend || blob.m_HeightFromFeet);
    EXPECT_TRUE(blob.m_Clip.IsNull());
    // The last goal and the right hand stand for the nested transforms: they must start as the
    // identity (rotation w 1, scale 1), while a plain float4 such as the look-at weight starts at
    // zero.
    EXPECT_EQ(1.0f, blob.m_DeltaPose.m_GoalArray[3].m_X.q.w);
    EXPECT_EQ(1.0f, blob.m_DeltaPose.m_RightHandPose.m_GrabX.s.z);
    EXPECT_EQ(0.0f, blob.m_DeltaPose.m_LookAtWeight.w);
    EXPECT_EQ(10u, ValueConstant().m_Type);
}

TEST(Animation_MuscleClip, OffsetPointersAreSelfRelative)
{
    struct Pair
    {
        OffsetPtr<float> pointer;
        float value = 3.0f;
    } pair;
    pair.pointer.Set(&pair.value);
    // The pointer is itself 8 bytes and sits at the start of Pair, so the float right behind it is
    // 8 bytes from the pointer's own address.
    EXPECT_EQ(8, pair.pointer.GetOffset());
    EXPECT_EQ(3.0f, *pair.pointer.Get());
    // Moved as bytes, the copy points into itself.
    alignas(Pair) unsigned char moved[sizeof(Pair)];
    // Copied as raw bytes because OffsetPtr deletes its copy operations. The stored distance of 8
    // stays the same, so it now leads from the new address to the new value.
    std::memcpy(moved, &pair, sizeof(Pair));
    Pair* copy = reinterpret_cast<Pair*>(moved);
    EXPECT_EQ(&copy->value, copy->pointer.Get());
    pair.pointer.Set(nullptr);
    EXPECT_TRUE(pair.pointer.IsNull());
}

TEST(Animation_MuscleClip, HandWrittenBlobReadsThroughEveryReaderAndWritesBack)
{
    // 3000 is a reservation size, not the length of the stored bytes. It has to cover the record
    // in memory with its clip, bindings and arrays for the single-block check below to hold.
    const std::vector<uint8_t> little = WithSize(3000, cliptest::SmallStoredBlob(false), false);
    const std::vector<uint8_t> big = WithSize(3000, cliptest::SmallStoredBlob(true), true);
    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        SCOPED_TRACE(ReaderName(reader));
        BlobHolder holder;
        const ReadResult result = ReadAs(reader, little, big, holder);
        ASSERT_FALSE(result.failed);
        // The tree-guided readers stop after the last field, before the
        // padding.
        const bool guided = reader == kReadTypeTree || reader == kReadTypeTreeSwapped;
        // The record ends in ten one-byte flags after a run of 4-byte values, so alignment adds
        // two bytes: the plain readers consume them, the guided ones end two short.
        EXPECT_EQ(little.size() - (guided ? 2 : 0), result.endPosition);
        EXPECT_EQ(3000u, holder.size);
        ASSERT_NE(nullptr, holder.blob);
        const ClipMuscleConstant& blob = *holder.blob;
        EXPECT_EQ(nullptr, ValidateMuscleClip(blob));
        // The whole blob came from the one block reserved for it.
        EXPECT_EQ(1u, holder.allocator.GetBlockCount());
        EXPECT_EQ(0.5f, blob.m_DeltaPose.m_GoalArray[0].m_WeightT);
        EXPECT_EQ(2.0f, blob.m_StartX.t.y);
        EXPECT_EQ(0.5f, blob.m_AverageSpeed.x);
        EXPECT_EQ(2.0f, blob.m_StopTime);
        EXPECT_EQ(1.0f, blob.m_AverageAngularSpeed);
        EXPECT_TRUE(blob.m_LoopTime);
        EXPECT_TRUE(blob.m_LoopBlend);
        EXPECT_TRUE(blob.m_KeepOriginalPositionY);
        EXPECT_FALSE(blob.m_Mirror);
        // Slots 42 and 43 use the two curves of this clip, 0 and 1; the last slot is unbound.
        // These are the values the validation cases further down start from.
        EXPECT_EQ(0, blob.m_IndexArray[42]);
        EXPECT_EQ(1, blob.m_IndexArray[43]);
        EXPECT_EQ(-1, blob.m_IndexArray[154]);
        const Clip* clip = blob.m_Clip.Get();
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(0u, clip->m_StreamedClip.data.size);
        EXPECT_TRUE(clip->m_StreamedClip.data.data.IsNull());
        EXPECT_EQ(2, clip->m_DenseClip.m_FrameCount);
        EXPECT_EQ(30.0f, clip->m_DenseClip.m_SampleRate);
        ASSERT_EQ(2u, clip->m_DenseClip.m_SampleArray.size);
        EXPECT_EQ(0.75f, clip->m_DenseClip.m_SampleArray[1]);
        ASSERT_EQ(1u, clip->m_ConstantClip.data.size);
        EXPECT_EQ(9.0f, clip->m_ConstantClip.data[0]);
        // The total adds up all three stores. The constant store gives one curve per float, here
        // one, and the other comes from the dense store, whose two samples are one curve over two
        // frames.
        EXPECT_EQ(2u, clip->CurveCount());
        const ValueArrayConstant* values = clip->m_Binding.Get();
        ASSERT_NE(nullptr, values);
        ASSERT_EQ(2u, values->m_ValueArray.size);
        EXPECT_EQ(33u, values->m_ValueArray[1].m_TypeID);
        EXPECT_EQ(10u, values->m_ValueArray[1].m_Type);
        ASSERT_EQ(2u, blob.m_ValueArrayDelta.size);
        EXPECT_EQ(0.75f, blob.m_ValueArrayDelta[0].m_Stop);
        EXPECT_EQ(0u, blob.m_ValueArrayReferencePose.size);
        // The output is little-endian whichever reader filled the holder, so it is compared with
        // little even after a swapped read. The size word comes back as the 3000 that was read and
        // is not recomputed.
        EXPECT_EQ(little, WriteBytes(holder));

        // Read again: the record is overwritten in place, its arrays take
        // fresh storage.
        const float* firstSamples = clip->m_DenseClip.m_SampleArray.begin();
        ASSERT_FALSE(ReadAs(reader, little, big, holder).failed);
        // The reference blob remains usable across the read because a record that exists is filled
        // again instead of being replaced.
        EXPECT_EQ(&blob, holder.blob);
        EXPECT_NE(firstSamples, holder.blob->m_Clip->m_DenseClip.m_SampleArray.begin());
        EXPECT_EQ(0.75f, holder.blob->m_Clip->m_DenseClip.m_SampleArray[1]);
    }
}

TEST(Animation_MuscleClip, DefaultBlobWritesCapacitiesEmptyStoresAndTwoBytesOfPadding)
{
    BlobHolder holder;
    // The holder starts with a null blob, so this write has to create the record, its clip and the
    // clip's binding before it can store their leaves.
    const std::vector<uint8_t> bytes = WriteBytes(holder);
    // A clip without a blob writes a default one, and holds it afterwards.
    ASSERT_NE(nullptr, holder.blob);
    ASSERT_NE(nullptr, holder.blob->m_Clip.Get());
    EXPECT_NE(nullptr, holder.blob->m_Clip->m_Binding.Get());

    {
        cliptest::StoredMuscleClip expected(false);
        expected.out.U32(0);
        expected.DefaultPose(0.0f);
        expected.Xform();
        expected.Xform();
        expected.Xform();
        // The average speed: three floats, as the fourth lane is not stored.
        expected.Zeros(3);
        expected.out.I32(0).U32(0);                                  // streamed
        expected.out.I32(0).U32(0).F32(0).F32(0).I32(0);             // dense
        expected.out.I32(0);                                         // constant
        expected.out.I32(0);                                         // values
        // Start time, stop time, orientation offset, level, cycle offset and average angular
        // speed. Only the stop time has a default other than zero.
        expected.out.Floats({0, 1, 0, 0, 0, 0});
        // The count written is the capacity of the fixed array, though no slot is in use.
        expected.out.I32(155);
        for (int slot = 0; slot < 155; ++slot)
            expected.out.I32(-1);
        // The value deltas and the reference pose, each an empty array and so only a count.
        expected.out.I32(0).I32(0);
        // In declaration order the eighth flag is m_KeepOriginalPositionY, the one flag that
        // defaults to true.
        for (uint8_t flag : {0, 0, 0, 0, 0, 0, 0, 1, 0, 0})
            expected.out.U8(flag);
        // The blob starts 4-aligned: ten flags, then two bytes of padding.
        expected.out.U8(0).U8(0);
        EXPECT_EQ(expected.out.bytes, bytes);
    }

    for (Reader reader : {kReadBinary, kReadTypeTree})
    {
        SCOPED_TRACE(ReaderName(reader));
        BlobHolder read;
        ASSERT_FALSE(ReadAs(reader, bytes, SwapWords(bytes), read).failed);
        ASSERT_NE(nullptr, read.blob);
        const Clip* clip = read.blob->m_Clip.Get();
        ASSERT_NE(nullptr, clip);
        // A stored count of 0 leaves the pointer null, while the clip and the binding that hold
        // these arrays are still created.
        EXPECT_TRUE(clip->m_DenseClip.m_SampleArray.data.IsNull());
        EXPECT_TRUE(clip->m_ConstantClip.data.data.IsNull());
        EXPECT_TRUE(clip->m_Binding->m_ValueArray.data.IsNull());
        EXPECT_EQ(0u, read.size);
    }
}

TEST(Animation_MuscleClip, WritingAClipWithoutItsBlobReservesNothingForTheStoredSize)
{
    // A clip whose blob was dropped keeps the stored size a file gave it,
    // which may be anything: the default record it writes comes from
    // ordinary blocks.
    for (uint32_t stored : {0u, 3000u, 0xE0000000u})
    {
        BlobHolder holder;
        holder.size = stored;
        WriteBytes(holder);
        ASSERT_NE(nullptr, holder.blob) << stored;
        EXPECT_EQ(1u, holder.allocator.GetBlockCount()) << stored;
        // A block made for the stored size would show another capacity; 4096 is the allocator's
        // ordinary block, and the default record with its clip and binding fits in one.
        EXPECT_EQ(4096u, holder.allocator.GetLastBlockCapacity()) << stored;
    }
}

TEST(Animation_MuscleClip, StoredFixedArraysAreClampedToTheirCapacity)
{
    struct Case
    {
        // The count in the stored bytes, set below, at and above the capacity of four. With 2,
        // goals 2 and 3 keep their earlier 7; with 6, the last two must be read past and dropped.
        int32_t storedGoals;
        float expectedWeight[4];
    };
    // Goals hold weight 7 before the read; stored goal g has weight g + 1.
    const Case cases[] = {
        {2, {1, 2, 7, 7}},
        {4, {1, 2, 3, 4}},
        {6, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // A stored blob whose goal array holds storedGoals elements.
        cliptest::StoredMuscleClip stored(false);
        stored.out.U32(0);
        stored.Xform();
        // Look-at position (3 floats) and look-at weight (4).
        stored.Zeros(7);
        stored.out.I32(c.storedGoals);
        for (int g = 0; g < c.storedGoals; ++g)
        {
            // One goal is 64 bytes: a transform of 10 floats, two weights, then a hint position of
            // 3 floats and its weight.
            stored.Xform();
            stored.out.Floats({static_cast<float>(g + 1), 0});
            stored.Zeros(4);
        }
        const std::vector<uint8_t> head = stored.out.bytes;
        // The rest of a default blob.
        BlobHolder defaults;
        const std::vector<uint8_t> whole = WriteBytes(defaults);
        // Length of a default holder up to the end of its goals: size word 4, root transform 40,
        // look-at values 28, goal count 4 and four goals of 64, together 332. Everything from
        // there on is appended behind the hand-made head. A field added before or inside the goals
        // changes this sum.
        const size_t defaultHead = 4 + 40 + 28 + 4 + 4 * 64;
        std::vector<uint8_t> bytes = head;
        bytes.insert(bytes.end(), whole.begin() + defaultHead, whole.end());

        // The tree-guided read needs the stored tree of this many goals: the
        // running code's tree describes arrays, so it fits any count.
        for (Reader reader : {kReadBinary, kReadTypeTree})
        {
            SCOPED_TRACE(std::string(ReaderName(reader)) + ", goals " + std::to_string(c.storedGoals));
            BlobHolder read;
            // The record is made beforehand so that the reader fills it in place. One created by
            // the reader would start with weight 0, and the 7s that show which goals were left
            // alone would be lost. The 16 is the alignment its SIMD members need.
            void* memory = read.allocator.Allocate(sizeof(ClipMuscleConstant), 16);
            read.blob = new (memory) ClipMuscleConstant();
            for (HumanGoal& goal : read.blob->m_DeltaPose.m_GoalArray)
                goal.m_WeightT = 7.0f;
            const ReadResult result = ReadAs(reader, bytes, bytes, read);
            ASSERT_FALSE(result.failed);
            EXPECT_EQ(bytes.size() - (reader == kReadTypeTree ? 2 : 0), result.endPosition);
            for (int g = 0; g < 4; ++g)
                EXPECT_EQ(c.expectedWeight[g], read.blob->m_DeltaPose.m_GoalArray[g].m_WeightT) << g;
            // Still in step after the array: the stop time is the default.
            EXPECT_EQ(1.0f, read.blob->m_StopTime);
        }
    }
}

TEST(Animation_MuscleClip, VersionOneDataLoopsWhenItLoopBlends)
{
    BlobHolder source;
    // The first write is only there to make the default record, so that its flags can be set
    // before the real write.
    WriteBytes(source);
    source.blob->m_LoopBlend = true;
    source.blob->m_LoopTime = false;
    const std::vector<uint8_t> bytes = WriteBytes(source);
    for (int16_t version : {1, 2})
    {
        TypeTree tree = HolderTree();
        const int node = cliptest::FindNode(tree, "m_MuscleClip");
        ASSERT_GE(node, 0);
        EXPECT_EQ(2, tree.Nodes()[node].m_Version);
        // Only the version in the tree changes; the bytes are the same for both rounds. Version 1
        // therefore takes m_LoopTime from m_LoopBlend and gives true, version 2 keeps the stored
        // false.
        tree.Nodes()[node].m_Version = version;
        BlobHolder read;
        ASSERT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
        EXPECT_TRUE(read.blob->m_LoopBlend);
        EXPECT_EQ(version == 1, read.blob->m_LoopTime) << version;
    }
}

TEST(Animation_MuscleClip, TypeTreeDescribesTheRecords)
{
    const TypeTree tree = HolderTree();
    struct Expected
    {
        const char* name;
        const char* type;
    };
    for (const Expected& e : {Expected{"m_MuscleClipSize", "unsigned int"}, Expected{"m_MuscleClip", "ClipMuscleConstant"},
                              Expected{"m_DeltaPose", "HumanPose"}, Expected{"m_GoalArray", "staticvector"},
                              Expected{"m_Clip", "OffsetPtr"}, Expected{"m_StreamedClip", "StreamedClip"},
                              Expected{"m_Binding", "OffsetPtr"}, Expected{"m_ValueArray", "vector"},
                              Expected{"m_IndexArray", "staticvector"}, Expected{"m_ValueArrayDelta", "vector"},
                              Expected{"m_HeightFromFeet", "bool"}, Expected{"m_TDoFArray", "staticvector"}})
    {
        const int index = cliptest::FindNode(tree, e.name);
        ASSERT_GE(index, 0) << e.name;
        EXPECT_STREQ(e.type, tree.GetString(tree.Nodes()[index].m_TypeStrOffset)) << e.name;
    }
    // The pointee of an OffsetPtr is its one child "data".
    const int clip = cliptest::FindNode(tree, "m_Clip");
    // Nodes are listed depth first, so the first child directly follows its parent at clip + 1.
    EXPECT_STREQ("data", tree.GetString(tree.Nodes()[clip + 1].m_NameStrOffset));
    EXPECT_STREQ("Clip", tree.GetString(tree.Nodes()[clip + 1].m_TypeStrOffset));
    // The record aligns after its last flag.
    const int last = cliptest::FindNode(tree, "m_HeightFromFeet");
    EXPECT_NE(0u, tree.Nodes()[last].m_MetaFlag & 0x4000u);
}

TEST(Animation_MuscleClip, ImpossibleStoredCountsFailTheReadBeforeAllocating)
{
    const std::vector<uint8_t> good = WithSize(0, cliptest::SmallStoredBlob(false), false);
    // The dense sample count sits after the pose, three start transforms,
    // the speed, the streamed store and the dense header.
    const size_t poseBytes = 40 + 28 + 4 + 4 * 64 + 2 * (40 + 4 + 80 + 16) + 4 + 208 + 4 + 84;
    // 4 + 908 + 120 + 12 + 8 + 16 = 1068. The 8 is an empty streamed store (element count and
    // curve count), the 16 the four dense fields ahead of the samples.
    const size_t denseCount = 4 + poseBytes + 3 * 40 + 12 + 8 + 16;
    // Proves the offset before it is used: if the layout changes, this stops the test instead of
    // letting it overwrite some other word.
    ASSERT_EQ(2, StoredAt<int32_t>(good, denseCount));
    // A negative count; one whose size in bytes, times 4, no longer fits 32 bits; and 16,777,216
    // floats, which is a reasonable number by itself but asks for 64 MB that the stored bytes do
    // not hold.
    for (int32_t count : {-1, 0x7fffffff, 1 << 24})
    {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + denseCount, &count, 4);
        BlobHolder read;
        EXPECT_TRUE(ReadBytes<BinaryReadTransfer>(bytes, read).failed) << count;
        EXPECT_LE(read.allocator.GetBlockCount(), 2u);
    }
}

TEST(Animation_MuscleClip, ValidationNamesWhatDoesNotFit)
{
    const std::vector<uint8_t> bytes = WithSize(0, cliptest::SmallStoredBlob(false), false);
    struct Case
    {
        const char* what;
        void (*edit)(ClipMuscleConstant&);
        bool valid;
    };
    // The stored blob has two curves, two deltas and two dense samples over two frames. Index 1 is
    // thus the last that fits and 2 the first that does not; -1 means no curve, so -2 is the first
    // bad negative. Deltas may be left out entirely, but a partial set is refused.
    const Case cases[] = {
        {"as stored", [](ClipMuscleConstant&) {}, true},
        {"index past the curves", [](ClipMuscleConstant& b) { b.m_IndexArray[50] = 2; }, false},
        {"negative index", [](ClipMuscleConstant& b) { b.m_IndexArray[0] = -2; }, false},
        {"last curve", [](ClipMuscleConstant& b) { b.m_IndexArray[0] = 1; }, true},
        {"short deltas", [](ClipMuscleConstant& b) { b.m_ValueArrayDelta.size = 1; }, false},
        {"no deltas", [](ClipMuscleConstant& b) { b.m_ValueArrayDelta.size = 0; }, true},
        {"dense frames past the samples", [](ClipMuscleConstant& b) { b.m_Clip->m_DenseClip.m_FrameCount = 3; }, false},
        {"negative frames", [](ClipMuscleConstant& b) { b.m_Clip->m_DenseClip.m_FrameCount = -1; }, false},
        // Curve counts that no stored word backs: a sampler would ask for
        // gigabytes.
        {"dense curves without frames",
         [](ClipMuscleConstant& b) {
             // With no frames, frames times curves is 0 and would fit any sample array, so the
             // curve count needs a bound of its own.
             b.m_Clip->m_DenseClip.m_FrameCount = 0;
             b.m_Clip->m_DenseClip.m_CurveCount = 1900000000u;
             // Without deltas, their count cannot be what fails, which leaves the dense store as
             // the reason.
             b.m_ValueArrayDelta.size = 0;
         },
         false},
        {"dense curves past the samples of one frame",
         [](ClipMuscleConstant& b) {
             b.m_Clip->m_DenseClip.m_FrameCount = 0;
             // Even with no frames, the samples must cover one frame of all curves: 3 curves
             // against 2 samples do not fit.
             b.m_Clip->m_DenseClip.m_CurveCount = 3;
             b.m_ValueArrayDelta.size = 0;
         },
         false},
        {"dense curves on one frame's samples",
         [](ClipMuscleConstant& b) {
             // The exact fit: 1 frame of 2 curves uses both samples. The clip now has three curves
             // with the constant one, so the two stored deltas would no longer match and are
             // dropped.
             b.m_Clip->m_DenseClip.m_FrameCount = 1;
             b.m_Clip->m_DenseClip.m_CurveCount = 2;
             b.m_ValueArrayDelta.size = 0;
         },
         true},
    };
    for (const Case& c : cases)
    {
        BlobHolder read;
        // Each case edits a freshly read record, so no edit carries over into the next.
        ASSERT_FALSE(ReadBytes<BinaryReadTransfer>(bytes, read).failed);
        c.edit(*read.blob);
        EXPECT_EQ(c.valid, ValidateMuscleClip(*read.blob) == nullptr) << c.what;
    }
}

TEST(Animation_MuscleClip, SlotsWithoutCurvesReadAsTheIdentity)
{
    for (int32_t slot = 0; slot < kIndexArraySlots; ++slot)
    {
        // The first 42 slots are six groups of seven, each ending in the w of a rotation: 7 * k +
        // 6 for k from 0 to 5. A w of 0 there would make the rotation an all-zero quaternion
        // instead of the identity.
        const bool rotationW = slot == 6 || slot == 13 || slot == 20 || slot == 27 || slot == 34 || slot == 41;
        EXPECT_EQ(rotationW ? 1.0f : 0.0f, DefaultSlotValue(slot)) << slot;
    }
}

TEST(Animation_MuscleClip, HumanNameListsAreBuiltAndFreed)
{
    size_t count = 0;
    // The lists are shared by the whole process, so the test starts from a known state whether or
    // not they were built earlier.
    FreeHumanNameLists();
    EXPECT_EQ(nullptr, GetMuscleNames(count));
    EXPECT_EQ(0u, count);
    BuildHumanNameLists();
    const char* const* muscles = GetMuscleNames(count);
    ASSERT_EQ(92u, count);
    // The checks sit on the seams between groups: body 0-51, left hand 52-71, right hand 72-91. A
    // hand has four entries per finger, so 57 is the second entry of the second finger (52 + 4 +
    // 1).
    EXPECT_STREQ("Spine Front-Back", muscles[0]);
    EXPECT_STREQ("Right Hand In-Out", muscles[51]);
    EXPECT_STREQ("Left Thumb 1 Stretched", muscles[52]);
    EXPECT_STREQ("Left Index Spread", muscles[57]);
    EXPECT_STREQ("Right Thumb 1 Stretched", muscles[72]);
    EXPECT_STREQ("Right Little 3 Stretched", muscles[91]);
    const char* const* bones = GetBoneNames(count);
    ASSERT_EQ(54u, count);
    // Body bones are 0-23, left fingers 24-38 and right fingers 39-53, three bones to a finger: 28
    // is the middle bone of the left index finger (24 + 3 + 1).
    EXPECT_STREQ("Hips", bones[0]);
    EXPECT_STREQ("Jaw", bones[23]);
    EXPECT_STREQ("Left Thumb Proximal", bones[24]);
    EXPECT_STREQ("Left Index Intermediate", bones[28]);
    EXPECT_STREQ("Right Little Distal", bones[53]);
    FreeHumanNameLists();
    EXPECT_EQ(nullptr, GetBoneNames(count));
}
