#pragma once

// SharedGfxBuffer: one device vertex or index buffer referenced at once by
// the main thread that refills it and by the jobs and render thread that
// still draw last frame's contents. Counted (ThreadSharedObject): readers on
// other threads take a reference and release it when done; the last release
// (label Geometry, on any thread) frees the device buffer through the
// current graphics device. The holder never writes into an instance that
// somebody else references: it calls Unshare first.

#include "Runtime/Core/Threads/ThreadSharedObject.h"

class GfxBuffer;

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    // Takes ownership of the device buffer (may be null). Allocate with
    // Create: label Geometry, alignment 16, count 1.
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}
    // Frees the device buffer, when there is one, on the current device.
    ~SharedGfxBuffer() override;

    static SharedGfxBuffer* Create(GfxBuffer* buffer);

    GfxBuffer* GetBuffer() const { return m_Buffer; }

    // Before writing: an instance nobody else references is returned as it
    // is. Otherwise the holder's reference is released and a new instance
    // with a new, empty device buffer of the same kind (index for index,
    // else vertex) is returned; its contents must be filled completely.
    static SharedGfxBuffer* Unshare(SharedGfxBuffer* holder);

private:
    GfxBuffer* m_Buffer;
};
