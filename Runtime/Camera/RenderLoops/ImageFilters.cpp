/*
 * Runs a camera's image effects as a chain of draws from one render texture into the next. Prepare
 * takes two temporaries from the pool, the camera draws into the first, and RunCameraImageEffects
 * calls DoRender for the opaque stage and then for the final one. The stages share those two
 * members, so both must be run with the same routing flags for the final stage to find what the
 * opaque stage wrote. File-level statics publish the running chain's source and destination to
 * callbacks, and DoRender saves and restores them so that runs can nest.
 */
#include "Runtime/Camera/RenderLoops/ImageFilters.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The chain values of the run in progress (saved and restored around each
// run, so a camera rendered from a callback has its own).
bool s_InsideFilterCallback = false;
RenderTexture* s_CurrentSource = nullptr;
RenderTexture* s_FinalDestination = nullptr;
bool s_ReportedNoTargets = false;

bool CanUseImageFilters()
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    return caps.hasRenderTextures && caps.npotRenderTextureSupport > 0;
}

// The cast gives null for a null context or one that is not a component, so both end up at -1 and
// sort ahead of real components.
int ContextIndex(const Object* context)
{
    const Component* component = dynamic_cast<const Component*>(context);
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

// Compacts in place: kept entries slide down over removed ones in their old order, so the sorting
// AddFilter set up survives.
void RemoveFrom(dynamic_array<ImageFilter>& list, Object* context, ImageFilterFunc callback)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].context == context && list[i].callback == callback)
            continue;
        list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
}

bool HasLDRSwitch(const dynamic_array<ImageFilter>& list)
{
    for (const ImageFilter& filter : list)
    {
        if (filter.transformsToLDR)
            return true;
    }
    return false;
}

// Accepts null, so callers can pass members that were never filled or already cleared.
void GiveBack(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

// Whether a destination can be drawn into: the screen, or a render texture
// whose surfaces exist or can be made.
bool DestinationReady(RenderTexture* destination)
{
    return destination == nullptr || destination->IsCreated() || destination->Create();
}
}  // namespace

ImageFilters::ImageFilters()
    : m_OpaqueEffects(kMemRenderer), m_FinalEffects(kMemRenderer), m_FirstTarget(nullptr), m_SecondTarget(nullptr),
      m_LastTarget(nullptr)
{
}

ImageFilters::~ImageFilters()
{
    ReleaseTargets();
}

void ImageFilters::AddFilter(const ImageFilter& filter)
{
    // Has to come before the position is searched, since it can shorten the list. Adding a filter
    // again therefore moves it, even from one stage's list to the other's.
    RemoveFilter(filter.context, filter.callback);
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_OpaqueEffects : m_FinalEffects;
    const int index = ContextIndex(filter.context);
    size_t at = list.size();
    // The strict comparison keeps filters of one component in the order they were added: with
    // indices 1, 3, 3 a new 3 goes last and a new 2 goes right after the 1.
    while (at > 0 && ContextIndex(list[at - 1].context) > index)
        --at;
    list.insert(list.begin() + at, filter);
}

void ImageFilters::RemoveFilter(Object* context, ImageFilterFunc callback)
{
    RemoveFrom(m_OpaqueEffects, context, callback);
    RemoveFrom(m_FinalEffects, context, callback);
}

// Returns null when there is no pool or the pool has nothing to give. A null first target makes
// RunCameraImageEffects skip the camera's effects.
RenderTexture* ImageFilters::MakeTempTarget(bool withDepth, bool hdr, int antiAliasing)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(0, 0, withDepth ? kDepthFormat24 : kDepthFormatNone,
                                                 hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0,
                                                 kTempBufferReadWriteDefault, 0, antiAliasing);
    if (texture == nullptr)
        return nullptr;
    RenderTexture::CorrectVerticalTexelSize(texture, true);
    texture->SetName("ImageEffects Temp");
    return texture;
}

// Clears whichever members name the texture before it returns to the pool, so that ReleaseTargets
// cannot give it back a second time.
void ImageFilters::ReleaseTempTarget(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (texture == m_FirstTarget)
        m_FirstTarget = nullptr;
    if (texture == m_SecondTarget)
        m_SecondTarget = nullptr;
    if (texture == m_LastTarget)
        m_LastTarget = nullptr;
    GiveBack(texture);
    texture = nullptr;
}

