#pragma once

// RenderTargetManagerGLES: the render targets of one GL context. The device
// describes what it renders into as an attachment set (colour surfaces, depth
// surface, mip level, face, slice); the manager turns each distinct set into
// one framebuffer object, cached by the GL objects it attaches, binds the
// right framebuffer lazily (before the next draw, clear, read-back or frame
// end), keeps viewport and scissor in step and issues them only when they
// change, applies the surfaces' load and store actions (invalidate on
// Adreno, pre-clear on PowerVR and Mali), and tears framebuffers down when a
// surface they use is destroyed. It also gives the framebuffer blit used for
// resolves and copies, and the completeness check.
//
// The manager reaches the device that owns it through
// RenderTargetOwnerGLES (clears with forced write masks, pending mipmaps);
// without an owner it clears through the interface object directly.
//
// Threads: the thread that owns the context.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include <cstdint>

class GLInterfaceGLES;
class BlitProgramGLES;
class ContextRegistryGLES;
struct ContextRecordGLES;

struct AttachmentSetGLES
{
    GfxRenderSurfaceGLES* color[kMaxColorRenderTargets] = {};
    GfxRenderSurfaceGLES* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t face = -1;   // -1 none
    int32_t slice = 0;   // -1 all layers
    uint8_t colorLoadAction = 0;
    uint8_t depthLoadAction = 0;
};

// The framebuffer cache key of a set.
struct FramebufferKeyGLES
{
    uint32_t colorCount = 0;
    uint32_t colorTexture[kMaxColorRenderTargets] = {};
    uint32_t colorRenderbuffer[kMaxColorRenderTargets] = {};
    bool hasDepth = false;
    uint32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t slice = 0;
    int32_t face = 0;

    static FramebufferKeyGLES FromSet(const AttachmentSetGLES& set);
    bool operator<(const FramebufferKeyGLES& other) const;
    // Whether a non-zero texture ID or renderbuffer of the surface is in the
    // matching places.
    bool References(const GfxRenderSurfaceGLES& surface) const;
};

// What the manager asks of the device that owns it.
class RenderTargetOwnerGLES
{
public:
    // Clear flags 1 colour, 2 depth, 4 stencil with forced write masks.
    virtual void ClearWithForcedMasks(uint32_t flags, const float color[4], float depth, int stencil) = 0;
    // Generates the pending mipmaps and empties the list.
    virtual void GeneratePendingMipmaps() = 0;
    virtual void AddPendingMipmap(GfxRenderSurfaceGLES* surface) = 0;
    virtual void RemovePendingMipmap(GfxRenderSurfaceGLES* surface) = 0;
    // The bound depth buffer may now hold other values than the device knew.
    virtual void ForgetDepthContents() {}

protected:
    ~RenderTargetOwnerGLES() {}
};

class RenderTargetManagerGLES
{
public:
    enum { kActivateDefault = 0, kActivateRequested = 1, kActivateCurrent = 2 };

    RenderTargetManagerGLES(ContextRecordGLES* owner, GLInterfaceGLES& gl);
    // Frees the cache entries (no GL calls) and destroys the blit program.
    ~RenderTargetManagerGLES();
    RenderTargetManagerGLES(const RenderTargetManagerGLES&) = delete;
    RenderTargetManagerGLES& operator=(const RenderTargetManagerGLES&) = delete;

    void SetOwnerDevice(RenderTargetOwnerGLES* device) { m_Device = device; }

    // --- Default framebuffer ---
    void SetDefaultFramebuffer(GLuint framebuffer);
    void SetDefaultSurfaces(const GfxRenderSurfaceGLES& color, const GfxRenderSurfaceGLES& depth, GLuint framebuffer);
    void SetScreenSurfaces(const GfxRenderSurfaceGLES& color, const GfxRenderSurfaceGLES& depth);
    GLuint GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    GfxRenderSurfaceGLES* GetDefaultColorSurface() { return &m_DefaultColor; }
    GfxRenderSurfaceGLES* GetDefaultDepthSurface() { return &m_DefaultDepth; }
    const AttachmentSetGLES& GetDefaultSet() const { return m_DefaultSet; }

    static AttachmentSetGLES SetForSurfaces(GfxRenderSurfaceGLES* color, GfxRenderSurfaceGLES* depth);

    // --- Framebuffers ---
    GLuint GetOrCreateFramebuffer(const AttachmentSetGLES& set);
    GLuint GetFramebufferForColor(GfxRenderSurfaceGLES* color);
    GLuint GetFramebufferForDepth(GfxRenderSurfaceGLES* depth);
    void RegisterFramebuffer(const AttachmentSetGLES& set, GLuint framebuffer);
    size_t GetFramebufferCount() const;
    bool IsFramebufferComplete(GLuint framebuffer);

