/*
 * Maps sets of render surfaces to GL framebuffer objects for one context and tracks which set is
 * requested and which is bound. SetRenderTarget only records a request and finds or builds its
 * framebuffer; ApplyPending later binds it, so a target that is replaced before any drawing is not
 * bound. Load and store actions live on the surface records and are consumed once: store actions
 * when a pass ends, load actions when the next one is activated. Destroying a surface removes the
 * framebuffers whose keys refer to it and falls back to the default set where needed. Work for a
 * surface destroyed through another context is queued here and carried out by Reset.
 */
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstring>
#include <map>
#include <string>

// Defined here so that the map type stays out of the header. The values are plain GL names, so
// erasing an entry deletes nothing in GL; DetachAndDelete has to run first when the object itself
// must go.
struct RenderTargetManagerGLES::Cache
{
    std::map<FramebufferKeyGLES, GLuint> entries;
};

namespace
{
// Yields 0 for a null surface and for one without a texture ID, which callers take as the sign to
// use the renderbuffer instead.
uint32_t SurfaceTextureName(const GfxRenderSurfaceGLES* surface)
{
    return surface != nullptr && surface->textureID != 0 ? GetTextureNameGLES(surface->textureID) : 0;
}

// Both flags must be present: a format with depth alone or stencil alone gives false. The surface
// must not be null.
bool SurfaceHasDepthAndStencilFormat(GLInterfaceGLES& gl, const GfxRenderSurfaceGLES* surface)
{
    const uint32_t flags = gl.GetTranslation().GetFormatDesc(surface->formatRow).flags;
    return (flags & kGLFormatDepth) != 0 && (flags & kGLFormatStencil) != 0;
}

// The attach calls need the same target that the framebuffer was bound to, so a non-zero target in
// the caps takes precedence over GL_FRAMEBUFFER.
GLenum AttachmentTarget(const GLInterfaceGLES& gl)
{
    const int32_t target = gl.GetCaps().gles.drawFramebufferTarget;
    return target != 0 ? static_cast<GLenum>(target) : GL_FRAMEBUFFER;
}

// Zeroes the whole record first, which also clears the size, the GL names and the format row.
// Callers that want to keep the size must save it beforehand.
void ResetRecord(GfxRenderSurfaceGLES& record, bool color)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.samples = 1;
    record.dimension = 2;
    record.backBuffer = 1;
    record.colorSurface = color ? 1 : 0;
}
}

// --- Keys ---

FramebufferKeyGLES FramebufferKeyGLES::FromSet(const AttachmentSetGLES& set)
{
    FramebufferKeyGLES key;
    // A lone placeholder colour is treated as no colour at all, so depth with a placeholder and
    // depth without colour share one key and thus one framebuffer.
    const bool onlyPlaceholder = set.colorCount == 1 && IsPlaceholderSurfaceGLES(set.color[0]);
    key.colorCount = onlyPlaceholder ? 0u : static_cast<uint32_t>(set.colorCount);
    for (uint32_t i = 0; i < key.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        // A null slot still counts towards colorCount, so the surfaces behind it keep their
        // attachment index in the key.
        if (set.color[i] == nullptr)
            continue;
        key.colorTexture[i] = set.color[i]->textureID;
        key.colorRenderbuffer[i] = set.color[i]->renderbuffer;
    }
    key.hasDepth = set.depth != nullptr && !IsPlaceholderSurfaceGLES(set.depth);
    if (key.hasDepth)
    {
        // The key holds GL names and IDs rather than record pointers, so two records that describe
        // the same objects find the same framebuffer.
        key.depthTexture = set.depth->textureID;
        key.depthRenderbuffer = set.depth->renderbuffer;
        key.stencilRenderbuffer = set.depth->stencilRenderbuffer;
    }
    key.mipLevel = set.mipLevel;
    key.slice = set.slice;
    key.face = set.face;
    return key;
}

// Strict weak ordering for the map. Every field that makes two framebuffers differ must take part,
// or two different sets would share one object. Colour slots at or beyond colorCount and the depth
// names of a key without depth are skipped, as they carry no meaning. For example, a key with one
// colour sorts before a key with two, whatever their names are.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (uint32_t i = 0; i < colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if (colorTexture[i] != o.colorTexture[i])
            return colorTexture[i] < o.colorTexture[i];
        if (colorRenderbuffer[i] != o.colorRenderbuffer[i])
            return colorRenderbuffer[i] < o.colorRenderbuffer[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    if (slice != o.slice)
        return slice < o.slice;
    return face < o.face;
}

// Matches by GL name, and a name of 0 never matches because it means that there is no such object.
// A surface with texture 0 and renderbuffer 7 therefore matches only through renderbuffer 7, not
// through every slot without a texture. Colour surfaces are looked up in the colour slots only,
// other surfaces in the depth and stencil names only.
bool FramebufferKeyGLES::References(const GfxRenderSurfaceGLES& surface) const
{
    const uint32_t texture = surface.textureID;
    const uint32_t renderbuffer = surface.renderbuffer;
    if (!surface.colorSurface)
    {
        if (!hasDepth)
            return false;
        return (texture != 0 && depthTexture == texture) || (renderbuffer != 0 && depthRenderbuffer == renderbuffer) ||
               (surface.stencilRenderbuffer != 0 && stencilRenderbuffer == surface.stencilRenderbuffer);
    }
    for (uint32_t i = 0; i < colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if ((texture != 0 && colorTexture[i] == texture) || (renderbuffer != 0 && colorRenderbuffer[i] == renderbuffer))
            return true;
    }
    return false;
}

// --- Construction ---

