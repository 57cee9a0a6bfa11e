// The clip curve records: their stored bytes written by hand in both byte
// orders, every reader, tree-guided reads of older layouts, and the packing
// of compressed rotation curves checked against worked examples.
#include "Runtime/Animation/Clips/ClipCurveRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Animation/Clips/Testing/StoredBytes.h"

using namespace animtest;
using namespace serializetest;

namespace
{
// Hand-written stored forms. Each takes a builder of either byte order.
void StoreFloatKeys(StoredBytes& stored, const AnimationCurve& curve)
{
    // A key takes 16 bytes. The wrap modes and the rotation order follow the keys, 12 bytes for
    // the whole curve and not for each key.
    stored.I32(curve.GetKeyCount());
    for (const Keyframe& key : curve.GetKeys())
        stored.Floats({key.time, key.value, key.inSlope, key.outSlope});
    stored.I32(curve.GetPreInfinity()).I32(curve.GetPostInfinity()).I32(curve.GetRotationOrder());
}

// A key takes 40 bytes: the time and three vectors of 12. The pointer list fixes the order as
// value, in-slope, out-slope.
void StoreVector3Curve(StoredBytes& stored, const Vector3Curve& record)
{
    stored.I32(record.curve.GetKeyCount());
    for (const KeyframeTpl<Vector3f>& key : record.curve.GetKeys())
    {
        stored.F32(key.time);
        for (const Vector3f* v : {&key.value, &key.inSlope, &key.outSlope})
            stored.Floats({v->x, v->y, v->z});
    }
    stored.I32(record.curve.GetPreInfinity()).I32(record.curve.GetPostInfinity()).I32(record.curve.GetRotationOrder());
    stored.String(record.path.c_str());
}

// Laid out like the vector curve but with four lanes in each value and slope, so a key takes 4 + 3
// * 16 = 52 bytes.
void StoreQuaternionCurve(StoredBytes& stored, const QuaternionCurve& record)
{
    stored.I32(record.curve.GetKeyCount());
    for (const KeyframeTpl<Quaternionf>& key : record.curve.GetKeys())
    {
        stored.F32(key.time);
        for (const Quaternionf* q : {&key.value, &key.inSlope, &key.outSlope})
            stored.Floats({q->x, q->y, q->z, q->w});
    }
    stored.I32(record.curve.GetPreInfinity()).I32(record.curve.GetPostInfinity()).I32(record.curve.GetRotationOrder());
    stored.String(record.path.c_str());
}

// These tests expect the instance ID itself in the file ID's place and 0 as the path ID, 12 bytes
// together.
void StoreScript(StoredBytes& stored, const ClipCurveScript& script)
{
    stored.I32(script.instanceID).I64(0);
}

// The attribute goes before the path here; the record declared further down as an older layout has
// the path first.
void StoreFloatCurve(StoredBytes& stored, const FloatCurve& record)
{
    StoreFloatKeys(stored, record.curve);
    stored.String(record.attribute.c_str()).String(record.path.c_str()).I32(record.classID);
    StoreScript(stored, record.script);
}

void StorePPtrCurve(StoredBytes& stored, const PPtrCurve& record)
{
    stored.I32(static_cast<int32_t>(record.curve.size()));
    // 16 bytes a key, the size that the binary readers multiply the stored count by.
    for (const PPtrKeyframe& key : record.curve)
        stored.F32(key.time).I32(key.value.GetInstanceID()).I64(0);
    stored.String(record.attribute.c_str()).String(record.path.c_str()).I32(record.classID);
    StoreScript(stored, record.script);
}

// The bytes go in one at a time, so they are the same in both byte orders; just the count before
// them is swapped.
void StorePackedBytes(StoredBytes& stored, const PackedBitVector& vector)
{
    stored.I32(static_cast<int32_t>(vector.m_Data.size()));
    for (uint8_t byte : vector.m_Data)
        stored.U8(byte);
    stored.Align();
}

// The rotations get no bit size, and the range and start belong to the slopes alone. The alignment
// after each bit size fills its one byte up to four.
void StoreCompressedCurve(StoredBytes& stored, const CompressedAnimationCurve& record)
{
    stored.String(record.m_Path.c_str());
    stored.U32(record.m_Times.m_NumItems);
    StorePackedBytes(stored, record.m_Times);
    stored.U8(record.m_Times.m_BitSize).Align();
    stored.U32(record.m_Values.m_NumItems);
    StorePackedBytes(stored, record.m_Values);
    stored.U32(record.m_Slopes.m_NumItems).F32(record.m_Slopes.m_Range).F32(record.m_Slopes.m_Start);
    StorePackedBytes(stored, record.m_Slopes);
    stored.U8(record.m_Slopes.m_BitSize).Align();
    stored.I32(record.m_PreInfinity).I32(record.m_PostInfinity);
}

// Builds a curve of identity rotations at the given times; an empty list gives a curve without
// keys.
QuaternionCurve RotationCurve(std::initializer_list<float> times)
{
    QuaternionCurve record;
    record.path = "Root/Arm";
    dynamic_array<KeyframeTpl<Quaternionf>> keys(kMemTempAlloc);
    for (float time : times)
    {
        KeyframeTpl<Quaternionf> key(time, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
        // The slopes are set to zero on both sides, since equal in- and out-slopes are what the
        // tests of the shorter slope form depend on.
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        keys.push_back(key);
    }
    record.curve.Assign(keys.begin(), keys.end());
    return record;
}

// The first key gets just an out-slope and the second just an in-slope, so swapping the two in a
// transfer routine changes the bytes. The two wrap modes differ for the same reason.
Vector3Curve SampleVector3Curve()
{
    Vector3Curve record;
    KeyframeTpl<Vector3f> keys[2] = {{0.25f, Vector3f(1, 2, 3)}, {1.5f, Vector3f(-1, -2, -3)}};
    keys[0].outSlope = Vector3f(4, 5, 6);
    keys[1].inSlope = Vector3f(7, 8, 9);
    record.curve.Assign(keys, keys + 2);
    record.curve.SetPostInfinity(kWrapRepeat);
    record.path = "Hips/Spine";
    return record;
}

// The class ID and the script ID are set to values other than the defaults. The test of the older
// layout relies on them to tell a kept field from one that was reset.
FloatCurve SampleFloatCurve()
{
    FloatCurve record;
    Keyframe keys[2] = {{0.0f, 1.0f}, {2.0f, 0.5f}};
    record.curve.Assign(keys, keys + 2);
    record.attribute = "m_Color.a";
    record.path = "Body";
    record.classID = 212;
    record.script.instanceID = 77;
    return record;
}

// Three keys at 0, 0.5 and 1 with instance IDs 1000, 1002 and 1004, so an exchanged or repeated
// key shows in the bytes.
PPtrCurve SamplePPtrCurve()
{
    PPtrCurve record;
    for (int i = 0; i < 3; ++i)
    {
        PPtrKeyframe key;
        key.time = 0.5f * static_cast<float>(i);
        key.value.SetInstanceID(1000 + 2 * i);
        record.curve.push_back(key);
    }
    record.attribute = "m_Sprite";
    record.path = "";
    record.classID = 212;
    return record;
}

// The times 0, 0.5 and 1 are the ones whose packed bits the golden test spells out.
CompressedAnimationCurve SampleCompressedCurve()
{
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(compressed, RotationCurve({0.0f, 0.5f, 1.0f}));
    return compressed;
}

// Writes the record and reads it back through all four readers from the
// hand-written bytes; each read must write the same bytes again.
template<class Record, class Store>
void CheckRecordThroughEveryReader(Record& source, Store store, const char* name)
{
    // The same store routine fills both builders; the flag makes the second one use the other byte
    // order.
    StoredBytes little;
    store(little, source);
    StoredBytes big(true);
    store(big, source);
    const std::vector<uint8_t> written = WriteBytes(source);
    // Comparing the writer with hand-made bytes comes first. A round trip alone would also pass if
    // reading and writing shared the same mistake.
    EXPECT_EQ(little.bytes, written) << name;
    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        const std::string context = std::string(name) + ", " + ReaderName(reader);
        // Starts with default values for each reader, so nothing left by the previous one can hide
        // a field that was not read.
        Record read;
        const ReadResult result = ReadAs(reader, little.bytes, big.bytes, read);
        EXPECT_FALSE(result.failed) << context;
        // The tree-guided readers stop after the last value, before padding.
        if (reader == kReadBinary || reader == kReadSwapped)
            EXPECT_EQ(little.bytes.size(), result.endPosition) << context;
        // Records are compared through their written bytes, which spares them an equality operator
        // and covers each stored field.
        EXPECT_EQ(little.bytes, WriteBytes(read)) << context;
    }
}

// The meshes' records take their routines through SerializeTraits: a field
// view makes them readable like the others.
struct QuaternionCurveView
{
    // Held by value, so that a default-made view owns an empty record to read into.
    QuaternionCurve record;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferQuaternionCurve(transfer, record);
    }
};

