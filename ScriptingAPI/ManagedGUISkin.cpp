/*
 * Keeps GUI styles that can be found by name, and the shared record of which skin is in use. Apply
 * is the centre: the setters store a new value and call it, and it fills empty slots, renames the
 * built-in styles and replaces the look-up cache. FindStyle reads that cache, building it first if
 * it is null, and GetStyle adds the warning and the fallback to the error style. The current skin,
 * the error style and the change callback sit in one GUISkinStatics, so they are common to all
 * skins.
 */
#include "ScriptingAPI/ManagedGUISkin.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/ScriptingAttributes.h"

using namespace QuarnEngine;

namespace
{
typedef float SkinFlashSpeedCall();

const uint32_t kSkinAccessor = kMethodAttrPublic | kMethodAttrSpecialName;

// Indexed by slot, in step with kStyleMembers and kBuiltinStyleFields: an entry moved in one table
// has to move in all three, or a style would be stored under one field and found under another
// one's name. The names are already lower case, so FoldedName does not alter them.
const char* const kBuiltinStyleNames[GUISkin::kBuiltinStyleCount] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

GUIStyle* GUISkin::* const kStyleMembers[GUISkin::kBuiltinStyleCount] = {
    &GUISkin::m_Box,
    &GUISkin::m_Button,
    &GUISkin::m_Toggle,
    &GUISkin::m_Label,
    &GUISkin::m_TextField,
    &GUISkin::m_TextArea,
    &GUISkin::m_Window,
    &GUISkin::m_HorizontalSlider,
    &GUISkin::m_HorizontalSliderThumb,
    &GUISkin::m_VerticalSlider,
    &GUISkin::m_VerticalSliderThumb,
    &GUISkin::m_HorizontalScrollbar,
    &GUISkin::m_HorizontalScrollbarThumb,
    &GUISkin::m_HorizontalScrollbarLeftButton,
    &GUISkin::m_HorizontalScrollbarRightButton,
    &GUISkin::m_VerticalScrollbar,
    &GUISkin::m_VerticalScrollbarThumb,
    &GUISkin::m_VerticalScrollbarUpButton,
    &GUISkin::m_VerticalScrollbarDownButton,
    &GUISkin::m_ScrollView,
};

const char* const kBuiltinStyleFields[GUISkin::kBuiltinStyleCount] = {
    "m_Box",
    "m_Button",
    "m_Toggle",
    "m_Label",
    "m_TextField",
    "m_TextArea",
    "m_Window",
    "m_HorizontalSlider",
    "m_HorizontalSliderThumb",
    "m_VerticalSlider",
    "m_VerticalSliderThumb",
    "m_HorizontalScrollbar",
    "m_HorizontalScrollbarThumb",
    "m_HorizontalScrollbarLeftButton",
    "m_HorizontalScrollbarRightButton",
    "m_VerticalScrollbar",
    "m_VerticalScrollbarThumb",
    "m_VerticalScrollbarUpButton",
    "m_VerticalScrollbarDownButton",
    "m_ScrollView",
};

// The order in which the slots enter the cache (0-based S1, S2, S3, S4, S7,
// S5, S6, S8 to S20).
const int kCacheOrder[GUISkin::kBuiltinStyleCount] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

GUISkinStatics& SkinStatics()
{
    return mr::StaticsOf<GUISkin, GUISkinStatics>();
}

// The name a style is found under: ASCII letters folded to lower case.
ManagedString* FoldedName(const ManagedString* name)
{
    // A null name still yields a string object, so the cache calls are not handed a null key.
    if (name == nullptr)
        return mr::StringFromUtf8("");
    const int32_t length = name->Length();
    // A new string that nobody else holds yet, which is why its characters can be written in
    // place. The input string stays unchanged.
    ManagedString* folded = mr::StringNew(length);
    const char16_t* from = name->Chars();
    char16_t* to = folded->Chars();
    // Only u'A' to u'Z' move: u'B' (66) becomes 66 - 65 + 97 = 98, which is u'b'. Other UTF-16
    // units, accented letters included, are copied as they are, so the length stays the same.
    for (int32_t i = 0; i < length; ++i)
        to[i] = from[i] >= u'A' && from[i] <= u'Z' ? static_cast<char16_t>(from[i] - u'A' + u'a') : from[i];
    return folded;
}

GUIStyle* NewPlainStyle()
{
    GUIStyle* style = mr::New<GUIStyle>();
    style->Construct();
    return style;
}

void SettingsConstructor(ManagedObject* self) { static_cast<GUISettings*>(self)->Construct(); }
void SkinConstructor(ManagedObject* self) { static_cast<GUISkin*>(self)->Construct(); }
}  // namespace

