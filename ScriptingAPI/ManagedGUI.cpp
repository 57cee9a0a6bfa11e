/*
 * Carries the scripts' immediate-mode GUI calls over to the native GUI layer and brackets each GUI
 * pass. BeginGUI stores the pass's skin mode and owner in static fields, which later skin lookups
 * and EndGUI read back; EndGUI, or EndGUIFromException after a GUIExitException, leaves the pass.
 * In between, labels and buttons go to native code on whatever event is current, while boxes and
 * textures are drawn only on repaint. The drawing calls and the skin accessors first check that
 * the GUI depth is above 0. The type definitions in the last part publish these functions and
 * their static fields to the managed runtime.
 */
#include "ScriptingAPI/ManagedGUI.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUILayout.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ScriptDebug.h"

using namespace QuarnEngine;

namespace
{
// Each typedef is the C++ shape of one or more internal calls. It is written apart from the
// signature text given to InternalCall, so a change to one needs the same change in the other.
// Rect and Color go by reference, and a style goes as its bare native pointer.
typedef int32_t ControlIDCall(int32_t hint, FocusType focus);
typedef int32_t GUIIntCall();
typedef float GUIFloatCall();
typedef ManagedString* GUIStringCall();
typedef void GUISetStringCall(ManagedString* value);
typedef GUISkin* GUISkinCall(int32_t skinMode);
typedef void GUIVoidCall();
typedef void GUIColorCall(Color& color);
typedef void GUISetBoolCall(Bool value);
typedef Material* GUIMaterialCall();
typedef void LabelCall(Rect& position, GUIContent* content, void* style);
typedef Bool ButtonCall(Rect& position, GUIContent* content, void* style);

const uint32_t kGUIAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kGUIValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;

// The skin mode and owner ID stored here are written by BeginGUI and stay as they are until the
// next BeginGUI overwrites them.
GUIUtilityStatics& UtilityStatics()
{
    return mr::StaticsOf<GUIUtility, GUIUtilityStatics>();
}

GUIStatics& FacadeStatics()
{
    return mr::StaticsOf<GUI, GUIStatics>();
}

// Only the managed reference is checked: a null style raises NullReferenceException here, before
// any native code runs, while m_Ptr is passed on as it stands.
void* StyleHandle(GUIStyle* style)
{
    if (style == nullptr)
        mr::RaiseNullReference();
    return style->m_Ptr;
}

// The builder registers a parameterless constructor as a plain function on a ManagedObject, so
// these two cast the object to its own type and forward to Construct.
void GuiTextEditorConstructor(ManagedObject* self) { static_cast<GuiTextEditor*>(self)->Construct(); }
void GUIExitExceptionConstructor(ManagedObject* self) { static_cast<GUIExitException*>(self)->Construct(); }

// A fixed 32-bit hash of a fixed text: the box's control hint.
constexpr int32_t FixedHintOf(const char* text)
{
    // This is 32-bit FNV-1a: xor the byte in, then multiply. The arithmetic is unsigned so that
    // overflow wraps, and the byte cast keeps characters above 127 from being sign-extended. An
    // empty text yields the start value.
    uint32_t hash = 2166136261u;
    for (; *text != 0; ++text)
        hash = (hash ^ static_cast<uint8_t>(*text)) * 16777619u;
    return static_cast<int32_t>(hash);
}

// Runs as GUI's static constructor and fills the static block through the class's staticData. The
// skin starts as null, so get_skin returns null until some set_skin has stored one. The box hint
// is computed from fixed text and so is the same in every run.
void InitGUIStatics()
{
    GUIStatics& statics = *static_cast<GUIStatics*>(mr::ClassOf<GUI>()->staticData);
    statics.s_Skin = nullptr;
    statics.s_BoxHash = FixedHintOf("QuarnEngine.GUI box");
}
}  // namespace

// --- GUIUtility ---

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    // The text between the angle brackets names the class, method and parameter types of the call.
    // The arguments are passed straight through, with no check of the GUI depth on this side.
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::GetControlID(System.Int32,QuarnEngine.FocusType)", ControlIDCall>()(
        hint, focus);
}

// The managed property is an ordinary method that forwards to a separate internal call; guiDepth
// and pixelsPerPoint work the same way, whereas keyboardControl and the copy buffer are internal
// calls themselves.
int32_t GUIUtility::get_hotControl() { return Internal_GetHotControl(); }