struct CompressedCurveView
{
    // Also a plain value; the golden test fills it directly from the sample.
    CompressedAnimationCurve record;
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferCompressedAnimationCurve(transfer, record);
    }
};
}  // namespace

TEST(Animation_ClipCurveRecords, Vector3CurveGoldenBytes)
{
    Vector3Curve record = SampleVector3Curve();
    StoredBytes golden;
    golden.I32(2);
    // After the time come value, in-slope and out-slope: the first key has its zeros in the
    // middle, the second at the end.
    golden.Floats({0.25f, 1, 2, 3, 0, 0, 0, 4, 5, 6});
    golden.Floats({1.5f, -1, -2, -3, 7, 8, 9, 0, 0, 0});
    golden.I32(kWrapClamp).I32(kWrapRepeat).I32(4);
    golden.I32(10).Raw({'H', 'i', 'p', 's', '/', 'S', 'p', 'i', 'n', 'e', 0, 0});
    // The count takes 4 bytes, two keys of 40 take 80, the wrap modes and rotation order 12, the
    // path's length 4 and its 10 characters with padding 12.
    ASSERT_EQ(4u + 80 + 12 + 4 + 12, golden.bytes.size());
    EXPECT_EQ(golden.bytes, WriteBytes(record));
}

TEST(Animation_ClipCurveRecords, CompressedCurveGoldenBytes)
{
    CompressedCurveView view{SampleCompressedCurve()};
    StoredBytes golden;
    // Eight characters end on a multiple of four, so no padding follows. For the times, the first
    // value sits in the lowest bits: 0 + (50 << 6) + (50 << 12) = 0x32C80, stored as 80, 2C, 03
    // and one padding byte.
    golden.I32(8).Raw({'R', 'o', 'o', 't', '/', 'A', 'r', 'm'});
    // m_Times: 0, 50, 50 in 6 bits each.
    golden.U32(3).I32(3).Raw({0x80, 0x2C, 0x03, 0}).Raw({6, 0, 0, 0});
    // m_Values: three identity rotations: index 3, x 255 of 511, y and z
    // 511 of 1023.
    golden.U32(3).I32(12).U32(0x7FDFF7FBu).U32(0x7FDFF7FBu).U32(0x7FDFF7FBu);
    // m_Slopes: twelve zero slopes (in and out agree): no range, no bits.
    golden.U32(12).F32(0.0f).F32(0.0f).I32(0).Raw({0, 0, 0, 0});
    // The wrap modes close the record; no rotation order is stored for a compressed curve.
    golden.I32(kWrapClamp).I32(kWrapClamp);
    EXPECT_EQ(golden.bytes, WriteBytes(view));

    // Read back and unpacked: the times, the rotations within their
    // quantisation, the path.
    CompressedCurveView read;
    EXPECT_FALSE(ReadBytes<BinaryReadTransfer>(golden.bytes, read).failed);
    QuaternionCurve unpacked;
    ASSERT_TRUE(DecompressQuaternionCurve(read.record, unpacked));
    ASSERT_EQ(3, unpacked.curve.GetKeyCount());
    EXPECT_STREQ("Root/Arm", unpacked.path.c_str());
    for (int i = 0; i < 3; ++i)
    {
        // Exact equality holds because the times are whole hundredths: 0, 50 and 100.
        EXPECT_EQ(0.5f * static_cast<float>(i), unpacked.curve.GetKey(i).time);
        EXPECT_NEAR(1.0f, unpacked.curve.GetKey(i).value.w, 1e-5f);
        // Zero has no code of its own in 9 bits: 255 of 511 over the range -1 to 1 is about
        // -0.00196, which lies just within this tolerance.
        EXPECT_NEAR(0.0f, unpacked.curve.GetKey(i).value.x, 2e-3f);
    }
}