RenderTargetManagerGLES::RenderTargetManagerGLES(ContextRecordGLES* owner, GLInterfaceGLES& gl)
    : m_Cache(QUARN_NEW(Cache, kMemGfxDevice)()),
      m_ManagerWord(0),
      m_CurrentFramebuffer(0),
      m_CurrentSetValid(false),
      m_RequestedFramebuffer(0),
      m_RequestedSetValid(false),
      m_ActivationPending(true),
      m_Owner(owner),
      m_GL(gl),
      m_BlitProgram(nullptr),
      m_DefaultFramebuffer(0),
      m_DeferredTextures(kMemGfxDevice),
      m_DeferredRenderbuffers(kMemGfxDevice),
      m_Device(nullptr)
{
    // The records must be filled before the set is built and copied. The copies hold pointers to
    // the two default records, so later changes to those records are visible through all three
    // sets.
    InitDefaultRecords();
    RebuildDefaultSet();
    m_CurrentSet = m_DefaultSet;
    m_RequestedSet = m_DefaultSet;
}

RenderTargetManagerGLES::~RenderTargetManagerGLES()
{
    QUARN_DELETE(m_Cache, kMemGfxDevice);
    if (m_BlitProgram != nullptr)
    {
        // Destroy must come before the memory is released, as it works on the object.
        m_BlitProgram->Destroy();
        QUARN_DELETE(m_BlitProgram, kMemGfxDevice);
    }
}

void RenderTargetManagerGLES::InitDefaultRecords()
{
    ResetRecord(m_DefaultColor, true);
    ResetRecord(m_DefaultDepth, false);
}

void RenderTargetManagerGLES::RebuildDefaultSet()
{
    m_DefaultSet = SetForSurfaces(&m_DefaultColor, &m_DefaultDepth);
}

// Builds a set of at most one colour and one depth surface at mip 0, slice 0. A null colour gives
// a count of 0. The face of -1 means none was chosen; for a cube map the attach code turns it into
// face 0.
AttachmentSetGLES RenderTargetManagerGLES::SetForSurfaces(GfxRenderSurfaceGLES* color, GfxRenderSurfaceGLES* depth)
{
    AttachmentSetGLES set;
    set.color[0] = color;
    set.colorCount = color != nullptr ? 1 : 0;
    set.depth = depth;
    set.mipLevel = 0;
    set.face = -1;
    set.slice = 0;
    return set;
}

// Returns both default records to their blank state and ties the resulting key to a framebuffer
// that already exists, so nothing is created here.
void RenderTargetManagerGLES::SetDefaultFramebuffer(GLuint framebuffer)
{
    // InitDefaultRecords zeroes the records, so the sizes have to be read before it runs.
    // SetRenderTarget takes the viewport from them, and a lost size would give a 0 by 0 viewport.
    const int width = m_DefaultColor.width, height = m_DefaultColor.height;
    const int depthWidth = m_DefaultDepth.width, depthHeight = m_DefaultDepth.height;
    InitDefaultRecords();
    // The display's size stays with the records.
    m_DefaultColor.width = width;
    m_DefaultColor.height = height;
    m_DefaultDepth.width = depthWidth;
    m_DefaultDepth.height = depthHeight;
    RebuildDefaultSet();
    RegisterFramebuffer(m_DefaultSet, framebuffer);
    m_DefaultFramebuffer = framebuffer;
}

void RenderTargetManagerGLES::SetDefaultSurfaces(const GfxRenderSurfaceGLES& color, const GfxRenderSurfaceGLES& depth,
                                                 GLuint framebuffer)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    // The set has to be rebuilt before registering because the key is derived from the names now
    // stored in the records.
    RebuildDefaultSet();
    RegisterFramebuffer(m_DefaultSet, framebuffer);
    m_DefaultFramebuffer = framebuffer;
}

// Unlike SetDefaultSurfaces, no framebuffer is handed in: the default one is looked up or built
// from the two surfaces like that of any other set.
void RenderTargetManagerGLES::SetScreenSurfaces(const GfxRenderSurfaceGLES& color, const GfxRenderSurfaceGLES& depth)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    RebuildDefaultSet();
    m_DefaultFramebuffer = GetOrCreateFramebuffer(m_DefaultSet);
}

// --- Framebuffers ---

size_t RenderTargetManagerGLES::GetFramebufferCount() const { return m_Cache->entries.size(); }

// Replaces an existing entry with the same key. The framebuffer it held before is not deleted.
void RenderTargetManagerGLES::RegisterFramebuffer(const AttachmentSetGLES& set, GLuint framebuffer)
{
    m_Cache->entries[FramebufferKeyGLES::FromSet(set)] = framebuffer;
}

GLuint RenderTargetManagerGLES::GetFramebufferForColor(GfxRenderSurfaceGLES* color)
{
    return GetOrCreateFramebuffer(SetForSurfaces(color, nullptr));
}

GLuint RenderTargetManagerGLES::GetFramebufferForDepth(GfxRenderSurfaceGLES* depth)
{
    return GetOrCreateFramebuffer(SetForSurfaces(nullptr, depth));
}

