// The stored form of AnimationCurve: hand-written bytes, every reader, the
// type tree, tolerant reads of other layouts and counts that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Animation/Clips/Testing/StoredBytes.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/FieldConversion.h"

using namespace animtest;
using namespace serializetest;

namespace
{
// Paired with ThreeKeyCurveBytes, which spells out the same curve as bytes; a changed key, mode or
// order here has to be changed there too. The middle key's slopes have opposite signs, so an
// exchange of inSlope and outSlope would show.
AnimationCurve ThreeKeyCurve()
{
    AnimationCurve curve;
    Keyframe keys[3];
    keys[0] = {0.0f, 1.0f};
    keys[1] = {0.5f, 2.0f};
    keys[2] = {1.0f, 4.0f};
    keys[1].inSlope = 3.0f;
    keys[1].outSlope = -3.0f;
    curve.Assign(keys, keys + 3);
    curve.SetPreInfinity(kWrapRepeat);
    curve.SetPostInfinity(kWrapPingPong);
    curve.SetRotationOrder(1);
    return curve;
}

// The hand-written little-endian form of ThreeKeyCurve.
std::vector<uint8_t> ThreeKeyCurveBytes()
{
    // Layout: key count, then time, value, inSlope and outSlope for each key, then pre-infinity,
    // post-infinity and rotation order. That makes 4 + 3 * 16 + 12 = 64 bytes.
    StoredBytes stored;
    stored.I32(3);
    stored.Floats({0.0f, 1.0f, 0.0f, 0.0f});
    stored.Floats({0.5f, 2.0f, 3.0f, -3.0f});
    stored.Floats({1.0f, 4.0f, 0.0f, 0.0f});
    stored.I32(kWrapRepeat).I32(kWrapPingPong).I32(1);
    return stored.bytes;
}

template<class T>
void ExpectSameCurve(const AnimationCurveTpl<T>& expected, const AnimationCurveTpl<T>& actual, const std::string& context)
{
    // A mismatch returns from this helper, so the memcmp below never runs past the shorter key
    // array. It does not end the calling test, which goes on with its next statement.
    ASSERT_EQ(expected.GetKeyCount(), actual.GetKeyCount()) << context;
    // Keys are compared as raw bytes, which is stricter than float equality: 0.0f and -0.0f would
    // differ. An empty curve skips the call, because memcmp must not be given a null pointer even
    // for zero bytes.
    if (expected.GetKeyCount() > 0)
        EXPECT_EQ(0, std::memcmp(expected.GetKeys().data(), actual.GetKeys().data(),
                                 sizeof(KeyframeTpl<T>) * static_cast<size_t>(expected.GetKeyCount())))
            << context;
    EXPECT_EQ(expected.GetPreInfinity(), actual.GetPreInfinity()) << context;
    EXPECT_EQ(expected.GetPostInfinity(), actual.GetPostInfinity()) << context;
    EXPECT_EQ(expected.GetRotationOrder(), actual.GetRotationOrder()) << context;
}

// An invalid cache is one with index 0 and time +infinity, a time that no finite evaluation time
// equals. The curve must not be evaluated between the read and this check, since evaluation fills
// a cache again.
template<class T>
void ExpectCachesInvalid(AnimationCurveTpl<T>& curve, const std::string& context)
{
    EXPECT_EQ(0, curve.GetCache().index) << context;
    EXPECT_EQ(std::numeric_limits<float>::infinity(), curve.GetCache().time) << context;
    EXPECT_EQ(0, curve.GetClampCache().index) << context;
    EXPECT_EQ(std::numeric_limits<float>::infinity(), curve.GetClampCache().time) << context;
}

// A curve with distinct components everywhere, so that a component read in
// the wrong place or left unswapped shows.
template<class T>
AnimationCurveTpl<T> NumberedCurve(int keyCount)
{
    AnimationCurveTpl<T> curve;
    dynamic_array<KeyframeTpl<T>> keys(kMemTempAlloc);
    // The keys hold no defined values until the loop below has overwritten every byte of each one.
    keys.resize_uninitialized(static_cast<size_t>(keyCount));
    float next = 1.0f;
    for (KeyframeTpl<T>& key : keys)
    {
        // Views a key as a flat row of floats: 4 for a float key, 10 for Vector3f, 13 for
        // Quaternionf. This holds only while a key consists of floats alone, without padding.
        float components[sizeof(KeyframeTpl<T>) / sizeof(float)];
        // The counter runs on across keys, so the components are 0.25, 0.5, 0.75 and so on without
        // repeats. With 20 quaternion keys the last is 260 * 0.25 = 65. Multiples of a quarter
        // this small are exact in a float, so comparing bytes is sound.
        for (float& component : components)
            component = next++ * 0.25f;
        std::memcpy(static_cast<void*>(&key), components, sizeof(key));
    }
    curve.Assign(keys.begin(), keys.end());
    // CountBeyondTheDataFailsTheReadAndLeavesNoKeys expects exactly these two modes and the order
    // 5 to survive a failed read, so change them together.
    curve.SetPreInfinity(kWrapRepeat);
    curve.SetPostInfinity(kWrapClamp);
    curve.SetRotationOrder(5);
    return curve;
}

// Writes the curve once and reads those bytes back in four ways, so each reader is held to the
// same input. A fresh curve per reader keeps the result of one from hiding a failure of the next.
template<class T>
void RoundTripThroughEveryReader(int keyCount)
{
    AnimationCurveTpl<T> source = NumberedCurve<T>(keyCount);
    const std::vector<uint8_t> bytes = WriteBytes(source);
    // The count, two modes and rotation order take 16 bytes whatever the key type. For 20
    // quaternion keys the total is 16 + 20 * 52 = 1056 bytes.
    ASSERT_EQ(16u + sizeof(KeyframeTpl<T>) * static_cast<size_t>(keyCount), bytes.size());
    // Swapping in 4-byte words gives the other byte order only because every stored field of a
    // curve is 4 bytes wide; a field of another width would need its own handling.
    const std::vector<uint8_t> big = SwapWords(bytes);
    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        const std::string context = std::string(ReaderName(reader)) + ", " + std::to_string(keyCount) + " keys of " +
                                    std::to_string(sizeof(KeyframeTpl<T>)) + " bytes";
        AnimationCurveTpl<T> read;
        const ReadResult result = ReadAs(reader, bytes, big, read);
        EXPECT_FALSE(result.failed) << context;
        // Ending exactly at the last byte shows that the reader neither skipped a field nor
        // stopped before the rotation order.
        EXPECT_EQ(bytes.size(), result.endPosition) << context;
        ExpectSameCurve(source, read, context);
        ExpectCachesInvalid(read, context);
    }
}
}  // namespace