int32_t GUIUtility::get_keyboardControl()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::get_keyboardControl()", GUIIntCall>()();
}

int32_t GUIUtility::get_guiDepth() { return Internal_GetGUIDepth(); }
float GUIUtility::get_pixelsPerPoint() { return Internal_GetPixelsPerPoint(); }

ManagedString* GUIUtility::get_systemCopyBuffer()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::get_systemCopyBuffer()", GUIStringCall>()();
}

void GUIUtility::set_systemCopyBuffer(ManagedString* value)
{
    quarnapi::InternalCall<"QuarnEngine.GUIUtility::set_systemCopyBuffer(System.String)", GUISetStringCall>()(value);
}

// The answer depends on the mode the last BeginGUI stored, so the mode has to be set before
// anything asks for the default skin.
GUISkin* GUIUtility::GetDefaultSkin()
{
    return Internal_GetDefaultSkin(UtilityStatics().s_SkinMode);
}

void GUIUtility::CheckOnGUI()
{
    // Depth 1 or more passes; 0 or a negative depth raises. Callers put this check first, so
    // outside a pass the script gets this message rather than an error about a style or a missing
    // event.
    if (Internal_GetGUIDepth() <= 0)
        mr::RaiseNamed("System", "ArgumentException", "You can only call GUI functions from inside OnGUI.");
}

// The GUI depth must already be above 0 on entry, because set_skin makes the GUI check and would
// raise otherwise.
void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    GUIUtilityStatics& statics = UtilityStatics();
    // Both fields come before set_skin: a null skin is resolved through GetDefaultSkin, which
    // reads s_SkinMode, so the other order would pick the skin of the previous pass's mode.
    statics.s_SkinMode = skinMode;
    statics.s_OriginalID = instanceID;
    GUI::set_skin(nullptr);
    // Without layout no cache is selected or begun here, yet EndGUI still selects the owner's
    // cache by the stored ID.
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectLayoutCache(instanceID, Bool::From(false));
        GUILayoutUtility::BeginLayout(instanceID);
    }
    GUI::set_changed(Bool::From(false));
}

// The exit runs once on either path: in the handler when something above it raises, or after the
// try block when nothing does. It stays outside the try so that a failing exit is not run a second
// time by the handler.
void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        // Having no current event raises here, inside the try, so even that case leaves the GUI
        // before the exception travels on.
        Event* current = mr::CheckNull(Event::get_current());
        if (current->get_type() == EventType::Layout)
        {
            // Values other than 1 and 2 run no layout, but the cache and content cleanup below
            // still happens.
            if (layoutType == 1)
                GUILayoutUtility::RunLayout();
            else if (layoutType == 2)
                GUILayoutUtility::RunLayoutFillScreen();
        }
        // A window drawn during the pass leaves its own cache selected, since CallWindowDelegate
        // does not put the old one back; this returns to the owner's.
        GUILayoutUtility::SelectLayoutCache(UtilityStatics().s_OriginalID, Bool::From(false));
        GUIContent::ClearStaticCache();
    }
    catch (...)
    {
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

Bool GUIUtility::EndGUIFromException(ManagedObject* exception)
{
    // Invocation wrappers around the exception are looked through.
    ManagedClass* wrapper = mr::ClassFromName("System.Reflection", "TargetInvocationException");
    // Each step goes one wrapper inward, so a GUIExitException inside two wrappers is reached in
    // two steps. A wrapper without an inner exception ends the loop and is then judged itself,
    // giving false. If the wrapper class cannot be found, nothing is unwrapped.
    while (exception != nullptr && wrapper != nullptr && exception->klass == wrapper &&
           static_cast<System::Exception*>(exception)->innerException != nullptr)
        exception = static_cast<System::Exception*>(exception)->innerException;
    // On false the GUI has not been left, and the exception remains the caller's to deal with. A
    // null exception also gives false.
    if (exception == nullptr || exception->klass != mr::ClassOf<GUIExitException>())
        return Bool::From(false);
    Internal_ExitGUI();
    return Bool::From(true);
}

int32_t GUIUtility::Internal_GetHotControl()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::Internal_GetHotControl()", GUIIntCall>()();
}

int32_t GUIUtility::Internal_GetGUIDepth()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::Internal_GetGUIDepth()", GUIIntCall>()();
}

