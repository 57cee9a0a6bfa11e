/*
 * Connects the Screen, Cursor, SystemInfo, Display and LayerMask classes of the scripting API to
 * the engine's native functions and describes them, with Resolution, to the managed runtime. Most
 * methods are thin wrappers that fetch a native function by its managed signature text and call
 * it. Display holds state as well: its statics keep the display list, the main display and the
 * update listeners, and its accessors go through DisplayStaticsInitialized, which builds a default
 * list when there is none. RecreateDisplayList swaps that list, and FireDisplaysUpdated tells the
 * listeners in a separate call. The type definitions at the end must agree with the signatures
 * used by the wrappers.
 */
#include "ScriptingAPI/Screen.h"

#include "Kits/BaseLib/StringFormat.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/StaticEvent.h"

using namespace QuarnEngine;

namespace
{
// Native signatures of the internal calls. Each call site pairs one of them with the managed
// signature as text, so the two must change together: Bool stands for System.Boolean, int32_t& for
// System.Int32& and void* for System.IntPtr.
typedef Resolution ResolutionCall();
typedef void SetResolutionCall(int32_t width, int32_t height, Bool fullScreen, int32_t preferredRefreshRate);
typedef int32_t IntCall();
typedef float FloatCall();
typedef Bool FlagCall();
typedef ManagedString* TextCall();
typedef void FlagArgumentCall(Bool value);
typedef void IntArgumentCall(int32_t value);
typedef void DisplaySizeCall(void* display, int32_t& width, int32_t& height);
typedef int32_t RelativeMouseCall(int32_t x, int32_t y, int32_t& rx, int32_t& ry);
typedef int32_t NameToLayerCall(ManagedString* layerName);

// The composite format of Resolution.ToString: width, height, refresh rate.
const char* const kResolutionFormat = "{0} x {1} @ {2}Hz";

// Static storage of the Display class, reached through the runtime rather than as C++ statics, and
// registered field by field in Display's type definition.
struct DisplayStatics
{
    // Null until a list has been built; DisplayStaticsInitialized uses that as its sign to make
    // the default one.
    ManagedArrayOf<Display*>* displays;
    // Set from element 0 of displays whenever a list is stored; a separate reference, so changing
    // an element of the array later does not move it.
    Display* main;
    // Null while nobody listens.
    DisplaysUpdatedAction* onDisplaysUpdated;
};

Display* NewDisplay(void* nativeDisplay)
{
    // The handle is stored after the managed constructor has run. It is what the size getters hand
    // to the native side; null marks the default display.
    Display* display = static_cast<Display*>(mr::ObjectNewConstructed(mr::ClassOf<Display>()));
    display->nativeDisplay = nativeDisplay;
    return display;
}

// One display per handle, replacing the list; then the first becomes the
// main one, so an empty list raises IndexOutOfRangeException once replaced.
// A null list raises NullReferenceException and replaces nothing.
void SetDisplayList(ManagedArrayOf<void*>* nativeDisplays)
{
    if (nativeDisplays == nullptr)
        mr::RaiseNullReference();
    const int32_t count = mr::ArrayLength(nativeDisplays);
    // The new array is filled completely before the statics are touched, so an exception raised
    // while it is being built leaves the old list and main display in place.
    ManagedArrayOf<Display*>* displays = static_cast<ManagedArrayOf<Display*>*>(mr::ArrayNew(mr::ClassOf<Display>(), count));
    for (int32_t i = 0; i < count; ++i)
        displays->Set(i, NewDisplay(nativeDisplays->Get(i)));
    DisplayStatics& statics = mr::StaticsOf<Display, DisplayStatics>();
    // Handles A and B give two new Display objects, with the one for A as main. Display objects
    // that scripts still hold from the old list are not updated and keep their old handle.
    statics.displays = displays;
    statics.main = displays->Get(0);
}

// The list the class starts with: one default display (no handle), the main
// one. Made on first use.
DisplayStatics& DisplayStaticsInitialized()
{
    DisplayStatics& statics = mr::StaticsOf<Display, DisplayStatics>();
    // Only a missing list triggers this. Once SetDisplayList has stored one, the default display
    // is not made again and cannot overwrite the engine's list.
    if (statics.displays == nullptr)
    {
        ManagedArrayOf<Display*>* displays = static_cast<ManagedArrayOf<Display*>*>(mr::ArrayNew(mr::ClassOf<Display>(), 1));
        displays->Set(0, NewDisplay(nullptr));
        statics.displays = displays;
        statics.main = displays->Get(0);
    }
    return statics;
}

// Static constructor of Display. It only clears the fields; the null list left here is what makes
// DisplayStaticsInitialized build the default on the first access.
void InitDisplayStatics()
{
    DisplayStatics& statics = *static_cast<DisplayStatics*>(mr::ClassOf<Display>()->staticData);
    statics.displays = nullptr;
    statics.main = nullptr;
    statics.onDisplaysUpdated = nullptr;
}

// Float to 32-bit integer towards zero; out of range saturates, NaN gives 0.
int32_t TruncateSaturated(float value)
{
    // NaN is the one value unequal to itself. It must be caught first, because it fails both range
    // tests below and would reach the cast, where converting it is undefined.
    if (value != value)
        return 0;
    // INT32_MAX has no exact float, so the bound is 2 to the power 31 itself, with >=. The next
    // smaller float is 2147483520, which fits.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    // This bound is exactly INT32_MIN, so for the value itself the early return and the cast would
    // agree.
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // In range now, so the cast just drops the fraction: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<int32_t>(value);
}

// Subscribing goes through DisplayStaticsInitialized, so it also builds the default display list
// if nothing has asked for one yet.
void AddDisplaysUpdated(DisplaysUpdatedAction* handler)
{
    quarnapi::AddToEvent(DisplayStaticsInitialized().onDisplaysUpdated, handler);
}

void RemoveDisplaysUpdated(DisplaysUpdatedAction* handler)
{
    quarnapi::RemoveFromEvent(DisplayStaticsInitialized().onDisplaysUpdated, handler);
}
}  // namespace