TEST(Animation_AnimationCurveTransfer, EmptyCurveIsSixteenBytes)
{
    AnimationCurve empty;
    // Post-infinity is left alone, so the golden bytes also pin its default to kWrapClamp.
    empty.SetPreInfinity(kWrapRepeat);
    empty.SetRotationOrder(0);
    const std::vector<uint8_t> golden = StoredBytes().I32(0).I32(kWrapRepeat).I32(kWrapClamp).I32(0).bytes;
    EXPECT_EQ(golden, WriteBytes(empty));

    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        AnimationCurve read;
        // This key has to disappear: a stored count of 0 must empty the curve, not leave its
        // earlier keys in place.
        read.AddKey(Keyframe(3.0f, 3.0f));
        const ReadResult result = ReadAs(reader, golden, SwapWords(golden), read);
        EXPECT_FALSE(result.failed) << ReaderName(reader);
        EXPECT_EQ(16u, result.endPosition) << ReaderName(reader);
        ExpectSameCurve(empty, read, ReaderName(reader));
    }
}

TEST(Animation_AnimationCurveTransfer, ThreeFloatKeysTakeExactlySixtyFourBytes)
{
    AnimationCurve source = ThreeKeyCurve();
    const std::vector<uint8_t> golden = ThreeKeyCurveBytes();
    ASSERT_EQ(64u, golden.size());
    EXPECT_EQ(golden, WriteBytes(source));

    // The next field starts at byte 64.
    std::vector<uint8_t> followed = golden;
    const std::vector<uint8_t> marker = StoredBytes().I32(0x5EED).bytes;
    followed.insert(followed.end(), marker.begin(), marker.end());
    // The transfer is set up by hand because it must stay open after the curve and read on into
    // the marker. A curve that took one field too many or too few would leave the position off 64
    // and garble the marker.
    MemoryCacheReader memory(followed.data(), followed.size());
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&memory, 0, followed.size());
    AnimationCurve read;
    read.Transfer(transfer);
    EXPECT_EQ(64u, transfer.GetCachedReader().GetPosition());
    int32_t next = 0;
    transfer.TransferBasicData(next);
    EXPECT_EQ(0x5EED, next);
    EXPECT_FALSE(transfer.HasFailed());
    transfer.GetCachedReader().End();
    ExpectSameCurve(source, read, "binary");
}