TEST(Animation_ClipCurveRecords, EveryRecordRoundTripsThroughEveryReader)
{
    Vector3Curve vector3 = SampleVector3Curve();
    CheckRecordThroughEveryReader(vector3, &StoreVector3Curve, "Vector3Curve");
    FloatCurve floatCurve = SampleFloatCurve();
    CheckRecordThroughEveryReader(floatCurve, &StoreFloatCurve, "FloatCurve");
    PPtrCurve pptrCurve = SamplePPtrCurve();
    CheckRecordThroughEveryReader(pptrCurve, &StorePPtrCurve, "PPtrCurve");
    // A negative time is fine here, since this curve is stored as it is; compressing it would
    // shift it to start at 0.
    QuaternionCurveView rotation{RotationCurve({-1.0f, 0.0f, 0.25f})};
    // The lambda unwraps the view, so that the store routine can work on the plain record.
    CheckRecordThroughEveryReader(
        rotation, [](StoredBytes& stored, const QuaternionCurveView& view) { StoreQuaternionCurve(stored, view.record); },
        "QuaternionCurve");
    CompressedCurveView compressed{SampleCompressedCurve()};
    CheckRecordThroughEveryReader(
        compressed, [](StoredBytes& stored, const CompressedCurveView& view) { StoreCompressedCurve(stored, view.record); },
        "CompressedAnimationCurve");
}

