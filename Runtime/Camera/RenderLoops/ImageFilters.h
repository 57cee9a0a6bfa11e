#pragma once

// The camera's chain of image effects. Components register a callback that
// receives a source and a destination render texture; after the opaque
// geometry and again at the end of the camera's rendering the chain runs the
// callbacks of that stage in order, ping-ponging between two temporary
// render textures and ending in the camera's real target (null: the back
// buffer).
//
// A camera with filters renders into the chain's first temporary target
// (made by Prepare in the camera's set-up); the opaque stage reads it, and
// the final stage reads the opaque stage's result. Two temporaries serve a
// whole chain; only an effect that turns an HDR chain to low dynamic range
// takes a third. Every temporary goes back to the pool at the end of the
// final stage (or by ReleaseTargets when a frame ends without it).
//
// The ImageFilters object of a camera lives in its CameraRenderLoop (made on
// the first AddFilter, destroyed with the loop). Main thread only; a camera
// rendered from inside a callback sees its own chain values.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Camera;
class Object;
class RenderTexture;
struct CameraRenderLoop;
struct ShaderPassContext;

typedef void (*ImageFilterFunc)(Object& context, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    // The registering component, and the callback; the pair is the filter's
    // identity.
    Object* context;
    ImageFilterFunc callback;
    // After this effect the chain continues in a low-dynamic-range target.
    bool transformsToLDR;
    // The effect runs after the opaque geometry (else at the end).
    bool afterOpaque;
};

class ImageFilters
{
public:
    ImageFilters();
    // Gives back the temporaries it still holds.
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Removes equal entries first, then inserts into the opaque or the final
    // list ordered by the index of the context among its game object's
    // components (after the last entry whose index is not greater; -1 for a
    // context without game object).
    void AddFilter(const ImageFilter& filter);
    // Removes every entry of that context and callback from both lists.
    void RemoveFilter(Object* context, ImageFilterFunc callback);
    bool HasFilters() const { return !m_OpaqueEffects.empty() || !m_FinalEffects.empty(); }
    const dynamic_array<ImageFilter>& GetOpaqueEffects() const { return m_OpaqueEffects; }
    const dynamic_array<ImageFilter>& GetFinalEffects() const { return m_FinalEffects; }

    // The frame's two temporaries: nothing when both lists are empty and
    // forceTargets is clear; else the first with a depth buffer, the second
    // without (HDR only when no opaque effect turns the chain to LDR), of
    // the current camera's pixel size. Without render textures or non-power-
    // of-two render textures the error "can't use image filters (npot-RT
    // are not supported or RT are disabled completely)" is logged once per
    // run and nothing is made.
    void Prepare(bool forceTargets, bool hdr, int antiAliasing);

    // Runs one stage. afterOpaque: the opaque list from the first target,
    // into the second when intoIntermediate is set (or the final list is
    // not empty and opaqueResultToTarget is clear), else into finalTarget.
    // Otherwise the final list into finalTarget, from the second target when
    // the opaque stage wrote it, else the first. A final stage without
    // filters copies the source into finalTarget when intoIntermediate is
    // set. A destination that cannot be made skips its filter. After the
    // final stage every temporary is back in the pool.
    void DoRender(ShaderPassContext& context, RenderTexture* finalTarget, bool intoIntermediate, bool afterOpaque,
                  bool opaqueResultToTarget, bool hdr);

    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    RenderTexture* GetSecondTarget() const { return m_SecondTarget; }
    RenderTexture* GetLastTarget() const { return m_LastTarget; }
    RenderTexture* GetOpaqueResultTarget(bool intoIntermediate, bool opaqueResultToTarget) const;
    // Both temporaries back to the pool (the end of a frame whose final
    // stage did not run).
    void ReleaseTargets();

    // The source of the stage running now and its final destination (null
    // outside a callback).
    static RenderTexture* GetCurrentSource();
    static bool IsInsideFilterCallback();

private:
    RenderTexture* MakeTempTarget(bool withDepth, bool hdr, int antiAliasing);
    void ReleaseTempTarget(RenderTexture*& texture);
    void SwitchToLDR(RenderTexture*& scratch);

    dynamic_array<ImageFilter> m_OpaqueEffects;
    dynamic_array<ImageFilter> m_FinalEffects;
    RenderTexture* m_FirstTarget;
    RenderTexture* m_SecondTarget;
    RenderTexture* m_LastTarget;
};

// The camera render loop's image-effect stage over the camera's chain (the
// loop's imageEffects hook): the opaque stage renders into the second
// target unless no final effect follows; the final stage ends in the
// camera's target texture (null: the back buffer). In the opaque stage a
// result that is not the final target becomes the camera's current target.
void RunCameraImageEffects(CameraRenderLoop& loop, RenderTexture* target, bool opaqueStage);

// The camera's chain (null when it has none), and the chain made on demand.
ImageFilters* GetCameraImageFilters(Camera& camera);
ImageFilters& GetOrCreateCameraImageFilters(Camera& camera);

// Puts RunCameraImageEffects into the loop's image-effect hook, and takes it
// out.
void InstallImageFilters();
void UninstallImageFilters();