TEST(Animation_AnimationCurveTransfer, EveryKeyTypeRoundTripsThroughEveryReader)
{
    // 20 keys take the tree-guided reader's path of whole arrays of one
    // layout; 3 keys its key-by-key path.
    for (int keyCount : {0, 3, 20})
    {
        RoundTripThroughEveryReader<float>(keyCount);
        RoundTripThroughEveryReader<Vector3f>(keyCount);
        RoundTripThroughEveryReader<Quaternionf>(keyCount);
    }
}

TEST(Animation_AnimationCurveTransfer, SwappedReaderSwapsEveryComponentOnItsOwn)
{
    // Big-endian bytes written by hand: 1 key of a 3-vector curve.
    StoredBytes stored;
    stored.I32(1);
    // Numbered in stored order, so a wrong swap shows as a wrong order. If a 12-byte vector were
    // reversed as one unit instead of float by float, the value (1, 2, 3) would arrive as (3, 2,
    // 1).
    stored.Floats({0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f});
    stored.I32(kWrapClamp).I32(kWrapRepeat).I32(4);
    AnimationCurveVec3 read;
    EXPECT_FALSE(ReadBytes<SwappedBinaryReadTransfer>(SwapWords(stored.bytes), read).failed);
    ASSERT_EQ(1, read.GetKeyCount());
    const KeyframeTpl<Vector3f>& key = read.GetKey(0);
    EXPECT_EQ(0.5f, key.time);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), key.value);
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), key.inSlope);
    EXPECT_EQ(Vector3f(7.0f, 8.0f, 9.0f), key.outSlope);
    EXPECT_EQ(kWrapRepeat, read.GetPostInfinity());
}

TEST(Animation_AnimationCurveTransfer, StoredCountReplacesTheKeysAndKeepsLargerStorage)
{
    AnimationCurve tenKeys = NumberedCurve<float>(10);
    // Noted before the read, because going from 10 keys to 2 has to reuse the storage and leave
    // this number unchanged.
    const size_t tenCapacity = tenKeys.GetKeys().capacity();
    AnimationCurve source = NumberedCurve<float>(2);
    EXPECT_FALSE(ReadBytes<BinaryReadTransfer>(WriteBytes(source), tenKeys).failed);
    ExpectSameCurve(source, tenKeys, "2 over 10");
    EXPECT_EQ(tenCapacity, tenKeys.GetKeys().capacity());

    // Growing goes to exactly the stored count, not to a doubled capacity.
    AnimationCurve oneKey = NumberedCurve<float>(1);
    // Three is chosen to tell the two ways of growing apart: doubling from 1 gives 2, then 4, and
    // never 3.
    AnimationCurve three = NumberedCurve<float>(3);
    EXPECT_FALSE(ReadBytes<BinaryReadTransfer>(WriteBytes(three), oneKey).failed);
    EXPECT_EQ(3u, oneKey.GetKeys().capacity());
    AnimationCurve treeRead = NumberedCurve<float>(2);
    // The tree describes the layout and not the contents, so an empty curve is enough to build it,
    // and treeRead keeps its 2 keys as the starting state.
    AnimationCurve shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    AnimationCurve five = NumberedCurve<float>(5);
    // The tree-guided reader must size its storage the same way. Doubling from 2 would pass 4 and
    // stop at 8, while the stored count asks for 5.
    EXPECT_FALSE(ReadWithTypeTree(tree, WriteBytes(five), treeRead).failed);
    ExpectSameCurve(five, treeRead, "tree-guided 5 over 2");
    EXPECT_EQ(5u, treeRead.GetKeys().capacity());
}

