/*
 * Implements the OpenGL and OpenGL ES graphics device: it starts on a context, keeps a record of
 * the GL state it has set, and sends GL calls where a requested state differs from that record.
 * Descriptors become shared state objects, so the bind methods can compare pointers and then only
 * the fields that differ. Init builds the default objects before it activates the master context,
 * because resetting the record copies them. Code that changes GL behind the record, such as native
 * plug-ins, skinning and compute, is followed by dropping all or part of the record. Render target
 * work goes to the current context's manager, and most methods do nothing or return an empty
 * result while there is none.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Kits/GLES/GLESContext.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceOpsGLES.h"
#include "Runtime/GfxDevice/opengles/SkinPoseBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
// Init writes this twice: first the requested level, then the level as GLInterface initialisation
// left it.
int s_ContextLevel = 0;
// Set at the end of a successful Init and cleared by the destructor of the same device, so a
// device that failed to start is not published here.
GfxDeviceGLES* s_CurrentDevice = nullptr;

// Orders descriptors by their raw bytes. The order has no meaning beyond giving the maps a
// consistent key, and padding bytes take part in it, so descriptors should start zeroed, as the "=
// {}" initialisers here do. Float fields compare by bits too: 0.0f and -0.0f make two separate
// entries.
template <class Desc>
struct DescLess
{
    bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
};

// Source times one plus destination times zero is a plain overwrite, so GL blending can be
// disabled for these factors. The blend operation is not looked at.
bool BlendIsOff(const BlendStateGLES& state)
{
    return state.srcColor == GL_ONE && state.dstColor == GL_ZERO && state.srcAlpha == GL_ONE && state.dstAlpha == GL_ZERO;
}

// Levels outside the three ranges keep the renderer type already set. For example, level 3 gives
// kGfxRendererOpenGLES3x and level 7 gives kGfxRendererOpenGLCore, while levels 0, 5 and 14 return
// current.
GfxRendererType RendererForLevel(int level, GfxRendererType current)
{
    if (level == 1)
        return kGfxRendererOpenGLES20;
    if (level >= 2 && level <= 4)
        return kGfxRendererOpenGLES3x;
    if (level >= 6 && level <= 13)
        return kGfxRendererOpenGLCore;
    return current;
}
}

int GetContextLevelGLES() { return s_ContextLevel; }

GfxDeviceGLES* GetCurrentGfxDeviceGLES() { return s_CurrentDevice; }

// Owns the state objects, one per distinct descriptor. The nodes of a std::map do not move when
// others are inserted, so the device can keep plain pointers to the values in its state record
// until the maps are deleted. Entries are not removed one by one, so the maps grow with the number
// of distinct descriptors.
struct GfxDeviceGLES::StateMaps
{
    std::map<GfxDepthStateDesc, DepthStateGLES, DescLess<GfxDepthStateDesc>> depth;
    std::map<GfxStencilStateDesc, StencilStateGLES, DescLess<GfxStencilStateDesc>> stencil;
    std::map<GfxBlendStateDesc, BlendStateGLES, DescLess<GfxBlendStateDesc>> blend;
    std::map<GfxRasterStateDesc, DeviceRasterState, DescLess<GfxRasterStateDesc>> raster;
    // The raster state the caller bound, before depth bias and cull override.
    const DeviceRasterState* requestedRaster = nullptr;
};

// --- Construction and initialisation ---

GfxDeviceGLES::GfxDeviceGLES()
    : m_Registry(nullptr),
      m_Maps(QUARN_NEW(StateMaps, kMemGfxDevice)()),
      m_PendingMipmaps(kMemDynamicArray),
      m_SurfaceShares(kMemGfxDevice),
      m_UserWindingFlip(false),
      m_Initialised(false)
{
    m_State.constantBuffers.Clear();
}

// The teardown runs from users of GL down to the context record. GL objects are deleted only after
// a successful Init, since m_Initialised also says that the entry points were checked; the
// CPU-side objects are freed in either case.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (s_CurrentDevice == this)
        s_CurrentDevice = nullptr;
    if (m_Initialised)
    {
        // The context has to be current before the plug-ins hear of the shutdown, so that they and
        // the deletions below act on the device's own GL objects.
        ShellMakeMainContextCurrent();
        NotifyPluginsDeviceEvent(nullptr, GetRenderer(), kPluginDeviceEventShutdown);
    }
    DestroyImmediateAndDefaultStreams();
    m_State.constantBuffers.Clear();
    ReleaseDynamicVBO();
    if (m_Compute != nullptr)
        QUARN_DELETE(m_Compute, kMemGfxDevice);
    m_Compute = nullptr;
    if (m_Initialised)
    {
        FreeSkinningProgramsGLES(&m_GL);
        DestroyDataBufferPoolGLES();
        // Sampler names exist only where the context has sampler objects; a zero entry means that
        // no sampler was made for that slot.
        if (m_GL.GetCaps().gles.hasSamplerObjects)
        {
            for (uint32_t& sampler : m_State.samplers)
            {
                if (sampler != 0)
                    m_GL.DeleteSampler(sampler);
                sampler = 0;
            }
        }
    }
    QUARN_DELETE(m_Registry, kMemGfxDevice);
    m_Registry = nullptr;
    // The registry is gone by now, so the context record is released after the object that managed
    // the contexts.
    if (m_Initialised)
        ShellReleaseContextRecord();
    // Another device may have installed its own interface meanwhile; only a pointer to this
    // device's member is cleared, as it would dangle after destruction.
    if (GetCurrentGLInterfaceGLES() == &m_GL)
        SetCurrentGLInterfaceGLES(nullptr);
    // Deleted last because the state record points into these maps.
    QUARN_DELETE(m_Maps, kMemGfxDevice);
}

// Returns false when no context is current or a required entry point is null. In both cases
// m_Initialised stays false, so the destructor skips the GL teardown, and s_CurrentDevice is left
// as it was.
bool GfxDeviceGLES::Init(int contextLevel, GLResolveFunctionGLES resolve)
{
    // 1. The level.
    s_ContextLevel = contextLevel;
    // 2. The master context.
    if (!ShellCreateMasterGraphicsContext(contextLevel == 1 ? 2 : 3) || ShellGetCurrentGLContext() == nullptr)
    {
        // Nothing has been allocated by Init at this point, so the method can leave without
        // undoing anything.
        LogFormat(kLogModeError, 0, "%s", "OpenGL ES device: no GL context is current; the device cannot start");
        return false;
    }
    // 3. The device state record's dirty bits.
    m_GL.SetDeviceTransformDirtyBits(&m_State.transformDirty);
    // 4. The renderer type follows the requested level.
    SetRenderer(RendererForLevel(contextLevel, GetRenderer()));
    // 5. The context registry and the interface object.
    m_Registry = QUARN_NEW(ContextRegistryGLES, kMemGfxDevice)();
    // The capability detection, unless one is installed already (tests
    // install their own).
    if (const GLCapabilityDetectionGLES* installed = SetGLCapabilityDetectionGLES(nullptr))
        SetGLCapabilityDetectionGLES(installed);
    else
        InstallCapabilityDetectionGLES();
    // The hooks and the capability detection are installed before the interface object is
    // initialised, so that they are in place when it runs.
    InstallRenderTargetHooksGLES();
    // Initialise gets a variable rather than the parameter, and the value is read back afterwards,
    // so that the log line and GetContextLevelGLES report the level the interface settled on.
    int level = contextLevel;
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    m_GL.Initialise(caps, level, resolve);
    s_ContextLevel = level;

    // Every core entry point the device itself calls must exist.
    const GLEntryPointsGLES& gl = m_GL.gl;
    // Pairs each resolved pointer with its name, so that the log can say which function the driver
    // did not supply. The pointers are only compared with null, so their differing signatures can
    // be cast away.
    const struct
    {
        const void* entry;
        const char* name;
    } required[] = {
        {reinterpret_cast<const void*>(gl.glViewport), "glViewport"},
        {reinterpret_cast<const void*>(gl.glScissor), "glScissor"},
        {reinterpret_cast<const void*>(gl.glClear), "glClear"},
        {reinterpret_cast<const void*>(gl.glClearColor), "glClearColor"},
        {reinterpret_cast<const void*>(gl.glClearStencil), "glClearStencil"},
        {reinterpret_cast<const void*>(gl.glColorMask), "glColorMask"},
        {reinterpret_cast<const void*>(gl.glBlendFuncSeparate), "glBlendFuncSeparate"},
        {reinterpret_cast<const void*>(gl.glBlendEquationSeparate), "glBlendEquationSeparate"},
        {reinterpret_cast<const void*>(gl.glDepthFunc), "glDepthFunc"},
        {reinterpret_cast<const void*>(gl.glDepthMask), "glDepthMask"},
        {reinterpret_cast<const void*>(gl.glPolygonOffset), "glPolygonOffset"},
        {reinterpret_cast<const void*>(gl.glFrontFace), "glFrontFace"},
        {reinterpret_cast<const void*>(gl.glEnable), "glEnable"},
        {reinterpret_cast<const void*>(gl.glDisable), "glDisable"},
        {reinterpret_cast<const void*>(gl.glBindFramebuffer), "glBindFramebuffer"},
        {reinterpret_cast<const void*>(gl.glGenFramebuffers), "glGenFramebuffers"},
        {reinterpret_cast<const void*>(gl.glDeleteFramebuffers), "glDeleteFramebuffers"},
        {reinterpret_cast<const void*>(gl.glFramebufferTexture2D), "glFramebufferTexture2D"},
        {reinterpret_cast<const void*>(gl.glFramebufferRenderbuffer), "glFramebufferRenderbuffer"},
        {reinterpret_cast<const void*>(gl.glGetIntegerv), "glGetIntegerv"},
        {reinterpret_cast<const void*>(gl.glGetError), "glGetError"},
        {reinterpret_cast<const void*>(gl.glFlush), "glFlush"},
        {reinterpret_cast<const void*>(gl.glFinish), "glFinish"},
    };
    for (const auto& entry : required)
    {
        if (entry.entry == nullptr)
        {
            LogFormat(kLogModeError, 0, "OpenGL ES device: the GL entry point %s is missing; the device cannot start",
                      entry.name);
            // The interface must not stay registered as current when the device did not start.
            SetCurrentGLInterfaceGLES(nullptr);
            return false;
        }
    }

    // 6. The interface object is the state record's and the current one.
    m_State.gl = &m_GL;
    SetCurrentGLInterfaceGLES(&m_GL);
    // Has to run before SetActiveContext: that call ends in ResetState, which copies
    // m_State.defaultDepth, and the default objects are made here.
    InitialStateSetup();
    // 7. The master context.
    SetActiveContext(ContextRegistryGLES::kMasterContextHandle);
    // 8. The creation log.
    const bool es = level >= 1 && level <= 4;
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 es ? " ES " : " ", caps.gles.glMajorVersion, caps.gles.glMinorVersion,
                 GetContextLevelSuffixGLES(level).c_str(),
                 static_cast<int>(reinterpret_cast<intptr_t>(ShellGetCurrentGLContext())));
    // 9.-10. Known state.
    ResetState();
    // Runs ResetState again but adds what that leaves out: the base class's cache, the transform
    // bits, the front face and the render target manager's own record.
    ForgetCachedState();
    // 11.-12. Ready; no depth bias; no shared atomic-counter buffer yet.
    SetDepthBiasOffset(0.0f, 0.0f);
    // From here on the destructor performs the GL teardown. Both this flag and the current device
    // are set before the plug-ins are told, so a plug-in that asks for the device during the event
    // finds it ready.
    m_Initialised = true;
    s_CurrentDevice = this;
    // 13. Plug-ins.
    NotifyPluginsDeviceEvent(nullptr, GetRenderer(), kPluginDeviceEventInitialize);
    return true;
}

// Makes the objects and values that outlive a ResetState: the default depth state, the blend state
// that writes no colour, the sampler names and the random-write and barrier bookkeeping.
void GfxDeviceGLES::InitialStateSetup()
{
    // A zeroed descriptor has depthFunc 0, which ApplyDepthTest takes as "test disabled", and
    // depth writes off.
    GfxDepthStateDesc depth = {};
    m_State.defaultDepth = MakeDepthStateObject(depth);
    GfxBlendStateDesc off = {};
    // BindBlendState replaces every state with a zero write mask by this one object, so that
    // switching between such states costs no GL calls.
    off.renderTargetWriteMask = 0;
    off.srcBlend = 1;
    off.dstBlend = 0;
    off.srcBlendAlpha = 1;
    off.dstBlendAlpha = 0;
    m_State.colorOffBlend = MakeBlendStateObject(off);
    for (uint32_t& sampler : m_State.samplers)
        sampler = 0;
    // -1 means that no random-write slot is in use; UnbindWritables then loops over nothing and
    // HasWritables returns false.
    m_State.highestRandomWriteSlot = -1;
    std::memset(m_State.randomWriteTextures, 0, sizeof(m_State.randomWriteTextures));
    std::memset(m_State.randomWriteBuffers, 0, sizeof(m_State.randomWriteBuffers));
    std::memset(m_State.barrierStamps, 0, sizeof(m_State.barrierStamps));
    // Starting at 1 keeps the counter apart from the zeroed stamps, so a stamp of 0 does not look
    // like one taken at the current count.
    m_State.barrierCounter = 1;
    m_State.pendingBarriers = 0;
    m_State.allowedBarriers = kBarrierMaskDraw;
}

// Puts the record into a known starting state together with the interface object's own reset. It
// needs the default depth state from InitialStateSetup. Sampler names, the viewport, the scissor
// box and the barrier data are kept.
void GfxDeviceGLES::ResetState()
{
    m_State.program = nullptr;
    m_State.programParameters = nullptr;
    for (DeviceStateGLES::TextureUnit& unit : m_State.units)
        unit = DeviceStateGLES::TextureUnit{0xFFFFFFFFu, 4, 0};
    m_State.unitsInUse = 0;
    m_State.activeUnit = -1;
    // A reference of 0 or above differs from -1, so the next BindStencilState sends its values
    // even if it is given the very state object recorded below.
    m_State.stencilReference = -1;
    m_State.mirroredWinding = 0;
    m_GL.ResetState();
    m_State.depth = m_State.defaultDepth;
    // 0 records the depth test as disabled, in line with the default depth state's depthFunc of 0.
    m_AppliedDepthFunction = 0;
    // After a reset nothing is known about the depth buffer's content, so the shortcut in
    // ApplyDepthTest has to wait for the next full clear.
    m_DepthHoldsFar = false;
    GfxBlendStateDesc blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 1;
    blend.srcBlendAlpha = 1;
    m_State.blend = MakeBlendStateObject(blend);
    GfxStencilStateDesc stencil = {};
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    m_State.stencil = MakeStencilStateObject(stencil);
    GfxRasterStateDesc raster = {};
    raster.cullMode = 2;
    m_State.raster = MakeRasterStateObject(raster);
    // Keeps the caller's raster state in step with the record; otherwise OverrideCullMode would
    // bring back a state bound before the reset.
    m_Maps->requestedRaster = m_State.raster;
    m_State.scissorEnabled = 0;
}

// Makes another context current and rebuilds what depends on it. GL state belongs to a context, so
// the record of the previous one says nothing about the new one and is reset before any further GL
// work.
void GfxDeviceGLES::SetActiveContext(void* handle)
{
    if (m_Registry == nullptr)
        return;
    m_Registry->MakeCurrent(m_GL, handle);
    ResetState();
    // Needs a current context, and comes after the reset because it binds textures through the
    // interface object.
    GeneratePendingMipmaps();
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (manager == nullptr)
        return;
    manager->SetOwnerDevice(this);
    // Hands the manager its own surfaces and framebuffer back, then publishes the same surfaces as
    // the device's screen surfaces, so both sides describe the context that is now current.
    manager->SetDefaultSurfaces(*manager->GetDefaultColorSurface(), *manager->GetDefaultDepthSurface(),
                                manager->GetDefaultFramebuffer());
    SetScreenSurfaces(manager->GetDefaultColorSurface(), manager->GetDefaultDepthSurface());
}

// The manager belongs to the current context, so its pointer should be fetched anew after a
// context switch rather than kept.
RenderTargetManagerGLES* GfxDeviceGLES::GetRenderTargetManager()
{
    return m_Registry != nullptr ? m_Registry->GetCurrentRenderTargetManager() : nullptr;
}

// Describes the window's back buffer after a change of size or sample count. It edits copies and
// hands them over together, so the manager does not see a half-updated pair, and then binds the
// default set.
void GfxDeviceGLES::SetDisplaySurfaces(int width, int height, int samples)
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (manager == nullptr)
        return;
    GfxRenderSurfaceGLES color = *manager->GetDefaultColorSurface();
    GfxRenderSurfaceGLES depth = *manager->GetDefaultDepthSurface();
    for (GfxRenderSurfaceGLES* surface : {&color, &depth})
    {
        surface->width = width;
        surface->height = height;
        // A single-sampled surface is stored as 1: a samples value of 0 or below becomes 1, while
        // 4 stays 4.
        surface->samples = samples > 0 ? samples : 1;
        surface->dimension = 2;
        surface->backBuffer = 1;
    }
    color.formatRow = EnumTranslationGLES::GetRowOfInternalFormat(GL_RGBA8);
    depth.formatRow = m_GL.GetTranslation().GetDepthFormatRow(2);
    // Framebuffer 0 is the one the window system provides.
    manager->SetDefaultSurfaces(color, depth, 0);
    SetScreenSurfaces(manager->GetDefaultColorSurface(), manager->GetDefaultDepthSurface());
    manager->SetRenderTarget(manager->GetDefaultSet());
}

uint32_t GfxDeviceGLES::GetManagerWord()
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    return manager != nullptr ? manager->GetManagerWord() : 0;
}

// Line smoothing is a desktop GL capability that OpenGL ES does not have, so levels below 5 return
// without a GL call.
void GfxDeviceGLES::SetAntialiasedLines(bool enable)
{
    const int level = m_GL.GetContextLevel();
    if (level < 5)
        return;
    if (enable)
        m_GL.Enable(kGLCapLineSmooth);
    else
        m_GL.Disable(kGLCapLineSmooth);
}

// --- Cached state and native callbacks ---

void GfxDeviceGLES::ForgetCachedState()
{
    GfxDevice::ForgetCachedState();
    // 7 is all three transform bits: 1 for the model, 2 for the view and 4 for the projection
    // matrix.
    m_State.transformDirty = 7;
    ResetState();
    // ResetState has just set the mirrored winding to 0, so the front face must be sent again to
    // match. The user's winding flip survives the reset and is part of the result.
    ApplyFrontFace();
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->ForgetState();
}

// Render target changes are held back until needed. They are applied here because plug-in code
// draws with raw GL and would otherwise hit the previously bound framebuffer.
void GfxDeviceGLES::PrepareForNativeCallback()
{
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->ApplyPending();
    m_GL.CheckGLErrors("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

// The plug-in may have changed GL state at will, so its errors are collected first and then the
// whole record is dropped.
void GfxDeviceGLES::RecoverAfterNativeCallback()
{
    m_GL.CheckGLErrors("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    ForgetCachedState();
}

// Only devices with the extended blend equations but without their coherent variant need a barrier
// between overlapping draws. Elsewhere the call does nothing.
void GfxDeviceGLES::BlendBarrier()
{
    const GfxDeviceCaps& caps = m_GL.GetCaps();
    if (caps.hasExtendedBlendEquations && !caps.hasExtendedBlendEquationsCoherent && m_GL.gl.glBlendBarrier != nullptr)
        m_GL.gl.glBlendBarrier();
}

int GfxDeviceGLES::GetDeviceLevel() { return m_GL.GetCaps().gles.contextLevel; }

// --- State objects ---

const DeviceBlendState* GfxDeviceGLES::MakeBlendStateObject(const GfxBlendStateDesc& desc)
{
    auto found = m_Maps->blend.find(desc);
    if (found == m_Maps->blend.end())
        found = m_Maps->blend.emplace(desc, BuildBlendStateGLES(desc)).first;
    return &found->second;
}

const DeviceDepthState* GfxDeviceGLES::MakeDepthStateObject(const GfxDepthStateDesc& desc)
{
    auto found = m_Maps->depth.find(desc);
    if (found == m_Maps->depth.end())
    {
        DepthStateGLES state;
        state.sourceState = desc;
        // With depthFunc 0 the test is disabled, so the stored function is not sent; GL_ALWAYS
        // merely keeps the field a valid GL value.
        state.function = static_cast<uint16_t>(desc.depthFunc == 0 ? GL_ALWAYS
                                                                   : EnumTranslationGLES::GetCompareFunction(desc.depthFunc));
        found = m_Maps->depth.emplace(desc, state).first;
    }
    return &found->second;
}

const DeviceStencilState* GfxDeviceGLES::MakeStencilStateObject(const GfxStencilStateDesc& desc)
{
    auto found = m_Maps->stencil.find(desc);
    if (found == m_Maps->stencil.end())
        found = m_Maps->stencil.emplace(desc, BuildStencilStateGLES(desc)).first;
    return &found->second;
}

const DeviceRasterState* GfxDeviceGLES::MakeRasterStateObject(const GfxRasterStateDesc& desc)
{
    auto found = m_Maps->raster.find(desc);
    if (found == m_Maps->raster.end())
    {
        DeviceRasterState state;
        state.sourceState = desc;
        found = m_Maps->raster.emplace(desc, state).first;
    }
    return &found->second;
}

// Goes through the shared map, so asking twice for the same state and mask returns one object and
// the second bind is free.
const DeviceBlendState* GfxDeviceGLES::BlendWithMask(const DeviceBlendState* state, uint32_t mask)
{
    GfxBlendStateDesc desc = state->sourceState;
    desc.renderTargetWriteMask = mask;
    return MakeBlendStateObject(desc);
}

const DeviceRasterState* GfxDeviceGLES::RasterFor(const GfxRasterStateDesc& desc) { return MakeRasterStateObject(desc); }

// Sends only the parts of the blend state that differ from the recorded one. The state may be
// swapped for one without colour writes before the comparison, so m_State.blend holds what was
// applied, not what the caller passed. Null is ignored.
void GfxDeviceGLES::BindBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    const AttachmentSetGLES* bound = manager != nullptr ? &manager->GetBoundSet() : nullptr;
    // A placeholder stands where no real colour surface is bound, so colour writes are masked off
    // while the other blend fields are kept.
    if (bound != nullptr && bound->colorCount > 0 && IsPlaceholderSurfaceGLES(bound->color[0]))
        state = BlendWithMask(state, 0);
    else if (state->sourceState.renderTargetWriteMask == 0)
        state = m_State.colorOffBlend;
    const BlendStateGLES* next = static_cast<const BlendStateGLES*>(state);
    const BlendStateGLES* current = static_cast<const BlendStateGLES*>(m_State.blend);
    if (next == current)
        return;
    m_State.blend = next;
    GLEntryPointsGLES& gl = m_GL.gl;
    const uint32_t mask = next->sourceState.renderTargetWriteMask;
    // The mask holds red in bit 3, green in bit 2, blue in bit 1 and alpha in bit 0. A mask of 14
    // (binary 1110) therefore writes red, green and blue and leaves alpha alone.
    if (current == nullptr || current->sourceState.renderTargetWriteMask != mask)
        gl.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
    const bool nextBlends = !BlendIsOff(*next);
    // With no recorded state, blending is assumed to be on, so that a state without blending still
    // sends the disable call.
    const bool currentBlends = current != nullptr ? !BlendIsOff(*current) : true;
    if (nextBlends)
    {
        if (!currentBlends || current == nullptr)
            m_GL.Enable(kGLCapBlend);
        // Factors of a state that had blending off were not sent to GL, so they count as known
        // only if the recorded state was blending. Going from blending to off and back to the same
        // state sends them again.
        const bool sameFactors = current != nullptr && currentBlends && current->srcColor == next->srcColor &&
                                 current->dstColor == next->dstColor && current->srcAlpha == next->srcAlpha &&
                                 current->dstAlpha == next->dstAlpha;
        if (!sameFactors)
            gl.glBlendFuncSeparate(next->srcColor, next->dstColor, next->srcAlpha, next->dstAlpha);
        const bool operationsDiffer = current == nullptr || current->colorOperation != next->colorOperation ||
                                      current->alphaOperation != next->alphaOperation;
        if (!currentBlends || current == nullptr || operationsDiffer)
        {
            const GfxDeviceCaps& caps = m_GL.GetCaps();
            // Bit 2 of kind marks an extended equation, which GL accepts only through
            // glBlendEquation, for colour and alpha together. Bit 1 marks an equation that depends
            // on hasBlendMinMax. Where the capability is absent, no equation is sent.
            if (next->kind & 2)
            {
                if (caps.hasExtendedBlendEquations)
                    gl.glBlendEquation(next->colorOperation);
            }
            else if (!((next->kind & 1) && !caps.hasBlendMinMax))
            {
                gl.glBlendEquationSeparate(next->colorOperation, next->alphaOperation);
            }
        }
    }
    else if (currentBlends)
    {
        m_GL.Disable(kGLCapBlend);
    }
    if (next->sourceState.alphaToMask != 0)
        m_GL.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_GL.Disable(kGLCapSampleAlphaToCoverage);
}

// Records the state, then lets ApplyDepthTest decide on the test and sends the write mask only if
// it changed. Null is ignored.
void GfxDeviceGLES::BindDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        return;
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    // Without a real depth buffer the default state is used, which neither tests nor writes depth.
    if (manager != nullptr && IsPlaceholderSurfaceGLES(manager->GetBoundSet().depth))
        state = m_State.defaultDepth;
    const DepthStateGLES* next = static_cast<const DepthStateGLES*>(state);
    const DepthStateGLES* current = static_cast<const DepthStateGLES*>(m_State.depth);
    if (next == current)
        return;
    m_State.depth = next;
    // 0xFF stands for "unknown". It equals neither 0 nor a compare function in use, so
    // ApplyDepthTest cannot return early and GL gets an explicit setting.
    if (current == nullptr)
        m_AppliedDepthFunction = 0xFF;
    ApplyDepthTest();
    if (current == nullptr || current->sourceState.depthWrite != next->sourceState.depthWrite)
        m_GL.gl.glDepthMask(next->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

// Brings GL's depth test in line with the recorded state. It works from m_AppliedDepthFunction,
// not from the previous state object, because the function in force can be 0 although the bound
// state asks for a test.
void GfxDeviceGLES::ApplyDepthTest()
{
    const DepthStateGLES* state = static_cast<const DepthStateGLES*>(m_State.depth);
    if (state == nullptr)
        return;
    // What is known about the depth buffer holds only for the surfaces that were current at the
    // clear. A changed make-current count means they may have been replaced, so the knowledge is
    // dropped.
    if (m_DepthHoldsFar && m_DepthFarSurfaces != GLESGetMakeCurrentCount())
        m_DepthHoldsFar = false;
    uint8_t function = state->sourceState.depthFunc;
    // Against a buffer of far values alone a LEqual (4) or Always (8) test
    // passes every fragment (depths are clamped to the depth range, at most
    // 1), and without depth writes the test leaves nothing behind: the same
    // pixels with less rasteriser work.
    constexpr uint8_t kLessEqual = 4, kAlways = 8;
    // Example: after a full clear to 1.0, a LEqual state without writes turns 4 into 0 and the
    // test is disabled. A LEqual state with writes keeps 4, since its depths must reach the
    // buffer, and GL writes depth only while the test is enabled.
    if (m_DepthHoldsFar && !state->sourceState.depthWrite && (function == kLessEqual || function == kAlways))
        function = 0;
    if (function == m_AppliedDepthFunction)
        return;
    if (function == 0)
        m_GL.Disable(kGLCapDepthTest);
    else
    {
        // The enable call is needed only when coming from disabled or unknown; going from function
        // 4 to 8 just changes the function.
        if (m_AppliedDepthFunction == 0 || m_AppliedDepthFunction == 0xFF)
            m_GL.Enable(kGLCapDepthTest);
        m_GL.gl.glDepthFunc(state->function);
    }
    m_AppliedDepthFunction = function;
}

// GL takes the reference value together with the stencil function, so the same state object with
// another reference still has to be sent.
void GfxDeviceGLES::BindStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == nullptr || (state == m_State.stencil && stencilRef == m_State.stencilReference))
        return;
    m_GL.SetStencil(static_cast<const StencilStateGLES*>(state), stencilRef);
    m_State.stencil = state;
    m_State.stencilReference = stencilRef;
}

// Applies a raster state after adding the device's global depth bias and forced cull mode. Each
// adjustment looks up a shared object for the changed descriptor, so repeated binds under the same
// overrides still end in the pointer comparison below.
void GfxDeviceGLES::BindRasterState(const DeviceRasterState* state)
{
    if (state == nullptr)
        return;
    // Stored before the adjustments, so that OverrideCullMode can start again from the caller's
    // state and does not add the global bias twice.
    m_Maps->requestedRaster = state;
    const float globalBias = GetGlobalDepthBias();
    const float globalSlope = GetGlobalSlopeDepthBias();
    if (globalBias != 0.0f || globalSlope != 0.0f)
    {
        GfxRasterStateDesc desc = state->sourceState;
        // The sum is clamped to the int range before it is converted.
        const double sum = static_cast<double>(static_cast<float>(desc.depthBias) + globalBias);
        // Converting a float outside the int range is undefined in C++, hence the clamp; a NaN sum
        // leaves 0. In range the fraction is cut off: a bias of 2 plus a global bias of 1.5 gives
        // 3.5, stored as 3.
        int32_t bias = 0;
        if (sum >= static_cast<double>(INT_MAX))
            bias = INT_MAX;
        else if (sum <= static_cast<double>(INT_MIN))
            bias = INT_MIN;
        else if (!std::isnan(sum))
            bias = static_cast<int32_t>(sum);
        desc.depthBias = bias;
        desc.slopeScaledDepthBias = desc.slopeScaledDepthBias + globalSlope;
        state = RasterFor(desc);
    }
    // -1 means that no cull mode is forced. The descriptor is read from the state as already
    // biased, so both adjustments add up.
    const int32_t forced = GetForcedCullMode();
    if (forced != -1)
    {
        GfxRasterStateDesc desc = state->sourceState;
        desc.cullMode = forced;
        state = RasterFor(desc);
    }
    const DeviceRasterState* current = m_State.raster;
    if (state == current)
        return;
    m_State.raster = state;
    const GfxRasterStateDesc& next = state->sourceState;
    if (current == nullptr || current->sourceState.cullMode != next.cullMode)
        m_GL.SetCullMode(next.cullMode);
    // The biases are compared as floats because that is how glPolygonOffset receives them. Large
    // values such as 16777216 and 16777217 become the same float and need no new call.
    if (current == nullptr || current->sourceState.slopeScaledDepthBias != next.slopeScaledDepthBias ||
        static_cast<float>(current->sourceState.depthBias) != static_cast<float>(next.depthBias))
    {
        m_GL.gl.glPolygonOffset(next.slopeScaledDepthBias, static_cast<float>(next.depthBias));
        if (next.slopeScaledDepthBias != 0.0f || next.depthBias != 0)
            m_GL.Enable(kGLCapPolygonOffsetFill);
        else
            m_GL.Disable(kGLCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::EnableSRGBOutput(bool enable) {}

bool GfxDeviceGLES::IsSRGBOutputEnabled() { return false; }

// Each of the two flips reverses the winding, so two cancel out: neither or both give GL_CW,
// exactly one gives GL_CCW.
void GfxDeviceGLES::ApplyFrontFace()
{
    m_GL.gl.glFrontFace((m_State.mirroredWinding != 0) == m_UserWindingFlip ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserWindingFlip(bool flip)
{
    if (flip == m_UserWindingFlip)
        return;
    m_UserWindingFlip = flip;
    ApplyFrontFace();
}

// Called with the handedness of the model matrix; the early return keeps runs of equally oriented
// objects from sending the front face again.
void GfxDeviceGLES::SetMirroredModelWinding(bool mirrored)
{
    if ((m_State.mirroredWinding != 0) == mirrored)
        return;
    m_State.mirroredWinding = mirrored ? 1 : 0;
    ApplyFrontFace();
}

// Changes the forced cull mode and applies it at once by binding the caller's last raster state
// again. The mode has to be stored first, since BindRasterState reads it. Passing -1 brings the
// caller's own cull mode back.
void GfxDeviceGLES::OverrideCullMode(int mode)
{
    if (mode == GetForcedCullMode())
        return;
    SetForcedCullMode(mode);
    const DeviceRasterState* requested = m_Maps->requestedRaster;
    if (requested != nullptr)
        BindRasterState(requested);
}

void GfxDeviceGLES::SetFillWireframe(bool wireframe) {}

bool GfxDeviceGLES::GetFillWireframe() { return false; }

void GfxDeviceGLES::SetModelMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetModelMatrix(matrix);
    // The interface object was given the address of these bits in Init, so raising one here is all
    // that is needed to announce the new matrix.
    m_State.transformDirty |= 1;
}

void GfxDeviceGLES::SetCameraViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetCameraViewMatrix(matrix);
    // 3 is bits 1 and 2 together: a new view also marks the model matrix's bit, as the combined
    // model-view transform changes with it.
    m_State.transformDirty |= 3;
}

void GfxDeviceGLES::SetCameraProjection(const Matrix4x4f& matrix)
{
    GfxDevice::SetCameraProjection(matrix);
    m_State.transformDirty |= 4;
}

// --- Viewport, scissor and clears ---

void GfxDeviceGLES::SetViewportRect(int x, int y, int width, int height)
{
    m_State.viewport = RectInt(x, y, width, height);
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->SetViewport(m_State.viewport);
}

RectInt GfxDeviceGLES::GetViewportRect() { return m_State.viewport; }

void GfxDeviceGLES::SetScissorBox(const RectInt& rect)
{
    // ResetState clears the flag, so the first box after a reset enables the test again.
    if (!m_State.scissorEnabled)
    {
        m_GL.Enable(kGLCapScissorTest);
        m_State.scissorEnabled = 1;
    }
    m_State.scissor = rect;
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->SetScissor(rect);
}

// Leaves the recorded box as it is; GetScissorBox still returns it while the test is off.
void GfxDeviceGLES::TurnOffScissor()
{
    if (!m_State.scissorEnabled)
        return;
    m_GL.Disable(kGLCapScissorTest);
    m_State.scissorEnabled = 0;
}

bool GfxDeviceGLES::IsScissorOn() { return m_State.scissorEnabled != 0; }

RectInt GfxDeviceGLES::GetScissorBox() { return m_State.scissor; }

// Tells whether a scissored clear still reaches the whole depth buffer. With no depth surface, or
// one without a size, the answer is false, which merely gives up the depth test shortcut.
bool GfxDeviceGLES::ScissorCoversDepthBuffer()
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    const GfxRenderSurfaceGLES* depth = manager != nullptr ? manager->GetCurrentSet().depth : nullptr;
    if (depth == nullptr || depth->width <= 0 || depth->height <= 0)
        return false;
    const RectInt& box = m_State.scissor;
    // The sums are made in 64 bits so that a huge box cannot overflow. For a 1920 by 1080 buffer,
    // a box at x -10 with width 1930 ends at 1920 and covers it; a box starting at x 1 does not.
    return box.x <= 0 && box.y <= 0 && int64_t(box.x) + box.width >= depth->width &&
           int64_t(box.y) + box.height >= depth->height;
}

// GL clears obey the write masks, so each buffer named in flags first gets its mask opened: 1 is
// colour, 2 depth and 4 stencil. This goes through the bind methods, which keeps the record true
// to GL. The previous states are not bound again afterwards.
void GfxDeviceGLES::ClearWithForcedMasks(uint32_t flags, const float color[4], float depth, int stencil)
{
    GLbitfield bits = 0;
    if (flags & 1)
    {
        // All four channels are opened. A placeholder colour surface still gets a mask of 0,
        // because BindBlendState makes that choice itself.
        if (m_State.blend != nullptr)
            BindBlendState(BlendWithMask(m_State.blend, 15));
        bits |= GL_COLOR_BUFFER_BIT;
        if (m_GL.GetCaps().gles.hasCoverageSample)
            bits |= 0x8000;
    }
    if (flags & 2)
    {
        // Copies the bound state and changes only the write flag, so the compare function stays as
        // the caller set it.
        GfxDepthStateDesc desc = m_State.depth != nullptr ? m_State.depth->sourceState : GfxDepthStateDesc{};
        desc.depthWrite = 1;
        BindDepthState(MakeDepthStateObject(desc));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & 4)
    {
        GfxStencilStateDesc desc = m_State.stencil != nullptr ? m_State.stencil->sourceState : GfxStencilStateDesc{};
        desc.writeMask = 255;
        // The reference is passed on unchanged, since the clear needs only the write mask.
        BindStencilState(MakeStencilStateObject(desc), m_State.stencilReference);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_GL.Clear(bits, color, false, depth, stencil);
    // Runs after the clear, when the buffer really holds the value. A colour or stencil clear
    // leaves the note about depth alone, while a depth clear to 0.5 or to part of the buffer
    // withdraws it.
    if (flags & 2)
    {
        // A whole-buffer clear to the far value (or beyond, stored as 1):
        // unscissored, or scissored by a box that covers the whole buffer
        // (a camera drawing to the whole screen sets its own rectangle).
        m_DepthHoldsFar = depth >= 1.0f && (m_State.scissorEnabled == 0 || ScissorCoversDepthBuffer());
        m_DepthFarSurfaces = GLESGetMakeCurrentCount();
    }
}

// Only forwards: the manager decides when and on which targets the clear happens.
void GfxDeviceGLES::ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (manager == nullptr)
        return;
    const float values[4] = {color.r, color.g, color.b, color.a};
    manager->Clear(clearFlags, values, stencil, depth);
}

// --- Pending mipmaps ---

void GfxDeviceGLES::AddPendingMipmap(GfxRenderSurfaceGLES* surface) { m_PendingMipmaps.push_back(surface); }

// Removes all occurrences and keeps the order of the rest, in place. The write index never passes
// the read index, so no entry is overwritten before it is read: removing A from A, B, A leaves B
// and a size of 1.
void GfxDeviceGLES::RemovePendingMipmap(GfxRenderSurfaceGLES* surface)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_PendingMipmaps.size(); ++i)
    {
        if (m_PendingMipmaps[i] != surface)
            m_PendingMipmaps[kept++] = m_PendingMipmaps[i];
    }
    m_PendingMipmaps.resize_uninitialized(kept);
}

// Builds the mipmaps of the queued surfaces and empties the list. Surfaces whose texture has no
// record or no GL name are skipped and leave the list as well.
void GfxDeviceGLES::GeneratePendingMipmaps()
{
    for (GfxRenderSurfaceGLES* surface : m_PendingMipmaps)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(surface->textureID);
        if (record == nullptr || record->texture == 0)
            continue;
        // glGenerateMipmap works on the texture bound to the active unit, so what that unit held
        // is noted here and bound again below. A negative unit means none has been chosen yet, and
        // unit 0 is looked at.
        const int unit = m_GL.GetActiveTextureUnit() < 0 ? 0 : m_GL.GetActiveTextureUnit();
        const GLuint previous = m_GL.GetBoundTexture(unit);
        const int previousDimension = m_GL.GetBoundTextureDimension(unit);
        m_GL.BindTexture(record->texture, surface->dimension);
        m_GL.gl.glGenerateMipmap(m_GL.GetTranslation().GetTextureTarget(surface->dimension));
        // A unit that held nothing known gets texture 0 of the dimension.
        const bool known = previous != 0xFFFFFFFFu && previousDimension >= 2 && previousDimension <= 5;
        m_GL.BindTexture(known ? previous : 0, known ? previousDimension : surface->dimension);
    }
    // Also gives the memory back, so an idle list costs nothing.
    m_PendingMipmaps.clear_dealloc();
}

// --- Textures and programs ---

void GfxDeviceGLES::WriteConstantBlock(int blockId, uint32_t size, const void* data)
{
    m_State.constantBuffers.CreateOrUpdate(blockId, size, data);
}

// --- Render targets ---

// BindRenderTargets and ResolveMultisampledColor: GfxDeviceGLESTargets.cpp.

void GfxDeviceGLES::DropSurfaceContents(GfxRenderSurface* surface)
{
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->DropSurfaceContents(static_cast<GfxRenderSurfaceGLES*>(surface));
}

// An index outside the bound set, negative ones included, gives null rather than reading past the
// attachments.
GfxRenderSurface* GfxDeviceGLES::GetBoundColorSurface(int index)
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (manager == nullptr)
        return nullptr;
    const AttachmentSetGLES& set = manager->GetBoundSet();
    return index >= 0 && index < set.colorCount ? set.color[index] : nullptr;
}

GfxRenderSurface* GfxDeviceGLES::GetBoundDepthSurface()
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    return manager != nullptr ? manager->GetBoundSet().depth : nullptr;
}

int GfxDeviceGLES::GetBoundColorSurfaceCount()
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    return manager != nullptr ? manager->GetBoundSet().colorCount : 0;
}

// Surface records must be this large, as the methods below cast the base pointer to
// GfxRenderSurfaceGLES. Colour and depth surfaces share the type, so isColor makes no difference.
size_t GfxDeviceGLES::GetSurfaceRecordSize(bool isColor) { return sizeof(GfxRenderSurfaceGLES); }

bool GfxDeviceGLES::BackendCreateColorSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    if (surface == nullptr)
        return false;
    const bool sRGB = (surface->flags & kSurfaceSRGBGLES) != 0;
    const FormatIndexGLES row = m_GL.GetTranslation().GetRenderTextureFormatRow(surface->format, sRGB);
    // The render texture's dimension comes as the creation flags: a cube
    // target is a cube-map texture whose faces attach one at a time.
    GfxRenderSurfaceGLES& gles = *static_cast<GfxRenderSurfaceGLES*>(surface);
    // Flags outside the range of texture dimensions leave the dimension that the record already
    // has.
    if (createFlags >= kGLTexDim2D && createFlags <= kGLTexDim2DArray)
        gles.dimension = static_cast<int32_t>(createFlags);
    return CreateColorSurfaceGLES(*this, gles, row);
}

bool GfxDeviceGLES::BackendCreateDepthSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    if (surface == nullptr)
        return false;
    const FormatIndexGLES row = m_GL.GetTranslation().GetDepthFormatRow(surface->format);
    return CreateDepthSurfaceGLES(*this, *static_cast<GfxRenderSurfaceGLES*>(surface), row);
}

void GfxDeviceGLES::BackendDestroySurface(GfxRenderSurface* surface)
{
    if (surface == nullptr)
        return;
    GfxRenderSurfaceGLES* gles = static_cast<GfxRenderSurfaceGLES*>(surface);
    // The manager learns of the surface while it is still intact, before its GL objects are
    // released. Without a manager, the plain pointer in the pending mipmap list is removed here.
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->DestroySurface(gles, m_Registry);
    else
        RemovePendingMipmap(gles);
    ReleaseSurfaceGLES(*this, *gles);
}

// Hands out a share count that starts at 1. Slots are numbered from 1 so that 0 can mean "no
// slot", and a count of 0 marks a free one. With counts 1, 0, 2 the result is slot 2; with counts
// 1, 1, 2 the array grows and the result is slot 4.
uint32_t GfxDeviceGLES::NewSurfaceShareSlot()
{
    for (size_t i = 0; i < m_SurfaceShares.size(); ++i)
    {
        if (m_SurfaceShares[i] == 0)
        {
            m_SurfaceShares[i] = 1;
            return static_cast<uint32_t>(i + 1);
        }
    }
    m_SurfaceShares.push_back(1);
    return static_cast<uint32_t>(m_SurfaceShares.size());
}

void GfxDeviceGLES::AddSurfaceShare(uint32_t slot)
{
    if (slot != 0 && slot <= m_SurfaceShares.size())
        m_SurfaceShares[slot - 1] += 1;
}

// Returns the number of shares left, so 0 tells the caller that none remain. Slot 0, an unknown
// slot and an already free one return 0 too, and the count cannot go below zero.
int GfxDeviceGLES::ReleaseSurfaceShare(uint32_t slot)
{
    if (slot == 0 || slot > m_SurfaceShares.size() || m_SurfaceShares[slot - 1] <= 0)
        return 0;
    return --m_SurfaceShares[slot - 1];
}

void GfxDeviceGLES::ConfigureSurface(GfxRenderSurface* surface, uint32_t value, uint32_t mask) {}

// Texture loads and freeing: GfxDeviceGLESTextures.cpp.

// --- Frames ---

bool GfxDeviceGLES::CanRenderFrame() { return true; }

void GfxDeviceGLES::StartFrame()
{
    SetInsideFrame(true);
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->StartFrame();
}

// The manager ends its frame before the buffer pool moves on to the next one, and the device
// counts as inside the frame until both are done.
void GfxDeviceGLES::FinishFrame()
{
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->EndFrame();
    GetDataBufferPoolGLES().AdvanceFrame();
    SetInsideFrame(false);
}

// Held-back render target changes are applied before the frame is presented, so they do not slip
// past the swap.
void GfxDeviceGLES::ShowFrame()
{
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->ApplyPending();
    ShellPresentFrame();
}

bool GfxDeviceGLES::IsValidState() { return ShellIsDeviceUsable(); }

// Resources are reloaded only if the context check succeeds and also asks for it. The cached state
// is dropped either way, because whatever made the state invalid may have changed GL.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool reload = false;
    if (ShellCheckContextReload(&reload) && reload)
        ReloadResources();
    ForgetCachedState();
    return true;
}

void GfxDeviceGLES::FlushGpu() { m_GL.gl.glFlush(); }

void GfxDeviceGLES::FinishGpu() { m_GL.gl.glFinish(); }

void GfxDeviceGLES::BindDeviceToCurrentThread() { ShellMakeMainContextCurrent(); }

// The flush needs the context, so it comes before the release; it pushes out commands this thread
// has queued.
void GfxDeviceGLES::UnbindDeviceFromCurrentThread()
{
    m_GL.gl.glFlush();
    ShellClearCurrentContext();
}

// ReadPixelsToImage, ReadPixelsToBuffer and CopyScreenToRenderTexture:
// GfxDeviceGLESTargets.cpp.

void GfxDeviceGLES::ReloadResources()
{
    // The skinning programs died with the context.
    FreeSkinningProgramsGLES(nullptr);
    // Comes before the streaming buffers are made again, so that the pool holds no buffers of the
    // old context by then.
    GetDataBufferPoolGLES().ForgetAll();
    ReleaseDynamicVBO();
    GetOrCreateDynamicVBO();
    ReloadGfxResources(kReloadRenderTextures | kReloadShaders | kReloadTextures);
    if (m_Registry != nullptr)
        m_Registry->ForgetAll(m_GL);
    ForgetCachedState();
}

// Returns null where the context lacks transform feedback, which the skinning depends on.
// Otherwise the caller holds the buffer until it passes it to FreeSkinMatrixBuffer.
GPUSkinPoseBuffer* GfxDeviceGLES::NewSkinMatrixBuffer()
{
    if (!m_GL.GetCaps().hasTransformFeedback)
        return nullptr;
    return QUARN_NEW(TransformFeedbackSkinPoseBuffer, kMemGfxDevice)();
}

void GfxDeviceGLES::FreeSkinMatrixBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer != nullptr)
        QUARN_DELETE(buffer, kMemGfxDevice);
}

void GfxDeviceGLES::WriteSkinMatrices(GPUSkinPoseBuffer* buffer, const Matrix4x4f* matrices, int count)
{
    // The test for a positive count also guards the conversion to unsigned, which would turn -1
    // into a huge number of matrices.
    if (buffer == nullptr || matrices == nullptr || count <= 0)
        return;
    static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->Write(matrices, static_cast<uint32_t>(count),
                                                                 m_GL.GetCaps());
}

void GfxDeviceGLES::RunGpuSkinning(const GPUSkinningInfo& info, GfxBuffer* source, GPUSkinPoseBuffer* poseBuffer,
                                   GfxBuffer* destination, uint32_t vertexCount, uint32_t bonesPerVertex,
                                   uint32_t channelMask, bool runNow)
{
    const SkinningSourceGLES stream{source, info.vertexStride};
    RunGpuSkinningGLES(m_GL, GetGraphicsCapabilities(), stream, info.weightsBuffer,
                       static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), destination,
                       static_cast<int32_t>(vertexCount), static_cast<int32_t>(bonesPerVertex), channelMask, runNow);
    // The skinning left its program, attributes and buffers bound.
    m_State.program = nullptr;
}

// ---- Compute ----

ComputeStateGLES& GfxDeviceGLES::GetComputeState()
{
    if (m_Compute == nullptr)
        m_Compute = QUARN_NEW(ComputeStateGLES, kMemGfxDevice)();
    return *m_Compute;
}

ComputeProgram* GfxDeviceGLES::BuildComputeProgram(ComputeProgramHandle& handle, const void* code, size_t size)
{
    // Cleared first, so a failed build leaves a null handle that DispatchCompute and
    // FreeComputeProgram ignore. On success the handle and the return value are the same object,
    // to be freed through FreeComputeProgram only.
    handle.object = nullptr;
    const GLuint program = BuildComputeProgramGLES(m_GL, static_cast<const char*>(code), size);
    if (program == 0)
        return nullptr;
    ComputeProgram* made = QUARN_NEW(ComputeProgram, kMemGfxDevice)();
    made->program = program;
    handle.object = made;
    return made;
}

void GfxDeviceGLES::FreeComputeProgram(ComputeProgramHandle& handle)
{
    if (handle.object == nullptr)
        return;
    m_GL.DeleteProgram(handle.object->program);
    QUARN_DELETE(handle.object, kMemGfxDevice);
    handle.object = nullptr;
}

void GfxDeviceGLES::NewComputeBuffer(ComputeBufferID buffer, uint32_t count, uint32_t stride, uint32_t flags)
{
    if (m_GL.GetCaps().hasComputeShaders && buffer != 0)
        GetComputeState().Create(buffer, count, stride, flags);
}

void GfxDeviceGLES::FreeComputeBuffer(ComputeBufferID buffer)
{
    if (m_Compute != nullptr)
        m_Compute->Free(buffer);
}

void GfxDeviceGLES::WriteComputeBuffer(ComputeBufferID buffer, const void* data, size_t size)
{
    if (m_Compute != nullptr)
        m_Compute->Write(m_GL, m_State, buffer, data, size);
}

void GfxDeviceGLES::ReadComputeBuffer(ComputeBufferID buffer, void* destination, size_t size)
{
    if (m_Compute != nullptr)
        m_Compute->Read(m_GL, m_State, buffer, destination, size);
}

void GfxDeviceGLES::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value)
{
    if (m_Compute != nullptr)
        m_Compute->SetCounter(buffer, value);
}

bool GfxDeviceGLES::BindComputeBufferAsStorage(ComputeBufferID buffer, int binding, int counterBinding,
                                               int counterOffset, bool read, bool write)
{
    return m_Compute != nullptr &&
           m_Compute->BindStorage(m_GL, m_State, buffer, binding, counterBinding, counterOffset, read, write);
}

void GfxDeviceGLES::BindWritableTexture(int index, GfxTextureId texture)
{
    // The cast also catches negative indices: -1 becomes 4294967295, which is above the last slot,
    // 7.
    if (static_cast<unsigned>(index) >= 8u)
    {
        LogFormat(kLogModeWarning, 0, "%s", kRandomWriteIndexOutOfBounds);
        return;
    }
    m_State.randomWriteTextures[index] = static_cast<uint32_t>(texture);
    // A slot holds a texture or a buffer, not both, so binding one kind clears the other.
    m_State.randomWriteBuffers[index] = 0;
    m_State.highestRandomWriteSlot = std::max(m_State.highestRandomWriteSlot, index);
}

void GfxDeviceGLES::BindWritableBuffer(int index, ComputeBufferID buffer)
{
    if (static_cast<unsigned>(index) >= 8u)
    {
        LogFormat(kLogModeWarning, 0, "%s", kRandomWriteIndexOutOfBounds);
        return;
    }
    m_State.randomWriteBuffers[index] = buffer;
    m_State.randomWriteTextures[index] = 0;
    m_State.highestRandomWriteSlot = std::max(m_State.highestRandomWriteSlot, index);
}

// Clears only up to the highest slot used since the last unbind; the slots above it are still
// zero.
void GfxDeviceGLES::UnbindWritables()
{
    for (int slot = 0; slot <= m_State.highestRandomWriteSlot; ++slot)
    {
        m_State.randomWriteTextures[slot] = 0;
        m_State.randomWriteBuffers[slot] = 0;
    }
    m_State.highestRandomWriteSlot = -1;
}

bool GfxDeviceGLES::HasWritables()
{
    return m_State.highestRandomWriteSlot != -1;
}

// Runs a program over the given number of work groups. Resources must have been bound before,
// because this is where the barriers they made pending are issued.
void GfxDeviceGLES::DispatchCompute(ComputeProgramHandle& handle, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
    if (handle.object == nullptr)
        return;
    m_GL.MakeProgramCurrent(handle.object->program, false, 0);
    // Has to be set before the barriers are issued, as it limits them to the kinds that matter to
    // a dispatch.
    m_State.allowedBarriers = kBarrierMaskDispatch;
    IssuePendingBarriersGLES(m_GL, m_State);
    m_GL.gl.glDispatchCompute(groupsX, groupsY, groupsZ);
    // The device's draws apply their own program again.
    m_State.program = nullptr;
}

void GfxDeviceGLES::DispatchComputeIndirect(ComputeProgramHandle& handle, ComputeBufferID argumentBuffer,
                                            uint32_t offset)
{
    ComputeBufferGLES* arguments = m_Compute != nullptr ? m_Compute->Find(argumentBuffer) : nullptr;
    if (handle.object == nullptr || arguments == nullptr)
        return;
    m_GL.MakeProgramCurrent(handle.object->program, false, 0);
    // The group counts are read from a buffer that a shader may have written, so the command
    // barrier is allowed in addition to the usual dispatch ones.
    m_State.allowedBarriers = kBarrierMaskDispatch | GL_COMMAND_BARRIER_BIT;
    IssuePendingBarriersGLES(m_GL, m_State);
    m_GL.BindDispatchIndirectBuffer(arguments->data->GetName());
    m_GL.gl.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
    // Marked once the GPU command that reads the buffer has been queued, so that the buffer counts
    // as in use from then on.
    arguments->data->MarkUsed();
    m_State.program = nullptr;
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, ComputeBufferID argumentBuffer, uint32_t offset)
{
    ComputeBufferGLES* arguments = m_Compute != nullptr ? m_Compute->Find(argumentBuffer) : nullptr;
    if (arguments == nullptr)
        return;
    // Set before PrepareDraw, so that the draw setup works with the barrier kinds of an indirect
    // draw.
    m_State.allowedBarriers = kBarrierMaskIndirectProceduralDraw;
    PrepareDraw();
    m_GL.BindDrawIndirectBuffer(arguments->data->GetName());
    m_GL.DrawArraysIndirect(topology, offset);
    arguments->data->MarkUsed();
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    if (m_Compute != nullptr)
        m_Compute->CopyCounter(m_GL, m_State, source, destination, offset);
}

void GfxDeviceGLES::NewComputeConstantBlocks(int count, ComputeConstantBlock* blocks)
{
    for (int i = 0; i < count && blocks != nullptr; ++i)
    {
        // Cleared even when the context has no compute shaders, so FreeComputeConstantBlocks can
        // be called on the array in any case.
        blocks[i].object = nullptr;
        if (!m_GL.GetCaps().hasComputeShaders)
            continue;
        ComputeConstantBlockGLES* block = QUARN_NEW(ComputeConstantBlockGLES, kMemGfxDevice)();
        block->size = blocks[i].size;
        block->storage = GetDataBufferPoolGLES().Acquire(blocks[i].size, kDataBufferUniform, false);
        blocks[i].object = block;
    }
}

void GfxDeviceGLES::FreeComputeConstantBlocks(int count, ComputeConstantBlock* blocks)
{
    for (int i = 0; i < count && blocks != nullptr; ++i)
    {
        if (ComputeConstantBlockGLES* block = static_cast<ComputeConstantBlockGLES*>(blocks[i].object))
        {
            // The storage goes back to the shared pool, not to GL, and must be released before the
            // block that holds the pointer is deleted.
            GetDataBufferPoolGLES().Release(block->storage);
            QUARN_DELETE(block, kMemGfxDevice);
        }
        blocks[i].object = nullptr;
    }
}

void GfxDeviceGLES::ReflectComputeProgram(ComputeProgram* program, uint64_t value0, uint64_t value1, uint64_t value2,
                                          bool flag)
{
    // The three values are pointers carried as integers. value0 is dereferenced below, hence the
    // test for zero; value1 and value2 are passed on as pointers to arrays.
    if (program == nullptr || value0 == 0 || !m_GL.GetCaps().hasComputeShaders)
        return;
    ReflectComputeProgramGLES(m_GL, program->program, *reinterpret_cast<ComputeProgramRecord*>(value0),
                              reinterpret_cast<dynamic_array<ComputeConstantBufferDesc>*>(value1),
                              reinterpret_cast<dynamic_array<ComputeParameterDesc>*>(value2), flag);
    // The device's draws apply their own program again.
    m_State.program = nullptr;
}

// Despite its name this sets constant buffers only, with flags serving as the mask of changed
// ones.
void GfxDeviceGLES::BindComputeResources(int count, const ComputeResourceEntry* entries, uint32_t flags,
                                         size_t valueSize, const void* values)
{
    SetComputeConstantBuffers(count, entries, flags, valueSize, values);
}

void GfxDeviceGLES::SetComputeConstantBuffers(int count, const ComputeResourceEntry* entries, uint32_t dirtyMask,
                                              size_t valueSize, const void* values)
{
    if (m_GL.GetCaps().hasComputeShaders)
        SetComputeConstantBuffersGLES(m_GL, count, entries, dirtyMask, valueSize, values);
}

// Starts no dispatch: it binds textures, samplers and buffers, and DispatchCompute runs the
// program afterwards.
void GfxDeviceGLES::RunComputeProgram(int tripleCount, const ComputeRunTriple* triples, int wordCount,
                                      const uint32_t* words, int resourceCount, const ComputeRunResource* resources,
                                      int bindingCount, const ComputeRunBinding* bindings)
{
    SetComputeResources(tripleCount, triples, wordCount, words, resourceCount, resources, bindingCount, bindings);
}

// Binds what the next dispatch reads and writes. In a texture entry value0 is the texture id and
// value2 the unit. Barriers are only marked here and go out in the dispatch, so this must be
// called first. Entries of a null array are skipped.
void GfxDeviceGLES::SetComputeResources(int textureCount, const ComputeRunTriple* textures, int samplerCount,
                                        const uint32_t* samplerKinds, int bufferCount,
                                        const ComputeRunResource* buffers, int targetCount,
                                        const ComputeRunBinding* targets)
{
    if (!m_GL.GetCaps().hasComputeShaders)
        return;
    // Textures: one the shaders wrote since the last texture-fetch barrier
    // makes that barrier pending.
    for (int i = 0; i < textureCount && textures != nullptr; ++i)
    {
        const ComputeRunTriple& texture = textures[i];
        TextureRecordGLES* record = FindTextureRecordGLES(GfxTextureId(texture.value0));
        if (record == nullptr || record->texture == 0)
            continue;
        MarkBarrierPendingGLES(m_State, kBarrierTextureFetch, record->writeStamp);
        // Sampler kinds run parallel to the textures. A texture without an entry, or with a kind
        // above 3, gets 4: with three textures and two kinds, the third texture uses 4.
        const int kind = i < samplerCount && samplerKinds != nullptr && samplerKinds[i] < 4 ? (int)samplerKinds[i] : 4;
        BindTextureNameAtUnit(static_cast<int>(texture.value2), record->texture, static_cast<int>(texture.value1),
                              kind);
    }
    // Buffers the dispatch reads.
    ComputeStateGLES& compute = GetComputeState();
    for (int i = 0; i < bufferCount && buffers != nullptr; ++i)
    {
        const ComputeRunResource& buffer = buffers[i];
        // The last two arguments are read and write: these buffers are bound for reading only,
        // while the targets below are bound for writing only.
        compute.BindStorage(m_GL, m_State, buffer.value0, static_cast<int32_t>(buffer.value1),
                            ComputeCounterBindingOf(buffer.object), ComputeCounterOffsetOf(buffer.object), true, false);
    }
    // Random-write targets: images, or buffers the dispatch writes.
    for (int i = 0; i < targetCount && targets != nullptr; ++i)
    {
        const ComputeRunBinding& target = targets[i];
        // One bit of value2 tells the two kinds apart. If it is set, the remaining bits are the
        // image index and value0 names the texture; if not, value2 is the binding itself and
        // value1 names the buffer.
        if ((target.value2 & kComputeImageBindingBit) != 0)
            BindRandomWriteTextureGLES(m_GL, m_State, static_cast<int>(target.value2 & ~kComputeImageBindingBit),
                                       target.value0);
        else
            compute.BindStorage(m_GL, m_State, target.value1, static_cast<int32_t>(target.value2),
                                ComputeCounterBindingOf(target.object), ComputeCounterOffsetOf(target.object), false,
                                true);
    }
}

int GfxDeviceGLES::PickDefaultRenderTextureFormat() { return m_GL.GetCaps().gles.backBufferFormat; }

int GfxDeviceGLES::PickSRGBFormat()
{
    // Falls back to the back buffer's format when render textures of format 2 are not supported.
    return m_GL.GetCaps().supportsRenderTextureFormat[2] ? 2 : PickDefaultRenderTextureFormat();
}

// Streaming buffers: chunks packed into shared buffers of at least 1 MB
// (vertices) and 64 KB (indices); otherwise every chunk its own buffer.
DynamicVBO* GfxDeviceGLES::MakeDynamicVBO()
{
    if (m_GL.GetCaps().supportsStreamingBuffers)
        return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 0x100000, 0x10000);
    return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0);
}
