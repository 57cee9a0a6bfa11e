/*
 * Builds, presents and tears down the GL objects of one display's surface record, and wraps them
 * in surfaces the engine can draw into. Data flows from the engine's framebuffer through an
 * optional multisample resolve and an optional off-screen texture into the display renderbuffer,
 * which is then presented. Order matters: the display buffers come first because they set the
 * colour format, then the target and multisampled buffers, then the depth buffer, which attaches
 * to whichever framebuffer the engine draws into, and last the engine surfaces. A zero name in the
 * record means that buffer does not exist, and later steps choose their path by it. The three
 * capability flags are shared by the whole process and must be set before buffers are made.
 */
#include "Classes/Quarn/GlesHelper.h"

#include "Classes/Quarn/CVTextureCache.h"
#include "Classes/Quarn/DisplayManager.h"
#include "Classes/Quarn/RenderPluginDelegate.h"
#include "Kits/GLES/GLESDrawable.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/DisplaySurfacesGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/Player/DisplayEntryPoints.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The flags stay false until InitRenderingGLES or SetRenderingCapsGLES runs, so buffers made
// earlier get no multisampling and no packed stencil.
bool s_DiscardSupported = false;
bool s_PackedDepthStencil = false;
bool s_MSAASupported = false;

// The source unit of a path: its last component.
const char* SourceUnit(const char* file)
{
    // "Classes/Quarn/GlesHelper.cpp" gives "GlesHelper.cpp", and a path without a slash is
    // returned whole. The result points into the argument, so it lives only as long as that
    // string.
    const char* slash = std::strrchr(file, '/');
    return slash != nullptr ? slash + 1 : file;
}

// An assertion that ends the process.
[[noreturn]] void FatalAssertion(const char* message, const char* file, int line)
{
    // The message is logged before the abort, since nothing after std::abort() runs.
    DebugLog(message, 0, file, line, kLogModeAssert | kLogModeFatal);
    std::abort();
}

// Deletes a GL name through the device's state cache and zeroes it.
void DeleteFramebuffer(GLInterfaceGLES& gl, uint32_t& framebuffer)
{
    // The name is taken by reference and cleared, so a second destroy finds 0 and does nothing.
    // Other steps read the same zero as "this buffer does not exist".
    if (framebuffer != 0)
        gl.DeleteFramebuffer(framebuffer, 0);
    framebuffer = 0;
}

void DeleteRenderbuffer(GLInterfaceGLES& gl, uint32_t& renderbuffer)
{
    if (renderbuffer != 0)
        gl.DeleteRenderbuffer(renderbuffer);
    renderbuffer = 0;
}

void DeleteTexture(GLInterfaceGLES& gl, uint32_t& texture)
{
    if (texture != 0)
        gl.DeleteTexture(texture);
    texture = 0;
}

// Multisampled storage of the bound renderbuffer: OpenGL ES 3's entry
// point, or the APPLE one on OpenGL ES 2.
void MultisampleStorage(GLInterfaceGLES& gl, int api, int samples, uint32_t format, uint32_t width, uint32_t height)
{
    // The storage goes to whatever is bound to GL_RENDERBUFFER, so callers bind first. When the
    // entry point is null, no storage is allocated.
    GLEntryPointsGLES& e = gl.gl;
    if (api == apiOpenGLES3)
    {
        if (e.glRenderbufferStorageMultisample != nullptr)
            e.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, static_cast<GLsizei>(width),
                                               static_cast<GLsizei>(height));
    }
    else if (e.glRenderbufferStorageMultisampleAPPLE != nullptr)
    {
        e.glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, samples, format, static_cast<GLsizei>(width),
                                                static_cast<GLsizei>(height));
    }
}