// --- Screen ---

void Screen::SetResolution(int32_t width, int32_t height, Bool fullScreen)
{
    // Resolves to the four-parameter overload, the one that is an internal call; this one is
    // ordinary managed code and is registered as such.
    SetResolution(width, height, fullScreen, 0);
}

Resolution Screen::get_currentResolution()
{
    // The first pair of parentheses obtains the native function for the signature text, the second
    // calls it. The other wrappers have the same form.
    return quarnapi::InternalCall<"QuarnEngine.Screen::get_currentResolution()", ResolutionCall>()();
}

void Screen::SetResolution(int32_t width, int32_t height, Bool fullScreen, int32_t preferredRefreshRate)
{
    // The text spells out the parameter types, so it names this overload and not the
    // three-parameter one. A changed parameter list has to be changed here, in SetResolutionCall
    // and in the registration cast.
    quarnapi::InternalCall<"QuarnEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)", SetResolutionCall>()(
        width, height, fullScreen, preferredRefreshRate);
}

int32_t Screen::get_width()
{
    return quarnapi::InternalCall<"QuarnEngine.Screen::get_width()", IntCall>()();
}

int32_t Screen::get_height()
{
    return quarnapi::InternalCall<"QuarnEngine.Screen::get_height()", IntCall>()();
}

float Screen::get_dpi()
{
    return quarnapi::InternalCall<"QuarnEngine.Screen::get_dpi()", FloatCall>()();
}

void Screen::set_fullScreen(Bool fullScreen)
{
    quarnapi::InternalCall<"QuarnEngine.Screen::set_fullScreen(System.Boolean)", FlagArgumentCall>()(fullScreen);
}

int32_t Screen::get_sleepTimeout()
{
    return quarnapi::InternalCall<"QuarnEngine.Screen::get_sleepTimeout()", IntCall>()();
}

void Screen::set_sleepTimeout(int32_t timeout)
{
    quarnapi::InternalCall<"QuarnEngine.Screen::set_sleepTimeout(System.Int32)", IntArgumentCall>()(timeout);
}