float GUIUtility::Internal_GetPixelsPerPoint()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::Internal_GetPixelsPerPoint()", GUIFloatCall>()();
}

GUISkin* GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", GUISkinCall>()(skinMode);
}

void GUIUtility::Internal_ExitGUI()
{
    quarnapi::InternalCall<"QuarnEngine.GUIUtility::Internal_ExitGUI()", GUIVoidCall>()();
}

// --- GUI ---

GUISkin* GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return FacadeStatics().s_Skin;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::CheckOnGUI();
    // The test is Object's own conversion to bool rather than a comparison with null, so a skin
    // whose managed object remains after its native one was destroyed is replaced as well.
    if (!Object::op_Implicit(value).IsTrue())
        value = GUIUtility::GetDefaultSkin();
    FacadeStatics().s_Skin = value;
    // The default skin can itself be null; it is stored all the same, and only the MakeCurrent
    // call is left out.
    if (value != nullptr)
        value->MakeCurrent();
}

// The internal calls take the colour by reference while the property passes it by value; the two
// helpers bridge that difference.
Color GUI::get_color() { return quarnapi::GetThroughAddress(&GUI::INTERNAL_get_color); }
void GUI::set_color(Color value) { quarnapi::SetThroughCopy(&GUI::INTERNAL_set_color, value); }

void GUI::set_changed(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.GUI::set_changed(System.Boolean)", GUISetBoolCall>()(value);
}

Material* GUI::get_blendMaterial()
{
    return quarnapi::InternalCall<"QuarnEngine.GUI::get_blendMaterial()", GUIMaterialCall>()();
}

Material* GUI::get_blitMaterial()
{
    return quarnapi::InternalCall<"QuarnEngine.GUI::get_blitMaterial()", GUIMaterialCall>()();
}

// The position is a by-value copy, so the reference handed to native code points at this call's
// own Rect and never at the caller's.
void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    INTERNAL_CALL_DoLabel(position, content, StyleHandle(style));
}

void GUI::Label(Rect position, ManagedString* text, GUIStyle* style)
{
    // The text travels in the one shared temporary content, which the next Temp call with a text
    // overwrites. Nothing reached from here may keep that content for later use.
    Label(position, GUIContent::Temp(text), style);
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // The ID is requested before the event type is looked at, so a box makes the same GetControlID
    // call on every event. Requesting it on repaint only would make the sequence of ID requests
    // differ between events of the same GUI code.
    const int32_t id = GUIUtility::GetControlID(FacadeStatics().s_BoxHash, FocusType::Passive);
    Event* current = mr::CheckNull(Event::get_current());
    // The style is needed only for drawing, so a null style raises on repaint and goes unnoticed
    // on other events.
    if (current->get_type() == EventType::Repaint)
        mr::CheckNull(style)->Draw(position, content, id, Bool::From(false));
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode)
{
    // An aspect of 0 means that the image's own width to height ratio is used; alpha blending is
    // on.
    DrawTexture(position, image, scaleMode, Bool::From(true), 0.0f);
}