// Discards (OpenGL ES 3: invalidates) attachments of the framebuffer bound
// to the target. Both go through the one slot the back end fills with
// glInvalidateFramebuffer or glDiscardFramebufferEXT.
void DiscardAttachments(GLInterfaceGLES& gl, GLenum target, int count, const GLenum* attachments)
{
    // The slot can be null on OpenGL ES 2, in which case the call is skipped. Discarding is only a
    // hint that contents are no longer needed, so skipping it leaves the picture unchanged.
    if (gl.gl.glInvalidateFramebuffer != nullptr)
        gl.gl.glInvalidateFramebuffer(target, count, attachments);
}
}

// The do/while makes the call and its check one statement, so the macro can stand as the unbraced
// branch of an if with an else, as in CreateDepthBufferGLES. Being a macro, it also reports the
// line where it is used.
#define GLES_CHK(call)                        \
    do                                        \
    {                                         \
        call;                                 \
        CheckGLESError(__FILE__, __LINE__);   \
    } while (0)

// --- Context scope ---

GLContextScope::GLContextScope(GLESContextHandle context) : m_Previous(nullptr), m_Made(nullptr) { Open(context); }

// The api is tested before the cast because a Metal record is not a QuarnDisplaySurfaceGLES and
// has no context to read. For such a record both members stay null and the scope does nothing.
GLContextScope::GLContextScope(const QuarnDisplaySurfaceBase* surface) : m_Previous(nullptr), m_Made(nullptr)
{
    if (surface != nullptr && surface->api != apiMetal)
        Open(static_cast<const QuarnDisplaySurfaceGLES*>(surface)->context);
}

void GLContextScope::Open(GLESContextHandle context)
{
    // With a null context m_Made stays null, which tells the destructor that there is nothing to
    // undo.
    if (context == nullptr)
        return;
    m_Previous = GLESGetCurrentContext();
    m_Made = context;
    // A context that is already current is not made current again, so nested scopes on one record,
    // such as a create step calling its destroy step, cause no switch.
    if (m_Previous != context)
        GLESMakeCurrent(context, nullptr);
}

GLContextScope::~GLContextScope()
{
    // Only a scope that really switched restores anything. Scopes nest because each one remembers
    // its own predecessor and they close in reverse order.
    if (m_Made == nullptr || m_Previous == m_Made)
        return;
    // If no context was current before, the thread goes back to having none instead of keeping
    // this one.
    if (m_Previous != nullptr)
        GLESMakeCurrent(m_Previous, nullptr);
    else
        GLESClearCurrent();
}

void CheckGLESError(const char* file, int line)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr || gl->gl.glGetError == nullptr)
        return;
    // glGetError returns one recorded error and resets it, so an error is reported at the first
    // check after it arises, which may be later than the call that caused it if that call was not
    // wrapped.
    const GLenum error = gl->gl.glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", error, SourceUnit(file), line);
}

// --- Capabilities ---

