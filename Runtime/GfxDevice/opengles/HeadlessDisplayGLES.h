#pragma once

// HeadlessDisplayGLES: the main display of a player without a window. It
// stands in for the app shell's display towards the OpenGL ES device: an
// OpenGL ES context with a screen-sized pbuffer as framebuffer 0, the
// shell calls of ShellGLES.h (the master context is this context, the
// current context is the handle, presenting a frame reads the pixels of
// framebuffer 0 back), and the display's colour and depth surfaces handed to
// the device once it exists.
//
// One display is installed at a time (Install; the destructor uninstalls
// it). Frames read back are RGBA, 8 bits per channel, rows from the top.
//
// Frames in flight: by default a present reads the frame back at once, and
// the read waits for the rasteriser to finish it. With frames in flight the
// display has one more pbuffer per frame: a present only marks the end of the
// frame's work (a fence), hands the frame's pbuffer to a read-back thread with
// a context of its own (GLESFrameReader; started by the first present that
// finds a frame already in flight) and the next frame draws into a free
// pbuffer, so the engine's next frames are prepared while the rasteriser
// finishes the earlier ones. (A read on the drawing thread would not do: on
// the software rasteriser it waits for every frame queued so far.) A frame is
// handed over, whole and in order, when its pbuffer is needed again, when
// FinishFrames is called, and when the device lets go of its context (the end
// of a run). Without a read-back context the frames in flight are read on the
// drawing thread at those moments. What framebuffer 0 holds at the start of a
// frame is then not the previous frame (as after a platform's present, whose
// buffers are discarded).
//
// Threads: the thread that owns the context (the main thread); frame handlers
// are called on it.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Kits/GLES/GLESContext.h"

#include <cstdint>

class GfxDeviceGLES;
class GLESFrameReader;
struct ShellCallsGLES;

class HeadlessDisplayGLES
{
public:
    // Makes the context and the pbuffer; Mesa's software rasteriser is used
    // when `softwareRasterizer` is set (before the display opens).
    HeadlessDisplayGLES(int width, int height, bool softwareRasterizer = true);
    ~HeadlessDisplayGLES();
    HeadlessDisplayGLES(const HeadlessDisplayGLES&) = delete;
    HeadlessDisplayGLES& operator=(const HeadlessDisplayGLES&) = delete;

    // Whether the context and the pbuffer exist.
    bool IsReady() const { return m_Context != nullptr && m_Surfaces[0] != nullptr; }
    // Installs this display's shell calls for the OpenGL ES device.
    void Install();
    // Hands the display's surfaces (framebuffer 0 of the display's size) to
    // the device's current context and reports that size as the engine's
    // screen size.
    void AttachDevice(GfxDeviceGLES& device);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // Frames read back (and handed to the frame handler) so far.
    int GetPresentCount() const { return m_PresentCount; }
    // Whether the read-back thread runs (see StartedReader).
    bool HasFrameReader() const { return m_Reader != nullptr; }
    // The pixels of the frame read back last (empty before the first).
    const dynamic_array<uint8_t>& GetLastFrame() const { return m_LastFrame; }
    // Reads framebuffer 0 now (RGBA, rows from the top). False without a
    // current interface object.
    bool ReadFrame(dynamic_array<uint8_t>& outPixels);
    // Ends the frame drawn into framebuffer 0: without frames in flight it is
    // read back now; with them it is read back later (see above); a frame no
    // one takes (SetFrameTakenQuery) is not read back. False when it could
    // not be read (or, in flight, ended).
    bool Present();

    enum
    {
        kMaxFramesInFlight = 3,
        // What a headless player keeps in flight.
        kPlayerFramesInFlight = 2,
    };
    // 0 (the default) to kMaxFramesInFlight; frames in flight are finished
    // first.
    void SetFramesInFlight(int frames);
    int GetFramesInFlight() const { return m_FramesInFlight; }
    // Presented frames not read back yet.
    int GetPendingFrameCount() const { return m_PendingCount; }
    // Reads back every frame in flight, oldest first; needs the device's
    // interface object current (nothing is read without it).
    void FinishFrames();
    // Each frame read back goes to the handler (rows from the top), in
    // present order.
    typedef void (*FrameHandler)(const uint8_t* rgbaTopDown, int width, int height, void* user);
    void SetFrameHandler(FrameHandler handler, void* user)
    {
        m_FrameHandler = handler;
        m_FrameUser = user;
    }
    // Asked at each present whether anyone takes the frame's pixels; when it
    // answers no, the frame is not read back: its work is finished by the
    // rasteriser before the present returns (as a read-back would), it counts as
    // presented (GetPresentCount), the frame handler is not called, the
    // last frame stays what it was, and the next frame draws into the same
    // pbuffer. Frames still in flight are handed over first, in order. Null
    // (the default): every frame is read back.
    typedef bool (*FrameTakenQuery)(void* user);
    void SetFrameTakenQuery(FrameTakenQuery query, void* user)
    {
        m_FrameTaken = query;
        m_FrameTakenUser = user;
    }
    // The device's presents go to the handler (the shell decides whether a
    // frame is shown, then calls Present); null: every present reads the
    // frame back.
    typedef void (*PresentHandler)(void* user);
    void SetPresentHandler(PresentHandler handler, void* user)
    {
        m_PresentHandler = handler;
        m_PresentUser = user;
    }

    GLESContextHandle GetContext() const { return m_Context; }

private:
    static bool CreateMasterContext(int api);
    static void* GetCurrentContext();
    static bool MakeMainContextCurrent();
    static void ClearCurrentContext();
    static void PresentFrame();
    static void ReleaseContextRecord();
    static const ShellCallsGLES kShellCalls;

    struct PendingFrame
    {
        int surface;
        void* fence;  // GLsync
    };
    // Reads the oldest frame in flight and hands it over; false when it could
    // not be read (it is dropped).
    bool FinishOldestFrame();
    // A pbuffer no frame in flight uses (made when missing), or -1.
    int FindFreeSurface();
    // The read-back thread, started by the first present that finds a frame
    // already in flight (a run that shows one frame reads it on the drawing
    // thread and makes neither thread nor context); the frames in flight
    // then go to it first, in order. Null before, or when it could not
    // start.
    GLESFrameReader* StartedReader();
    void UseSurface(int index);
    // Reads a pbuffer into the last frame (the current pbuffer stays the
    // draw surface).
    bool ReadSurface(int index);
    void HandOver();

    int m_Width;
    int m_Height;
    GLESContextHandle m_Context;
    // Pbuffer 0 is made with the display; the others with frames in flight.
    GLESSurfaceHandle m_Surfaces[kMaxFramesInFlight + 1];
    int m_CurrentSurface;
    int m_FramesInFlight;
    PendingFrame m_Pending[kMaxFramesInFlight + 1];
    int m_PendingFirst;
    int m_PendingCount;
    int m_PresentCount;
    dynamic_array<uint8_t> m_LastFrame;
    dynamic_array<uint8_t> m_ReadBuffer;
    // Whether framebuffer 0 is read in BGRA byte order (-1 not asked yet).
    int m_ReadsBGRA;
    FrameHandler m_FrameHandler;
    void* m_FrameUser;
    FrameTakenQuery m_FrameTaken;
    void* m_FrameTakenUser;
    const ShellCallsGLES* m_PreviousCalls;
    PresentHandler m_PresentHandler;
    void* m_PresentUser;
    bool m_Installed;
    GLESFrameReader* m_Reader;
    bool m_ReaderTried;
};