// Fills the arguments without drawing. On false the output may be partly filled and must not be
// drawn, as the caller's test ensures.
bool GUI::MakeDrawTextureArguments(Rect position, Texture* image, int32_t scaleMode, Bool alphaBlend, float imageAspect,
                                   InternalDrawTextureArguments& out)
{
    if (image == nullptr)
    {
        ScriptDebug::ReportWarning(mr::StringFromUtf8("GUI.DrawTexture: the texture is null; nothing is drawn."));
        return false;
    }
    // A 200 by 100 image gives 2. A non-zero aspect from the caller is used as given, and the
    // image's size is then not read.
    if (imageAspect == 0.0f)
        imageAspect = static_cast<float>(image->get_width()) / static_cast<float>(image->get_height());
    out.texture = image;
    out.leftBorder = out.rightBorder = out.topBorder = out.bottomBorder = 0;
    // The current GUI colour tints the texture, so set_color has to come before the draw call it
    // is meant for.
    out.color = Color32::FromColor(get_color());
    out.mat = alphaBlend.IsTrue() ? get_blendMaterial() : get_blitMaterial();
    // Both aspects are width over height: a below s means the image is narrower in shape than the
    // target, and the branches below turn on that. Equal aspects take the else branch, where s / a
    // is 1 and the whole image fills the whole target.
    const float screenAspect = position.m_Width / position.m_Height;
    const float a = imageAspect;
    const float s = screenAspect;
    switch (scaleMode)
    {
    case 0:
        out.screenRect = position;
        out.sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        return true;
    case 1:
        out.screenRect = position;
        // Crops through the source rectangle, in 0 to 1 texture units, keeping the middle. With a
        // = 1 and s = 2 the source is (0, 0.25, 1, 0.5), the middle half of the height; with a = 2
        // and s = 1 it is (0.25, 0, 0.5, 1), the middle half of the width.
        if (a < s)
            out.sourceRect = Rect(0.0f, (1.0f - a / s) * 0.5f, 1.0f, a / s);
        else
            out.sourceRect = Rect(0.5f - (s / a) * 0.5f, 0.0f, s / a, 1.0f);
        return true;
    case 2:
        out.sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        // Shrinks the screen rectangle instead and centres it. A square image in a 200 by 100
        // target at (0, 0) gets x = 50 and size 100 by 100; an image of aspect 2 in a 100 by 100
        // target gets y = 25 and size 100 by 50.
        if (a < s)
            out.screenRect = Rect(position.m_XMin + (1.0f - a / s) * position.m_Width * 0.5f, position.m_YMin,
                                  (a / s) * position.m_Width, position.m_Height);
        else
            out.screenRect = Rect(position.m_XMin, position.m_YMin + (1.0f - s / a) * position.m_Height * 0.5f,
                                  position.m_Width, (s / a) * position.m_Height);
        return true;
    // An unknown scale mode draws nothing and gives no warning.
    default:
        return false;
    }
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, Bool alphaBlend, float imageAspect)
{
    GUIUtility::CheckOnGUI();
    Event* current = mr::CheckNull(Event::get_current());
    // Leaving here on other events also means that a null texture warns once per repaint, not once
    // per event.
    if (current->get_type() != EventType::Repaint)
        return;
    InternalDrawTextureArguments arguments;
    // The structure is a plain local, so it is cleared before use; a field that
    // MakeDrawTextureArguments does not set then reaches Graphics as zero.
    quarnapi::ClearValue(arguments);
    if (MakeDrawTextureArguments(position, image, scaleMode, alphaBlend, imageAspect, arguments))
        Graphics::DrawTexture(arguments);
}

void GUI::CallWindowDelegate(WindowFunction* function, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    // The true flag marks the ID as a window's, where BeginGUI and EndGUI pass false for an
    // owner's. The cache must be selected before the layout begins and before the function runs.
    GUILayoutUtility::SelectLayoutCache(id, Bool::From(true));
    GUISkin* saved = get_skin();
    Event* current = mr::CheckNull(Event::get_current());
    // The type is read once, before the function runs. Even if the function changes the current
    // event, a layout that was begun is also run, and one that was not begun is not.
    const bool layout = current->get_type() == EventType::Layout;
    if (layout)
    {
        // The options stay null for a window that is free to size itself; a forced one gets
        // exactly two, width and height.
        GUILayoutParameterList* options = nullptr;
        if (forceRect != 0)
        {
            options = static_cast<GUILayoutParameterList*>(mr::ArrayNew(mr::ClassOf<GUILayoutParameter>(), 2));
            options->Data()[0] = GUILayoutParameter::Number(GUILayoutParameter::kFixedWidth, width);
            options->Data()[1] = GUILayoutParameter::Number(GUILayoutParameter::kFixedHeight, height);
        }
        GUILayoutUtility::BeginWindowLayout(id, style, options);
    }
    set_skin(skin);
    if (function != nullptr)
        function->Invoke(id);
    if (layout)
        GUILayoutUtility::RunLayout();
    // Goes through set_skin rather than the field, so the old skin is made current natively again,
    // and a skin that was null or has since been destroyed turns into the default one.
    set_skin(saved);
}

Bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    return INTERNAL_CALL_DoButton(position, content, StyleHandle(style));
}

void GUI::INTERNAL_get_color(Color& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUI::INTERNAL_get_color(QuarnEngine.Color&)", GUIColorCall>()(out);
}

void GUI::INTERNAL_set_color(Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.GUI::INTERNAL_set_color(QuarnEngine.Color&)", GUIColorCall>()(value);
}

