// CanvasScaler ("QuarnEngine.UI.CanvasScaler", menu "Layout/Canvas Scaler"):
// sets the scale factor and the reference pixels per unit of the root canvas
// on its own object, once when enabled and every frame in Update, from fixed
// values, the screen's (or the canvas's display's) size against a reference
// resolution, or the screen's pixel density. A value equal to the last one
// written does not touch the canvas (each write dirties the whole canvas);
// disabling restores 1 and 100. A world-space canvas takes the dynamic pixels
// per unit. A scaler without a canvas, or whose canvas is nested, does
// nothing. Values loaded past the setters are read safely: a reference
// resolution component near 0 is pushed off it as the setter pushes it, a
// NaN match weight counts as 0, a sprite density of 0, below or NaN as 96.
// Main thread only.
#pragma once

#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/MathValues.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
enum CanvasScaleMode : int32_t
{
    kScaleFixedPixelSize = 0,
    kScaleWithScreen = 1,
    kScaleFixedPhysicalSize = 2,
};
enum ScreenMatchMode : int32_t
{
    kMatchBlendWidthHeight = 0,
    kMatchExpandCanvas = 1,
    kMatchShrinkCanvas = 2,
};
enum PhysicalUnit : int32_t
{
    kUnitCentimeters = 0,
    kUnitMillimeters = 1,
    kUnitInches = 2,
    kUnitPoints = 3,
    kUnitPicas = 4,
};

struct CanvasScaler;
struct CanvasScalerVTable : UIComponentVTable
{
    void (*ApplyScaling)(CanvasScaler* self);
    void (*ApplyWorldSpaceScaling)(CanvasScaler* self);
    void (*ApplyFixedPixelSize)(CanvasScaler* self);
    void (*ApplyScreenSizeScaling)(CanvasScaler* self);
    void (*ApplyPhysicalSizeScaling)(CanvasScaler* self);
};
extern const CanvasScalerVTable kCanvasScalerTable;

struct CanvasScaler : UIComponent
{
    int32_t scaleMode;
    float referencePixelsPerUnit;
    float scaleFactor;
    Vector2 referenceResolution;
    int32_t screenMatchMode;
    float matchWeight;
    int32_t physicalUnit;
    float fallbackDpi;
    float spriteDpi;
    float dynamicPixelsPerUnit;
    Canvas* cachedCanvas;
    float lastScaleFactor;
    float lastReferencePixelsPerUnit;

    static void Construct(ManagedObject* self);

    int32_t get_uiScaleMode() { return scaleMode; }
    void set_uiScaleMode(int32_t value) { scaleMode = value; }
    float get_referencePixelsPerUnit() { return referencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { referencePixelsPerUnit = value; }
    float get_scaleFactor() { return scaleFactor; }
    // At least 0.01.
    void set_scaleFactor(float value);
    Vector2 get_referenceResolution() { return referenceResolution; }
    // Each component within 0.00001 of 0 becomes 0.00001 of its sign (0: +).
    void set_referenceResolution(Vector2 value);
    int32_t get_screenMatchMode() { return screenMatchMode; }
    void set_screenMatchMode(int32_t value) { screenMatchMode = value; }
    float get_matchWidthOrHeight() { return matchWeight; }
    void set_matchWidthOrHeight(float value) { matchWeight = value; }
    int32_t get_physicalUnit() { return physicalUnit; }
    void set_physicalUnit(int32_t value) { physicalUnit = value; }
    float get_fallbackScreenDPI() { return fallbackDpi; }
    void set_fallbackScreenDPI(float value) { fallbackDpi = value; }
    float get_defaultSpriteDPI() { return spriteDpi; }
    void set_defaultSpriteDPI(float value) { spriteDpi = value; }
    float get_dynamicPixelsPerUnit() { return dynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { dynamicPixelsPerUnit = value; }

    void Update();
    void ApplyScaling() { ScalerTable()->ApplyScaling(this); }
    // The change filter in front of the canvas's two setters.
    void WriteScaleFactor(float value);
    void WriteReferencePixelsPerUnit(float value);

    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void ApplyScalingBase(CanvasScaler* self);
    static void ApplyWorldSpaceScalingBase(CanvasScaler* self);
    static void ApplyFixedPixelSizeBase(CanvasScaler* self);
    static void ApplyScreenSizeScalingBase(CanvasScaler* self);
    static void ApplyPhysicalSizeScalingBase(CanvasScaler* self);

    const CanvasScalerVTable* ScalerTable() const { return static_cast<const CanvasScalerVTable*>(klass->vtable); }
};

// The scale factor of a screen of that size against the reference
// resolution in a match mode (the weight clamped to [0, 1]).
float ScreenSizeScaleFactor(Vector2 screen, Vector2 reference, int32_t matchMode, float matchWeight);
// Units per inch of a physical unit; 1 for any other value.
float UnitsPerInch(int32_t unit);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CanvasScaler);

namespace QuarnEngine::UI
{
void AddCanvasScalerClasses(mr::AssemblyBuilder& assembly);
}