// Looks the set up by key and, on a miss, generates a framebuffer, attaches the surfaces, sets the
// draw buffers and stores the name. The draw binding is put back at the end, so callers see no
// change of the bound framebuffer.
GLuint RenderTargetManagerGLES::GetOrCreateFramebuffer(const AttachmentSetGLES& set)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::FromSet(set);
    auto found = m_Cache->entries.find(key);
    if (found != m_Cache->entries.end())
        return found->second;

    GLEntryPointsGLES& gl = m_GL.gl;
    const GfxDeviceCaps& caps = m_GL.GetCaps();
    const GLuint framebuffer = m_GL.GenFramebuffer();
    const GLenum target = AttachmentTarget(m_GL);
    // Attaching works on the bound framebuffer, so the new one must be bound for a while. Index 0
    // is the draw binding and index 1 the read binding.
    const GLuint remembered = m_GL.GetBoundFramebuffer(0);
    m_GL.BindFramebuffer(0, framebuffer);

    const int count = set.colorCount < kMaxColorRenderTargets ? set.colorCount : kMaxColorRenderTargets;
    for (int i = 0; i < count; ++i)
    {
        GfxRenderSurfaceGLES* surface = set.color[i];
        if (surface == nullptr || IsPlaceholderSurfaceGLES(surface))
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        TextureRecordGLES* record = surface->textureID != 0 ? FindTextureRecordGLES(surface->textureID) : nullptr;
        // Without a usable texture record, or with format row 0, the surface is attached through
        // its renderbuffer.
        if (record == nullptr || record->texture == 0 || surface->formatRow == 0)
        {
            gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
        }
        else if (surface->dimension == 3 || surface->dimension == 5)
        {
            // A slice of -1 attaches the whole texture as a layered target where
            // glFramebufferTexture exists. Without that entry point the choice falls back to layer
            // 0. Any other slice attaches just that layer.
            if (set.slice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, record->texture, set.mipLevel);
            else
                gl.glFramebufferTextureLayer(target, attachment, record->texture, set.mipLevel,
                                             set.slice == -1 ? 0 : set.slice);
        }
        else if (surface->dimension == 4)
        {
            // Keeps the face within the six consecutive cube map enums: -1 becomes 0, 3 stays 3
            // and 7 becomes 5.
            const int face = set.face < 0 ? 0 : (set.face > 5 ? 5 : set.face);
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, record->texture,
                                      set.mipLevel);
        }
        else if (surface->samples > 1 && caps.hasMultisampledRenderToTexture &&
                 gl.glFramebufferTexture2DMultisampleEXT != nullptr)
        {
            gl.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, record->texture, set.mipLevel,
                                                    surface->samples);
        }
        else
        {
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, record->texture, set.mipLevel);
        }
    }

    GfxRenderSurfaceGLES* depth = set.depth;
    if (depth != nullptr && !IsPlaceholderSurfaceGLES(depth))
    {
        const bool withStencil = SurfaceHasDepthAndStencilFormat(m_GL, depth);
        const uint32_t texture = SurfaceTextureName(depth);
        if (texture != 0)
        {
            gl.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            // A combined depth and stencil texture goes on both attachment points, unless the
            // surface has a stencil renderbuffer of its own, which then takes the stencil point.
            if (withStencil && caps.hasRenderTargetStencil)
            {
                if (depth->stencilRenderbuffer != 0)
                    gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                 depth->stencilRenderbuffer);
                else
                    gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            }
            else
            {
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            }
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // Chooses the stencil source. With a combined format, depth renderbuffer 5 and no
            // separate stencil, 5 is attached to both points; with a separate stencil renderbuffer
            // 6, 6 is used. A format without stencil gives 0, which leaves the stencil point
            // empty.
            const GLuint stencil =
                withStencil ? (depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer : depth->renderbuffer) : 0;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }

    const GraphicsCapsGLES& gles = caps.gles;
    if (count > 0 && gles.hasDrawBuffers)
    {
        // Position i in this list is shader output i, so a placeholder needs GL_NONE in its place
        // rather than being left out. Real, placeholder, real gives attachment 0, GL_NONE,
        // attachment 2.
        GLenum buffers[kMaxColorRenderTargets];
        for (int i = 0; i < count; ++i)
            buffers[i] = IsPlaceholderSurfaceGLES(set.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        m_GL.DrawBuffers(count, buffers);
    }
    else if (count == 0 && gles.needsDrawBufferNoneForDepthOnly)
    {
        const GLenum none = GL_NONE;
        m_GL.DrawBuffers(1, &none);
    }

    if (gles.hasDebugLabel)
    {
        std::string label;
        // The framebuffer takes over a label only if all its attachments carry the same one. Each
        // label is compared with the one before it, and a single difference clears the flag for
        // good: A, B, A ends as not the same.
        bool any = false, same = true;
        auto consider = [&](const GfxRenderSurfaceGLES* surface) {
            const uint32_t texture = SurfaceTextureName(surface);
            const std::string text = texture != 0 ? m_GL.GetObjectLabel(kGLObjectTexture, texture)
                                                  : m_GL.GetObjectLabel(kGLObjectRenderbuffer, surface->renderbuffer);
            // Cut before comparing, so labels that differ only after the first 128 characters
            // count as equal.
            const std::string clipped = text.substr(0, 128);
            if (any && clipped != label)
                same = false;
            label = clipped;
            any = true;
        };
        for (int i = 0; i < count; ++i)
        {
            if (set.color[i] != nullptr && !IsPlaceholderSurfaceGLES(set.color[i]))
                consider(set.color[i]);
        }
        if (depth != nullptr && !IsPlaceholderSurfaceGLES(depth))
            consider(depth);
        if (any && same)
            m_GL.LabelObject(kGLObjectFramebuffer, framebuffer, label.c_str());
    }

    m_GL.BindFramebuffer(0, remembered);
    m_Cache->entries[key] = framebuffer;
    return framebuffer;
}

bool RenderTargetManagerGLES::IsFramebufferComplete(GLuint framebuffer)
{
    return m_GL.IsFramebufferComplete(framebuffer);
}

// --- Binding ---