// --- GUISettings ---

void GUISettings::Construct()
{
    m_DoubleClickSelectsWord = Bool::From(true);
    m_TripleClickSelectsLine = Bool::From(true);
    m_CursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // A negative value means "not set" and makes get_cursorFlashSpeed ask the engine. Zero could
    // not serve as the marker, because it is a valid speed that gives a steady cursor.
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
}

float GUISettings::get_cursorFlashSpeed()
{
    return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed();
}

float GUISettings::Internal_GetCursorFlashSpeed()
{
    return quarnapi::InternalCall<"QuarnEngine.GUISettings::Internal_GetCursorFlashSpeed()", SkinFlashSpeedCall>()();
}

// --- GUISkin ---

GUIStyle*& GUISkin::StyleSlot(int32_t slot)
{
    // Gives the member itself by reference, so callers can replace it as well as read it. The slot
    // has to be 0 to 19; SetBuiltinStyle and the loops over kCacheOrder see to that before they
    // call.
    return this->*kStyleMembers[slot];
}

const char* GUISkin::BuiltinStyleName(int32_t slot)
{
    return slot >= 0 && slot < kBuiltinStyleCount ? kBuiltinStyleNames[slot] : "";
}

void GUISkin::Construct()
{
    GUISettings* settings = mr::New<GUISettings>();
    settings->Construct();
    m_Settings = settings;
    quarnapi::ScriptableObjectConstruct(this);
    // An array of one element rather than null, so that the first Apply does not report a missing
    // array. Apply skips an element that is null.
    m_CustomStyles = static_cast<ManagedArrayOf<GUIStyle*>*>(mr::ArrayNew(mr::ClassOf<GUIStyle>(), 1));
}

void GUISkin::OnEnable()
{
    Apply();
}

// Changes the styles as well as the cache, since each built-in style is renamed after its slot. A
// style object put in both slot 4 and slot 6 is found as "window" and as "textfield", and its own
// name ends up as "textfield", because kCacheOrder visits slot 6 before slot 4.
void GUISkin::Apply()
{
    if (m_CustomStyles == nullptr)
        ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8("GUISkin is missing its custom styles array: taken as empty"));
    // Every slot is filled before the first one is named or entered, so the next loop meets no
    // null style.
    for (int slot : kCacheOrder)
    {
        if (StyleSlot(slot) == nullptr)
            StyleSlot(slot) = NewPlainStyle();
    }
    // Stays local until it is complete; m_StyleCache keeps its earlier value while the loops below
    // run.
    StyleCache* cache = mr::New<StyleCache>();
    for (int slot : kCacheOrder)
    {
        ManagedString* name = mr::StringFromUtf8(kBuiltinStyleNames[slot]);
        StyleSlot(slot)->set_name(name);
        cache->set_Item(FoldedName(name), StyleSlot(slot));
    }
    if (m_CustomStyles != nullptr)
    {
        for (int32_t i = 0; i < m_CustomStyles->length; ++i)
        {
            // The name is read at this moment. A custom style renamed later is still found under
            // its old name until the next Apply.
            GUIStyle* style = m_CustomStyles->Data()[i];
            if (style != nullptr)
                cache->set_Item(FoldedName(style->get_name()), style);
        }
    }
    m_StyleCache = cache;
    // One error style serves all skins, so each Apply sets its look again. Until the first Apply
    // of any skin it is a plain style.
    GUIStyle* error = get_error();
    error->set_stretchHeight(Bool::From(true));
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

