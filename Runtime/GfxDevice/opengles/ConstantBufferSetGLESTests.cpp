// The constant-buffer set on the GL fake (through a device, whose interface
// is the current one the buffer pool uses): dirty tracking, keys, renaming
// of buffers the GPU still uses, and look-ups.

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Follows one 16-byte block through writes that match its CPU copy and writes that differ,
// checking the dirty flag after each.
TEST(GfxDeviceGLES_ConstantBuffers, UnchangedWritesLeaveTheBlockClean)
{
    glestest::FakeDeviceGLES device(2);
    ConstantBufferSetGLES& set = device->GetState().constantBuffers;
    const uint32_t index = set.CreateOrUpdate(3, 16, nullptr);
    EXPECT_TRUE(set.IsDirty(index));
    const float value = 2.5f;
    // The new block is already dirty here; the upload that follows clears the flag, so later
    // checks see only the effect of later writes.
    set.Write(index, 4, &value, 4);
    set.UploadAndBind();
    EXPECT_FALSE(set.IsDirty(index));
    set.Write(index, 4, &value, 4);
    EXPECT_FALSE(set.IsDirty(index));
    // Matches the whole copy: zeros from creation, with 2.5 in bytes 4 to 7 from the earlier
    // write. This takes the memcmp path instead of the one-word path.
    const float vector[4] = {0.0f, 2.5f, 0.0f, 0.0f};
    set.Write(index, 0, vector, 16);
    EXPECT_FALSE(set.IsDirty(index));
    const float other = 3.0f;
    set.Write(index, 12, &other, 4);
    EXPECT_TRUE(set.IsDirty(index));
    // Writes past the end are ignored.
    set.UploadAndBind();
    // Two bytes remain after offset 14 (16 - 14), fewer than the four asked for, so nothing is
    // copied, not even the part that would fit.
    set.Write(index, 14, &other, 4);
    EXPECT_FALSE(set.IsDirty(index));

    // Data given again to an existing block marks it dirty; no data does not.
    EXPECT_EQ(index, set.CreateOrUpdate(3, 16, nullptr));
    EXPECT_FALSE(set.IsDirty(index));
    EXPECT_EQ(index, set.CreateOrUpdate(3, 16, vector));
    EXPECT_TRUE(set.IsDirty(index));
}

TEST(GfxDeviceGLES_ConstantBuffers, KeysAreTheWholeNameAndSize)
{
    glestest::FakeDeviceGLES device(2);
    ConstantBufferSetGLES& set = device->GetState().constantBuffers;
    struct Block
    {
        int name;
        uint32_t size;
    };
    // Pairs that a 16-bit name and a size shifted by 16 would merge.
    const Block blocks[] = {{1, 16}, {1, 32}, {65537, 16}, {1, 65552}, {0, 65536}, {0, 0}};
    for (const Block& block : blocks)
        set.CreateOrUpdate(block.name, block.size, nullptr);
    // Cut to 16 bits each, 65537 becomes 1, 65552 becomes 16 and 65536 becomes 0, which would
    // leave three distinct pairs instead of six.
    EXPECT_EQ(6u, set.GetCount());
    // Indices follow creation order, and slot -1 keeps these look-ups from binding anything.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(i, set.Find(blocks[i].name, -1, blocks[i].size));
}

TEST(GfxDeviceGLES_ConstantBuffers, FindBindsOrAnswersNotFound)
{
    glestest::FakeDeviceGLES device(2);
    ConstantBufferSetGLES& set = device->GetState().constantBuffers;
    const uint32_t index = set.CreateOrUpdate(7, 32, nullptr);
    // Wrong name, then wrong size: a miss neither creates a block nor hands slot 2 to the one that
    // exists.
    EXPECT_EQ(0xFFFFFFFFu, set.Find(8, 2, 32));
    EXPECT_EQ(0xFFFFFFFFu, set.Find(7, 2, 16));
    EXPECT_EQ(-1, set.GetBindingSlot(index));
    EXPECT_EQ(1u, set.GetCount());
    EXPECT_EQ(index, set.Find(7, 2, 32));
    EXPECT_EQ(2, set.GetBindingSlot(index));
    // Drops the calls recorded during setup, so the count below covers this upload alone.
    device.fake.ClearCalls();
    set.UploadAndBind();
    ASSERT_EQ(1, device.fake.Count("glBindBufferBase"));
    EXPECT_EQ(GL_UNIFORM_BUFFER, device.fake.Named("glBindBufferBase")[0].args[0]);
    EXPECT_EQ(2, device.fake.Named("glBindBufferBase")[0].args[1]);
    set.ResetBindings();
    EXPECT_EQ(-1, set.GetBindingSlot(index));
}

// Draws are imitated by calling UploadAndBind and then MarkUsed; a changed block must then move to
// another buffer, while an unmarked one keeps its buffer.
TEST(GfxDeviceGLES_ConstantBuffers, ABlockTheGPUStillUsesIsRenamed)
{
    glestest::FakeDeviceGLES device(2);
    ConstantBufferSetGLES& set = device->GetState().constantBuffers;
    const uint32_t index = set.CreateOrUpdate(7, 64, nullptr);
    // Slot 0 is a real binding. Without one, MarkUsed would skip the block and its buffer would
    // not count as in use.
    set.Find(7, 0, 64);
    set.UploadAndBind();
    set.MarkUsed();
    const DataBufferGLES* first = set.GetBuffer(index);
    // The name is saved by value because the set gives this buffer back to the pool during the
    // rename.
    const GLuint firstName = first->GetName();
    ASSERT_TRUE(first->IsInUse());

    const float value = 1.0f;
    set.Write(index, 0, &value, 4);
    device.fake.ClearCalls();
    set.UploadAndBind();
    EXPECT_NE(firstName, set.GetBuffer(index)->GetName());
    EXPECT_EQ(64, set.GetBuffer(index)->GetSize());
    ASSERT_EQ(1, device.fake.Count("glBindBufferBase"));
    // Argument 2 is the buffer name, so this shows that the bind used the replacement and not the
    // old buffer.
    EXPECT_EQ(set.GetBuffer(index)->GetName(), device.fake.Named("glBindBufferBase")[0].args[2]);
    float stored = 0.0f;
    std::memcpy(&stored, set.GetData(index), 4);
    EXPECT_EQ(1.0f, stored);

    // Not in use: uploaded in place.
    const GLuint second = set.GetBuffer(index)->GetName();
    // MarkUsed was not called after the last upload, so the replacement buffer is free to be
    // written again.
    set.Write(index, 4, &value, 4);
    set.UploadAndBind();
    EXPECT_EQ(second, set.GetBuffer(index)->GetName());
}