// --- Cursor ---

void Cursor::set_visible(Bool visible)
{
    quarnapi::InternalCall<"QuarnEngine.Cursor::set_visible(System.Boolean)", FlagArgumentCall>()(visible);
}

int32_t Cursor::get_lockState()
{
    return quarnapi::InternalCall<"QuarnEngine.Cursor::get_lockState()", IntCall>()();
}

// --- SystemInfo ---

ManagedString* SystemInfo::get_operatingSystem()
{
    return quarnapi::InternalCall<"QuarnEngine.SystemInfo::get_operatingSystem()", TextCall>()();
}

ManagedString* SystemInfo::get_graphicsDeviceName()
{
    return quarnapi::InternalCall<"QuarnEngine.SystemInfo::get_graphicsDeviceName()", TextCall>()();
}

Bool SystemInfo::get_supportsImageEffects()
{
    return quarnapi::InternalCall<"QuarnEngine.SystemInfo::get_supportsImageEffects()", FlagCall>()();
}

ManagedString* SystemInfo::get_deviceUniqueIdentifier()
{
    return quarnapi::InternalCall<"QuarnEngine.SystemInfo::get_deviceUniqueIdentifier()", TextCall>()();
}

ManagedString* SystemInfo::get_deviceName()
{
    return quarnapi::InternalCall<"QuarnEngine.SystemInfo::get_deviceName()", TextCall>()();
}

ManagedString* SystemInfo::get_deviceModel()
{
    return quarnapi::InternalCall<"QuarnEngine.SystemInfo::get_deviceModel()", TextCall>()();
}

int32_t SystemInfo::get_deviceType()
{
    return quarnapi::InternalCall<"QuarnEngine.SystemInfo::get_deviceType()", IntCall>()();
}

// --- Display ---

int32_t Display::get_systemWidth()
{
    // The native call fills both sizes and the getter returns one of them. Starting from zero
    // means that a call that writes nothing yields 0 instead of an indeterminate value. Reading
    // width and height takes two native calls, so the pair is not one snapshot.
    int32_t width = 0;
    int32_t height = 0;
    GetSystemExtImpl(nativeDisplay, width, height);
    return width;
}

int32_t Display::get_systemHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    GetSystemExtImpl(nativeDisplay, width, height);
    return height;
}

int32_t Display::get_renderingWidth()
{
    // Works as the system size getters do, but asks GetRenderingExtImpl.
    int32_t width = 0;
    int32_t height = 0;
    GetRenderingExtImpl(nativeDisplay, width, height);
    return width;
}

int32_t Display::get_renderingHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    GetRenderingExtImpl(nativeDisplay, width, height);
    return height;
}

Display* Display::get_main()
{
    return DisplayStaticsInitialized().main;
}

ManagedArrayOf<Display*>* Display::get_displays()
{
    // Hands out the stored array itself, not a copy: a caller that writes to an element changes
    // what later callers see. After a RecreateDisplayList the earlier array is still valid but no
    // longer current.
    return DisplayStaticsInitialized().displays;
}

// Replaces the list without telling anyone. FireDisplaysUpdated is a separate call and belongs
// after this one, so that listeners reading the displays find the new list.
void Display::RecreateDisplayList(ManagedArrayOf<void*>* nativeDisplays)
{
    SetDisplayList(nativeDisplays);
}

void Display::FireDisplaysUpdated()
{
    // With no listeners the field is null and nothing is called.
    if (DisplaysUpdatedAction* listeners = DisplayStaticsInitialized().onDisplaysUpdated)
        listeners->Invoke();
}

// Packs three results into one vector: x and y are the relative position, z is the index returned
// by the native call. The z of the input is ignored. For (100.7, 50.2, 9) the native side gets 100
// and 50; if it writes 20 and 50 and returns 1, the result is (20, 50, 1).
Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0;
    int32_t ry = 0;
    // Mouse coordinates are plain floats from scripts, so they go through the saturating
    // conversion, which is defined for NaN and huge values too.
    const int32_t index = RelativeMouseAtImpl(TruncateSaturated(inputMouseCoordinates.x), TruncateSaturated(inputMouseCoordinates.y), rx,
                                              ry);
    return Vector3{static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(index)};
}

