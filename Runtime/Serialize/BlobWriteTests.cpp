/*
 * Checks the byte layout BlobBuildTransfer produces for structures linked by OffsetPtr. Three
 * small types describe their fields through a templated Transfer method, and transferring the root
 * appends the whole graph to one byte array. The tests then read that array at literal positions,
 * so the expected numbers depend on the sizes and offsets of these types. Separate cases cover
 * null pointers, the low-level reserve and write steps, and byte-swapped output.
 */
#include "Runtime/Serialize/BlobWrite.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
struct Event
{
    static const char* GetTypeString() { return "Event"; }
    int32_t frame = 0;
    float value = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(frame, "frame");
        transfer.Transfer(value, "value");
    }
};

// The count takes 4 bytes and 4 bytes of padding follow, because the pointer is 8-aligned. The
// transferred count also tells TransferBlobArray how many floats to write.
struct Curve
{
    static const char* GetTypeString() { return "Curve"; }
    uint32_t keyCount = 0;
    OffsetPtr<float> keys;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keyCount, "keyCount");
        transfer.TransferBlobArray(keys, keyCount, "keys");
    }
};

// Mixes an array of structures that hold pointers themselves, a pointer to a single object, and a
// field after both pointers, so the output shows that writing resumes in the parent once the
// children are done. The flag sits at 24 and tail padding brings the size to 32.
struct Clip
{
    static const char* GetTypeString() { return "Clip"; }
    float length = 0;
    uint32_t curveCount = 0;
    OffsetPtr<Curve> curves;
    OffsetPtr<Event> event;
    uint8_t flag = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(length, "length");
        transfer.Transfer(curveCount, "curveCount");
        transfer.TransferBlobArray(curves, curveCount, "curves");
        transfer.Transfer(event, "event");
        transfer.Transfer(flag, "flag");
    }
};
// The literal positions in the tests rest on this layout; if a field moves, the build stops here
// instead of the tests failing on unrelated bytes.
static_assert(offsetof(Clip, curves) == 8 && offsetof(Clip, event) == 16 && sizeof(Clip) == 32);
static_assert(offsetof(Curve, keys) == 8 && sizeof(Curve) == 16);

// Copies the value out rather than casting the address, so the position needs no particular
// alignment and no object of type T has to exist there. T must be trivially copyable.
template<class T>
T At(const dynamic_array<uint8_t>& bytes, size_t position)
{
    T value;
    std::memcpy(&value, bytes.data() + position, sizeof(T));
    return value;
}
}  // namespace

TEST(Serialize_BlobBuildTransfer, GraphIsLaidOutDepthFirstAndWorksInPlaceAnywhere)
{
    float keys0[3] = {1.0f, 2.0f, 3.0f};
    float keys1[2] = {-1.0f, -2.0f};
    Curve curves[2];
    curves[0].keyCount = 3;
    curves[0].keys.Set(keys0);
    curves[1].keyCount = 2;
    curves[1].keys.Set(keys1);
    Event event;
    event.frame = 12;
    event.value = 0.5f;
    Clip clip;
    clip.length = 4.0f;
    clip.curveCount = 2;
    clip.curves.Set(curves);
    clip.event.Set(&event);
    clip.flag = 9;

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    {
        BlobBuildTransfer transfer(blob);
        transfer.Transfer(clip, "Base");
        // Every context opened for a nested object must have been closed again by the time the
        // root transfer returns.
        EXPECT_EQ(0u, transfer.GetContextDepth());
    }
    // Clip 0-31, the curve array 32-63, the keys of each curve after it in
    // turn (64-75, 76-83), then the event (84-91).
    ASSERT_EQ(92u, blob.size());
    // A stored offset counts from the pointer field's own position, not from the start of the
    // blob: the field at 8 holds 24 and so leads to 32.
    EXPECT_EQ(32 - 8, At<int64_t>(blob, 8));
    EXPECT_EQ(84 - 16, At<int64_t>(blob, 16));
    // The key pointers lie 8 bytes into each 16-byte curve: 32 + 8 = 40 for the first and 32 + 16
    // + 8 = 56 for the second.
    EXPECT_EQ(64 - 40, At<int64_t>(blob, 40));
    EXPECT_EQ(76 - 56, At<int64_t>(blob, 56));
    // The third key of the first curve: 64 + 2 * 4 = 72.
    EXPECT_EQ(3.0f, At<float>(blob, 72));
    EXPECT_EQ(12, At<int32_t>(blob, 84));

    // Copied into any 16-aligned block, the pointers still resolve.
    void* memory = QUARN_MALLOC_ALIGNED(kMemTempAlloc, blob.size(), 16);
    ASSERT_NE(nullptr, memory);
    std::memcpy(memory, blob.data(), blob.size());
    const Clip& copy = *static_cast<const Clip*>(memory);
    EXPECT_EQ(4.0f, copy.length);
    EXPECT_EQ(9, copy.flag);
    ASSERT_EQ(2u, copy.curveCount);
    EXPECT_EQ(3u, copy.curves[0].keyCount);
    EXPECT_EQ(2.0f, copy.curves[0].keys[1]);
    EXPECT_EQ(-2.0f, copy.curves[1].keys[1]);
    EXPECT_EQ(0.5f, copy.event->value);
    QUARN_FREE(kMemTempAlloc, memory);
}