void RenderTargetManagerGLES::SetRenderTarget(const AttachmentSetGLES& set)
{
    if (m_Device != nullptr)
        m_Device->ForgetDepthContents();
    // End the current pass: surfaces marked for discard are invalidated.
    bool mask[kMaxColorRenderTargets] = {};
    bool any = false;
    for (int i = 0; i < m_CurrentSet.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        GfxRenderSurfaceGLES* surface = m_CurrentSet.color[i];
        if (surface != nullptr && surface->storeAction == kSurfaceDiscardGLES)
        {
            // Setting the action back to store makes a discard count for one pass only. Otherwise
            // the next pass using this surface would lose its contents too.
            surface->storeAction = kSurfaceStoreGLES;
            mask[i] = true;
            any = true;
        }
    }
    bool depthDiscard = false;
    if (m_CurrentSet.depth != nullptr && m_CurrentSet.depth->storeAction == kSurfaceDiscardGLES)
    {
        m_CurrentSet.depth->storeAction = kSurfaceStoreGLES;
        depthDiscard = true;
        any = true;
    }
    if (any)
        Invalidate(mask, depthDiscard);

    m_RequestedSet = set;
    m_RequestedSetValid = true;
    m_ActivationPending = true;
    // The first colour surface decides the size, then depth. With neither, the viewport and
    // scissor become 0 by 0.
    const GfxRenderSurfaceGLES* sizeSource = set.colorCount > 0 && set.color[0] != nullptr ? set.color[0] : set.depth;
    const int width = sizeSource != nullptr ? sizeSource->width : 0;
    const int height = sizeSource != nullptr ? sizeSource->height : 0;
    m_RequestedViewport = RectInt(0, 0, width, height);
    m_RequestedScissor = RectInt(0, 0, width, height);
    m_RequestedFramebuffer = GetOrCreateFramebuffer(m_RequestedSet);
}

// Marks the previous contents of the default surfaces as unneeded. The default set points at these
// records, so ApplyPending finds the marks once the set is activated.
void RenderTargetManagerGLES::StartFrame()
{
    m_DefaultColor.loadAction = kSurfaceDontCareGLES;
    m_DefaultDepth.loadAction = kSurfaceDontCareGLES;
    SetRenderTarget(m_DefaultSet);
}

void RenderTargetManagerGLES::EndFrame()
{
    if (m_GL.GetCaps().gles.hasInvalidateFramebuffer && m_GL.GetBoundFramebuffer(0) == m_DefaultFramebuffer)
    {
        // No colour is marked, since the finished image must survive; only depth and stencil are
        // given up. The check above makes sure that the default framebuffer is the one affected.
        const bool none[kMaxColorRenderTargets] = {};
        Invalidate(none, true);
    }
}

// Copies the default or requested set into the current one and binds its framebuffer. Any other
// value of the argument binds the current framebuffer again. The pending flag is left alone, so
// the load actions of a requested set are still handled by ApplyPending.
void RenderTargetManagerGLES::Activate(int which)
{
    if (m_Device != nullptr)
        m_Device->ForgetDepthContents();
    if (which == kActivateDefault)
    {
        m_CurrentSet = m_DefaultSet;
        m_CurrentFramebuffer = m_DefaultFramebuffer;
    }
    else if (which == kActivateRequested)
    {
        m_CurrentSet = m_RequestedSet;
        m_CurrentFramebuffer = m_RequestedFramebuffer;
    }
    m_CurrentSetValid = true;
    m_GL.BindFramebuffer(0, m_CurrentFramebuffer);
    ApplyViewport();
    ApplyScissor();
}

// Carries out the last request and does nothing if there is none. Drawing code depends on it
// having run, as until then the bound framebuffer, viewport and scissor can belong to the previous
// target.
void RenderTargetManagerGLES::ApplyPending()
{
    if (!m_ActivationPending)
        return;
    Activate(kActivateRequested);

    if (m_Device != nullptr)
        m_Device->GeneratePendingMipmaps();
    uint8_t depthLoad = 0;
    if (m_CurrentSet.depth != nullptr)
    {
        // The load action is read and then set back to load, so it applies to this activation
        // only. Activating the same surface again keeps what was drawn in between.
        depthLoad = m_CurrentSet.depth->loadAction;
        m_CurrentSet.depth->loadAction = kSurfaceLoadGLES;
    }
    bool mask[kMaxColorRenderTargets] = {};
    for (int i = 0; i < m_CurrentSet.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        GfxRenderSurfaceGLES* surface = m_CurrentSet.color[i];
        if (surface == nullptr)
            continue;
        mask[i] = surface->loadAction == kSurfaceDontCareGLES;
        surface->loadAction = kSurfaceLoadGLES;
        // The surface is about to be drawn to, which makes its lower mips stale, so it is queued
        // here. Queuing comes after GeneratePendingMipmaps above, so that this pass's mips are not
        // generated before it has drawn anything.
        if (m_Device != nullptr && (surface->flags & kSurfaceRegenerateMipsGLES) == kSurfaceRegenerateMipsGLES)
            m_Device->AddPendingMipmap(surface);
    }
    const bool depthDontCare = depthLoad == kSurfaceDontCareGLES;
    const GraphicsCapsGLES& gles = m_GL.GetCaps().gles;
    if (gles.adrenoWorkarounds)
        Invalidate(mask, depthDontCare);
    if (gles.powerVROrMaliWorkarounds)
    {
        // Bit 1 stands for colour, 2 for depth and 4 for stencil, so 6 is depth with stencil. If
        // both colour and depth are unneeded the result is 7, with depth alone it is 6. On these
        // tile-based GPUs a clear at the start of a pass spares loading the old contents into tile
        // memory.
        const uint32_t flags = (mask[0] ? 1u : 0u) | (depthDontCare ? 6u : 0u);
        if (flags != 0)
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (m_Device != nullptr)
                m_Device->ClearWithForcedMasks(flags, black, 1.0f, 0);
            else
                m_GL.Clear(((flags & 1) ? GL_COLOR_BUFFER_BIT : 0) |
                               ((flags & 6) ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0),
                           black, false, 1.0f, 0);
        }
    }
    m_ActivationPending = false;
}