TEST(Animation_ClipCurveRecords, NewElementsStartEmpty)
{
    // The outer arrays use another label than the one expected of the curves inside. The checks
    // below thereby show that a curve's label comes from its own initializer and not from the
    // array that holds it.
    dynamic_array<FloatCurve> floats(kMemAnimation);
    floats.resize_initialized(1);
    dynamic_array<PPtrCurve> pptrs(kMemAnimation);
    pptrs.resize_initialized(1);
    dynamic_array<Vector3Curve> vectors(kMemAnimation);
    vectors.resize_initialized(1);
    const FloatCurve& f = floats[0];
    EXPECT_EQ(0, f.curve.GetKeyCount());
    EXPECT_EQ(kWrapClamp, f.curve.GetPreInfinity());
    EXPECT_EQ(kWrapClamp, f.curve.GetPostInfinity());
    // Expected as 4 and not 0, so an element that was merely zeroed would fail here.
    EXPECT_EQ(4, f.curve.GetRotationOrder());
    EXPECT_EQ(kMemDynamicArray, f.curve.GetKeys().get_memory_label());
    EXPECT_EQ(std::numeric_limits<float>::infinity(), f.curve.GetCache().time);
    EXPECT_TRUE(f.attribute.empty());
    EXPECT_TRUE(f.path.empty());
    EXPECT_EQ(0, f.classID);
    EXPECT_EQ(kInstanceIDNone, f.script.instanceID);
    EXPECT_EQ(0u, pptrs[0].curve.size());
    EXPECT_EQ(kMemDynamicArray, pptrs[0].curve.get_memory_label());
    EXPECT_EQ(0, pptrs[0].classID);
    EXPECT_EQ(kInstanceIDNone, pptrs[0].script.instanceID);
    EXPECT_EQ(4, vectors[0].curve.GetRotationOrder());
    EXPECT_EQ(kMemDynamicArray, vectors[0].curve.GetKeys().get_memory_label());
    EXPECT_TRUE(vectors[0].path.empty());
    // The meshes' own curve type has to start out the same way when a clip's array grows.
    dynamic_array<QuaternionCurve> rotations(kMemAnimation);
    rotations.resize_initialized(1);
    EXPECT_EQ(0, rotations[0].curve.GetKeyCount());
    EXPECT_EQ(kWrapClamp, rotations[0].curve.GetPostInfinity());
    EXPECT_EQ(4, rotations[0].curve.GetRotationOrder());
    EXPECT_EQ(kMemDynamicArray, rotations[0].curve.GetKeys().get_memory_label());
    EXPECT_TRUE(rotations[0].path.empty());
}