void InitRenderingGLES(int api)
{
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        FatalAssertion("api == apiOpenGLES2 || api == apiOpenGLES3", __FILE__, __LINE__);
    if (api == apiOpenGLES3)
    {
        // All three features are core in OpenGL ES 3, so the extension list is not asked; it need
        // not name them there.
        s_DiscardSupported = true;
        s_MSAASupported = true;
        s_PackedDepthStencil = true;
        return;
    }
    s_DiscardSupported = EngineHasGLESExtension("GL_EXT_discard_framebuffer");
    s_MSAASupported = EngineHasGLESExtension("GL_APPLE_framebuffer_multisample");
    s_PackedDepthStencil = EngineHasGLESExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupportedGLES() { return s_DiscardSupported; }
bool IsPackedDepthStencilSupportedGLES() { return s_PackedDepthStencil; }
bool IsMSAASupported() { return s_MSAASupported; }

// Replaces all three flags together, so a caller that wants to change one must pass the current
// values of the others.
void SetRenderingCapsGLES(bool discard, bool packedDepthStencil, bool msaa)
{
    s_DiscardSupported = discard;
    s_PackedDepthStencil = packedDepthStencil;
    s_MSAASupported = msaa;
}

// --- Display buffers ---

void CreateDisplayBuffersGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (surface == nullptr || gl == nullptr)
        return;
    // Destroying first turns a create into a recreate: old names are deleted before the fields are
    // overwritten. The destroy step opens and closes its own context scope.
    DestroyDisplayBuffersGLES(surface);
    GLContextScope scope(surface);
    GLEntryPointsGLES& e = gl->gl;
    // The layer's properties are set before the renderbuffer takes its storage from that layer
    // below, so that the storage is made with them.
    GLESSetDrawableOpaque(surface->layer, true);
    GLESSetDrawableProperties(surface->layer, false, GL_RGBA8);
    // CreateTargetBuffersGLES uses this format for the multisampled colour buffer and
    // CreateEngineSurfacesGLES for its surfaces. OpenGL ES 3 rejects a multisample resolve between
    // different colour formats, so the two ends must agree.
    surface->colorFormat = GL_RGBA8;
    GLES_CHK(e.glGenRenderbuffers(1, &surface->displayColorRenderbuffer));
    GLES_CHK(e.glBindRenderbuffer(GL_RENDERBUFFER, surface->displayColorRenderbuffer));
    GLES_CHK(GLESRenderbufferStorageFromDrawable(surface->context, GL_RENDERBUFFER, surface->layer));
    GLES_CHK(e.glGenFramebuffers(1, &surface->displayFramebuffer));
    // Index 0 is the draw side, which is also the one that attachment calls on GL_FRAMEBUFFER
    // change; index 1 is the read side.
    EngineBindFramebufferGLES(0, surface->displayFramebuffer);
    GLES_CHK(e.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                         surface->displayColorRenderbuffer));
}

void DestroyDisplayBuffersGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (surface == nullptr || gl == nullptr)
        return;
    GLContextScope scope(surface);
    GLEntryPointsGLES& e = gl->gl;
    // Both bindings are dropped first, so that neither object is in use while it is taken apart.
    GLES_CHK(e.glBindRenderbuffer(GL_RENDERBUFFER, 0));
    EngineBindFramebufferGLES(0, 0);
    if (surface->displayColorRenderbuffer != 0)
    {
        // The storage call works on the bound renderbuffer, so it is bound once more to have its
        // drawable replaced by null before its name is deleted.
        GLES_CHK(e.glBindRenderbuffer(GL_RENDERBUFFER, surface->displayColorRenderbuffer));
        GLES_CHK(GLESRenderbufferStorageFromDrawable(surface->context, GL_RENDERBUFFER, nullptr));
        GLES_CHK(e.glBindRenderbuffer(GL_RENDERBUFFER, 0));
        GLES_CHK(DeleteRenderbuffer(*gl, surface->displayColorRenderbuffer));
    }
    // Without a target or MSAA framebuffer the depth buffer belonged to the
    // display framebuffer.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        GLES_CHK(DeleteRenderbuffer(*gl, surface->depthRenderbuffer));
    GLES_CHK(DeleteFramebuffer(*gl, surface->displayFramebuffer));
}

// --- Off-screen target and MSAA buffers ---

void CreateTargetBuffersGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (surface == nullptr || gl == nullptr)
        return;
    // Besides freeing the old buffers this zeroes targetColorRT, and the check for a cache texture
    // further down relies on that.
    DestroyTargetBuffersGLES(surface);
    GLContextScope scope(surface);
    GLEntryPointsGLES& e = gl->gl;
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
    // A 32 x 24 target on a 64 x 48 display gets an off-screen texture, while equal sizes draw
    // straight into the display framebuffer. The texture cache forces the off-screen path even at
    // equal sizes, because its texture is what has to be drawn into.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
        surface->useCVTextureCache)
    {
        if (surface->useCVTextureCache)
        {
            CVObject* cache = CreateCVTextureCache();
            surface->cvTextureCache = cache;
            if (cache != nullptr)
            {
                CVObject* pixelBuffer = nullptr;
                CVObject* texture = CreateReadableRTFromCVTextureCache(cache, width, height, &pixelBuffer);
                surface->cvTextureCacheTexture = texture;
                surface->cvPixelBuffer = pixelBuffer;
                surface->targetColorRT = texture != nullptr ? GetGLTextureFromCVTextureCache(texture) : 0;
            }
        }
        // The name is non-zero here only if the cache supplied it. If the cache or its texture
        // could not be made, an ordinary texture is generated instead and rendering goes on
        // without the cache.
        const bool fromCache = surface->targetColorRT != 0;
        if (!fromCache)
            GLES_CHK(e.glGenTextures(1, &surface->targetColorRT));
        // The texture is bound with direct GL calls, so the earlier 2D binding is read here and
        // put back afterwards; otherwise code that relies on it would sample or change the wrong
        // texture.
        GLint previous = 0;
        GLES_CHK(e.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        GLES_CHK(e.glBindTexture(GL_TEXTURE_2D, surface->targetColorRT));
        // The default minifying filter expects mipmaps, and this texture has one level, so without
        // a plain filter it would be incomplete and not sample properly. OpenGL ES 2 also demands
        // edge clamping for sizes that are not powers of two.
        GLES_CHK(e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // A texture from the cache already has the pixel buffer as its storage, and allocating
        // here would cut that link.
        if (!fromCache)
            GLES_CHK(e.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        GLES_CHK(e.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)));

        GLES_CHK(e.glGenFramebuffers(1, &surface->targetFramebuffer));
        EngineBindFramebufferGLES(0, surface->targetFramebuffer);
        GLES_CHK(e.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT,
                                          0));
    }
    // Independent of the off-screen target: with no target the samples resolve straight into the
    // display framebuffer. A sampleCount of 0 or 1 means no multisampling.
    if (IsMSAASupported() && surface->sampleCount > 1)
    {
        GLES_CHK(e.glGenRenderbuffers(1, &surface->msaaColorRenderbuffer));
        GLES_CHK(e.glGenFramebuffers(1, &surface->msaaFramebuffer));
        EngineBindFramebufferGLES(0, surface->msaaFramebuffer);
        GLES_CHK(e.glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer));
        // The size is the target's, since the resolve copies one to one. The format was stored by
        // CreateDisplayBuffersGLES, which therefore has to run before this.
        GLES_CHK(MultisampleStorage(*gl, surface->api, surface->sampleCount, surface->colorFormat, surface->targetWidth,
                                    surface->targetHeight));
        GLES_CHK(e.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                             surface->msaaColorRenderbuffer));
    }
}

void DestroyTargetBuffersGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (surface == nullptr || gl == nullptr)
        return;
    GLContextScope scope(surface);
    // A texture of the cache goes with the cache's texture.
    if (surface->cvTextureCacheTexture == nullptr)
        GLES_CHK(DeleteTexture(*gl, surface->targetColorRT));
    // Cleared in both cases, because a cache texture skips the delete above that would have zeroed
    // it.
    surface->targetColorRT = 0;
    // Both the draw and the read side are unbound, since preparing a present can leave the
    // multisampled framebuffer on the read side.
    EngineBindFramebufferGLES(0, 0);
    EngineBindFramebufferGLES(1, 0);
    // The texture and its pixel buffer are released before the cache they came from. The fields
    // are then cleared so that a second destroy does not release them twice.
    CVObjectRelease(static_cast<CVObject*>(surface->cvTextureCacheTexture));
    CVObjectRelease(static_cast<CVObject*>(surface->cvPixelBuffer));
    CVObjectRelease(static_cast<CVObject*>(surface->cvTextureCache));
    surface->cvTextureCacheTexture = nullptr;
    surface->cvPixelBuffer = nullptr;
    surface->cvTextureCache = nullptr;
    GLES_CHK(DeleteFramebuffer(*gl, surface->targetFramebuffer));
    GLES_CHK(DeleteRenderbuffer(*gl, surface->msaaColorRenderbuffer));
    GLES_CHK(DeleteFramebuffer(*gl, surface->msaaFramebuffer));
}

