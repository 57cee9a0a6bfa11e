/*
 * Implements the text, image and tooltip bundle that GUI controls draw, along with a few shared
 * instances that save an allocation per call. The static constructor creates the shared objects
 * once; Temp refills one of them and hands it out, and ClearStaticCache empties them, which EndGUI
 * does as a pass ends. Because they are shared, a content from Temp is good only until the next
 * Temp of the same kind or the next clearing.
 */
#include "ScriptingAPI/ManagedGUIContent.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"

using namespace QuarnEngine;

namespace
{
const uint32_t kContentAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
// Assembly access ("internal").
const uint32_t kInternalMethod = 0x3;

GUIContent* NewEmptyContent()
{
    GUIContent* content = mr::New<GUIContent>();
    content->Construct();
    return content;
}

// Four separate objects are made, so filling the text temporary never disturbs the image one. The
// none object is an ordinary content that every reader shares, so it must not be written to.
void InitGUIContentStatics()
{
    GUIContentStatics& statics = *static_cast<GUIContentStatics*>(mr::ClassOf<GUIContent>()->staticData);
    statics.s_Text = NewEmptyContent();
    statics.s_Image = NewEmptyContent();
    statics.s_TextImage = NewEmptyContent();
    statics.none = NewEmptyContent();
}

GUIContentStatics& ContentStatics()
{
    return mr::StaticsOf<GUIContent, GUIContentStatics>();
}

void GUIContentConstructor(ManagedObject* self)
{
    static_cast<GUIContent*>(self)->Construct();
}
}  // namespace

// Both texts start as empty strings, not null; the other constructors run this first and then
// overwrite fields.
void GUIContent::Construct()
{
    m_Text = mr::StringFromUtf8("");
    m_Image = nullptr;
    m_Tooltip = mr::StringFromUtf8("");
}

void GUIContent::Construct(ManagedString* text)
{
    Construct();
    // The text is stored as given, so a null argument replaces the empty string.
    m_Text = text;
}

void GUIContent::Construct(GUIContent* other)
{
    Construct();
    // Copying from null leaves an empty content instead of raising. Otherwise the references are
    // copied, so both contents share the same strings and texture.
    if (other == nullptr)
        return;
    m_Text = other->m_Text;
    m_Image = other->m_Image;
    m_Tooltip = other->m_Tooltip;
}

GUIContent* GUIContent::get_none()
{
    return ContentStatics().none;
}

// After Temp("A") and then Temp("B"), the first result reads "B" too, since both are the same
// object. The tooltip is reset so that none is left over from an earlier use.
GUIContent* GUIContent::Temp(ManagedString* text)
{
    GUIContent* temporary = ContentStatics().s_Text;
    temporary->m_Text = text;
    temporary->m_Tooltip = mr::StringFromUtf8("");
    return temporary;
}

GUIContent* GUIContent::Temp(Texture* image)
{
    GUIContent* temporary = ContentStatics().s_Image;
    temporary->m_Image = image;
    temporary->m_Tooltip = mr::StringFromUtf8("");
    return temporary;
}

void GUIContent::ClearStaticCache()
{
    GUIContentStatics& statics = ContentStatics();
    // The statics outlive the pass, so a text or texture left in them would be kept from
    // collection. The text becomes null here, unlike the empty string of a new content.
    statics.s_Text->m_Text = nullptr;
    statics.s_Text->m_Tooltip = mr::StringFromUtf8("");
    statics.s_Image->m_Image = nullptr;
    statics.s_Image->m_Tooltip = mr::StringFromUtf8("");
    statics.s_TextImage->m_Text = nullptr;
    statics.s_TextImage->m_Image = nullptr;
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIContent)
{
    typedef GUIContent C;
    typedef GUIContentStatics S;
    // Sequential layout keeps the fields in their declared order, so the order of the Field calls
    // should stay that of the C++ members.
    builder.Name("QuarnEngine", "GUIContent").Attributes(kTypeAttrPublic | kTypeAttrSerializable | kTypeAttrSequentialLayout);
    builder.Field("m_Text", &C::m_Text).Field("m_Image", &C::m_Image).Field("m_Tooltip", &C::m_Tooltip);
    builder.Statics<S>();
    builder.StaticField("s_Text", &S::s_Text);
    builder.StaticField("s_Image", &S::s_Image);
    builder.StaticField("s_TextImage", &S::s_TextImage);
    builder.StaticField("none", &S::none, kFieldAttrPublic);
    builder.StaticConstructor(&InitGUIContentStatics);
    builder.Constructor(&GUIContentConstructor);
    // The casts pick one overload of Construct, and below of Temp, since the bare name would be
    // ambiguous.
    builder.Method(".ctor", static_cast<void (C::*)(ManagedString*)>(&C::Construct), kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method(".ctor", static_cast<void (C::*)(GUIContent*)>(&C::Construct), kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("get_text", &C::get_text, kContentAccessor).Method("set_text", &C::set_text, kContentAccessor);
    builder.Method("get_image", &C::get_image, kContentAccessor).Method("set_image", &C::set_image, kContentAccessor);
    builder.Method("get_tooltip", &C::get_tooltip, kContentAccessor).Method("set_tooltip", &C::set_tooltip, kContentAccessor);
    builder.Method("Temp", static_cast<GUIContent* (*)(ManagedString*)>(&C::Temp), kInternalMethod);
    builder.Method("Temp", static_cast<GUIContent* (*)(Texture*)>(&C::Temp), kInternalMethod);
    builder.Method("ClearStaticCache", &C::ClearStaticCache, kInternalMethod);
}

namespace quarnapi
{
void AddGUIContentClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUIContent>();
}
}