TEST(Animation_ClipCurveRecords, CompressedCurveTypeTreeAlignsAfterBytesAndBitSizes)
{
    // An empty record is enough, as the tree describes the fields and not their contents.
    CompressedCurveView view;
    TypeTree tree;
    BuildTypeTree(view, tree);
    // Level-2 fields of the three packed arrays, in order, with whether
    // the stream aligns after them.
    std::vector<std::string> fields;
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    for (const TypeTreeNode& node : nodes)
    {
        // Level 1 holds the record's own fields; the leading bar marks where one ends and the next
        // begins in the flat list.
        if (node.m_Level == 1)
            fields.push_back(std::string("|") + tree.GetString(node.m_NameStrOffset) + ":" +
                             tree.GetString(node.m_TypeStrOffset));
        // The children of the path string are left out. A level-2 node comes after its level-1
        // parent, so the list is not empty when back() is called.
        if (node.m_Level == 2 && fields.back() != "|m_Path:string")
            fields.push_back(std::string(tree.GetString(node.m_NameStrOffset)) +
                             ((node.m_MetaFlag & kAlignBytesFlag) != 0 ? "+align" : ""));
    }
    // m_Values has no m_BitSize, and its two alignments in a row show as a single mark on m_Data.
    const std::vector<std::string> expected = {
        "|m_Path:string",
        "|m_Times:PackedBitVector", "m_NumItems", "m_Data+align", "m_BitSize+align",
        "|m_Values:PackedBitVector", "m_NumItems", "m_Data+align",
        "|m_Slopes:PackedBitVector", "m_NumItems", "m_Range", "m_Start", "m_Data+align", "m_BitSize+align",
        "|m_PreInfinity:int", "|m_PostInfinity:int"};
    EXPECT_EQ(expected, fields);
}

namespace
{
// An older FloatCurve: no class ID or script, the path stored first.
struct OlderFloatCurve
{
    SmallString path{kMemTempAlloc};
    AnimationCurve curve{kMemTempAlloc};
    SmallString attribute{kMemTempAlloc};

    // Carries the same type name as the current record, so the tree looks like one written for a
    // FloatCurve.
    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Same field names, other order: a reader that went by position would take the path for
        // the curve.
        transfer.Transfer(path, "path");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
    }
};
}  // namespace

TEST(Animation_ClipCurveRecords, TreeGuidedReadKeepsFieldsMissingFromTheData)
{
    OlderFloatCurve older;
    older.path = "Legs";
    older.attribute = "m_Enabled";
    older.curve.AddKey(Keyframe(1.0f, 1.0f));
    TypeTree tree;
    BuildTypeTree(older, tree);
    // Filled before the read on purpose. Fields found in the tree must replace the sample's
    // values, and those not found must survive.
    FloatCurve read = SampleFloatCurve();
    EXPECT_FALSE(ReadWithTypeTree(tree, WriteBytes(older), read).failed);
    EXPECT_STREQ("Legs", read.path.c_str());
    EXPECT_STREQ("m_Enabled", read.attribute.c_str());
    // One key, not three: the stored curve replaces the two sample keys and is not added to them.
    ASSERT_EQ(1, read.curve.GetKeyCount());
    EXPECT_EQ(1.0f, read.curve.GetKey(0).time);
    // Neither field is in the older tree, so both still have the sample's values.
    EXPECT_EQ(212, read.classID);
    EXPECT_EQ(77, read.script.instanceID);
}

TEST(Animation_ClipCurveRecords, PPtrKeyCountMustFitWholeStoredKeys)
{
    // Two keys stored (16 bytes each) and 24 bytes after them: four keys
    // counted would need 64.
    StoredBytes stored;
    stored.I32(4);
    for (int i = 0; i < 2; ++i)
        stored.F32(0.0f).I32(5).I64(0);
    // Two empty strings, the class ID and the script: 4 + 4 + 4 + 12 = 24 bytes. With the keys' 32
    // that makes 56, less than the 64 needed.
    stored.String("").String("").I32(0).I32(0).I64(0);
    PPtrCurve read = SamplePPtrCurve();
    EXPECT_TRUE(ReadBytes<BinaryReadTransfer>(stored.bytes, read).failed);
    // The sample brought three keys along; a refused count must drop them too.
    EXPECT_EQ(0u, read.curve.size());
}