void Display::GetSystemExtImpl(void* display, int32_t& width, int32_t& height)
{
    quarnapi::InternalCall<"QuarnEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)", DisplaySizeCall>()(
        display, width, height);
}

void Display::GetRenderingExtImpl(void* display, int32_t& width, int32_t& height)
{
    quarnapi::InternalCall<"QuarnEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)", DisplaySizeCall>()(
        display, width, height);
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return quarnapi::InternalCall<"QuarnEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
                                  RelativeMouseCall>()(x, y, rx, ry);
}

// --- LayerMask ---

int32_t LayerMask::NameToLayer(ManagedString* layerName)
{
    return quarnapi::InternalCall<"QuarnEngine.LayerMask::NameToLayer(System.String)", NameToLayerCall>()(layerName);
}

// Sets one bit per known layer name. Names found at layers 0 and 5 give 1 | 32 = 33; a repeated
// name sets the same bit again and an empty list gives 0.
int32_t LayerMask::GetMask(ManagedArrayOf<ManagedString*>* layerNames)
{
    if (layerNames == nullptr)
        mr::RaiseArgumentNull("layerNames");
    int32_t mask = 0;
    for (int32_t i = 0; i < mr::ArrayLength(layerNames); ++i)
    {
        const int32_t layer = NameToLayer(layerNames->Get(i));
        // A result of -1 means that the name has no layer, and it is skipped rather than shifted
        // by. The shift is done unsigned so that layer 31 reaches the top bit without signed
        // overflow; the mask is then negative as an int32_t.
        if (layer != -1)
            mask |= static_cast<int32_t>(1u << layer);
    }
    return mask;
}

// --- Resolution ---

ManagedString* Resolution::ToString()
{
    // The composite format takes objects, so each integer is boxed from its field first. Width
    // 1920, height 1080 and refresh rate 60 give "1920 x 1080 @ 60Hz".
    return baselib::StringFormat(mr::StringFromUtf8(kResolutionFormat), mr::ValueBox(mr::ClassOf<int32_t>(), &m_Width),
                                 mr::ValueBox(mr::ClassOf<int32_t>(), &m_Height),
                                 mr::ValueBox(mr::ClassOf<int32_t>(), &m_RefreshRate));
}

// --- Registration ---