TEST(Animation_AnimationCurveTransfer, KeysWithoutStorageTakeTheTransfersLabel)
{
    CountingTestAllocator counting("TEST_CURVE_KEYS");
    const int label = GetMemoryManager().RegisterCustomAllocator(&counting);
    // The label must be valid before the casts below. The block that follows limits the curves'
    // lifetime, so that the memory they took under this label is given back before the allocator
    // is unregistered.
    ASSERT_GE(label, 0);
    {
        const std::vector<uint8_t> bytes = ThreeKeyCurveBytes();
        // No storage yet: the keys go under the transfer's label.
        AnimationCurve empty;
        MemoryCacheReader memory(bytes.data(), bytes.size());
        BinaryReadTransfer transfer(kNoTransferOptions, static_cast<MemoryLabel>(label));
        transfer.GetCachedReader().Init(&memory, 0, bytes.size());
        empty.Transfer(transfer);
        transfer.GetCachedReader().End();
        EXPECT_EQ(static_cast<MemoryLabel>(label), empty.GetKeys().get_memory_label());
        EXPECT_EQ(1u, counting.LiveBlocks());
        // One block of 3 * 16 = 48 bytes shows that storage was taken once for the whole count,
        // with no smaller blocks left from growing key by key.
        EXPECT_EQ(1u, counting.LiveBlocksOfSize(3 * sizeof(Keyframe)));

        // Keys with storage keep their own label.
        AnimationCurve owned = NumberedCurve<float>(1);
        MemoryCacheReader again(bytes.data(), bytes.size());
        BinaryReadTransfer second(kNoTransferOptions, static_cast<MemoryLabel>(label));
        second.GetCachedReader().Init(&again, 0, bytes.size());
        owned.Transfer(second);
        second.GetCachedReader().End();
        EXPECT_EQ(kMemDynamicArray, owned.GetKeys().get_memory_label());
        // This is still the block held by the first curve. Growing the second from 1 key to 3 took
        // nothing from the counting allocator, although its transfer carried the same label.
        EXPECT_EQ(1u, counting.LiveBlocks());
    }
    EXPECT_EQ(0u, counting.LiveBlocks());
    GetMemoryManager().UnregisterCustomAllocator(label);
}

TEST(Animation_AnimationCurveTransfer, EveryReadInvalidatesBothCaches)
{
    const std::vector<uint8_t> bytes = ThreeKeyCurveBytes();
    for (Reader reader : {kReadBinary, kReadSwapped, kReadTypeTree, kReadTypeTreeSwapped})
    {
        // The old keys hold 10 at time 0.5, cached by the evaluation.
        AnimationCurve curve;
        curve.AddKey(Keyframe(0.0f, 10.0f));
        curve.AddKey(Keyframe(1.0f, 10.0f));
        // Evaluating first is essential: it fills a cache. On a curve that was never evaluated,
        // the check after the read could pass even if the read left the caches untouched.
        EXPECT_EQ(10.0f, curve.Evaluate(0.5f));
        ReadAs(reader, bytes, SwapWords(bytes), curve);
        ExpectCachesInvalid(curve, ReaderName(reader));
        // The stored curve has a key with value 2 at exactly time 0.5, so an answer of 10 would
        // come from the replaced keys.
        EXPECT_EQ(2.0f, curve.Evaluate(0.5f)) << ReaderName(reader);
    }
}