TEST(Animation_ClipCurveRecords, CompressedRotationsFollowTheWorkedExamples)
{
    // Times 0, 0.5, 1: differences 0, 50, 50 in 6 bits; back as 0, 0.5, 1.
    CompressedAnimationCurve even;
    // Times are packed as differences in hundredths of a second, so 0.5 becomes 50.
    CompressQuaternionCurve(even, RotationCurve({0.0f, 0.5f, 1.0f}));
    uint32_t deltas[3] = {};
    ASSERT_TRUE(even.m_Times.UnpackInts(deltas));
    EXPECT_EQ(0u, deltas[0]);
    EXPECT_EQ(50u, deltas[1]);
    EXPECT_EQ(50u, deltas[2]);
    // 50 is below 64, so 6 bits hold the largest difference.
    EXPECT_EQ(6, even.m_Times.m_BitSize);

    // Keys before 0 come back shifted to start at 0.
    CompressedAnimationCurve early;
    CompressQuaternionCurve(early, RotationCurve({-1.0f, 0.0f, 1.0f}));
    QuaternionCurve shifted;
    ASSERT_TRUE(DecompressQuaternionCurve(early, shifted));
    ASSERT_EQ(3, shifted.curve.GetKeyCount());
    // The start is lost but the spacing stays: -1, 0 and 1 come back as 0, 1 and 2.
    EXPECT_EQ(0.0f, shifted.curve.GetKey(0).time);
    EXPECT_EQ(1.0f, shifted.curve.GetKey(1).time);
    EXPECT_EQ(2.0f, shifted.curve.GetKey(2).time);

    // Equal in- and out-slopes: 4n slope values, all equal: no range, no
    // bits, no bytes, each unpacked slope the start.
    EXPECT_EQ(12u, even.m_Slopes.m_NumItems);
    EXPECT_EQ(0.0f, even.m_Slopes.m_Range);
    EXPECT_EQ(0, even.m_Slopes.m_BitSize);
    EXPECT_EQ(0u, even.m_Slopes.m_Data.size());
    // One key whose out-slope differs: 8n.
    QuaternionCurve differing = RotationCurve({0.0f, 1.0f});
    dynamic_array<KeyframeTpl<Quaternionf>> keys(kMemTempAlloc);
    keys.assign(differing.curve.GetKeys().begin(), differing.curve.GetKeys().end());
    // A single differing component is enough to make the whole curve store both sides.
    keys[1].outSlope.y = 0.5f;
    differing.curve.Assign(keys.begin(), keys.end());
    CompressedAnimationCurve eight;
    CompressQuaternionCurve(eight, differing);
    // Two keys with four in-slope and four out-slope components each make 16 values.
    EXPECT_EQ(16u, eight.m_Slopes.m_NumItems);
    QuaternionCurve back;
    ASSERT_TRUE(DecompressQuaternionCurve(eight, back));
    // Exact, because 0 and 0.5 are the two ends of the packed range and lose nothing to rounding.
    EXPECT_EQ(0.5f, back.curve.GetKey(1).outSlope.y);
    EXPECT_EQ(0.0f, back.curve.GetKey(1).inSlope.y);

    // The identity packs with index 3 and a clear sign bit.
    EXPECT_EQ(3, even.m_Values.m_Data[0] & 7);

    // |x| == |y| above |z| and |w|: x is the largest (index 0).
    PackedBitVector tie;
    const float tieQuaternion[4] = {-0.6f, 0.6f, 0.3f, 0.2f};
    tie.PackQuats(tieQuaternion, 1);
    // The low two bits are the index, 0 for x, and the third is the sign bit, worth 4. It is set
    // because the largest component is negative.
    EXPECT_EQ(4, tie.m_Data[0] & 7);

    // An empty curve: packed arrays of no items and no bytes; the slopes
    // keep the start values of the range search.
    CompressedAnimationCurve empty;
    CompressQuaternionCurve(empty, RotationCurve({}));
    EXPECT_EQ(0u, empty.m_Times.m_NumItems);
    EXPECT_EQ(0u, empty.m_Values.m_Data.size());
    EXPECT_EQ(0u, empty.m_Slopes.m_Data.size());
    // The range is the largest value found minus the smallest. With no values these are still
    // minus and plus infinity, which gives minus infinity.
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), empty.m_Slopes.m_Range);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), empty.m_Slopes.m_Start);
    EXPECT_EQ(6, empty.m_Slopes.m_BitSize);
    // Has a key to begin with, so a count of 0 afterwards shows that unpacking an empty curve
    // succeeds and replaces what was there.
    QuaternionCurve emptyBack = RotationCurve({0.0f});
    ASSERT_TRUE(DecompressQuaternionCurve(empty, emptyBack));
    EXPECT_EQ(0, emptyBack.curve.GetKeyCount());

    // 3, 4, 7: 3 bits each, 9 bits in 2 bytes.
    PackedBitVector ints;
    const uint32_t values[3] = {3, 4, 7};
    ints.PackInts(values, 3);
    // The largest value, 7, sets the width for all three.
    EXPECT_EQ(3, ints.m_BitSize);
    EXPECT_EQ(2u, ints.m_Data.size());
}

