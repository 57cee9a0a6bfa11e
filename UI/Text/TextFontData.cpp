/*
 * Builds the record of a text's font settings, repairs it after a load and describes it to the
 * managed runtime. NewDefault allocates a record and runs Construct on it, the same function the
 * type definition registers as the constructor. Serialization reaches the record through a
 * two-entry callback table, whose free functions cast the object and forward to its methods. The
 * type definition ties the stored keys to the fields, and OnAfterDeserialize then brings the three
 * loaded sizes into range.
 */
#include "UI/Text/TextFontData.h"

#include <algorithm>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ScriptingAttributes.h"

namespace QuarnEngine::UI
{
namespace
{
void FontDataBeforeSerialize(ManagedObject* self)
{
    static_cast<TextFontData*>(self)->OnBeforeSerialize();
}
void FontDataAfterDeserialize(ManagedObject* self)
{
    static_cast<TextFontData*>(self)->OnAfterDeserialize();
}
const ISerializationCallbackReceiverVTable kFontDataCallbackTable = {&FontDataBeforeSerialize, &FontDataAfterDeserialize};
}  // namespace

TextFontData* TextFontData::NewDefault()
{
    TextFontData* data = mr::New<TextFontData>();
    Construct(data);
    return data;
}

void TextFontData::Construct(ManagedObject* self)
{
    TextFontData* data = static_cast<TextFontData*>(self);
    data->font = nullptr;
    data->fontSize = 14;
    data->fontStyle = 0;
    data->bestFit = ::Bool::From(false);
    data->minSize = 10;
    data->maxSize = 40;
    data->alignment = 0;
    data->alignByGeometry = ::Bool::From(false);
    data->richText = ::Bool::From(true);
    data->horizontalOverflow = 0;
    data->verticalOverflow = 0;
    data->lineSpacing = 1.0f;
}

void TextFontData::OnAfterDeserialize()
{
    // The size goes first because it bounds the other two: once it lies in 0..300, both later
    // ranges have their low end at or below their high end, which std::clamp requires. A stored
    // size 20, minimum 30 and maximum 10 become 20, 20 and 20.
    fontSize = std::clamp(fontSize, 0, kLargestFontSize);
    minSize = std::clamp(minSize, 0, fontSize);
    maxSize = std::clamp(maxSize, fontSize, kLargestFontSize);
}

void AddTextFontDataClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TextFontData>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::TextFontData)
{
    typedef QuarnEngine::UI::TextFontData D;
    typedef QuarnEngine::Serialization::FormerlySerializedAsAttribute Former;
    builder.Name("QuarnEngine.UI", "TextFontData").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Constructor(&D::Construct);
    builder.Implements<QuarnEngine::ISerializationCallbackReceiver>(&QuarnEngine::UI::kFontDataCallbackTable);
    // Stored data is matched by the key given here, not by the C++ field name. Renaming a key
    // needs the old one kept as a Former attribute, or values saved under it are no longer found.
    builder.Field("m_Font", &D::font).Attribute<QuarnEngine::SerializeField>().Attribute<Former>("font");
    builder.Field("m_FontSize", &D::fontSize).Attribute<QuarnEngine::SerializeField>().Attribute<Former>("fontSize");
    builder.Field("m_FontStyle", &D::fontStyle).Attribute<QuarnEngine::SerializeField>().Attribute<Former>("fontStyle");
    builder.Field("m_BestFit", &D::bestFit).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MinSize", &D::minSize).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MaxSize", &D::maxSize).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Alignment", &D::alignment).Attribute<QuarnEngine::SerializeField>().Attribute<Former>("alignment");
    builder.Field("m_AlignByGeometry", &D::alignByGeometry).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_RichText", &D::richText).Attribute<QuarnEngine::SerializeField>().Attribute<Former>("richText");
    builder.Field("m_HorizontalOverflow", &D::horizontalOverflow).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_VerticalOverflow", &D::verticalOverflow).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_LineSpacing", &D::lineSpacing).Attribute<QuarnEngine::SerializeField>();
    builder.Method("OnBeforeSerialize", &D::OnBeforeSerialize).Method("OnAfterDeserialize", &D::OnAfterDeserialize);
}
