/*
 * Turns the scaler's settings into two numbers for a canvas: its scale factor and its reference
 * pixels per unit. Enabling looks up the canvas and applies the settings at once, and Update
 * applies them again. ApplyScaling goes through the class's function table to a base step that
 * checks the canvas and picks one mode function, again through the table, so a derived table can
 * replace either level. The mode functions end in the two Write methods, which remember what they
 * last sent and skip equal values. Disabling uses the same Write methods, which keeps that memory
 * in step for the next enable.
 */
#include "UI/Layout/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"

namespace QuarnEngine::UI
{
namespace
{
const float kSmallestScaleFactor = 0.01f;
const float kSmallestResolution = 0.00001f;

// Asks the engine object's own conversion to bool instead of comparing the pointer with null, so
// Object decides what counts as present.
bool Alive(ManagedObject* object)
{
    return Object::op_Implicit(static_cast<Object*>(object)).IsTrue();
}

// Keeps a later division by the value away from zero while preserving its sign: -0.000001 becomes
// -0.00001. Negative zero is not below 0, so it becomes +0.00001. Values exactly at the limit, and
// NaN, pass through unchanged.
float PushedOffZero(float value)
{
    if (value > -kSmallestResolution && value < kSmallestResolution)
        return value < 0.0f ? -kSmallestResolution : kSmallestResolution;
    return value;
}
}  // namespace

const CanvasScalerVTable kCanvasScalerTable = [] {
    CanvasScalerVTable table = {};
    // The base table is copied first; copying it after the assignments below would overwrite the
    // OnEnable and OnDisable entries.
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.OnEnable = &CanvasScaler::OnEnableHook;
    table.OnDisable = &CanvasScaler::OnDisableHook;
    table.ApplyScaling = &CanvasScaler::ApplyScalingBase;
    table.ApplyWorldSpaceScaling = &CanvasScaler::ApplyWorldSpaceScalingBase;
    table.ApplyFixedPixelSize = &CanvasScaler::ApplyFixedPixelSizeBase;
    table.ApplyScreenSizeScaling = &CanvasScaler::ApplyScreenSizeScalingBase;
    table.ApplyPhysicalSizeScaling = &CanvasScaler::ApplyPhysicalSizeScalingBase;
    return table;
}();

// The blend works on logarithms, so it is a geometric mean of the two ratios. For 1600 x 600
// against 800 x 600 the ratios are 2 and 1, their logarithms 1 and 0, and a weight of 0.5 gives
// 2^0.5, about 1.414, where a plain average would give 1.5. Weight 0 yields the width ratio and
// weight 1 the height ratio. The reference components must not be zero; the caller sees to that.
float ScreenSizeScaleFactor(Vector2 screen, Vector2 reference, int32_t matchMode, float matchWeight)
{
    switch (matchMode)
    {
        case kMatchBlendWidthHeight:
        {
            // A NaN weight (loaded data) counts as 0.
            const float weight = matchWeight == matchWeight ? std::clamp(matchWeight, 0.0f, 1.0f) : 0.0f;
            const float width = std::log2(screen.x / reference.x);
            const float height = std::log2(screen.y / reference.y);
            return std::exp2(width + (height - width) * weight);
        }
        case kMatchExpandCanvas:
            // Dividing the screen by the smaller ratio leaves an area at least as large as the
            // reference on both axes: 1600 x 600 against 800 x 600 gives a factor of 1 and an area
            // of 1600 x 600.
            return std::min(screen.x / reference.x, screen.y / reference.y);
        case kMatchShrinkCanvas:
            // The larger ratio keeps the area within the reference on both axes: the same screen
            // gives a factor of 2 and an area of 800 x 300.
            return std::max(screen.x / reference.x, screen.y / reference.y);
        default:
            return 0.0f;
    }
}

// No case returns 0, so ApplyPhysicalSizeScalingBase can divide by the result without a check.
float UnitsPerInch(int32_t unit)
{
    switch (unit)
    {
        case kUnitCentimeters: return 2.54f;
        case kUnitMillimeters: return 25.4f;
        case kUnitInches: return 1.0f;
        case kUnitPoints: return 72.0f;
        case kUnitPicas: return 6.0f;
        default: return 1.0f;
    }
}

void CanvasScaler::Construct(ManagedObject* self)
{
    CanvasScaler* scaler = static_cast<CanvasScaler*>(self);
    scaler->scaleMode = kScaleFixedPixelSize;
    scaler->referencePixelsPerUnit = 100.0f;
    scaler->scaleFactor = 1.0f;
    scaler->referenceResolution = Vector2(800.0f, 600.0f);
    scaler->screenMatchMode = kMatchBlendWidthHeight;
    scaler->matchWeight = 0.0f;
    scaler->physicalUnit = kUnitPoints;
    scaler->fallbackDpi = 96.0f;
    scaler->spriteDpi = 96.0f;
    scaler->dynamicPixelsPerUnit = 1.0f;
    // These two mirror what the canvas is taken to hold before any write, and match the values
    // restored on disable. A first result of 1 or 100 is therefore not sent to the canvas.
    scaler->lastScaleFactor = 1.0f;
    scaler->lastReferencePixelsPerUnit = 100.0f;
}

void CanvasScaler::set_scaleFactor(float value)
{
    // The argument order matters for NaN: std::max returns its first argument unless that is less
    // than the second, so a NaN is stored as 0.01.
    scaleFactor = std::max(kSmallestScaleFactor, value);
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    referenceResolution = Vector2(PushedOffZero(value.x), PushedOffZero(value.y));
}

void CanvasScaler::Update()
{
    // The setters only store their values, so a changed setting or screen size reaches the canvas
    // through this call.
    ApplyScaling();
}

// Compares with the value this scaler last sent, not with the canvas's current one: if 2 was sent
// and other code then sets the canvas to 5, the 5 stays until the scaler's own result changes. The
// canvas is not checked here; ApplyScalingBase and OnDisableHook do that before the call is
// reached.
void CanvasScaler::WriteScaleFactor(float value)
{
    if (value == lastScaleFactor)
        return;
    cachedCanvas->set_scaleFactor(value);
    lastScaleFactor = value;
}

// Filtered separately from the scale factor, so a change in one value does not rewrite the other.
void CanvasScaler::WriteReferencePixelsPerUnit(float value)
{
    if (value == lastReferencePixelsPerUnit)
        return;
    cachedCanvas->set_referencePixelsPerUnit(value);
    lastReferencePixelsPerUnit = value;
}

void CanvasScaler::OnEnableHook(UIComponent* self)
{
    CanvasScaler* scaler = static_cast<CanvasScaler*>(self);
    // The canvas is looked up on enabling only, so a canvas added to the object later is not
    // noticed until the scaler is enabled again. The lookup may find none; ApplyScalingBase checks
    // for that.
    scaler->cachedCanvas = scaler->GetComponent<Canvas>();
    scaler->ApplyScaling();
}

void CanvasScaler::OnDisableHook(UIComponent* self)
{
    CanvasScaler* scaler = static_cast<CanvasScaler*>(self);
    // The canvas may be gone by the time the scaler is disabled, and the Write methods would call
    // into it unchecked.
    if (!Alive(scaler->cachedCanvas))
        return;
    // The defaults must go through the filter, not straight to the canvas. With a factor of 2.5,
    // this records 1 as the last value, so enabling again sees 2.5 as a change and writes it;
    // otherwise the canvas would stay at 1.
    scaler->WriteScaleFactor(1.0f);
    scaler->WriteReferencePixelsPerUnit(100.0f);
}

void CanvasScaler::ApplyScalingBase(CanvasScaler* self)
{
    Canvas* canvas = self->cachedCanvas;
    // The order counts: the canvas is asked whether it is a root only once it is known to exist.
    if (!Alive(canvas) || !canvas->get_isRootCanvas().IsTrue())
        return;
    const CanvasScalerVTable* table = self->ScalerTable();
    // Tested before the scale mode, so a world-space canvas ignores that setting.
    if (canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        table->ApplyWorldSpaceScaling(self);
        return;
    }
    switch (self->scaleMode)
    {
        case kScaleFixedPixelSize: table->ApplyFixedPixelSize(self); break;
        case kScaleWithScreen: table->ApplyScreenSizeScaling(self); break;
        case kScaleFixedPhysicalSize: table->ApplyPhysicalSizeScaling(self); break;
        // An unknown mode writes nothing, and the canvas keeps the values last sent.
        default: break;
    }
}

void CanvasScaler::ApplyWorldSpaceScalingBase(CanvasScaler* self)
{
    self->WriteScaleFactor(self->dynamicPixelsPerUnit);
    self->WriteReferencePixelsPerUnit(self->referencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPixelSizeBase(CanvasScaler* self)
{
    self->WriteScaleFactor(self->scaleFactor);
    self->WriteReferencePixelsPerUnit(self->referencePixelsPerUnit);
}

void CanvasScaler::ApplyScreenSizeScalingBase(CanvasScaler* self)
{
    Vector2 screen(static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height()));
    const int32_t display = self->cachedCanvas->get_targetDisplay();
    // Display 0 uses the screen size read above. A higher number uses that display's rendering
    // size if the array has such an entry; with two displays, number 2 is out of range and the
    // screen size stands.
    if (display > 0)
    {
        ManagedArrayOf<Display*>* displays = Display::get_displays();
        if (displays != nullptr && display < displays->length)
        {
            Display* target = displays->Data()[display];
            screen = Vector2(static_cast<float>(target->get_renderingWidth()), static_cast<float>(target->get_renderingHeight()));
        }
    }
    // Loaded data never passed the setter: a component near 0 is pushed off
    // it as the setter would.
    const Vector2 reference(PushedOffZero(self->referenceResolution.x), PushedOffZero(self->referenceResolution.y));
    self->WriteScaleFactor(ScreenSizeScaleFactor(screen, reference, self->screenMatchMode, self->matchWeight));
    self->WriteReferencePixelsPerUnit(self->referencePixelsPerUnit);
}

void CanvasScaler::ApplyPhysicalSizeScalingBase(CanvasScaler* self)
{
    float dpi = Screen::get_dpi();
    // A density of 0 means that the device reports none, and using it would make the scale factor
    // 0.
    if (dpi == 0.0f)
        dpi = self->fallbackDpi;
    const float unitsPerInch = UnitsPerInch(self->physicalUnit);
    // A sprite density of 0, below or NaN (loaded data) reads as 96.
    const float spriteDpi = self->spriteDpi > 0.0f ? self->spriteDpi : 96.0f;
    // Pixels per inch over units per inch gives pixels per unit: 96 dpi in points is 96 / 72,
    // about 1.333.
    self->WriteScaleFactor(dpi / unitsPerInch);
    // With points, 100 reference pixels per unit and a sprite density of 96, this is 72 x 100 / 96
    // = 75.
    self->WriteReferencePixelsPerUnit(unitsPerInch * self->referencePixelsPerUnit / spriteDpi);
}

void AddCanvasScalerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CanvasScaler>();
}
}  // namespace QuarnEngine::UI