TEST(Animation_ClipCurveRecords, StoredPackedArraysThatDoNotHoldTheirValuesAreRefused)
{
    struct Case
    {
        const char* name;
        uint8_t timeBits;
        size_t timeBytes;
        size_t valueBytes;
    };
    // Each row breaks one thing. Three 33-bit times need 99 bits, which 13 bytes hold, and three
    // of 255 bits fit in 96 bytes, so there it is the width alone that is refused. At 6 bits the
    // 18 bits need 3 bytes, and three rotations need 12.
    const Case cases[] = {
        {"bit size 33", 33, 13, 12},
        {"bit size 255", 255, 96, 12},
        {"times one byte short", 6, 2, 12},
        {"rotations one byte short", 6, 3, 11},
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve record = SampleCompressedCurve();
        record.m_Times.m_BitSize = c.timeBits;
        record.m_Times.m_Data.resize_initialized(c.timeBytes, 0xFF);
        record.m_Values.m_Data.resize_initialized(c.valueBytes, 0xFF);
        // The key at 5 is a marker: a refused record must leave the destination curve as it was,
        // not empty or half filled.
        QuaternionCurve destination = RotationCurve({5.0f});
        EXPECT_FALSE(DecompressQuaternionCurve(record, destination)) << c.name;
        ASSERT_EQ(1, destination.curve.GetKeyCount()) << c.name;
        EXPECT_EQ(5.0f, destination.curve.GetKey(0).time) << c.name;
        uint32_t unpacked[3] = {};
        // Unpacking the times by themselves fails too, except in the last row, where the times are
        // intact and the rotations are short.
        if (c.timeBits > 32 || c.timeBytes < 3)
            EXPECT_FALSE(record.m_Times.UnpackInts(unpacked)) << c.name;
    }
}

TEST(Animation_ClipCurveRecords, ValuesThatAreNotNumbersPackToDefinedBits)
{
    // A time that is not a number counts as 0, one beyond 32 bits of
    // hundredths as the largest; a rotation component that is not a number
    // packs as -1.
    QuaternionCurve record = RotationCurve({0.0f, 1.0f});
    dynamic_array<KeyframeTpl<Quaternionf>> keys(kMemTempAlloc);
    keys.assign(record.curve.GetKeys().begin(), record.curve.GetKeys().end());
    keys[0].time = std::numeric_limits<float>::quiet_NaN();
    // 1e9 seconds are 1e11 hundredths, more than 32 bits can count.
    keys[1].time = 1e9f;
    // w is the largest component and is left out of the packed value, so y is one of the three
    // that are stored.
    keys[1].value = Quaternionf(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f);
    record.curve.Assign(keys.begin(), keys.end());
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(compressed, record);
    uint32_t deltas[2] = {};
    ASSERT_TRUE(compressed.m_Times.UnpackInts(deltas));
    EXPECT_EQ(0u, deltas[0]);
    // The difference is taken from the first time, which counts as 0, so the second one stops at
    // the largest 32-bit value and does not wrap.
    EXPECT_EQ(0xFFFFFFFFu, deltas[1]);
    QuaternionCurve back;
    ASSERT_TRUE(DecompressQuaternionCurve(compressed, back));
    EXPECT_EQ(-1.0f, back.curve.GetKey(1).value.y);
    // y takes the whole unit length: the rebuilt w is 0, not a NaN.
    EXPECT_EQ(0.0f, back.curve.GetKey(1).value.w);
}