// Carries out pending discards without changing the target. With depthOnly the colour surfaces are
// not looked at, so their discard marks remain for the end of the pass.
void RenderTargetManagerGLES::ApplyDiscardStoreActions(bool depthOnly)
{
    bool mask[kMaxColorRenderTargets] = {};
    bool any = false;
    for (int i = 0; !depthOnly && i < m_CurrentSet.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        GfxRenderSurfaceGLES* surface = m_CurrentSet.color[i];
        if (surface != nullptr && surface->storeAction == kSurfaceDiscardGLES)
        {
            surface->storeAction = kSurfaceStoreGLES;
            mask[i] = true;
            any = true;
        }
    }
    bool depth = false;
    if (m_CurrentSet.depth != nullptr && m_CurrentSet.depth->storeAction == kSurfaceDiscardGLES)
    {
        m_CurrentSet.depth->storeAction = kSurfaceStoreGLES;
        depth = true;
        any = true;
    }
    if (any)
        Invalidate(mask, depth);
}

// Tells the driver that the marked attachments of the bound framebuffer need not be kept. Does
// nothing to them where the entry point is missing, which is allowed because invalidating is only
// a hint.
void RenderTargetManagerGLES::Invalidate(const bool colorMask[kMaxColorRenderTargets], bool depthAndStencil)
{
    if (m_Device != nullptr)
        m_Device->ForgetDepthContents();
    GLEntryPointsGLES& gl = m_GL.gl;
    if (gl.glInvalidateFramebuffer == nullptr)
        return;
    // Room for every colour slot plus depth and stencil.
    GLenum list[kMaxColorRenderTargets + 2];
    int count = 0;
    // The test is for name 0, not for m_DefaultFramebuffer, because GL expects different enums
    // only for the window system's framebuffer. With slots 0 and 2 and depth marked, an ordinary
    // framebuffer gets four entries: attachments 0 and 2, depth and stencil. Framebuffer 0 gets
    // three: colour, depth and stencil.
    const bool defaultFramebuffer = m_GL.GetBoundFramebuffer(0) == 0;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        if (colorMask[i])
        {
            if (defaultFramebuffer)
            {
                list[count++] = GL_COLOR_EXT;
                // Framebuffer 0 has a single colour entry here, so one marked slot is enough and
                // more would repeat it.
                break;
            }
            list[count++] = GL_COLOR_ATTACHMENT0 + i;
        }
    }
    if (depthAndStencil)
    {
        if (defaultFramebuffer)
        {
            const GfxRenderSurfaceGLES* depth = m_CurrentSet.depth;
            if (depth != nullptr &&
                (depth->backBuffer || (m_GL.GetTranslation().GetFormatDesc(depth->formatRow).flags & kGLFormatDepth)))
            {
                list[count++] = GL_DEPTH_EXT;
                list[count++] = GL_STENCIL_EXT;
            }
        }
        else
        {
            list[count++] = GL_DEPTH_ATTACHMENT;
            list[count++] = GL_STENCIL_ATTACHMENT;
        }
    }
    if (count > 0)
        gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

// While an activation is pending the rectangle is only stored, since the target it is meant for is
// not bound yet; Activate then applies it.
void RenderTargetManagerGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_ActivationPending)
        ApplyViewport();
}

void RenderTargetManagerGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_ActivationPending)
        ApplyScissor();
}

void RenderTargetManagerGLES::ApplyViewport()
{
    // Skips the GL call when the value is already set. This relies on the current rectangle
    // matching GL, so code that changes the viewport elsewhere must call ForgetState.
    if (m_RequestedViewport == m_CurrentViewport)
        return;
    m_CurrentViewport = m_RequestedViewport;
    m_GL.gl.glViewport(m_CurrentViewport.x, m_CurrentViewport.y, m_CurrentViewport.width, m_CurrentViewport.height);
}

void RenderTargetManagerGLES::ApplyScissor()
{
    if (m_RequestedScissor == m_CurrentScissor)
        return;
    m_CurrentScissor = m_RequestedScissor;
    m_GL.gl.glScissor(m_CurrentScissor.x, m_CurrentScissor.y, m_CurrentScissor.width, m_CurrentScissor.height);
}

// For use after GL state has been changed behind this object's back. The binding is read back from
// the GL interface, the cached rectangles are dropped, and the requested target is marked for
// activation again. The request itself is kept.
void RenderTargetManagerGLES::ForgetState()
{
    if (m_Device != nullptr)
        m_Device->ForgetDepthContents();
    m_ActivationPending = true;
    m_CurrentFramebuffer = m_GL.GetBoundFramebuffer(0);
    m_CurrentViewport = RectInt();
    m_CurrentScissor = RectInt();
}

// Flags use 1 for colour, 2 for depth and 4 for stencil. Bits without a matching surface are
// dropped before the clear is issued.
void RenderTargetManagerGLES::Clear(uint32_t flags, const float color[4], int stencil, float depth)
{
    const GraphicsCapsGLES& gles = m_GL.GetCaps().gles;
    if (gles.powerVROrMaliWorkarounds && m_ActivationPending)
    {
        GfxRenderSurfaceGLES* first = m_RequestedSet.colorCount > 0 ? m_RequestedSet.color[0] : nullptr;
        // If the viewport covers the whole target, this clear overwrites the old contents anyway.
        // Setting the load actions to load stops ApplyPending from issuing a clear of its own just
        // before. It must therefore come before that call.
        if (first != nullptr && m_RequestedViewport.x == 0 && m_RequestedViewport.y == 0 &&
            m_RequestedViewport.width == first->width && m_RequestedViewport.height == first->height)
        {
            first->loadAction = kSurfaceLoadGLES;
            if (m_RequestedSet.depth != nullptr)
                m_RequestedSet.depth->loadAction = kSurfaceLoadGLES;
        }
    }
    ApplyPending();

    // For example, flags 7 on a target with a colour surface and a depth format without stencil
    // come down to 3. Back buffer depth is accepted for stencil without a look at its format.
    uint32_t effective = 0;
    const GfxRenderSurfaceGLES* first = m_CurrentSet.colorCount > 0 ? m_CurrentSet.color[0] : nullptr;
    if ((flags & 1) && first != nullptr && !IsPlaceholderSurfaceGLES(first))
        effective |= 1;
    const GfxRenderSurfaceGLES* depthSurface = m_CurrentSet.depth;
    const bool depthUsable = depthSurface != nullptr && !IsPlaceholderSurfaceGLES(depthSurface);
    if ((flags & 2) && depthUsable)
        effective |= 2;
    if ((flags & 4) && depthUsable &&
        (depthSurface->backBuffer || SurfaceHasDepthAndStencilFormat(m_GL, depthSurface)))
        effective |= 4;
    // The target has been activated by now even if there is nothing to clear.
    if (effective == 0)
        return;
    if (m_Device != nullptr)
    {
        m_Device->ClearWithForcedMasks(effective, color, depth, stencil);
        return;
    }
    const GLbitfield mask = ((effective & 1) ? GL_COLOR_BUFFER_BIT : 0) | ((effective & 2) ? GL_DEPTH_BUFFER_BIT : 0) |
                            ((effective & 4) ? GL_STENCIL_BUFFER_BIT : 0);
    m_GL.Clear(mask, color, false, depth, stencil);
}