void GUISkin::set_font(Font* font)
{
    m_Font = font;
    // Only the current skin decides the default font; the font of another skin takes effect in its
    // MakeCurrent. The second test rules out a match made while no skin is current.
    if (Object::CompareEngineObjects(get_current(), this).IsTrue() && get_current() != nullptr)
        GUIStyle::SetDefaultFont(font);
    Apply();
}

// A slot out of range is ignored without a message. A null style empties the slot, and Apply at
// once puts a new plain style there, so the null is not what a later read returns.
void GUISkin::SetBuiltinStyle(int32_t slot, GUIStyle* style)
{
    if (slot < 0 || slot >= kBuiltinStyleCount)
        return;
    StyleSlot(slot) = style;
    Apply();
}

void GUISkin::set_customStyles(ManagedArrayOf<GUIStyle*>* styles)
{
    // The array is kept by reference, not copied: elements written into it afterwards do not reach
    // the cache until something calls Apply again.
    m_CustomStyles = styles;
    Apply();
}

GUIStyle* GUISkin::FindStyle(ManagedString* name)
{
    if (Object::CompareEngineObjects(this, nullptr).IsTrue())
    {
        ScriptDebug::ReportError(mr::StringFromUtf8("GUISkin is NULL"));
        return nullptr;
    }
    if (m_StyleCache == nullptr)
        Apply();
    ManagedObject* style = nullptr;
    m_StyleCache->TryGetValue(FoldedName(name), style);
    return static_cast<GUIStyle*>(style);
}

GUIStyle* GUISkin::GetStyle(ManagedString* name)
{
    GUIStyle* style = FindStyle(name);
    if (style != nullptr)
        return style;
    std::string message = "Unable to find style '" + mr::StringToUtf8(name) + "' in skin '" + mr::StringToUtf8(get_name()) + "' ";
    // Without a current event there is no type to print, so the message carries a fixed text in
    // place of the number.
    Event* current = Event::get_current();
    message += current != nullptr ? std::to_string(static_cast<int32_t>(current->get_type())) : std::string("<called outside OnGUI>");
    ScriptDebug::ReportWarning(mr::StringFromUtf8(message.c_str()));
    return get_error();
}

int32_t GUISkin::GetCachedStyleCount()
{
    if (m_StyleCache == nullptr)
        Apply();
    return m_StyleCache->get_Count();
}

GUIStyle* GUISkin::GetCachedStyle(int32_t index)
{
    if (m_StyleCache == nullptr)
        Apply();
    // Counts used entries only, so unused ones leave no gaps in the numbering. After a build,
    // index 4 gives the style found as "window", because kCacheOrder enters slot 6 fifth. A
    // negative index, or one at or past the count, matches nothing and gives null.
    int32_t seen = 0;
    for (int32_t entry = 0; entry < m_StyleCache->get_EntryCount(); ++entry)
    {
        if (!m_StyleCache->IsEntryUsed(entry))
            continue;
        if (seen++ == index)
            return static_cast<GUIStyle*>(m_StyleCache->values->Data()[entry]);
    }
    return nullptr;
}

void GUISkin::MakeCurrent()
{
    GUISkinStatics& statics = SkinStatics();
    // Set before the callback runs, so a callback that asks get_current receives this skin. No
    // test is made for a skin that is already current: the font is set and the callback runs on
    // every call.
    statics.current = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (statics.m_SkinChanged != nullptr)
        statics.m_SkinChanged->Invoke();
}

GUIStyle* GUISkin::get_error()
{
    GUISkinStatics& statics = SkinStatics();
    if (statics.ms_Error == nullptr)
        statics.ms_Error = NewPlainStyle();
    return statics.ms_Error;
}

GUISkin* GUISkin::get_current()
{
    return SkinStatics().current;
}

void GUISkin::set_skinChanged(GUISkinChangedCallback* callback)
{
    // Holds a single callback. Setting another replaces it, and null turns the notification off.
    SkinStatics().m_SkinChanged = callback;
}

