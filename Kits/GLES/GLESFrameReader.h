#pragma once

// GLESFrameReader: reads frames drawn into pbuffers back on a thread of its
// own, with a context of its own, so that the thread that draws goes on with
// the next frames meanwhile.
//
// Why a thread: on Mesa's software rasteriser a read of a surface that was
// ever drawn into waits until the rasteriser has finished everything queued
// so far, the frames drawn after it too, even once the frame's own fence has
// signalled. A read on the drawing thread would stop that thread until the
// rasteriser runs dry; on this thread only the reader waits.
//
// The drawing thread queues a frame once it has ended it (a fence after its
// last draw, flushed) and made another surface current: the frame's pbuffer
// must not be current on any thread from Queue until TakeOldest gave the
// frame back. The reader waits for the fence, reads framebuffer 0 of the
// pbuffer and leaves the pbuffer again. Frames are read and taken in the
// order they were queued.
//
// Threads: Start, Stop, Queue and TakeOldest from one thread (the drawing
// thread); the reading happens on the reader's own thread.

#include "Kits/GLES/GLESContext.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>

class GLESFrameReader
{
public:
    enum
    {
        kMaxQueued = 4
    };

    GLESFrameReader();
    // Stops the reader (see Stop).
    ~GLESFrameReader();
    GLESFrameReader(const GLESFrameReader&) = delete;
    GLESFrameReader& operator=(const GLESFrameReader&) = delete;

    // Makes the reader's context, sharing objects (the frames' fences) with
    // `shareWith`, and starts the reader for frames of the given size. False
    // (logged) when the context or the thread could not be made; true at once
    // when already running.
    bool Start(GLESContextHandle shareWith, int width, int height);
    // Waits for the frames still queued (their pixels are dropped), ends the
    // thread and destroys the reader's context.
    void Stop();
    bool IsRunning() const { return m_Running; }

    // Queues the frame drawn into the pbuffer and ended by the fence (a
    // GLsync of the share group, deleted by the reader; null: the read alone
    // waits for the frame). False, and nothing queued, when kMaxQueued frames
    // wait already or the reader is not running.
    bool Queue(GLESSurfaceHandle surface, void* fence);
    // Frames queued and not taken yet.
    int GetQueuedCount() const { return m_QueuedCount; }
    // Waits until the oldest queued frame is read and takes it: its pixels
    // (RGBA, 8 bits per channel, rows from the top) replace outPixels' (the
    // two arrays change places). False when nothing is queued or the frame
    // could not be read (outPixels is then left as it was).
    bool TakeOldest(dynamic_array<uint8_t>& outPixels);

private:
    struct Shared;
    static void* ReaderThread(void* self);
    void ReadFrame(size_t slot);

    Shared* m_Shared;
    GLESContextHandle m_Context;
    int m_Width;
    int m_Height;
    // The drawing thread's view of the queue: the oldest frame not taken and
    // how many are queued.
    size_t m_Oldest;
    int m_QueuedCount;
    bool m_Running;
};

// A framebuffer read back as glReadPixels gives it (rows from the bottom,
// BGRA when `bgra`, else RGBA) into RGBA rows from the top.
void GLESTurnReadRows(const uint8_t* bottomUp, int width, int height, bool bgra, uint8_t* topDownRGBA);
