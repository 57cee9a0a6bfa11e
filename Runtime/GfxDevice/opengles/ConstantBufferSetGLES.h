#pragma once

// ConstantBufferSetGLES: the uniform blocks of the OpenGL ES device's
// programs. One CPU copy and one pooled GL uniform buffer per distinct
// (block name handle, size) pair. Writes go to the CPU copy and mark it dirty
// only when bytes really change; before a draw every dirty block is uploaded
// whole, into a fresh pooled buffer when the GPU may still read the old one
// (renaming, so uploads never stall), and every block with a binding slot is
// bound to it.
//
// Blocks are keyed on the whole name handle and the whole size, so blocks of
// 65,536 bytes or more and name handles of 65,536 or more never collide.
//
// Threads: the thread that owns the GL context.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

class DataBufferGLES;

class ConstantBufferSetGLES
{
public:
    enum : uint32_t { kNotFound = 0xFFFFFFFFu };

    ConstantBufferSetGLES();
    // Clear() must have run (the device does it at destruction).
    ~ConstantBufferSetGLES();
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

    // An existing block of the same name and size gets the data (none:
    // unchanged) and becomes dirty; otherwise a new dirty block with a CPU
    // copy of the data (or zeros), a pooled uniform buffer of the size and no
    // binding slot. Returns the block's index.
    uint32_t CreateOrUpdate(int nameId, uint32_t size, const void* data);
    // The block's index or kNotFound; a found block takes a non-negative
    // binding slot.
    uint32_t Find(int nameId, int bindingSlot, uint32_t size);
    void ResetBindings();
    // Equal bytes change nothing (a 4-byte write compares one word);
    // otherwise they are copied and the block becomes dirty. Writes outside
    // the block are ignored.
    void Write(uint32_t index, uint32_t offset, const void* data, uint32_t length);
    // Before a draw: dirty blocks uploaded (renamed when in use), bound
    // blocks bound, dirty flags cleared.
    void UploadAndBind();
    // After a draw: the buffers of bound blocks are used in this frame.
    void MarkUsed();
    // Frees every CPU copy and releases every buffer to the pool.
    void Clear();

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Keys.size()); }
    bool IsDirty(uint32_t index) const { return m_Records[index].dirty; }
    int GetBindingSlot(uint32_t index) const { return m_Records[index].binding; }
    const DataBufferGLES* GetBuffer(uint32_t index) const { return m_Records[index].buffer; }
    const uint8_t* GetData(uint32_t index) const { return m_Records[index].data; }

private:
    struct Key
    {
        int32_t nameId;
        uint32_t size;
    };
    struct Record
    {
        uint8_t* data;
        DataBufferGLES* buffer;
        int16_t binding;
        bool dirty;
    };

    uint32_t IndexOf(int nameId, uint32_t size) const;

    dynamic_array<Key> m_Keys;
    dynamic_array<Record> m_Records;
};