void ImageFilters::SwitchToLDR(RenderTexture*& scratch)
{
    RenderTexture* replacement = MakeTempTarget(false, false, 1);
    if (scratch != nullptr)
    {
        RenderTexture* old = scratch;
        // Which member held the old target must be noted now, because ReleaseTempTarget sets that
        // member to null. The replacement then takes over the same slot and is returned with it by
        // ReleaseTargets.
        const bool wasFirst = old == m_FirstTarget;
        const bool wasSecond = old == m_SecondTarget;
        ReleaseTempTarget(old);
        if (wasFirst)
            m_FirstTarget = replacement;
        if (wasSecond)
            m_SecondTarget = replacement;
    }
    scratch = replacement;
}

void ImageFilters::Prepare(bool forceTargets, bool hdr, int antiAliasing)
{
    if (!HasFilters() && !forceTargets)
        return;
    if (!CanUseImageFilters())
    {
        if (!s_ReportedNoTargets)
        {
            s_ReportedNoTargets = true;
            LogFormat(kLogModeError, kInstanceIDNone, "%s",
                      "can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // Gives back targets left from a frame whose final stage did not run; overwriting the members
    // would lose them.
    ReleaseTargets();
    m_FirstTarget = MakeTempTarget(true, hdr, antiAliasing);
    // The opaque stage ends in this target, so once one of its effects leaves HDR the result needs
    // no HDR format.
    m_SecondTarget = MakeTempTarget(false, hdr && !HasLDRSwitch(m_OpaqueEffects), antiAliasing);
}

// Answers where the opaque stage's picture is, by the same condition DoRender uses for its opaque
// destination and for fromSecond: the three must change together. With opaque effects, (true,
// false) gives the second target; without them the picture is still in the first.
RenderTexture* ImageFilters::GetOpaqueResultTarget(bool intoIntermediate, bool opaqueResultToTarget) const
{
    if (m_OpaqueEffects.empty() || (m_FinalEffects.empty() && !intoIntermediate) ||
        (!intoIntermediate && opaqueResultToTarget))
        return m_FirstTarget;
    return m_SecondTarget;
}

void ImageFilters::ReleaseTargets()
{
    RenderTexture* first = m_FirstTarget;
    RenderTexture* second = m_SecondTarget;
    // Members are cleared before anything goes back, and the last target too if it was one of the
    // two, so no getter hands out a texture the pool may reuse.
    m_FirstTarget = m_SecondTarget = nullptr;
    if (m_LastTarget == first || m_LastTarget == second)
        m_LastTarget = nullptr;
    GiveBack(first);
    if (second != first)
        GiveBack(second);
}

void ImageFilters::DoRender(ShaderPassContext&, RenderTexture* finalTarget, bool intoIntermediate, bool afterOpaque,
                            bool opaqueResultToTarget, bool hdr)
{
    // 1.
    if (!CanUseImageFilters())
        return;
    m_LastTarget = RenderTexture::GetActive(0);

    // 2.
    RenderTexture* source;
    RenderTexture* destination;
    dynamic_array<ImageFilter> list(kMemTempAlloc);
    if (afterOpaque)
    {
        // Works on a copy, so a callback that adds or removes filters changes the next run and not
        // the one being iterated.
        list = m_OpaqueEffects;
        source = m_FirstTarget;
        destination = intoIntermediate || (!m_FinalEffects.empty() && !opaqueResultToTarget) ? m_SecondTarget
                                                                                              : finalTarget;
    }
    else
    {
        list = m_FinalEffects;
        destination = finalTarget;
        // True just when the opaque stage was sent to the second target above, given the same
        // flags and lists.
        const bool fromSecond = !m_OpaqueEffects.empty() && (!m_FinalEffects.empty() || intoIntermediate) &&
                                (intoIntermediate || !opaqueResultToTarget);
        source = fromSecond ? m_SecondTarget : m_FirstTarget;
    }

    // 3.
    const bool savedInside = s_InsideFilterCallback;
    RenderTexture* const savedSource = s_CurrentSource;
    RenderTexture* const savedFinal = s_FinalDestination;
    s_CurrentSource = source;
    s_FinalDestination = destination;

    // 4.
    bool chainHDR = hdr;
    RenderTexture* scratch = nullptr;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = list[i];
        RenderTexture* target;
        // The last filter writes straight to the stage's destination, so a single effect needs no
        // scratch target and a switch to LDR on the last one swaps nothing.
        if (i + 1 == count)
        {
            target = destination;
        }
        else
        {
            if (filter.transformsToLDR && chainHDR)
            {
                SwitchToLDR(scratch);
                chainHDR = false;
            }
            else if (scratch == nullptr)
            {
                scratch = MakeTempTarget(false, chainHDR, 1);
            }
            target = scratch;
        }
        // A skipped filter leaves source and scratch as they were, so the next filter reads the
        // same picture.
        if (!DestinationReady(target))
            continue;
        s_InsideFilterCallback = true;
        s_CurrentSource = source;
        if (filter.context != nullptr && filter.callback != nullptr)
            filter.callback(*filter.context, source, target);
        s_InsideFilterCallback = false;
        // The source of the switching effect is still HDR and must not become the next scratch
        // target. Released and set to null here, it leaves scratch null after the swap, and a
        // further intermediate filter gets a new LDR target.
        if (filter.transformsToLDR && hdr && source != nullptr && !chainHDR)
        {
            if (source != m_FirstTarget && source != m_SecondTarget)
                GiveBack(source);
            else
                ReleaseTempTarget(source);
            source = nullptr;
        }
        if (source != nullptr)
            RenderTexture::CorrectVerticalTexelSize(source, true);
        // 4g: ping-pong (after the last filter the scratch target stays
        // the scratch target, so that it goes back to the pool below).
        if (i + 1 == count)
            break;
        // Three effects with no switch and first target A: the first draws A into a new B, the
        // second B into A, the third A into the destination. B is left in scratch for the cleanup.
        RenderTexture* previous = source;
        source = target;
        scratch = previous;
    }

    // 5.
    bool copied = false;
    // With no final effects nothing has moved the picture out of the chain's targets yet, so it is
    // copied to the real target here.
    if (intoIntermediate && !afterOpaque && count == 0)
    {
        Graphics::BlitCopy(source, finalTarget);
        copied = true;
    }

    // 7.
    if (count != 0 || copied)
        m_LastTarget = finalTarget;

    // 8.
    for (RenderTexture* texture : {scratch, source})
    {
        if (texture != nullptr && texture != m_FirstTarget && texture != m_SecondTarget && texture != finalTarget)
            GiveBack(texture);
    }
    if (!afterOpaque)
        ReleaseTargets();

    // 9.
    s_InsideFilterCallback = savedInside;
    s_CurrentSource = savedSource;
    s_FinalDestination = savedFinal;
}

RenderTexture* ImageFilters::GetCurrentSource()
{
    return s_CurrentSource;
}

bool ImageFilters::IsInsideFilterCallback()
{
    return s_InsideFilterCallback;
}

// ---------------------------------------------------------------------------
// The camera's stage

ImageFilters* GetCameraImageFilters(Camera& camera)
{
    CameraRenderLoop* loop = camera.GetRenderLoop();
    return loop != nullptr ? loop->imageFilters : nullptr;
}

// The raw pointer is stored in the render loop, which owns the chain; callers must not delete it.
ImageFilters& GetOrCreateCameraImageFilters(Camera& camera)
{
    CameraRenderLoop& loop = CameraRender::GetRenderLoop(camera);
    if (loop.imageFilters == nullptr)
        loop.imageFilters = new ImageFilters();
    return *loop.imageFilters;
}

void RunCameraImageEffects(CameraRenderLoop& loop, RenderTexture* target, bool opaqueStage)
{
    ImageFilters* filters = loop.imageFilters;
    Camera* camera = loop.context != nullptr ? loop.context->camera : nullptr;
    // A null first target means no temporaries were prepared, so the camera did not draw into the
    // chain and there is no picture to filter.
    if (filters == nullptr || camera == nullptr || filters->GetFirstTarget() == nullptr)
        return;
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    const bool hdr = camera->GetUsingHDR();
    if (opaqueStage)
    {
        // Leaving early keeps the camera drawing into the first target, which is where the final
        // stage looks when there are no opaque effects.
        if (filters->GetOpaqueEffects().empty())
            return;
        filters->DoRender(*context, target, true, true, false, hdr);
        RenderTexture* result = filters->GetOpaqueResultTarget(true, false);
        if (result != target && result != nullptr)
        {
            // What the camera draws after the opaque stage has to land on the filtered picture,
            // because the final stage reads that texture and not the first target.
            camera->SetCurrentTarget(result->GetInstanceID());
            RenderTexture::SetActive(result, 0, -1, 0, 0);
        }
        return;
    }
    // The camera drew into the chain's first target: the final stage ends in
    // its real target, with a plain copy when it has no final effects.
    filters->DoRender(*context, target, true, false, false, hdr);
}

void InstallImageFilters()
{
    GetRenderLoopPassHooks().imageEffects = RunCameraImageEffects;
}

// Clears the hook only if it still holds this function, so one installed later by other code
// stays.
void UninstallImageFilters()
{
    if (GetRenderLoopPassHooks().imageEffects == RunCameraImageEffects)
        GetRenderLoopPassHooks().imageEffects = nullptr;
}