// --- Depth buffer ---

void CreateDepthBufferGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (surface == nullptr || gl == nullptr)
        return;
    // Comes before the disable check, so switching depth off on an existing surface still frees
    // the old renderbuffer.
    DestroyDepthBufferGLES(surface);
    if (surface->disableDepthAndStencil)
        return;
    GLContextScope scope(surface);
    GLEntryPointsGLES& e = gl->gl;
    const bool packed = IsPackedDepthStencilSupportedGLES();
    // Without the packed format the surface gets 24-bit depth and no stencil at all; no separate
    // stencil buffer is made.
    surface->depthFormat = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    GLES_CHK(e.glGenRenderbuffers(1, &surface->depthRenderbuffer));
    GLES_CHK(e.glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer));
    // Size and sample count must match the colour attachment of the same framebuffer, or the
    // framebuffer is incomplete. Hence the same multisampling condition as in
    // CreateTargetBuffersGLES.
    if (IsMSAASupported() && surface->sampleCount > 1)
        GLES_CHK(MultisampleStorage(*gl, surface->api, surface->sampleCount, surface->depthFormat,
                                    surface->targetWidth, surface->targetHeight));
    else
        GLES_CHK(e.glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat,
                                         static_cast<GLsizei>(surface->targetWidth),
                                         static_cast<GLsizei>(surface->targetHeight)));
    // Picks the framebuffer the engine draws into: multisampled first, then off-screen, then the
    // display's. The buffers of the earlier steps must already exist, or the depth buffer would be
    // attached to the wrong one.
    const uint32_t framebuffer = surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
                                 : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                   : surface->displayFramebuffer;
    EngineBindFramebufferGLES(0, framebuffer);
    GLES_CHK(e.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                         surface->depthRenderbuffer));
    // One renderbuffer holds both parts, so it is attached a second time for stencil.
    if (packed)
        GLES_CHK(e.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             surface->depthRenderbuffer));
}

void DestroyDepthBufferGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (surface == nullptr || gl == nullptr)
        return;
    GLContextScope scope(surface);
    GLES_CHK(DeleteRenderbuffer(*gl, surface->depthRenderbuffer));
}

// --- Engine surfaces ---