TEST(Animation_AnimationCurveTransfer, TypeTreeDescribesVersionTwoAndItsNodes)
{
    // A byteSize of 0 is a placeholder for the key size, which differs by curve type and is passed
    // to check separately; -1 is compared literally.
    struct Expected
    {
        int level;
        const char* name;
        const char* type;
        int32_t byteSize;
        uint32_t metaFlags;
    };
    // The expected nodes are listed depth first, a parent before its children. The root is checked
    // on its own and left out of the list, hence the size plus one here and the index i + 1 below.
    auto check = [](auto& curve, const std::vector<Expected>& expected, int32_t keySize, const char* context) {
        TypeTree tree;
        BuildTypeTree(curve, tree);
        const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
        // Returns from the lambda on a mismatch, which keeps the loop from indexing past the
        // nodes; the remaining curve types are still checked.
        ASSERT_EQ(expected.size() + 1, nodes.size()) << context;
        EXPECT_EQ(2, nodes[0].m_Version) << context;
        EXPECT_STREQ("AnimationCurve", tree.GetString(nodes[0].m_TypeStrOffset)) << context;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const TypeTreeNode& node = nodes[i + 1];
            const std::string at = std::string(context) + " node " + std::to_string(i + 1);
            EXPECT_EQ(expected[i].level, node.m_Level) << at;
            EXPECT_STREQ(expected[i].name, tree.GetString(node.m_NameStrOffset)) << at;
            EXPECT_STREQ(expected[i].type, tree.GetString(node.m_TypeStrOffset)) << at;
            // The key sizes are 4 + 3 * 4 = 16 for float, 4 + 3 * 12 = 40 for Vector3f and 4 + 3 *
            // 16 = 52 for Quaternionf.
            EXPECT_EQ(expected[i].byteSize == 0 ? keySize : expected[i].byteSize, node.m_ByteSize) << at;
            EXPECT_EQ(expected[i].metaFlags, node.m_MetaFlag) << at;
        }
    };
    // Expected on the vector and quaternion fields and on each of their components; the other
    // listed nodes have 1.
    const uint32_t flow = 0x200001u;
    AnimationCurve floatCurve;
    check(floatCurve,
          {{1, "m_Curve", "vector", -1, 1}, {2, "Array", "Array", -1, 1}, {3, "size", "int", 4, 1},
           {3, "data", "Keyframe", 0, 1}, {4, "time", "float", 4, 1}, {4, "value", "float", 4, 1},
           {4, "inSlope", "float", 4, 1}, {4, "outSlope", "float", 4, 1}, {1, "m_PreInfinity", "int", 4, 1},
           {1, "m_PostInfinity", "int", 4, 1}, {1, "m_RotationOrder", "int", 4, 1}},
          16, "float");

    std::vector<Expected> vector = {{1, "m_Curve", "vector", -1, 1}, {2, "Array", "Array", -1, 1},
                                    {3, "size", "int", 4, 1}, {3, "data", "Keyframe", 0, 1}, {4, "time", "float", 4, 1}};
    for (const char* field : {"value", "inSlope", "outSlope"})
    {
        vector.push_back({4, field, "Vector3f", 12, flow});
        for (const char* component : {"x", "y", "z"})
            vector.push_back({5, component, "float", 4, flow});
    }
    for (const char* field : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
        vector.push_back({1, field, "int", 4, 1});
    AnimationCurveVec3 vectorCurve;
    check(vectorCurve, vector, 40, "Vector3f");

    // Reuses the first five nodes, m_Curve through time, which do not depend on the value type.
    // Inserting a node among them means adjusting this 5.
    std::vector<Expected> rotation(vector.begin(), vector.begin() + 5);
    for (const char* field : {"value", "inSlope", "outSlope"})
    {
        rotation.push_back({4, field, "Quaternionf", 16, flow});
        for (const char* component : {"x", "y", "z", "w"})
            rotation.push_back({5, component, "float", 4, flow});
    }
    for (const char* field : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
        rotation.push_back({1, field, "int", 4, 1});
    AnimationCurveQuat rotationCurve;
    check(rotationCurve, rotation, 52, "Quaternionf");
}

namespace
{
// An older layout of the curve: no rotation order, key times stored as
// doubles and the post-infinity mode as a byte.
struct OlderCurveKey
{
    // Makes a stored key 8 + 3 * 4 = 20 bytes instead of 16, so the bytes do not line up with
    // Keyframe and time needs a conversion.
    double time = 0.0;
    float value = 0.0f;
    float inSlope = 0.0f;
    float outSlope = 0.0f;

    // The type string and field names repeat those of the current curve and key, so only the
    // stored types and the absent rotation order differ between the two layouts.
    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

struct OlderCurve
{
    dynamic_array<OlderCurveKey> keys{kMemTempAlloc};
    int32_t preInfinity = kWrapRepeat;
    uint8_t postInfinity = kWrapPingPong;

    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keys, "m_Curve");
        transfer.Transfer(preInfinity, "m_PreInfinity");
        transfer.Transfer(postInfinity, "m_PostInfinity");
        // The single mode byte leaves the data at 4 + 3 * 20 + 4 + 1 = 69 bytes for three keys;
        // alignment to 4 brings it to 72.
        transfer.Align();
    }
};
}  // namespace