// --- Metadata ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUISettings)
{
    typedef GUISettings S;
    builder.Name("QuarnEngine", "GUISettings").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable |
                                                          kTypeAttrSequentialLayout);
    builder.Field("m_DoubleClickSelectsWord", &S::m_DoubleClickSelectsWord).Attribute<SerializeField>();
    builder.Field("m_TripleClickSelectsLine", &S::m_TripleClickSelectsLine).Attribute<SerializeField>();
    builder.Field("m_CursorColor", &S::m_CursorColor).Attribute<SerializeField>();
    builder.Field("m_CursorFlashSpeed", &S::m_CursorFlashSpeed).Attribute<SerializeField>();
    builder.Field("m_SelectionColor", &S::m_SelectionColor).Attribute<SerializeField>();
    builder.Constructor(&SettingsConstructor);
    builder.Method("get_doubleClickSelectsWord", &S::get_doubleClickSelectsWord, kSkinAccessor);
    builder.Method("get_tripleClickSelectsLine", &S::get_tripleClickSelectsLine, kSkinAccessor);
    builder.Method("get_cursorColor", &S::get_cursorColor, kSkinAccessor);
    builder.Method("get_cursorFlashSpeed", &S::get_cursorFlashSpeed, kSkinAccessor);
    builder.Method("get_selectionColor", &S::get_selectionColor, kSkinAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetCursorFlashSpeed", &S::Internal_GetCursorFlashSpeed, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUISkinChangedCallback)
{
    // Scripts see this type as SkinChangedDelegate, a name that differs from the C++ one.
    mr::DescribeDelegate(builder, "QuarnEngine", "SkinChangedDelegate");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUISkin)
{
    typedef GUISkin S;
    typedef GUISkinStatics T;
    builder.Name("QuarnEngine", "GUISkin").Base<ScriptableObject>().Attributes(kTypeAttrPublic | kTypeAttrSealed |
                                                                                kTypeAttrSerializable);
    builder.Field("m_Font", &S::m_Font).Attribute<SerializeField>();
    // The stored field names come from kBuiltinStyleFields. A string changed there would no longer
    // match skins saved under the earlier name.
    for (int i = 0; i < S::kBuiltinStyleCount; ++i)
        builder.Field(kBuiltinStyleFields[i], kStyleMembers[i]).Attribute<SerializeField>();
    // Older skins stored the custom styles as "customStyles". The rename the
    // engine registers for the type "GUISkin" is not consulted for script
    // fields (their stored type is "MonoBehaviour"), so the field carries it.
    builder.Field("m_CustomStyles", &S::m_CustomStyles)
        .Attribute<SerializeField>()
        .Attribute<Serialization::FormerlySerializedAsAttribute>("customStyles");
    builder.Field("m_Settings", &S::m_Settings).Attribute<SerializeField>();
    // Left out of serialization because it is derived data: OnEnable rebuilds it, or the first
    // look-up that finds it null.
    builder.Field("m_StyleCache", &S::m_StyleCache, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<T>();
    builder.StaticField("ms_Error", &T::ms_Error);
    builder.StaticField("current", &T::current);
    builder.StaticField("m_SkinChanged", &T::m_SkinChanged);
    builder.Constructor(&SkinConstructor);
    builder.Method("OnEnable", &S::OnEnable, kMethodAttrPrivate);
    builder.Method("Apply", &S::Apply, kMethodAttrPrivate);
    builder.Method("get_font", &S::get_font, kSkinAccessor).Method("set_font", &S::set_font, kSkinAccessor);
    builder.Method("get_box", &S::get_box, kSkinAccessor).Method("get_button", &S::get_button, kSkinAccessor);
    builder.Method("get_label", &S::get_label, kSkinAccessor).Method("get_window", &S::get_window, kSkinAccessor);
    builder.Method("get_customStyles", &S::get_customStyles, kSkinAccessor);
    builder.Method("set_customStyles", &S::set_customStyles, kSkinAccessor);
    builder.Method("get_settings", &S::get_settings, kSkinAccessor);
    builder.Method("GetStyle", &S::GetStyle).Method("FindStyle", &S::FindStyle);
    builder.Method("MakeCurrent", &S::MakeCurrent, kMethodAttrPrivate);
    builder.Method("get_error", &S::get_error, kSkinAccessor);
}

namespace quarnapi
{
void AddGUISkinClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUISettings>();
    assembly.Add<GUISkinChangedCallback>();
    assembly.Add<GUISkin>();
}
}
