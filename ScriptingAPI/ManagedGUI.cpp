#include "ScriptingAPI/ManagedGUI.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedMaterial.h"

using namespace QuarnEngine;

namespace
{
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

GUIUtilityStatics& UtilityStatics()
{
    return mr::StaticsOf<GUIUtility, GUIUtilityStatics>();
}

GUIStatics& FacadeStatics()
{
    return mr::StaticsOf<GUI, GUIStatics>();
}

void* StyleHandle(GUIStyle* style)
{
    if (style == nullptr)
        mr::RaiseNullReference();
    return style->m_Ptr;
}

void GuiTextEditorConstructor(ManagedObject* self) { static_cast<GuiTextEditor*>(self)->Construct(); }
}  // namespace

// --- GUIUtility ---

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    return quarnapi::InternalCall<"QuarnEngine.GUIUtility::GetControlID(System.Int32,QuarnEngine.FocusType)", ControlIDCall>()(
        hint, focus);
}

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

GUISkin* GUIUtility::GetDefaultSkin()
{
    return Internal_GetDefaultSkin(UtilityStatics().s_SkinMode);
}

void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        mr::RaiseNamed("System", "ArgumentException", "You can only call GUI functions from inside OnGUI.");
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
    if (!Object::op_Implicit(value).IsTrue())
        value = GUIUtility::GetDefaultSkin();
    FacadeStatics().s_Skin = value;
    if (value != nullptr)
        value->MakeCurrent();
}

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

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    INTERNAL_CALL_DoLabel(position, content, StyleHandle(style));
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

// --- GuiTextEditor ---

void GuiTextEditor::Construct()
{
    style = GUIStyle::get_none();
    m_Reserved = 0;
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

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUI)
{
    typedef GUI G;
    typedef GUIStatics S;
    builder.Name("QuarnEngine", "GUI").Attributes(kTypeAttrPublic);
    builder.Statics<S>();
    builder.StaticField("s_Skin", &S::s_Skin);
    builder.Method("get_skin", &G::get_skin, kGUIAccessor).Method("set_skin", &G::set_skin, kGUIAccessor);
    builder.Method("get_color", &G::get_color, kGUIAccessor).Method("set_color", &G::set_color, kGUIAccessor);
    builder.Method("Label", &G::Label).Method("Button", &G::Button);
    QUARN_INTERNAL_CALL_METHOD("set_changed", &G::set_changed, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_blendMaterial", &G::get_blendMaterial, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_blitMaterial", &G::get_blitMaterial, kGUIAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_color", &G::INTERNAL_get_color, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_color", &G::INTERNAL_set_color, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_DoLabel", &G::INTERNAL_CALL_DoLabel, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_DoButton", &G::INTERNAL_CALL_DoButton, kMethodAttrPrivate);
}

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
void AddGUIClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<FocusType>();
    assembly.Add<GUIUtility>();
    assembly.Add<GUI>();
    assembly.Add<SliderState>();
    assembly.Add<GuiTextEditor>();
}
}