TEST(Animation_AnimationCurveTransfer, TreeGuidedReadConvertsRetypedFieldsAndKeepsMissingOnes)
{
    OlderCurve older;
    for (int i = 0; i < 3; ++i)
    {
        OlderCurveKey key;
        // The times 0, 0.5 and 1 are exact both as double and as float, so the converted values
        // can be compared for equality.
        key.time = 0.5 * i;
        key.value = 1.0f + static_cast<float>(i);
        key.inSlope = -1.0f;
        key.outSlope = 2.0f;
        older.keys.push_back(key);
    }
    TypeTree tree;
    BuildTypeTree(older, tree);
    const std::vector<uint8_t> bytes = WriteBytes(older);

    // The converters the persistent manager registers at start-up.
    RegisterBuiltinTypeTreeConverters();
    AnimationCurve read;
    read.SetRotationOrder(3);
    EXPECT_FALSE(ReadWithTypeTree(tree, bytes, read).failed);
    // The converters are shared state. They are cleared before the first ASSERT, which could leave
    // the test early and let them reach other tests.
    ClearTypeTreeConverters();
    ASSERT_EQ(3, read.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0.5f * static_cast<float>(i), read.GetKey(i).time) << i;
        EXPECT_EQ(1.0f + static_cast<float>(i), read.GetKey(i).value) << i;
        EXPECT_EQ(-1.0f, read.GetKey(i).inSlope) << i;
        EXPECT_EQ(2.0f, read.GetKey(i).outSlope) << i;
    }
    EXPECT_EQ(kWrapRepeat, read.GetPreInfinity());
    EXPECT_EQ(kWrapPingPong, read.GetPostInfinity());
    // Not in the stored data: the curve's own value stays.
    EXPECT_EQ(3, read.GetRotationOrder());
    ExpectCachesInvalid(read, "older layout");
}

TEST(Animation_AnimationCurveTransfer, CountBeyondTheDataFailsTheReadAndLeavesNoKeys)
{
    struct Case
    {
        int32_t count;
        size_t keysStored;
    };
    // A count just past the data, a negative one, and two whose sizes exceed 32-bit limits:
    // 0x7FFFFFFF * 52 overflows 32 bits, and 0x04000000 * 52 = 0xD0000000 is more than a signed
    // 32-bit integer holds.
    const Case cases[] = {{4, 3}, {-1, 0}, {0x7FFFFFFF, 3}, {0x04000000, 0}};
    for (const Case& c : cases)
    {
        StoredBytes stored;
        stored.I32(c.count);
        // Each row is 16 bytes, while the curve being read has 52-byte keys. Three rows and the
        // trailer leave 60 bytes after the count, against 4 * 52 = 208 needed for the first case.
        for (size_t i = 0; i < c.keysStored; ++i)
            stored.Floats({1.0f, 2.0f, 3.0f, 4.0f});
        stored.I32(kWrapRepeat).I32(kWrapRepeat).I32(0);
        for (Reader reader : {kReadBinary, kReadSwapped})
        {
            const std::string context = std::string(ReaderName(reader)) + ", count " + std::to_string(c.count);
            // Starts with two keys and known modes, so the test can tell apart what a failed read
            // drops, the keys, from what it leaves alone.
            AnimationCurveQuat read = NumberedCurve<Quaternionf>(2);
            const ReadResult result = ReadAs(reader, stored.bytes, SwapWords(stored.bytes), read);
            EXPECT_TRUE(result.failed) << context;
            EXPECT_EQ(0, read.GetKeyCount()) << context;
            // The modes stay as they were.
            EXPECT_EQ(kWrapRepeat, read.GetPreInfinity()) << context;
            EXPECT_EQ(kWrapClamp, read.GetPostInfinity()) << context;
            EXPECT_EQ(5, read.GetRotationOrder()) << context;
        }
    }
}