namespace
{
const uint32_t kSealedClass = kTypeAttrPublic | kTypeAttrSealed;
// For the value types LayerMask and Resolution, which are also marked serializable.
const uint32_t kValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
const uint32_t kPublic = kMethodAttrPublic;
// The special-name flag marks property getters and setters and the add and remove methods of
// events.
const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kPrivate = kMethodAttrPrivate;
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Screen)
{
    typedef Screen S;
    builder.Name("QuarnEngine", "Screen").Attributes(kSealedClass);
    // The cast picks one overload by its parameter list. This one is an ordinary method; the
    // four-parameter form below uses the internal-call registration.
    builder.Method("SetResolution", static_cast<void (*)(int32_t, int32_t, Bool)>(&S::SetResolution), kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_currentResolution", &S::get_currentResolution, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("SetResolution", static_cast<void (*)(int32_t, int32_t, Bool, int32_t)>(&S::SetResolution), kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_width", &S::get_width, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_height", &S::get_height, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_dpi", &S::get_dpi, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_fullScreen", &S::set_fullScreen, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_sleepTimeout", &S::get_sleepTimeout, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sleepTimeout", &S::set_sleepTimeout, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::DisplaysUpdatedAction)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "DisplaysUpdatedAction");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Cursor)
{
    builder.Name("QuarnEngine", "Cursor").Attributes(kSealedClass);
    QUARN_INTERNAL_CALL_METHOD("set_visible", &Cursor::set_visible, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_lockState", &Cursor::get_lockState, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SystemInfo)
{
    typedef SystemInfo S;
    builder.Name("QuarnEngine", "SystemInfo").Attributes(kSealedClass);
    QUARN_INTERNAL_CALL_METHOD("get_operatingSystem", &S::get_operatingSystem, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_graphicsDeviceName", &S::get_graphicsDeviceName, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_supportsImageEffects", &S::get_supportsImageEffects, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_deviceUniqueIdentifier", &S::get_deviceUniqueIdentifier, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_deviceName", &S::get_deviceName, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_deviceModel", &S::get_deviceModel, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_deviceType", &S::get_deviceType, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Display)
{
    typedef Display D;
    builder.Name("QuarnEngine", "Display").Attributes(kSealedClass);
    builder.Field("nativeDisplay", &D::nativeDisplay);
    builder.Statics<DisplayStatics>();
    builder.StaticField("displays", &DisplayStatics::displays, kFieldAttrPublic);
    // The managed name differs from the C++ member: a lookup by name has to ask for _mainDisplay.
    builder.StaticField("_mainDisplay", &DisplayStatics::main);
    builder.StaticConstructor(&InitDisplayStatics);
    builder.Method("get_systemWidth", &D::get_systemWidth, kAccessor).Method("get_systemHeight", &D::get_systemHeight, kAccessor);
    builder.Method("get_renderingWidth", &D::get_renderingWidth, kAccessor);
    builder.Method("get_renderingHeight", &D::get_renderingHeight, kAccessor);
    builder.Method("get_main", &D::get_main, kAccessor).Method("get_displays", &D::get_displays, kAccessor);
    builder.StaticField("onDisplaysUpdated", &DisplayStatics::onDisplaysUpdated);
    // Private to scripts, as is RecreateDisplayList below, but still registered, so the runtime
    // knows both under these names.
    builder.Method("FireDisplaysUpdated", &D::FireDisplaysUpdated, kPrivate);
    builder.Method("RelativeMouseAt", &D::RelativeMouseAt, kMethodAttrPublic);
    builder.Method("add_onDisplaysUpdated", &AddDisplaysUpdated, kAccessor);
    builder.Method("remove_onDisplaysUpdated", &RemoveDisplaysUpdated, kAccessor);
    builder.Method("RecreateDisplayList", &D::RecreateDisplayList, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetSystemExtImpl", &D::GetSystemExtImpl, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetRenderingExtImpl", &D::GetRenderingExtImpl, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("RelativeMouseAtImpl", &D::RelativeMouseAtImpl, kPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::LayerMask)
{
    typedef LayerMask L;
    builder.Name("QuarnEngine", "LayerMask").Attributes(kValueType);
    builder.Field("m_Mask", &L::m_Mask);
    builder.Method("GetMask", &L::GetMask, kPublic);
    // Both conversions carry the managed name op_Implicit, so only their signatures tell them
    // apart.
    builder.Method("op_Implicit", &L::FromInt, kPublic | kMethodAttrSpecialName);
    builder.Method("op_Implicit", &L::ToInt, kPublic | kMethodAttrSpecialName);
    QUARN_INTERNAL_CALL_METHOD("NameToLayer", &L::NameToLayer, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Resolution)
{
    typedef Resolution R;
    builder.Name("QuarnEngine", "Resolution").Attributes(kValueType);
    builder.Field("m_Width", &R::m_Width).Field("m_Height", &R::m_Height);
    builder.Field("m_RefreshRate", &R::m_RefreshRate);
    builder.Method("get_width", &R::GetWidth, kAccessor).Method("get_height", &R::GetHeight, kAccessor);
    builder.Method("get_refreshRate", &R::GetRefreshRate, kAccessor).Method("ToString", &R::ToString, kPublic);
}

namespace quarnapi
{
void AddScreenClasses(mr::AssemblyBuilder& assembly)
{
    // DisplaysUpdatedAction is added along with the three classes, since the event of Display uses
    // it as its delegate type.
    assembly.Add<Screen>();
    assembly.Add<Cursor>();
    assembly.Add<SystemInfo>();
    assembly.Add<DisplaysUpdatedAction>();
}
}