void GUI::INTERNAL_CALL_DoLabel(Rect& position, GUIContent* content, void* style)
{
    quarnapi::InternalCall<"QuarnEngine.GUI::INTERNAL_CALL_DoLabel(QuarnEngine.Rect&,QuarnEngine.GUIContent,System.IntPtr)",
                           LabelCall>()(position, content, style);
}

Bool GUI::INTERNAL_CALL_DoButton(Rect& position, GUIContent* content, void* style)
{
    return quarnapi::InternalCall<"QuarnEngine.GUI::INTERNAL_CALL_DoButton(QuarnEngine.Rect&,QuarnEngine.GUIContent,System.IntPtr)",
                                  ButtonCall>()(position, content, style);
}

// --- GUIExitException and GUITargetAttribute ---

void GUIExitException::Construct()
{
    // Only the message is set. EndGUIFromException recognises the exception by its class, so the
    // text can change freely.
    message = mr::StringFromUtf8("The GUI code was left at once.");
}

void GUITargetAttribute::Construct(int32_t mask)
{
    displayMask = mask;
}

// Static methods are rejected by the lookup filter. The method's attributes are fetched unfiltered
// and compared by exact class, and the first match decides. An attribute whose own mask is -1
// cannot be told apart from having none.
int32_t GUITargetAttribute::GetGUITargetAttrValue(ManagedObject* classType, ManagedString* methodName)
{
    ManagedClass* klass = mr::TypeObjectGetClass(classType);
    if (klass == nullptr || methodName == nullptr)
        return -1;
    const std::string name = mr::StringToUtf8(methodName);
    ManagedMethod* method = mr::ClassFindMethodFiltered(klass, name.c_str(), -1, kMethodFilterRejectStatic);
    if (method == nullptr)
        return -1;
    ManagedArray* attributes = mr::MethodGetCustomAttributes(method, nullptr);
    const int32_t count = attributes != nullptr ? attributes->length : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedObject* attribute = mr::ArrayGetReference(attributes, i);
        if (attribute != nullptr && attribute->klass == mr::ClassOf<GUITargetAttribute>())
            return static_cast<GUITargetAttribute*>(attribute)->displayMask;
    }
    return -1;
}

// --- GuiTextEditor ---

void GuiTextEditor::Construct()
{
    style = GUIStyle::get_none();
    m_Reserved = 0;
    // Each editor gets its own content object, so editing one cannot change the text of another.
    // It is stored in the field only once it has been constructed.
    GUIContent* made = mr::New<GUIContent>();
    made->Construct();
    content = made;
    m_CursorIndex = -1;
}

// --- Metadata ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::FocusType)
{
    builder.Name("QuarnEngine", "FocusType").Attributes(kGUIValueType);
}

// The functions above that are bodies in C++ use Method, and those that only forward to an
// internal call use the macro. The private attribute applies to the managed metadata; C++ code
// such as GUI still calls CheckOnGUI directly.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIUtility)
{
    typedef GUIUtility U;
    typedef GUIUtilityStatics S;
    builder.Name("QuarnEngine", "GUIUtility").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Statics<S>();
    builder.StaticField("s_SkinMode", &S::s_SkinMode);
    builder.StaticField("s_OriginalID", &S::s_OriginalID);
    builder.Method("get_hotControl", &U::get_hotControl, kGUIAccessor);
    builder.Method("get_guiDepth", &U::get_guiDepth, kGUIAccessor);
    builder.Method("get_pixelsPerPoint", &U::get_pixelsPerPoint, kGUIAccessor);
    builder.Method("GetDefaultSkin", &U::GetDefaultSkin, kMethodAttrPrivate);
    builder.Method("CheckOnGUI", &U::CheckOnGUI, kMethodAttrPrivate);
    builder.Method("BeginGUI", &U::BeginGUI, kMethodAttrPrivate);
    builder.Method("EndGUI", &U::EndGUI, kMethodAttrPrivate);
    builder.Method("EndGUIFromException", &U::EndGUIFromException, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetControlID", &U::GetControlID, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("get_keyboardControl", &U::get_keyboardControl, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_systemCopyBuffer", &U::get_systemCopyBuffer, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_systemCopyBuffer", &U::set_systemCopyBuffer, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetHotControl", &U::Internal_GetHotControl, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetGUIDepth", &U::Internal_GetGUIDepth, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetPixelsPerPoint", &U::Internal_GetPixelsPerPoint, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetDefaultSkin", &U::Internal_GetDefaultSkin, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_ExitGUI", &U::Internal_ExitGUI, kMethodAttrPrivate);
}

