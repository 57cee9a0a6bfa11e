/*
 * Keeps uniform block contents in CPU memory and moves them to pooled GL buffers when a draw needs
 * them. Two parallel arrays hold the state: an entry of m_Keys and the entry of m_Records at the
 * same index describe one block. Blocks are created first, then given a slot through Find and
 * filled through Write; UploadAndBind runs before the draw and MarkUsed after it. MarkUsed matters
 * to the next upload, which replaces a buffer that reports itself in use. Indices stay valid until
 * Clear, because single blocks are not removed.
 */
#include "Runtime/GfxDevice/opengles/ConstantBufferSetGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstring>

ConstantBufferSetGLES::ConstantBufferSetGLES() : m_Keys(kMemGfxDevice), m_Records(kMemGfxDevice) {}

ConstantBufferSetGLES::~ConstantBufferSetGLES() { Clear(); }

uint32_t ConstantBufferSetGLES::IndexOf(int nameId, uint32_t size) const
{
    // A linear scan; CreateOrUpdate looks here before adding, so a pair occurs at most once and
    // the first match is the only one.
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i].nameId == nameId && m_Keys[i].size == size)
            return static_cast<uint32_t>(i);
    }
    return kNotFound;
}

uint32_t ConstantBufferSetGLES::CreateOrUpdate(int nameId, uint32_t size, const void* data)
{
    const uint32_t existing = IndexOf(nameId, size);
    if (existing != kNotFound)
    {
        if (data != nullptr)
        {
            // Unlike Write, this neither compares the bytes nor takes a partial range: data must
            // hold size bytes, and the block becomes dirty even when they are equal.
            std::memcpy(m_Records[existing].data, data, size);
            m_Records[existing].dirty = true;
        }
        return existing;
    }
    Record record;
    // A block of size 0 still gets one byte, so its request is not for zero bytes. Zeroed memory
    // gives a block created without data defined contents for its first upload.
    record.data = static_cast<uint8_t*>(QUARN_CALLOC(kMemGfxDevice, 1, size > 0 ? size : 1));
    if (data != nullptr && record.data != nullptr)
        std::memcpy(record.data, data, size);
    record.buffer = GetDataBufferPoolGLES().Acquire(size, kDataBufferUniform, false);
    record.binding = -1;
    record.dirty = true;
    // Both arrays grow together; pushing to one alone would shift the shared index.
    m_Keys.push_back(Key{nameId, size});
    m_Records.push_back(record);
    return static_cast<uint32_t>(m_Keys.size() - 1);
}

uint32_t ConstantBufferSetGLES::Find(int nameId, int bindingSlot, uint32_t size)
{
    const uint32_t index = IndexOf(nameId, size);
    // A negative slot makes this a pure look-up that keeps the binding the block already has.
    if (index != kNotFound && bindingSlot >= 0)
        m_Records[index].binding = static_cast<int16_t>(bindingSlot);
    return index;
}

void ConstantBufferSetGLES::ResetBindings()
{
    for (Record& record : m_Records)
        record.binding = -1;
}

void ConstantBufferSetGLES::Write(uint32_t index, uint32_t offset, const void* data, uint32_t length)
{
    if (index >= m_Records.size() || data == nullptr)
        return;
    const uint32_t size = m_Keys[index].size;
    // Subtracting after the first test avoids overflow. With size 16, offset 4 and length
    // 0xFFFFFFFE, offset + length would wrap to 2 and seem to fit, while 16 - 4 = 12 rejects it.
    if (offset > size || length > size - offset)
        return;
    Record& record = m_Records[index];
    uint8_t* target = record.data + offset;
    if (length == 4)
    {
        // Copying into locals avoids alignment demands on either pointer. The comparison is on
        // bits, so 0.0f and -0.0f count as different.
        uint32_t current, incoming;
        std::memcpy(&current, target, 4);
        std::memcpy(&incoming, data, 4);
        if (current == incoming)
            return;
    }
    else if (std::memcmp(target, data, length) == 0)
    {
        return;
    }
    std::memcpy(target, data, length);
    record.dirty = true;
}

void ConstantBufferSetGLES::UploadAndBind()
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        Record& record = m_Records[i];
        const uint32_t size = m_Keys[i].size;
        if (record.dirty)
        {
            // Replacing the buffer loses nothing, since the CPU copy is complete and the upload
            // covers all of it.
            if (record.buffer != nullptr && record.buffer->IsInUse())
            {
                GetDataBufferPoolGLES().Release(record.buffer);
                record.buffer = GetDataBufferPoolGLES().Acquire(size, kDataBufferUniform, false);
            }
            if (record.buffer != nullptr)
                record.buffer->Upload(0, size, record.data);
        }
        // Clean blocks are bound too. This has to follow the replacement above, which can change
        // the buffer name.
        if (record.binding >= 0 && record.buffer != nullptr && gl != nullptr)
            gl->BindUniformBufferBase(record.binding, record.buffer->GetName());
        record.dirty = false;
    }
}

void ConstantBufferSetGLES::MarkUsed()
{
    for (Record& record : m_Records)
    {
        // Blocks without a slot were not bound by UploadAndBind, so their buffers stay unmarked
        // and can be uploaded in place.
        if (record.buffer != nullptr && record.binding >= 0)
            record.buffer->MarkUsed();
    }
}

void ConstantBufferSetGLES::Clear()
{
    for (Record& record : m_Records)
    {
        QUARN_FREE(kMemGfxDevice, record.data);
        if (record.buffer != nullptr)
            GetDataBufferPoolGLES().Release(record.buffer);
    }
    // Emptying both arrays makes a second call find nothing to free, as when the destructor runs
    // after an explicit Clear.
    m_Keys.clear_dealloc();
    m_Records.clear_dealloc();
}