// Declares the contents unneeded in both directions. The store side is marked only if the surface
// is in the requested target and invalidation is available, otherwise a mark could linger and hit
// a later pass. The load side is always marked, so the next activation does not ask for the old
// contents.
void RenderTargetManagerGLES::DropSurfaceContents(GfxRenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    bool inTarget = false;
    if (surface->colorSurface)
    {
        for (int i = 0; i < m_RequestedSet.colorCount && i < kMaxColorRenderTargets; ++i)
            inTarget = inTarget || m_RequestedSet.color[i] == surface;
    }
    else
    {
        inTarget = m_RequestedSet.depth == surface;
    }
    surface->storeAction =
        inTarget && m_GL.gl.glInvalidateFramebuffer != nullptr ? kSurfaceDiscardGLES : kSurfaceStoreGLES;
    surface->loadAction = kSurfaceDontCareGLES;
}

// --- Destruction ---

namespace
{
// Compares pointers first, then GL names through the key, so a different record that shares the
// texture or renderbuffer counts as well. The surface must not be null: it is dereferenced, and a
// set without depth would match it.
bool SetReferences(const AttachmentSetGLES& set, const GfxRenderSurfaceGLES* surface)
{
    if (set.depth == surface)
        return true;
    for (int i = 0; i < set.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if (set.color[i] == surface)
            return true;
    }
    return FramebufferKeyGLES::FromSet(set).References(*surface);
}

// Removes the surface by pointer and closes the gap. Dropping B from A, B, C leaves A, C with a
// count of 2, so C moves from slot 2 to slot 1. The freed slots are set to null.
void DropFromSet(AttachmentSetGLES& set, const GfxRenderSurfaceGLES* surface)
{
    if (set.depth == surface)
        set.depth = nullptr;
    int kept = 0;
    for (int i = 0; i < set.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if (set.color[i] != surface)
            set.color[kept++] = set.color[i];
    }
    for (int i = kept; i < kMaxColorRenderTargets; ++i)
        set.color[i] = nullptr;
    set.colorCount = kept;
}

// The name must not be 0, as slots backed by a renderbuffer hold texture 0 and would match.
// QueueSurfaceForDeletion keeps to this by queuing non-zero names only; the same goes for
// KeyUsesRenderbuffer.
bool KeyUsesTexture(const FramebufferKeyGLES& key, uint32_t texture)
{
    if (key.hasDepth && key.depthTexture == texture)
        return true;
    for (uint32_t i = 0; i < key.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if (key.colorTexture[i] == texture)
            return true;
    }
    return false;
}

bool KeyUsesRenderbuffer(const FramebufferKeyGLES& key, uint32_t renderbuffer)
{
    if (key.hasDepth && (key.depthRenderbuffer == renderbuffer || key.stencilRenderbuffer == renderbuffer))
        return true;
    for (uint32_t i = 0; i < key.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if (key.colorRenderbuffer[i] == renderbuffer)
            return true;
    }
    return false;
}
}