    // --- Binding ---
    void SetRenderTarget(const AttachmentSetGLES& set);
    void StartFrame();
    void EndFrame();
    void ApplyPending();
    void Activate(int which);
    bool IsActivationPending() const { return m_ActivationPending; }
    const AttachmentSetGLES& GetCurrentSet() const { return m_CurrentSet; }
    const AttachmentSetGLES& GetRequestedSet() const { return m_RequestedSet; }
    // The set draws go to: the requested one while an activation is pending.
    const AttachmentSetGLES& GetBoundSet() const { return m_ActivationPending ? m_RequestedSet : m_CurrentSet; }
    GLuint GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }
    GLuint GetRequestedFramebuffer() const { return m_RequestedFramebuffer; }

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    void ApplyViewport();
    void ApplyScissor();
    RectInt GetRequestedViewport() const { return m_RequestedViewport; }

    void ForgetState();

    // Invalidates the current set's attachments marked "discard" (only the
    // depth and stencil with `depthOnly`) and clears their marks.
    void ApplyDiscardStoreActions(bool depthOnly);

    // Clear flags 1 colour, 2 depth, 4 stencil.
    void Clear(uint32_t flags, const float color[4], int stencil, float depth);
    void DropSurfaceContents(GfxRenderSurfaceGLES* surface);

    // --- Destruction ---
    void DestroySurface(GfxRenderSurfaceGLES* surface, ContextRegistryGLES* registry);
    void QueueSurfaceForDeletion(GfxRenderSurfaceGLES* surface);
    // Forgets the framebuffers that attach the surface without deleting them
    // (a display's framebuffers belong to the shell, which deletes them). A
    // requested or current set that uses the surface gives way to the
    // default set, bound at the next activation. No GL calls.
    void ForgetFramebuffersOf(const GfxRenderSurfaceGLES& surface);
    void Reset();
    // After a context loss: drops the cache and the blit program without GL
    // calls.
    void ForgetContext();

    // --- Blits ---
    // Copies the source rectangle of one framebuffer into the destination
    // rectangle of another (rectangles as x, y, width, height). Read-buffer
    // index 1 leaves the read buffer alone; the blit kind selects the mask
    // (EnumTranslationGLES::GetBlitMask: 0 colour, 1 depth, 2 stencil, 3
    // colour and depth). A scaled multisampled source resolves through the
    // intermediate framebuffer where scaled resolves are missing. Nothing
    // without framebuffer blits. Bindings are restored afterwards.
    void Blit(GLuint source, int readBufferIndex, GLuint destination, GLuint intermediate, const RectInt& sourceRect,
              const RectInt& destinationRect, int blitKind);
    // A blit of (0, 0, width, height) onto itself where framebuffer blits
    // exist.
    void Resolve(GLuint source, int readBufferIndex, GLuint destination, int width, int height, int blitKind);

    // The context's blit program, created on first use (variant 1, no sRGB).
    BlitProgramGLES& GetBlitProgram();

    // The word kept after the framebuffer cache (0; nothing changes it).
    uint32_t GetManagerWord() const { return m_ManagerWord; }

private:
    struct Cache;

    void Invalidate(const bool colorMask[kMaxColorRenderTargets], bool depthAndStencil);
    void DetachAndDelete(const FramebufferKeyGLES& key, GLuint framebuffer);
    void RebuildDefaultSet();
    void InitDefaultRecords();

    Cache* m_Cache;
    uint32_t m_ManagerWord;
    AttachmentSetGLES m_DefaultSet;
    AttachmentSetGLES m_CurrentSet;
    GLuint m_CurrentFramebuffer;
    RectInt m_CurrentViewport;
    RectInt m_CurrentScissor;
    bool m_CurrentSetValid;
    AttachmentSetGLES m_RequestedSet;
    GLuint m_RequestedFramebuffer;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    bool m_RequestedSetValid;
    bool m_ActivationPending;
    ContextRecordGLES* m_Owner;
    GLInterfaceGLES& m_GL;
    BlitProgramGLES* m_BlitProgram;
    GLuint m_DefaultFramebuffer;
    GfxRenderSurfaceGLES m_DefaultColor;
    GfxRenderSurfaceGLES m_DefaultDepth;
    dynamic_array<GfxTextureId> m_DeferredTextures;
    dynamic_array<uint32_t> m_DeferredRenderbuffers;
    RenderTargetOwnerGLES* m_Device;
};

// Installs the render-target manager into the context registry
// (SetRenderTargetHooksGLES): every new context record gets a manager.
// Calling it again changes nothing.
void InstallRenderTargetHooksGLES();
