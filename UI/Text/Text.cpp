/*
 * Draws a string with a font as textured quads and tells the layout system how much room the
 * string wants. Setters compare the new value with the old one and mark geometry or layout dirty;
 * the rebuild later calls back through the function tables, where OnPopulateMeshText runs the text
 * generator and copies its quads into the mesh. A second generator measures for layout. The
 * watcher keeps the texts of each font and passes on the event that the font's texture was
 * rebuilt, since the glyphs' places in it may have changed. It finds a text by its current font,
 * so a text has to be unregistered before its font changes and registered after.
 */
#include "UI/Text/Text.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Layout/LayoutRebuild.h"

namespace QuarnEngine::UI
{
const char* const Text::kDefaultFontName = "Arial.ttf";

namespace
{
// False for null and also for a script object whose engine object has been destroyed, which a
// plain null check would let through.
bool TextLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

bool IsNullOrEmpty(const ManagedString* value)
{
    return value == nullptr || value->Length() == 0;
}

ManagedString* EmptyString()
{
    return mr::StringFromUtf8("");
}

FontRebuildWatcher::Statics& WatcherStatics()
{
    return mr::StaticsOf<FontRebuildWatcher, FontRebuildWatcher::Statics>();
}

// The map is made on first use, so callers get one that is not null.
FontRebuildWatcher::TextsByFont* TextsByFont()
{
    FontRebuildWatcher::Statics& statics = WatcherStatics();
    if (statics.textsByFont == nullptr)
        statics.textsByFont = mr::New<FontRebuildWatcher::TextsByFont>();
    return statics.textsByFont;
}

// A plain static function for the event's delegate, which is made from a function pointer in
// Register.
void OnFontTextureRebuiltEntry(Font* font)
{
    FontRebuildWatcher::OnFontTextureRebuilt(font);
}

// Filled once when the program starts and shared by all texts.
const TextGraphicVTable kTextTable = Text::MakeTable();

Text* AsText(ManagedObject* self)
{
    return static_cast<Text*>(self);
}
// The entries are matched to the members of ILayoutInputVTable by position alone, so a change of
// order there needs the same change here.
const ILayoutInputVTable kTextInputTable = {
    [](ManagedObject* self) { AsText(self)->ComputeHorizontalInput(); },
    [](ManagedObject* self) { AsText(self)->ComputeVerticalInput(); },
    [](ManagedObject* self) { return AsText(self)->GetMinWidth(); },
    [](ManagedObject* self) { return AsText(self)->GetPreferredWidth(); },
    [](ManagedObject* self) { return AsText(self)->GetFlexibleWidth(); },
    [](ManagedObject* self) { return AsText(self)->GetMinHeight(); },
    [](ManagedObject* self) { return AsText(self)->GetPreferredHeight(); },
    [](ManagedObject* self) { return AsText(self)->GetFlexibleHeight(); },
    [](ManagedObject* self) { return AsText(self)->GetLayoutPriority(); },
};
}  // namespace

TextGraphicVTable Text::MakeTable()
{
    TextGraphicVTable table = {};
    // The inherited entries are copied first and the text's own are set over them. The other way
    // round, the copy would undo the overrides. Entries not named here keep the base behaviour.
    static_cast<MaskableCanvasGraphicVTable&>(table) = MaskableCanvasGraphic::MakeTable();
    table.GetPrimaryTexture = &GetPrimaryTextureText;
    table.RegenerateGeometry = &RegenerateGeometryText;
    table.OnPopulateMesh = &OnPopulateMeshText;
    table.OnEnable = &OnEnableText;
    table.OnDisable = &OnDisableText;
    table.GetText = &GetTextBase;
    table.SetText = &SetTextBase;
    return table;
}

// Sets the text's own fields before the base constructor runs, so they are not null if it reaches
// back into the text. The quad array is scratch space for four vertices that OnPopulateMeshText
// uses again for each quad.
void Text::Construct(ManagedObject* self)
{
    Text* text = static_cast<Text*>(self);
    text->fontData = TextFontData::NewDefault();
    text->text = EmptyString();
    text->quad = static_cast<ManagedArrayOf<UIVertex>*>(mr::ArrayNew(mr::ClassOf<UIVertex>(), 4));
    MaskableCanvasGraphic::Construct(self);
    text->SetUsesLegacyMeshPath(::Bool::From(false));
}

TextGenerator* Text::GetTextGenerator()
{
    if (textGenerator == nullptr)
    {
        TextGenerator* generator = mr::New<TextGenerator>();
        // The length of the text at the first call sizes the generator: a text of 5 characters
        // asks for 5, a null or empty one for the default capacity.
        const int32_t length = text != nullptr ? text->Length() : 0;
        generator->Construct(length != 0 ? length : kDefaultCapacity);
        textGenerator = generator;
    }
    return textGenerator;
}

// Measuring uses other extents than drawing. With a generator of its own, it does not replace the
// result that the drawn geometry was made from.
TextGenerator* Text::GetLayoutTextGenerator()
{
    if (layoutGenerator == nullptr)
    {
        TextGenerator* generator = mr::New<TextGenerator>();
        generator->Construct(kDefaultCapacity);
        layoutGenerator = generator;
    }
    return layoutGenerator;
}

void Text::SetFont(Font* value)
{
    if (Object::op_Equality(fontData->font, value).IsTrue())
        return;
    // Unregister looks the text up under the font it has now, so it must run before the field
    // changes, and Register after it. Otherwise the text would stay in the old font's list.
    FontRebuildWatcher::Unregister(this);
    fontData->font = value;
    FontRebuildWatcher::Register(this);
    MarkAllDirty();
}

ManagedString* Text::GetTextBase(Text* self)
{
    return self->text;
}

// Null and empty count as the same value and are stored as an empty string. Setting an equal
// string does nothing, so a script may set the same text each frame without a rebuild.
void Text::SetTextBase(Text* self, ManagedString* value)
{
    if (IsNullOrEmpty(value))
    {
        if (IsNullOrEmpty(self->text))
            return;
        self->text = EmptyString();
        self->MarkGeometryDirty();
        return;
    }
    if (mr::StringEquals(self->text, value))
        return;
    self->text = value;
    self->MarkGeometryDirty();
    self->MarkLayoutDirty();
}

// For settings that change both the look of the text and the room it needs.
void Text::MarkSettingChanged()
{
    MarkGeometryDirty();
    MarkLayoutDirty();
}

// Writes a setter that returns early when the value is unchanged, and otherwise stores it in the
// font data and marks geometry and layout dirty. Same names the comparison for the field's type.
#define QUARN_TEXT_SETTER(Setter, Type, field, Same)      \
    void Text::Setter(Type value)                         \
    {                                                     \
        if (Same(fontData->field, value))                 \
            return;                                       \
        fontData->field = value;                          \
        MarkSettingChanged();                             \
    }

namespace
{
bool SameInt(int32_t a, int32_t b)
{
    return a == b;
}
// Compares the truth of the two values through IsTrue, not their stored form.
bool SameBool(::Bool a, ::Bool b)
{
    return a.IsTrue() == b.IsTrue();
}
// An exact comparison, so even the smallest change is taken over. NaN is not equal to itself and
// marks the text dirty on each call.
bool SameFloat(float a, float b)
{
    return a == b;
}
}  // namespace

QUARN_TEXT_SETTER(SetRichText, ::Bool, richText, SameBool)
QUARN_TEXT_SETTER(SetBestFit, ::Bool, bestFit, SameBool)
QUARN_TEXT_SETTER(SetMinSize, int32_t, minSize, SameInt)
QUARN_TEXT_SETTER(SetMaxSize, int32_t, maxSize, SameInt)
QUARN_TEXT_SETTER(SetAlignment, int32_t, alignment, SameInt)
QUARN_TEXT_SETTER(SetFontSize, int32_t, fontSize, SameInt)
QUARN_TEXT_SETTER(SetHorizontalOverflow, int32_t, horizontalOverflow, SameInt)
QUARN_TEXT_SETTER(SetVerticalOverflow, int32_t, verticalOverflow, SameInt)
QUARN_TEXT_SETTER(SetLineSpacing, float, lineSpacing, SameFloat)
QUARN_TEXT_SETTER(SetFontStyle, int32_t, fontStyle, SameInt)
#undef QUARN_TEXT_SETTER

void Text::SetAlignByGeometry(::Bool value)
{
    if (SameBool(fontData->alignByGeometry, value))
        return;
    // Written out and not made by the macro because it marks only the geometry dirty, not the
    // layout.
    fontData->alignByGeometry = value;
    MarkGeometryDirty();
}

// Looks for the texture in three places: the font's material, then the material assigned to the
// text, then the base graphic. Each object is checked for being alive before it is used, as a font
// or material can be destroyed while the text still refers to it.
Texture* Text::GetPrimaryTextureText(CanvasGraphic* self)
{
    Text* text = static_cast<Text*>(self);
    Font* font = text->GetFont();
    if (TextLive(font))
    {
        Material* material = font->get_material();
        if (TextLive(material))
        {
            Texture* main = material->get_mainTexture();
            if (TextLive(main))
                return main;
        }
    }
    if (TextLive(text->assignedMaterial))
        return text->assignedMaterial->get_mainTexture();
    return CanvasGraphic::GetPrimaryTextureBase(self);
}

void Text::RegenerateGeometryText(CanvasGraphic* self)
{
    // Without a live font there is nothing to generate, so the geometry is left as it was.
    if (TextLive(static_cast<Text*>(self)->GetFont()))
        CanvasGraphic::RegenerateGeometryBase(self);
}

void Text::OnEnableText(UIComponent* self)
{
    Text* text = static_cast<Text*>(self);
    MaskableCanvasGraphic::OnEnableMaskable(self);
    // While it was disabled, the text was not in the watcher's list and heard nothing of rebuilt
    // font textures, so the result kept from before cannot be used again.
    text->GetTextGenerator()->Invalidate();
    FontRebuildWatcher::Register(text);
}

void Text::OnDisableText(UIComponent* self)
{
    // Undone in the reverse order of OnEnableText.
    FontRebuildWatcher::Unregister(static_cast<Text*>(self));
    MaskableCanvasGraphic::OnDisableMaskable(self);
}

void Text::UseDefaultFont()
{
    SetFont(Resources::GetBuiltinResource<Font>(mr::StringFromUtf8(kDefaultFontName)));
}

// Collects what the generator needs for one run. The extents are the caller's: the rectangle's
// size for drawing, zero in the open direction for measuring. A missing rect transform raises a
// managed exception through CheckNull.
TextGenerationSettings Text::BuildGenerationSettings(Vector2 extents)
{
    TextGenerationSettings settings{};
    settings.generationExtents = extents;
    Font* font = GetFont();
    // Only a dynamic font can make glyphs at a requested size. For any other font, the three sizes
    // stay at the zero they were initialized with, and the size is handled by GetPixelsPerUnit.
    if (TextLive(font) && font->get_dynamic().IsTrue())
    {
        settings.fontSize = fontData->fontSize;
        settings.resizeTextMinSize = fontData->minSize;
        settings.resizeTextMaxSize = fontData->maxSize;
    }
    settings.textAnchor = fontData->alignment;
    settings.alignByGeometry = fontData->alignByGeometry;
    settings.scaleFactor = GetPixelsPerUnit();
    settings.color = GetColour();
    settings.font = font;
    settings.pivot = mr::CheckNull(GetRectTransform())->get_pivot();
    settings.richText = fontData->richText;
    settings.lineSpacing = fontData->lineSpacing;
    settings.fontStyle = fontData->fontStyle;
    settings.resizeTextForBestFit = fontData->bestFit;
    settings.updateBounds = ::Bool::From(false);
    settings.horizontalOverflow = fontData->horizontalOverflow;
    settings.verticalOverflow = fontData->verticalOverflow;
    return settings;
}

// Anchors count by rows from the top left, three to a row, and become a point in the unit square
// with y pointing up. Anchor 5 is the right end of the middle row, (1, 0.5). A value outside 0 to
// 8 gives the lower-left corner.
Vector2 Text::AnchorPivot(int32_t anchor)
{
    switch (anchor)
    {
    case 0: return Vector2(0.0f, 1.0f);
    case 1: return Vector2(0.5f, 1.0f);
    case 2: return Vector2(1.0f, 1.0f);
    case 3: return Vector2(0.0f, 0.5f);
    case 4: return Vector2(0.5f, 0.5f);
    case 5: return Vector2(1.0f, 0.5f);
    case 6: return Vector2(0.0f, 0.0f);
    case 7: return Vector2(0.5f, 0.0f);
    case 8: return Vector2(1.0f, 0.0f);
    default: return Vector2(0.0f, 0.0f);
    }
}

// The number of generated pixels per unit of the canvas. Generated positions and sizes are divided
// by it.
float Text::GetPixelsPerUnit()
{
    Canvas* canvas = GetCanvas();
    if (!TextLive(canvas))
        return 1.0f;
    Font* font = GetFont();
    // A dynamic font is generated at the canvas's scale so that it stays sharp. A text without a
    // live font is treated the same way.
    if (!TextLive(font) || font->get_dynamic().IsTrue())
        return canvas->get_scaleFactor();
    const int32_t own = font->get_fontSize();
    // Without two positive sizes there is no ratio to form; the check also keeps the division
    // below from dividing by zero.
    if (fontData->fontSize <= 0 || own <= 0)
        return 1.0f;
    // Scales a font of fixed size to the size asked for. A font made at 16 and shown at 32 gives
    // 0.5, so each generated length is doubled.
    return static_cast<float>(own) / static_cast<float>(fontData->fontSize);
}

void Text::RefreshLayoutNow()
{
    LayoutRebuildEntry::ForceRebuildImmediate(GetRectTransform());
}

// Called by the watcher when the texture of this text's font has been rebuilt. The kept result is
// thrown away even if the text is inactive, so it is not used when the text comes back.
void Text::HandleFontRebuild()
{
    if (!TextLive(this))
    {
        FontRebuildWatcher::Unregister(this);
        return;
    }
    // Set while this text fills its own mesh. Generating glyphs can itself cause the rebuild, and
    // answering it then would start the generation again from inside itself.
    if (ignoreFontRebuild.IsTrue())
        return;
    GetTextGenerator()->Invalidate();
    if (!IsActiveAndEnabled().IsTrue())
        return;
    // During a running pass, the geometry is made again at once, not marked for a later rebuild,
    // so this frame does not draw with old texture coordinates. Outside a pass, marking is enough.
    if (CanvasRebuildQueue::IsRunningGraphicPass().IsTrue() || CanvasRebuildQueue::IsRunningLayoutPass().IsTrue())
        RegenerateGeometry();
    else
        MarkAllDirty();
}

// Generates the string for the rectangle's size and copies the result into the mesh, scaled from
// pixels to canvas units and moved so that the anchor point falls on a whole pixel.
void Text::OnPopulateMeshText(CanvasGraphic* self, VertexHelper* builder)
{
    Text* text = static_cast<Text*>(self);
    if (!TextLive(text->GetFont()))
        return;
    text->ignoreFontRebuild = ::Bool::From(true);
    RectTransform* rectTransform = mr::CheckNull(text->GetRectTransform());
    const Rect extents = rectTransform->get_rect();
    const TextGenerationSettings settings =
        text->BuildGenerationSettings(Vector2(extents.GetWidth(), extents.GetHeight()));
    TextGenerator* generator = text->GetTextGenerator();
    generator->Populate(text->GetText(), settings);

    const Rect rect = rectTransform->get_rect();
    const Vector2 pivot = AnchorPivot(text->fontData->alignment);
    const float xMin = rect.GetX();
    const float yMin = rect.GetY();
    // The point of the rectangle that the text is aligned to. For a rectangle from x -50 with
    // width 101 and a centred anchor, x is -50 + 0.5 * 101 = 0.5; if that snaps to 1, all vertices
    // move right by 0.5.
    const Vector2 ref(Mathf::Lerp(xMin, xMin + rect.GetWidth(), pivot.x), Mathf::Lerp(yMin, yMin + rect.GetHeight(), pivot.y));
    const Vector2 snapped = text->SnapPointToPixels(ref);
    const Vector2 roundingOffset(snapped.x - ref.x, snapped.y - ref.y);
    // Compares the squared length, so a shift shorter than about 0.00001 units counts as none.
    const bool offset = roundingOffset.x * roundingOffset.x + roundingOffset.y * roundingOffset.y >= 9.99999944e-11f;

    System::Collections::Generic::List<UIVertex>* vertices = generator->get_verts();
    const float unitsPerPixel = 1.0f / text->GetPixelsPerUnit();
    // The generator's last four vertices are left out. Of 12 vertices, 8 are copied and make two
    // quads; with four or fewer, the count is not positive and the mesh stays empty.
    const int32_t count = vertices->get_Count() - 4;
    builder->Reset();
    UIVertex* quad = text->quad->Data();
    for (int32_t i = 0; i < count; ++i)
    {
        // The vertex's place within its quad, 0 to 3. The quad is appended when place 3 is filled,
        // so only full quads reach the mesh.
        const int32_t slot = i & 3;
        // Works on a copy, so the generator's own vertices stay in pixels and can be used again.
        quad[slot] = vertices->items->Data()[i];
        quad[slot].position.x *= unitsPerPixel;
        quad[slot].position.y *= unitsPerPixel;
        quad[slot].position.z *= unitsPerPixel;
        if (offset)
        {
            quad[slot].position.x += roundingOffset.x;
            quad[slot].position.y += roundingOffset.y;
        }
        // The same array is filled again for the next quad, so the builder has to take the values
        // out during this call.
        if (slot == 3)
            builder->AppendQuad(text->quad);
    }
    text->ignoreFontRebuild = ::Bool::From(false);
}

// Measured with zero extents, as the wanted width does not depend on the present rectangle. The
// result is in pixels and is divided back into units: 200 pixels at a scale of 2 are 100 units.
float Text::GetPreferredWidth()
{
    const TextGenerationSettings settings = BuildGenerationSettings(Vector2(0.0f, 0.0f));
    return GetLayoutTextGenerator()->GetPreferredWidth(text, settings) / GetPixelsPerUnit();
}

float Text::GetPreferredHeight()
{
    // The height depends on where the lines wrap, so the present width goes in. Layout therefore
    // has to set the width before it asks for the height.
    const Rect rect = mr::CheckNull(GetRectTransform())->get_rect();
    const TextGenerationSettings settings = BuildGenerationSettings(Vector2(rect.GetWidth(), 0.0f));
    return GetLayoutTextGenerator()->GetPreferredHeight(text, settings) / GetPixelsPerUnit();
}

// --- The watcher ---

void FontRebuildWatcher::Register(Text* text)
{
    // A text without a live font is not tracked. SetFont registers it once it gets one.
    Font* font = text->GetFont();
    if (!TextLive(font))
        return;
    // The name is qualified because inside this class TextsByFont alone means the map's type, not
    // the function.
    TextsByFont* map = ::QuarnEngine::UI::TextsByFont();
    TextList* texts = nullptr;
    if (!map->TryGetValue(font, texts).IsTrue())
    {
        // The first tracked font subscribes to the font event. The check has to come before the
        // new list is added, since the count is no longer zero after that.
        if (map->get_Count() == 0)
        {
            Statics& statics = WatcherStatics();
            // The delegate is made once and kept, so that Unregister removes the same one that was
            // added.
            if (statics.handler == nullptr)
                statics.handler = mr::DelegateFromStatic<FontTextureRebuiltHandler>(&OnFontTextureRebuiltEntry);
            Font::add_textureRebuilt(statics.handler);
        }
        texts = mr::New<TextList>();
        map->Add(font, texts);
    }
    // Enabling and a change of font can both register a text; the check keeps it in the list once,
    // so it handles each event once.
    if (!texts->Contains(text).IsTrue())
        texts->Add(text);
}

void FontRebuildWatcher::Unregister(Text* text)
{
    Font* font = text->GetFont();
    if (!TextLive(font))
        return;
    TextsByFont* map = ::QuarnEngine::UI::TextsByFont();
    TextList* texts = nullptr;
    if (!map->TryGetValue(font, texts).IsTrue())
        return;
    texts->Remove(text);
    // The font's entry goes with its last text, and the subscription with the last font, so the
    // static event holds no handler while no text is tracked.
    if (texts->get_Count() != 0)
        return;
    map->Remove(font);
    if (map->get_Count() == 0)
        Font::remove_textureRebuilt(WatcherStatics().handler);
}

void FontRebuildWatcher::OnFontTextureRebuilt(Font* font)
{
    TextList* texts = nullptr;
    if (font == nullptr || !::QuarnEngine::UI::TextsByFont()->TryGetValue(font, texts).IsTrue())
        return;
    // A copy: a text may leave the list while it handles the event.
    ManagedArrayOf<Text*>* snapshot = texts->ToArray();
    // An exception from one text is reported with that text as its context, and the loop goes on,
    // so the remaining texts still hear of the rebuild.
    for (int32_t i = 0; i < snapshot->length; ++i)
    {
        Text* text = snapshot->Data()[i];
        try
        {
            text->HandleFontRebuild();
        }
        catch (const mr::RaisedException& raised)
        {
            ScriptDebug::ReportExceptionWithContext(static_cast<System::Exception*>(raised.Exception()), text);
        }
    }
}

int32_t FontRebuildWatcher::TrackedFontCount()
{
    return ::QuarnEngine::UI::TextsByFont()->get_Count();
}

// Returns 0 for null and for a font that no text is registered with.
int32_t FontRebuildWatcher::TextCount(Font* font)
{
    TextList* texts = nullptr;
    if (font == nullptr || !::QuarnEngine::UI::TextsByFont()->TryGetValue(font, texts).IsTrue())
        return 0;
    return texts->get_Count();
}

bool FontRebuildWatcher::IsSubscribed()
{
    FontTextureRebuiltHandler* handler = WatcherStatics().handler;
    FontTextureRebuiltHandler* event = mr::StaticsOf<Font, Font::Statics>().textureRebuilt;
    if (handler == nullptr || event == nullptr)
        return false;
    // The event is one delegate that may hold several handlers, so its parts are compared one by
    // one with the watcher's own.
    for (int32_t i = 0; i < mr::DelegateGetPartCount(event); ++i)
        if (mr::DelegateEquals(mr::DelegateGetPart(event, i), handler))
            return true;
    return false;
}

// Adds the classes of this component to the UI assembly, together with the list and map types that
// the watcher creates.
void AddTextClasses(mr::AssemblyBuilder& assembly)
{
    AddTextFontDataClasses(assembly);
    assembly.Add<Text>();
    assembly.Add<System::Collections::Generic::List<Text*>>();
    assembly.Add<FontRebuildWatcher::TextsByFont>();
    assembly.Add<FontRebuildWatcher>();
}

const TextGraphicVTable* TextGraphicTable()
{
    return &kTextTable;
}

const ILayoutInputVTable* TextInputTable()
{
    return &kTextInputTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Text)
{
    typedef QuarnEngine::UI::Text T;
    typedef QuarnEngine::UI::TextGraphicVTable V;
    builder.Name("QuarnEngine.UI", "Text").Base<QuarnEngine::UI::MaskableCanvasGraphic>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Text", 10);
    builder.VTable(QuarnEngine::UI::TextGraphicTable());
    builder.Implements<QuarnEngine::UI::ILayoutInput>(QuarnEngine::UI::TextInputTable());
    builder.Constructor(&T::Construct);
    // Only the font data and the string carry SerializeField. The generators, the rebuild flag and
    // the scratch quad are registered without it.
    builder.Field("m_FontData", &T::fontData).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Text", &T::text).Attribute<QuarnEngine::SerializeField>();
    builder.Field("textGenerator", &T::textGenerator).Field("layoutGenerator", &T::layoutGenerator);
    builder.Field("ignoreFontRebuild", &T::ignoreFontRebuild).Field("quad", &T::quad);
    // GetText and SetText go through the function table, so a derived class can replace them;
    // OnPopulateMeshText reads the string through GetText for this reason.
    builder.Virtual("GetText", &V::GetText).Virtual("SetText", &V::SetText);
    builder.Method("GetTextGenerator", &T::GetTextGenerator).Method("GetLayoutTextGenerator", &T::GetLayoutTextGenerator);
    builder.Method("GetFont", &T::GetFont).Method("SetFont", &T::SetFont);
    builder.Method("GetRichText", &T::GetRichText).Method("SetRichText", &T::SetRichText);
    builder.Method("GetBestFit", &T::GetBestFit).Method("SetBestFit", &T::SetBestFit);
    builder.Method("GetMinSize", &T::GetMinSize).Method("SetMinSize", &T::SetMinSize);
    builder.Method("GetMaxSize", &T::GetMaxSize).Method("SetMaxSize", &T::SetMaxSize);
    builder.Method("GetAlignment", &T::GetAlignment).Method("SetAlignment", &T::SetAlignment);
    builder.Method("GetAlignByGeometry", &T::GetAlignByGeometry).Method("SetAlignByGeometry", &T::SetAlignByGeometry);
    builder.Method("GetFontSize", &T::GetFontSize).Method("SetFontSize", &T::SetFontSize);
    builder.Method("GetHorizontalOverflow", &T::GetHorizontalOverflow).Method("SetHorizontalOverflow", &T::SetHorizontalOverflow);
    builder.Method("GetVerticalOverflow", &T::GetVerticalOverflow).Method("SetVerticalOverflow", &T::SetVerticalOverflow);
    builder.Method("GetLineSpacing", &T::GetLineSpacing).Method("SetLineSpacing", &T::SetLineSpacing);
    builder.Method("GetFontStyle", &T::GetFontStyle).Method("SetFontStyle", &T::SetFontStyle);
    builder.Method("GetPixelsPerUnit", &T::GetPixelsPerUnit).Method("HandleFontRebuild", &T::HandleFontRebuild);
    builder.Method("RefreshLayoutNow", &T::RefreshLayoutNow);
    builder.Method("UseDefaultFont", &T::UseDefaultFont).Method("BuildGenerationSettings", &T::BuildGenerationSettings);
    builder.Method("AnchorPivot", &T::AnchorPivot);
    builder.Method("ComputeHorizontalInput", &T::ComputeHorizontalInput).Method("ComputeVerticalInput", &T::ComputeVerticalInput);
    builder.Method("GetMinWidth", &T::GetMinWidth).Method("GetPreferredWidth", &T::GetPreferredWidth);
    builder.Method("GetFlexibleWidth", &T::GetFlexibleWidth).Method("GetMinHeight", &T::GetMinHeight);
    builder.Method("GetPreferredHeight", &T::GetPreferredHeight).Method("GetFlexibleHeight", &T::GetFlexibleHeight);
    builder.Method("GetLayoutPriority", &T::GetLayoutPriority);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::FontRebuildWatcher)
{
    typedef QuarnEngine::UI::FontRebuildWatcher W;
    // Abstract and sealed together are how the managed runtime describes a static class: it can be
    // neither created nor derived from. Its state is the two static fields below.
    builder.Name("QuarnEngine.UI", "FontRebuildWatcher").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Statics<W::Statics>();
    builder.StaticField("textsByFont", &W::Statics::textsByFont).StaticField("handler", &W::Statics::handler);
    builder.Method("Register", &W::Register).Method("Unregister", &W::Unregister);
    builder.Method("OnFontTextureRebuilt", &W::OnFontTextureRebuilt);
}