void CreateEngineSurfacesGLES(QuarnDisplaySurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    GLContextScope scope(surface);
    // The sample count is at least 1: a sampleCount of 0 or 1 gives 1, and 4 stays 4.
    const DisplaySurfaceDesc target = {surface->targetWidth, surface->targetHeight, 1,
                                       surface->sampleCount > 1 ? static_cast<uint32_t>(surface->sampleCount) : 1u};
    const DisplaySurfaceDesc system = {surface->systemWidth, surface->systemHeight, 1, 1};

    // Chooses the same framebuffer as CreateDepthBufferGLES. In each of the three cases exactly
    // one of the texture and the renderbuffer is passed on, and the other is 0.
    uint32_t framebuffer = surface->displayFramebuffer;
    uint32_t colorTexture = 0, colorRenderbuffer = surface->displayColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        framebuffer = surface->msaaFramebuffer;
        colorRenderbuffer = surface->msaaColorRenderbuffer;
    }
    else if (surface->targetFramebuffer != 0)
    {
        framebuffer = surface->targetFramebuffer;
        colorTexture = surface->targetColorRT;
        colorRenderbuffer = 0;
    }
    // Existing records are reused, so what points at them stays valid.
    surface->engineColorBuffer = EngineCreateSurfaceGLES(surface->engineColorBuffer, true, colorTexture,
                                                         colorRenderbuffer, surface->colorFormat, target);
    surface->engineDepthBuffer =
        surface->depthRenderbuffer != 0
            ? EngineCreateSurfaceGLES(surface->engineDepthBuffer, false, 0, surface->depthRenderbuffer,
                                      surface->depthFormat, target)
            : EngineCreateDummySurface(surface->engineDepthBuffer, false, target);
    // Ties the colour and depth pair to the existing GL framebuffer. The pair has a depth surface
    // even when depth is disabled, because a dummy then takes its place.
    EngineRegisterFramebufferGLES(surface->engineColorBuffer, surface->engineDepthBuffer, framebuffer);

    // Here the engine surfaces already are the display's own, so separate system surfaces left
    // from an earlier configuration are removed.
    if (surface->msaaFramebuffer == 0 && surface->targetFramebuffer == 0)
    {
        EngineDestroySurface(surface->systemColorBuffer);
        EngineDestroySurface(surface->systemDepthBuffer);
        EngineDestroySurface(surface->resolvedColorBuffer);
        surface->systemColorBuffer = nullptr;
        surface->systemDepthBuffer = nullptr;
        surface->resolvedColorBuffer = nullptr;
        return;
    }
    // From here on the engine draws somewhere other than the display, so the display renderbuffer
    // gets surfaces of its own, which the upscale writes to.
    surface->systemColorBuffer = EngineCreateSurfaceGLES(surface->systemColorBuffer, true, 0,
                                                         surface->displayColorRenderbuffer, surface->colorFormat,
                                                         system);
    surface->systemDepthBuffer = EngineCreateDummySurface(surface->systemDepthBuffer, false, system);
    EngineRegisterFramebufferGLES(surface->systemColorBuffer, surface->systemDepthBuffer,
                                  surface->displayFramebuffer);
    // Needed only when both exist. With multisampling alone the resolve lands in the display, and
    // with a target alone engineColorBuffer already wraps the texture.
    if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
    {
        surface->resolvedColorBuffer = EngineCreateSurfaceGLES(surface->resolvedColorBuffer, true,
                                                               surface->targetColorRT, 0, surface->colorFormat, target);
    }
    else
    {
        EngineDestroySurface(surface->resolvedColorBuffer);
        surface->resolvedColorBuffer = nullptr;
    }
}

void DestroyEngineSurfacesGLES(QuarnDisplaySurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    GLContextScope scope(surface);
    // The slots are collected by address so that each field of the record is cleared too, and a
    // later create starts from null instead of reusing a destroyed surface.
    GfxRenderSurface** surfaces[] = {&surface->engineColorBuffer, &surface->engineDepthBuffer,
                                     &surface->systemColorBuffer, &surface->systemDepthBuffer,
                                     &surface->resolvedColorBuffer};
    for (GfxRenderSurface** slot : surfaces)
    {
        EngineDestroySurface(*slot);
        *slot = nullptr;
    }
}

// --- Present ---

void PreparePresentGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (surface == nullptr || gl == nullptr)
        return;
    GLContextScope scope(surface);
    GLEntryPointsGLES& e = gl->gl;
    const bool es3 = surface->api == apiOpenGLES3;
    const bool discard = IsDiscardSupportedGLES();

    // 1. The MSAA resolve.
    if (IsMSAASupported() && surface->sampleCount > 1)
    {
        // The multisampled framebuffer is the source on the read side, and the target, or the
        // display when there is none, is the destination on the draw side.
        EngineBindFramebufferGLES(1, surface->msaaFramebuffer);
        EngineBindFramebufferGLES(0, surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                      : surface->displayFramebuffer);
        // Only colour is resolved, so depth and stencil are given up beforehand, which spares
        // tile-based GPUs from writing them to memory.
        const GLenum depthAndStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (es3 || discard)
            GLES_CHK(DiscardAttachments(*gl, GL_READ_FRAMEBUFFER, 2, depthAndStencil));
        // OpenGL ES 3 needs equal rectangles for a multisample resolve, for example 32 x 24 to 32
        // x 24. Scaling is left to the upscale in step 4.
        const GLint width = static_cast<GLint>(surface->targetWidth);
        const GLint height = static_cast<GLint>(surface->targetHeight);
        if (es3)
            GLES_CHK(e.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST));
        else if (e.glResolveMultisampleFramebufferAPPLE != nullptr)
            GLES_CHK(e.glResolveMultisampleFramebufferAPPLE());
    }

    // 2. The screenshot, read from the off-screen target when there is one.
    if (surface->allowScreenshot && EngineIsScreenshotPending())
    {
        // Pixels cannot be read from a multisampled framebuffer, so the capture comes after the
        // resolve and reads its destination. It has the rendering size, not the display size, when
        // there is a target.
        EngineBindFramebufferGLES(1, surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                      : surface->displayFramebuffer);
        EngineCaptureScreenshot();
    }

    // 3. The plugin's event.
    if (RenderPluginDelegate* delegate = GetRenderDelegate())
    {
        // The delegate is called only if it declares this event. At this point the frame is
        // resolved but not yet upscaled, so the plugin sees it at the rendering size.
        if (delegate->Answers(kRenderEventFrameResolved))
            delegate->OnFrameResolved();
    }

    // 4. The upscale into the display's own buffer.
    if (surface->targetColorRT != 0)
    {
        // CreateEngineSurfacesGLES makes both surfaces whenever there is a target framebuffer, so
        // this fires if that step was left out after the target was made.
        if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
            FatalAssertion("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0", __FILE__, __LINE__);
        // The blit is engine drawing and runs on the main context. The scope ends with this block,
        // which makes the surface's own context current again for the discards.
        GLContextScope mainScope(ShellGetMainGLESContext());
        // With multisampling the engine's colour surface holds samples, so the resolved texture is
        // the source; without it, the engine's surface is that texture already.
        EngineBlitToSystemSurfaces(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer
                                                                           : surface->engineColorBuffer,
                                   surface->systemColorBuffer, surface->systemDepthBuffer);
    }

    // 5. What need not be kept after the frame.
    if (discard)
    {
        // Runs last because the screenshot and the upscale still read these contents. The
        // multisampled and off-screen buffers lose everything, as the next frame draws them anew.
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        const GLenum depthAndStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFramebuffer != 0)
        {
            EngineBindFramebufferGLES(1, surface->msaaFramebuffer);
            GLES_CHK(DiscardAttachments(*gl, GL_READ_FRAMEBUFFER, 3, all));
        }
        if (surface->targetFramebuffer != 0)
        {
            EngineBindFramebufferGLES(0, surface->targetFramebuffer);
            GLES_CHK(DiscardAttachments(*gl, GL_FRAMEBUFFER, 3, all));
        }
        // The display's colour is left out of the list, since that is the picture about to be
        // presented.
        EngineBindFramebufferGLES(0, surface->displayFramebuffer);
        GLES_CHK(DiscardAttachments(*gl, GL_FRAMEBUFFER, 2, depthAndStencil));
    }
}

void PresentSurfaceGLES(QuarnDisplaySurfaceGLES* surface)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    // Beyond the usual checks this needs a context and a display renderbuffer, so a record whose
    // buffers were destroyed presents nothing.
    if (surface == nullptr || gl == nullptr || surface->context == nullptr || surface->displayColorRenderbuffer == 0)
        return;
    GLContextScope scope(surface);
    // The present call names only the GL_RENDERBUFFER target, so the display's renderbuffer must
    // be the bound one; earlier steps may have left another there.
    GLES_CHK(gl->gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->displayColorRenderbuffer));
    GLESPresentRenderbuffer(surface->context, GL_RENDERBUFFER);
}
