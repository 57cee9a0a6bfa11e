// TempRenderTexturePool: the one pool of scratch render textures that render
// loops, image effects, shadows, command buffers and the immediate-mode GUI
// take for a part of a frame. A request describes the texture (size, depth
// and colour format, cube or 2D, sRGB, VR usage, anti-aliasing); a texture
// given back earlier whose every value matches is handed out again, else a
// new one is made. Free textures that nobody asks for are destroyed after a
// number of frames (PurgeUnused, once per frame with age 15).
//
// The pool owns every texture it made: they are destroyed only here. A
// texture is either in use (handed out, not yet given back) or free. A
// pooled texture destroyed by other code is noticed by its instance ID: it
// never matches again and its record goes with the next purge that finds it
// old enough.
//
// One pool exists between TempRenderTexturePool::Create (engine start-up)
// and Destroy (shut-down); GetTempRenderTexturePool is null outside that
// window. Main thread only; the pool takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>

class RenderTexture;

// GetTempBuffer's flags.
enum TempBufferFlags : uint32_t
{
    kTempBufferCube = 1,          // a cube map (square, power-of-two side)
    kTempBufferDontCreate = 2,    // no GPU surfaces now: the caller creates them
    kTempBufferExtraDepthFlag = 4 // stored in the texture as its depth surface's extra creation option
};

// GetTempBuffer's read/write modes.
enum TempBufferReadWrite : int32_t
{
    kTempBufferReadWriteDefault = 0,  // sRGB when the active colour space is linear
    kTempBufferReadWriteLinear = 1,   // never sRGB
};

// The values that must all be equal for a free texture to be handed out again.
struct TempBufferKey
{
    int32_t depthFormat;  // DepthBufferFormat
    int32_t colorFormat;  // RenderTextureFormat after the default formats were resolved
    int32_t dimension;    // 2 (2D) or 4 (cube)
    bool sRGB;
    int32_t vrUsage;
    int32_t antiAliasing; // 1, 2, 4 or 8
    bool extraDepthFlag;
    int32_t width;
    int32_t height;

    bool operator==(const TempBufferKey& other) const;
};

class TempRenderTexturePool
{
public:
    // The pool's free-list age at which PurgeUnused destroys a texture once
    // per frame, and after a scene load.
    enum { kFrameMaxAge = 15, kSceneLoadMaxAge = 0 };

    TempRenderTexturePool();
    // Destroys every pooled texture (DestroyAll).
    ~TempRenderTexturePool();
    TempRenderTexturePool(const TempRenderTexturePool&) = delete;
    TempRenderTexturePool& operator=(const TempRenderTexturePool&) = delete;

    // Makes the global pool (memory label NewDelete); nothing when it exists.
    static void Create();
    // Destroys the global pool with its textures; nothing when there is none.
    static void Destroy();

    // A render texture of the description, or null for a request that cannot
    // be served: anti-aliasing not 1, 2, 4 or 8; a cube that is not square
    // with a power-of-two side, or of a size below 1; a size taken from the
    // camera when there is no current camera. No message for those.
    //
    // Colour format 9 (default HDR) and 7 (default) become the device's
    // formats. A width or height below 1 takes the size from the current
    // camera's pixel rectangle rounded to whole pixels: a negative value n
    // gives camera size / |n| in that dimension, any other value the camera
    // size (so a positive width is replaced as well when only the height is
    // below 1).
    //
    // A reused texture comes back with filter 1 (bilinear), anisotropy 0, mip
    // bias 0 and wrap 1 (clamp), its vertical texel size corrected for a
    // render target and, with kTempBufferDontCreate, its contents dropped. A
    // new texture is named "TempBuffer <n> <width>x<height>" (n counts the
    // textures the pool made) and has its GPU surfaces unless
    // kTempBufferDontCreate is set.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags = 0,
                                 int readWrite = kTempBufferReadWriteDefault, int vrUsage = 0,
                                 int antiAliasing = 1);
    // Gives a texture back (null does nothing). A texture the pool did not
    // hand out, or one given back already, logs "Attempting to release
    // RenderTexture that were not gotten as a temp buffer" and changes
    // nothing. The texture keeps its surfaces and contents.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Raises the tick, then destroys every free texture whose age (ticks
    // since it was given back) is above maxAge or negative.
    void PurgeUnused(int maxAge);
    // Destroys every pooled texture, in use or free.
    void DestroyAll();

    // --- Introspection ---
    size_t GetFreeCount() const { return m_FreeCount; }
    size_t GetInUseCount() const;
    uint32_t GetCreatedCount() const { return m_CreatedCount; }
    uint32_t GetTick() const { return m_Tick; }

private:
    struct FreeLink
    {
        FreeLink* prev;
        FreeLink* next;
    };
    struct TempBufferEntry;
    struct InUseMap;

    bool MatchesKey(const TempBufferEntry& entry, const TempBufferKey& key) const;
    void RemoveFreeEntry(TempBufferEntry* entry);
    RenderTexture* CreateTexture(const TempBufferKey& key, uint32_t flags);

    FreeLink m_FreeHead;  // circular: head.next is the longest-unused entry
    size_t m_FreeCount;
    InUseMap* m_InUse;
    uint32_t m_CreatedCount;
    uint32_t m_Tick;
};

// The global pool, or null before start-up and after shut-down.
TempRenderTexturePool* GetTempRenderTexturePool();