// Empties and deletes one framebuffer. The key usually lives in the map entry, so the caller must
// erase that entry after this call, not before. The draw binding is changed and not restored here.
void RenderTargetManagerGLES::DetachAndDelete(const FramebufferKeyGLES& key, GLuint framebuffer)
{
    GLEntryPointsGLES& gl = m_GL.gl;
    const GLenum target = AttachmentTarget(m_GL);
    m_GL.BindFramebuffer(0, framebuffer);
    for (uint32_t i = 0; i < key.colorCount && i < kMaxColorRenderTargets; ++i)
        gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    if (key.hasDepth)
    {
        gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    GLuint name = framebuffer;
    m_GL.DeleteFramebuffer(name, m_DefaultFramebuffer);
}

// Removes every framebuffer of this context that uses the surface, then repairs the current and
// requested sets. The surface's own textures and renderbuffers are not deleted here, and its
// record must stay valid throughout the call.
void RenderTargetManagerGLES::DestroySurface(GfxRenderSurfaceGLES* surface, ContextRegistryGLES* registry)
{
    if (surface == nullptr)
        return;
    // Other contexts have framebuffers of their own for the same surface. They are told first,
    // while the names in the record are still there to be queued.
    if (registry != nullptr)
        registry->QueueSurfaceInOtherContexts(surface);
    if (m_Device != nullptr)
        m_Device->RemovePendingMipmap(surface);

    const GLuint remembered = m_GL.GetBoundFramebuffer(0);
    bool deletedAny = false, deletedRemembered = false;
    for (auto it = m_Cache->entries.begin(); it != m_Cache->entries.end();)
    {
        // The default framebuffer is spared even if it refers to the surface, as the fallback
        // below needs it.
        if (it->first.References(*surface) && it->second != m_DefaultFramebuffer)
        {
            deletedAny = true;
            deletedRemembered = deletedRemembered || it->second == remembered;
            DetachAndDelete(it->first, it->second);
            it = m_Cache->entries.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // Deleting binds each framebuffer in turn, so the earlier binding has to be put back, but not
    // if it was itself deleted: its name is no longer valid.
    if (!deletedAny || !deletedRemembered)
        m_GL.BindFramebuffer(0, remembered);

    m_CurrentFramebuffer = m_GL.GetBoundFramebuffer(0);
    const bool requestedReferenced = SetReferences(m_RequestedSet, surface);
    m_RequestedSetValid = !requestedReferenced;
    m_CurrentSetValid = !SetReferences(m_CurrentSet, surface);
    if (requestedReferenced)
        LogFormat(kLogModeError, 0, "%s", "RenderTexture warning: Destroying active render texture. Switching to main context.");

    // Only the current set is broken: go to the requested one at once.
    if (!m_CurrentSetValid && m_RequestedSetValid)
    {
        Activate(kActivateRequested);
    }
    else if (!m_CurrentSetValid && !m_RequestedSetValid)
    {
        // Activating the default set first replaces m_CurrentSet. SetRenderTarget walks that set
        // to process store actions and would otherwise still reach the surface being destroyed.
        Activate(kActivateDefault);
        SetRenderTarget(m_DefaultSet);
    }
    else if (m_CurrentSetValid && !m_RequestedSetValid)
    {
        // The current set is intact and stays bound until the next ApplyPending; only the request
        // is moved to the default set.
        SetRenderTarget(m_DefaultSet);
    }
}

// Drops the cache entries without any GL call, so the framebuffer objects are not deleted. If
// either set used the surface, both are pointed at the default set and the activation is left
// pending.
void RenderTargetManagerGLES::ForgetFramebuffersOf(const GfxRenderSurfaceGLES& surface)
{
    for (auto it = m_Cache->entries.begin(); it != m_Cache->entries.end();)
    {
        if (it->first.References(surface))
            it = m_Cache->entries.erase(it);
        else
            ++it;
    }
    if (SetReferences(m_RequestedSet, &surface) || SetReferences(m_CurrentSet, &surface))
    {
        m_CurrentSet = m_DefaultSet;
        m_CurrentFramebuffer = m_DefaultFramebuffer;
        m_CurrentSetValid = false;
        m_RequestedSet = m_DefaultSet;
        m_RequestedFramebuffer = m_DefaultFramebuffer;
        m_RequestedSetValid = true;
        m_ActivationPending = true;
    }
}

// Notes the work for later and makes no GL call. Names are copied into the lists, so the record
// need not outlive this call. Reset then deletes the framebuffers that use those names.
void RenderTargetManagerGLES::QueueSurfaceForDeletion(GfxRenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    DropFromSet(m_RequestedSet, surface);
    DropFromSet(m_CurrentSet, surface);
    // A set that lost its last surface is marked invalid, which makes Reset switch to the default
    // set. A set with surfaces left over stays valid.
    if (m_RequestedSet.colorCount == 0 && m_RequestedSet.depth == nullptr)
        m_RequestedSetValid = false;
    if (m_CurrentSet.colorCount == 0 && m_CurrentSet.depth == nullptr)
        m_CurrentSetValid = false;
    if (surface->textureID != 0)
        m_DeferredTextures.push_back(surface->textureID);
    if (surface->renderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface->renderbuffer);
    if (surface->stencilRenderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface->stencilRenderbuffer);
}

// Brings this object back in line with its context, then deletes the framebuffers that use queued
// names. Since ForgetState marks the activation as pending, the binding that DetachAndDelete
// leaves behind is replaced by the next ApplyPending.
void RenderTargetManagerGLES::Reset()
{
    RebuildDefaultSet();
    ForgetState();
    if (!m_CurrentSetValid || !m_RequestedSetValid)
    {
        // Moving to the default set comes before the deletions, so that neither set stays without
        // surfaces.
        Activate(kActivateDefault);
        SetRenderTarget(m_DefaultSet);
    }
    for (size_t i = 0; i < m_DeferredTextures.size(); ++i)
    {
        for (auto it = m_Cache->entries.begin(); it != m_Cache->entries.end();)
        {
            if (KeyUsesTexture(it->first, m_DeferredTextures[i]) && it->second != m_DefaultFramebuffer)
            {
                DetachAndDelete(it->first, it->second);
                // Erasing returns the next entry, which keeps the loop valid; the iterator must
                // not be advanced as well in this branch.
                it = m_Cache->entries.erase(it);
            }
            else
                ++it;
        }
    }
    for (size_t i = 0; i < m_DeferredRenderbuffers.size(); ++i)
    {
        for (auto it = m_Cache->entries.begin(); it != m_Cache->entries.end();)
        {
            if (it->second != 0 && KeyUsesRenderbuffer(it->first, m_DeferredRenderbuffers[i]) &&
                it->second != m_DefaultFramebuffer)
            {
                DetachAndDelete(it->first, it->second);
                it = m_Cache->entries.erase(it);
            }
            else
                ++it;
        }
    }
    m_DeferredTextures.clear_dealloc();
    m_DeferredRenderbuffers.clear_dealloc();
}

// For a context whose objects are already gone. The names are dropped without GL deletes, since by
// now they could be unknown or belong to other objects. For the same reason the blit program gets
// Forget here where the destructor uses Destroy.
void RenderTargetManagerGLES::ForgetContext()
{
    if (m_Device != nullptr)
        m_Device->ForgetDepthContents();
    m_Cache->entries.clear();
    if (m_BlitProgram != nullptr)
    {
        m_BlitProgram->Forget();
        QUARN_DELETE(m_BlitProgram, kMemGfxDevice);
        m_BlitProgram = nullptr;
    }
    // Clearing the map removed the default entry too, so it is put back to keep lookups of the
    // default set from building a new framebuffer.
    RegisterFramebuffer(m_DefaultSet, m_DefaultFramebuffer);
}

// --- Blits ---

void RenderTargetManagerGLES::Blit(GLuint source, int readBufferIndex, GLuint destination, GLuint intermediate,
                                   const RectInt& s, const RectInt& d, int blitKind)
{
    if (m_Device != nullptr)
        m_Device->ForgetDepthContents();
    GLEntryPointsGLES& gl = m_GL.gl;
    // Framebuffer blits and read buffers exist from OpenGL ES 3 on.
    if (gl.glBlitFramebuffer == nullptr || gl.glReadBuffer == nullptr)
        return;
    const GfxDeviceCaps& caps = m_GL.GetCaps();
    const GLuint rememberedRead = m_GL.GetBoundFramebuffer(1);
    const GLuint rememberedDraw = m_GL.GetBoundFramebuffer(0);
    // GL_SAMPLES reports on the draw framebuffer, so the source has to be bound there to learn its
    // sample count.
    m_GL.BindFramebuffer(0, source);
    GLint samples = 0;
    gl.glGetIntegerv(GL_SAMPLES, &samples);
    const bool multisampled = samples != 0;
    if (caps.gles.rebindFramebuffersBeforeBlit)
    {
        m_GL.BindFramebuffer(1, rememberedRead);
        m_GL.BindFramebuffer(0, rememberedDraw);
    }
    const bool scaled = s.width != d.width || s.height != d.height;
    // Plain GL does not allow a multisampled source to be scaled in one blit; the special filter
    // is valid only with the scaled resolve extension. Without it this value goes unused, as the
    // two-step path below passes its own filters. Copies of equal size use nearest, so texels are
    // taken over unchanged.
    const GLenum filter = scaled && multisampled ? GL_SCALED_RESOLVE_FASTEST_EXT : (scaled ? GL_LINEAR : GL_NEAREST);
    const GLbitfield mask = EnumTranslationGLES::GetBlitMask(blitKind);

    GLint rememberedReadBuffer = 0;
    // The read buffer belongs to the bound read framebuffer, so it must be queried before the
    // source is bound there.
    gl.glGetIntegerv(GL_READ_BUFFER, &rememberedReadBuffer);
    m_GL.BindFramebuffer(1, source);
    // Index 1 leaves the read buffer as it is, both here and when restoring. Framebuffer 0 has no
    // numbered attachments, so GL_BACK is read there.
    if (readBufferIndex != 1)
        gl.glReadBuffer(source == 0 ? GL_BACK : EnumTranslationGLES::GetReadBuffer(readBufferIndex));

    // Two steps: resolve at equal size into the intermediate framebuffer, then scale from there
    // with linear filtering. A 1920 by 1080 source going to 960 by 540 is first resolved at 1920
    // by 1080 and only then halved.
    if (scaled && multisampled && !caps.gles.hasMultisampleBlitScaled)
    {
        m_GL.BindFramebuffer(0, intermediate);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, s.x, s.y, s.x + s.width, s.y + s.height, mask,
                             GL_NEAREST);
        m_GL.BindFramebuffer(1, intermediate);
        m_GL.BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             GL_LINEAR);
    }
    else
    {
        m_GL.BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             filter);
    }

    // The framebuffer must be bound again before its read buffer is set, or the value would go to
    // the wrong object.
    m_GL.BindFramebuffer(1, rememberedRead);
    if (readBufferIndex != 1)
        gl.glReadBuffer(static_cast<GLenum>(rememberedReadBuffer));
    m_GL.BindFramebuffer(0, rememberedDraw);
}