// The registered names are independent of the C++ members: m_MatchWidthOrHeight is backed by
// matchWeight, for example. Renaming a member leaves the registered name as it is.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CanvasScaler)
{
    typedef QuarnEngine::UI::CanvasScaler S;
    typedef QuarnEngine::UI::CanvasScalerVTable V;
    builder.Name("QuarnEngine.UI", "CanvasScaler").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Layout/Canvas Scaler", 101);
    builder.VTable(&QuarnEngine::UI::kCanvasScalerTable);
    builder.Constructor(&S::Construct);
    builder.Field("m_ScaleMode", &S::scaleMode).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ReferencePixelsPerUnit", &S::referencePixelsPerUnit).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ScaleFactor", &S::scaleFactor).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ReferenceResolution", &S::referenceResolution).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ScreenMatchMode", &S::screenMatchMode).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MatchWidthOrHeight", &S::matchWeight).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_PhysicalUnit", &S::physicalUnit).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_FallbackScreenDPI", &S::fallbackDpi).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_DefaultSpriteDPI", &S::spriteDpi).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_DynamicPixelsPerUnit", &S::dynamicPixelsPerUnit).Attribute<QuarnEngine::SerializeField>();
    // Unlike the ten settings above, these three carry no SerializeField: they are working state,
    // set up by Construct, OnEnableHook and the Write methods.
    builder.Field("cachedCanvas", &S::cachedCanvas).Field("lastScaleFactor", &S::lastScaleFactor);
    builder.Field("lastReferencePixelsPerUnit", &S::lastReferencePixelsPerUnit);
    builder.Method("get_uiScaleMode", &S::get_uiScaleMode).Method("set_uiScaleMode", &S::set_uiScaleMode);
    builder.Method("get_referencePixelsPerUnit", &S::get_referencePixelsPerUnit);
    builder.Method("set_referencePixelsPerUnit", &S::set_referencePixelsPerUnit);
    builder.Method("get_scaleFactor", &S::get_scaleFactor).Method("set_scaleFactor", &S::set_scaleFactor);
    builder.Method("get_referenceResolution", &S::get_referenceResolution);
    builder.Method("set_referenceResolution", &S::set_referenceResolution);
    builder.Method("get_screenMatchMode", &S::get_screenMatchMode).Method("set_screenMatchMode", &S::set_screenMatchMode);
    builder.Method("get_matchWidthOrHeight", &S::get_matchWidthOrHeight);
    builder.Method("set_matchWidthOrHeight", &S::set_matchWidthOrHeight);
    builder.Method("get_physicalUnit", &S::get_physicalUnit).Method("set_physicalUnit", &S::set_physicalUnit);
    builder.Method("get_fallbackScreenDPI", &S::get_fallbackScreenDPI).Method("set_fallbackScreenDPI", &S::set_fallbackScreenDPI);
    builder.Method("get_defaultSpriteDPI", &S::get_defaultSpriteDPI).Method("set_defaultSpriteDPI", &S::set_defaultSpriteDPI);
    builder.Method("get_dynamicPixelsPerUnit", &S::get_dynamicPixelsPerUnit);
    builder.Method("set_dynamicPixelsPerUnit", &S::set_dynamicPixelsPerUnit);
    builder.Method("Update", &S::Update, kMethodAttrFamily);
    builder.Method("WriteScaleFactor", &S::WriteScaleFactor, kMethodAttrFamily);
    builder.Method("WriteReferencePixelsPerUnit", &S::WriteReferencePixelsPerUnit, kMethodAttrFamily);
    // Virtual is given a slot of the function table where Method is given a member function, so
    // each registration must name the slot that kCanvasScalerTable fills for that step.
    builder.Virtual("ApplyScaling", &V::ApplyScaling, kMethodAttrFamily);
    builder.Virtual("ApplyWorldSpaceScaling", &V::ApplyWorldSpaceScaling, kMethodAttrFamily);
    builder.Virtual("ApplyFixedPixelSize", &V::ApplyFixedPixelSize, kMethodAttrFamily);
    builder.Virtual("ApplyScreenSizeScaling", &V::ApplyScreenSizeScaling, kMethodAttrFamily);
    builder.Virtual("ApplyPhysicalSizeScaling", &V::ApplyPhysicalSizeScaling, kMethodAttrFamily);
}