TEST(Serialize_BlobBuildTransfer, NullPointersStoreZeroAndReserveNothing)
{
    Clip clip;
    clip.length = 1.0f;
    clip.curveCount = 5;  // a count with a null pointer writes no curves
    clip.flag = 3;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobBuildTransfer transfer(blob);
    transfer.Transfer(clip, "Base");
    // Only the root's 32 bytes exist; both pointers were left unset, so nothing follows them.
    ASSERT_EQ(sizeof(Clip), blob.size());
    EXPECT_EQ(0, At<int64_t>(blob, 8));
    EXPECT_EQ(0, At<int64_t>(blob, 16));
    EXPECT_EQ(3, blob[24]);
}

TEST(Serialize_BlobBuildTransfer, PrimitiveSteps)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    blob.resize_initialized(20, 0xFF);
    BlobBuildTransfer transfer(blob);
    EXPECT_TRUE(transfer.GetAllocateNext());

    // Reserving with alignment 16 after 20 bytes starts at 32, zero-filled.
    transfer.Reserve(16, nullptr, 16);
    // Reserving clears the flag, and WriteOffsetPtr below sets it again from its first argument. A
    // null pointer thus leaves it false.
    EXPECT_FALSE(transfer.GetAllocateNext());
    // 20 rounds up to 32, and 16 reserved bytes end at 48. The loop starts at 20 so that the
    // alignment gap is checked for zeros as well.
    ASSERT_EQ(48u, blob.size());
    for (size_t i = 20; i < 48; ++i)
        EXPECT_EQ(0, blob[i]) << i;

    // Offsets: the distance to where the next reservation of that alignment
    // starts, and a record of where it was written.
    BlobOffsetRecord record;
    // The blob is 48 bytes long, which rounds up to 64 for this alignment. The pointer itself goes
    // to 32, the start of the reserved block, so the stored distance is 32. The next pointer lands
    // at 40, right after it.
    transfer.WriteOffsetPtr(true, record, 64);
    EXPECT_TRUE(transfer.GetAllocateNext());
    EXPECT_EQ(64 - 32, At<int64_t>(blob, 32));
    EXPECT_EQ(32u, record.pointerPosition);
    EXPECT_EQ(64u, record.targetPosition);
    EXPECT_EQ(48u, record.outputLength);
    transfer.WriteOffsetPtr(false, record, 8);
    EXPECT_FALSE(transfer.GetAllocateNext());
    EXPECT_EQ(0, At<int64_t>(blob, 40));
    EXPECT_EQ(static_cast<size_t>(BlobBuildTransfer::kNullOffsetPosition), record.pointerPosition);
    EXPECT_EQ(static_cast<size_t>(BlobBuildTransfer::kNullOffsetPosition), record.targetPosition);
    EXPECT_EQ(static_cast<size_t>(BlobBuildTransfer::kNullOffsetPosition), record.outputLength);
    transfer.PopContext();

    // Alignment of values is relative to the block start: a structure placed
    // at 50 puts its 4-byte field at 52, not at 54.
    blob.resize_initialized(49, 0);
    transfer.Reserve(8, nullptr, 2);
    const uint8_t small = 0xAB;
    const uint32_t wide = 0x11223344;
    transfer.WriteValue(&small, 1);
    transfer.WriteValue(&wide, 4);
    EXPECT_EQ(0xAB, blob[50]);
    EXPECT_EQ(0x11223344u, At<uint32_t>(blob, 52));
    transfer.PopContext();
}

TEST(Serialize_BlobBuildTransfer, SwappedBlobReversesEveryValue)
{
    Event event;
    event.frame = 0x01020304;
    event.value = 1.0f;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobBuildTransfer transfer(blob, kSwapEndianess);
    transfer.Transfer(event, "Base");
    ASSERT_EQ(8u, blob.size());
    // Each field is reversed on its own, so frame still comes before value. 1.0f has the bit
    // pattern 0x3F800000, which puts 0x3F first here.
    const uint8_t expected[8] = {1, 2, 3, 4, 0x3F, 0x80, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, blob.data(), 8));
}
