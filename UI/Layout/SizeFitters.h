// The fitters: self drivers that size their own rect transform.
//
// ContentSizeFitter ("Layout/Content Size Fitter"): in the layout passes,
// sets the width and/or height of its rect to the minimum or preferred size
// the layout inputs on its own object report (Keep leaves an axis alone),
// under the current anchors.
//
// AspectRatioFitter ("Layout/Aspect Ratio Fitter"): keeps its rect at a
// width-to-height ratio at once whenever its rect or settings change,
// outside the passes: height from width, width from height, or the largest
// rect of the ratio inside the parent (InsideParent) or the smallest that
// covers it (CoverParent), centred by stretched anchors. A ratio that is 0,
// negative or not finite leaves the rect alone.
//
// Both mark the layout around them when disabled. Main thread only.
#pragma once

#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
enum SizeFitMode : int32_t
{
    kFitKeep = 0,
    kFitMinimum = 1,
    kFitPreferred = 2,
};

enum AspectFitMode : int32_t
{
    kAspectNone = 0,
    kAspectHeightFromWidth = 1,
    kAspectWidthFromHeight = 2,
    kAspectInsideParent = 3,
    kAspectCoverParent = 4,
};

struct ContentSizeFitter : UIComponent
{
    int32_t horizontalFit;
    int32_t verticalFit;
    RectTransform* cachedRectTransform;
    RectDriveTracker driveTracker;

    int32_t GetHorizontalFit() const { return horizontalFit; }
    void SetHorizontalFit(int32_t value);
    int32_t GetVerticalFit() const { return verticalFit; }
    void SetVerticalFit(int32_t value);
    RectTransform* GetRectTransform();
    void SetDirty();
    void FitAlongAxis(int32_t axis);

    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnDimensionsHook(UIComponent* self);
};

struct AspectRatioFitter : UIComponent
{
    int32_t fitMode;
    float aspectRatio;
    RectTransform* cachedRectTransform;
    RectDriveTracker driveTracker;

    static void Construct(ManagedObject* self);

    int32_t GetFitMode() const { return fitMode; }
    void SetFitMode(int32_t value);
    float GetAspectRatio() const { return aspectRatio; }
    void SetAspectRatio(float value);
    RectTransform* GetRectTransform();
    void SetDirty();
    void ApplyAspect();
    Vector2 GetParentRectSize();
    float SizeDeltaForSize(float size, int32_t axis);

    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnDimensionsHook(UIComponent* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ContentSizeFitter);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::AspectRatioFitter);

namespace QuarnEngine::UI
{
void AddSizeFitterClasses(mr::AssemblyBuilder& assembly);
}