// MakeDrawTextureArguments is not listed, so it is a helper for C++ callers only and managed code
// cannot find it by name.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUI)
{
    typedef GUI G;
    typedef GUIStatics S;
    builder.Name("QuarnEngine", "GUI").Attributes(kTypeAttrPublic);
    builder.Statics<S>();
    builder.StaticField("s_Skin", &S::s_Skin);
    builder.StaticField("s_BoxHash", &S::s_BoxHash);
    builder.StaticConstructor(&InitGUIStatics);
    builder.Method("get_skin", &G::get_skin, kGUIAccessor).Method("set_skin", &G::set_skin, kGUIAccessor);
    builder.Method("get_color", &G::get_color, kGUIAccessor).Method("set_color", &G::set_color, kGUIAccessor);
    // Label and DrawTexture are overloaded, so a cast has to choose the function whose address is
    // taken; a plain &G::Label would be ambiguous.
    builder.Method("Label", static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&G::Label));
    builder.Method("Label", static_cast<void (*)(Rect, ManagedString*, GUIStyle*)>(&G::Label));
    builder.Method("Box", &G::Box).Method("Button", &G::Button);
    builder.Method("CallWindowDelegate", &G::CallWindowDelegate, kMethodAttrPrivate);
    builder.Method("DrawTexture", static_cast<void (*)(Rect, Texture*, int32_t)>(&G::DrawTexture));
    builder.Method("DrawTexture", static_cast<void (*)(Rect, Texture*, int32_t, Bool, float)>(&G::DrawTexture));
    QUARN_INTERNAL_CALL_METHOD("set_changed", &G::set_changed, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_blendMaterial", &G::get_blendMaterial, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_blitMaterial", &G::get_blitMaterial, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_color", &G::INTERNAL_get_color, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_color", &G::INTERNAL_set_color, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_DoLabel", &G::INTERNAL_CALL_DoLabel, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_DoButton", &G::INTERNAL_CALL_DoButton, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::WindowFunction)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "WindowFunction");
    // The delegate is declared beside GUI in C++ but belongs inside it in the managed metadata, so
    // its managed name is qualified by GUI.
    builder.NestedIn<GUI>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIExitException)
{
    builder.Name("QuarnEngine", "GUIExitException").Base<System::Exception>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Constructor(&GUIExitExceptionConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUITargetAttribute)
{
    typedef GUITargetAttribute A;
    builder.Name("QuarnEngine", "GUITargetAttribute").Base<System::Attribute>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("displayMask", &A::displayMask, kFieldAttrPublic);
    // This constructor takes an argument, so it is registered as a method under the metadata name
    // .ctor, not through Constructor as the parameterless ones are.
    builder.Method(".ctor", &A::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("GetGUITargetAttrValue", &A::GetGUITargetAttrValue, kMethodAttrPrivate);
}

// The fields are published without a constructor of their own; no code here sets starting values
// for them.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SliderState)
{
    typedef SliderState S;
    builder.Name("QuarnEngine", "SliderState").Attributes(kTypeAttrSealed);
    builder.Field("dragStartPos", &S::dragStartPos).Field("dragStartValue", &S::dragStartValue);
    builder.Field("isDragging", &S::isDragging);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GuiTextEditor)
{
    typedef GuiTextEditor E;
    builder.Name("QuarnEngine", "GuiTextEditor").Attributes(kTypeAttrSealed);
    builder.Field("style", &E::style).Field("m_Reserved", &E::m_Reserved).Field("content", &E::content);
    builder.Field("m_CursorIndex", &E::m_CursorIndex);
    builder.Constructor(&GuiTextEditorConstructor);
}

namespace quarnapi
{
// A type needs both its definition above and a line here to become part of the assembly. The two
// statics structures have no line, being attached to their classes through Statics.
void AddGUIClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<FocusType>();
    assembly.Add<GUIUtility>();
    assembly.Add<GUI>();
    assembly.Add<WindowFunction>();
    assembly.Add<GUIExitException>();
    assembly.Add<GUITargetAttribute>();
    assembly.Add<SliderState>();
    assembly.Add<GuiTextEditor>();
}
}