void RenderTargetManagerGLES::Resolve(GLuint source, int readBufferIndex, GLuint destination, int width, int height,
                                      int blitKind)
{
    if (!m_GL.GetCaps().gles.hasBlitFramebuffer)
        return;
    const RectInt rect(0, 0, width, height);
    // Both rectangles are the same, so the copy is never scaled and the intermediate framebuffer
    // of 0 is not touched.
    Blit(source, readBufferIndex, destination, 0, rect, rect, blitKind);
}

// Created on first use. ForgetContext resets the pointer to null, so a new program object is made
// on the next call after that; references from before must not be kept.
BlitProgramGLES& RenderTargetManagerGLES::GetBlitProgram()
{
    if (m_BlitProgram == nullptr)
        m_BlitProgram = QUARN_NEW(BlitProgramGLES, kMemGfxDevice)();
    return *m_BlitProgram;
}

// --- Hooks into the context registry ---

namespace
{
RenderTargetManagerGLES* CreateManager(GLInterfaceGLES& gl, ContextRecordGLES& record)
{
    return QUARN_NEW(RenderTargetManagerGLES, kMemGfxDevice)(&record, gl);
}
void DestroyManager(RenderTargetManagerGLES* manager) { QUARN_DELETE(manager, kMemGfxDevice); }
GLuint ManagerDefaultFramebuffer(RenderTargetManagerGLES* manager) { return manager->GetDefaultFramebuffer(); }
// The hook passes the surface as an untyped pointer, so whatever is handed in must point to a
// GfxRenderSurfaceGLES.
void ManagerQueueSurface(RenderTargetManagerGLES* manager, void* surface)
{
    manager->QueueSurfaceForDeletion(static_cast<GfxRenderSurfaceGLES*>(surface));
}
void ManagerForgetContext(RenderTargetManagerGLES* manager) { manager->ForgetContext(); }

// The entries are matched to the struct by position, so their order must follow its declaration.
// The table has static lifetime because its address is handed out on installation.
const RenderTargetHooksGLES kRenderTargetHooks = {CreateManager, DestroyManager, ManagerDefaultFramebuffer,
                                                  ManagerQueueSurface, ManagerForgetContext};
}

void InstallRenderTargetHooksGLES() { SetRenderTargetHooksGLES(&kRenderTargetHooks); }
