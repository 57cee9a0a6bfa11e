/*
 * Fonts, GUI text and the text generator are bound to the engine here, with the generator's
 * caching done on this side. TextGenerator is constructed with three lists and native set-up, then
 * Populate lays out a text, and the accessors fetch vertices, characters and lines only when first
 * asked for. Populate skips the native work when text and settings match the last call, so the
 * last string, the last settings and the cached flags must change together. Settings that a font
 * cannot honour are dropped, with a warning, before the native call. The rest describes the types
 * to the managed runtime and lists them for an assembly.
 */
#include "ScriptingAPI/ManagedText.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/StaticEvent.h"

using namespace QuarnEngine;

namespace
{
typedef Material* FontMaterialCall(Font* self);
typedef Bool FontHasCharacterCall(Font* self, char16_t c);
typedef Bool FontBoolCall(Font* self);
typedef int32_t FontIntCall(Font* self);
typedef Material* GUITextMaterialCall(GUIText* self);
typedef void GeneratorVoidCall(TextGenerator* self);
typedef int32_t GeneratorIntCall(TextGenerator* self);
typedef void GeneratorRectCall(TextGenerator* self, Rect* value);
// One shape serves the vertex, character and line calls, since the list is passed as a plain
// object.
typedef void GeneratorListCall(TextGenerator* self, ManagedObject* list);
// Several neighbours share a type, so a swapped pair would compile unnoticed. Note that minSize
// and maxSize come before the overflow modes, and vertical comes before horizontal.
typedef Bool GeneratorPopulateCall(TextGenerator* self, ManagedString* text, Font* font, Color* color, int32_t fontSize,
                                   float scaleFactor, float lineSpacing, int32_t style, Bool richText, Bool bestFit,
                                   int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                                   int32_t horizontalOverflow, Bool updateBounds, int32_t anchor, float extentsX,
                                   float extentsY, float pivotX, float pivotY, Bool generateOutOfBounds,
                                   Bool alignByGeometry);

// Counted in characters: Construct derives 204 vertices and 51 character entries from it.
const int32_t kDefaultInitialCapacity = 50;
const int32_t kInitialLineCapacity = 20;

// Uses Object's own conversion to Bool instead of comparing the pointer with null, so the engine's
// notion of a live object decides.
bool IsAlive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// Gives the class builder a function over a plain ManagedObject. The cast is unchecked and relies
// on the runtime passing a TextGenerator.
void TextGeneratorConstructEntry(ManagedObject* self)
{
    static_cast<TextGenerator*>(self)->Construct();
}

// Makes a list whose backing array already has room for capacity elements. Only items is set here;
// the capacity is room to fill, not a number of entries.
template<class T>
System::Collections::Generic::List<T>* NewList(int32_t capacity)
{
    auto* list = mr::New<System::Collections::Generic::List<T>>();
    list->items = static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), capacity));
    return list;
}

// "<what> are only supported for dynamic fonts (font '<name>')." for a live
// font, with the font as context.
void WarnNotDynamic(Font* font, const char* what)
{
    // A missing font has no name to report, so nothing is logged and the caller just goes on to
    // drop the setting.
    if (!IsAlive(font))
        return;
    std::string message = what;
    message += " are only supported for dynamic fonts (font '";
    message += mr::StringToUtf8(font->get_name());
    message += "').";
    // With "Best fit sizes" and a font named Title the text reads: Best fit sizes are only
    // supported for dynamic fonts (font 'Title').
    ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(message.c_str()), font);
}
}  // namespace

// --- Font ---

void Font::add_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    // The delegate is kept in Font's statics, not in a font, so one subscription covers all fonts
    // and the handler learns which one from its argument.
    quarnapi::AddToEvent(mr::StaticsOf<Font, Statics>().textureRebuilt, handler);
}

void Font::remove_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    quarnapi::RemoveFromEvent(mr::StaticsOf<Font, Statics>().textureRebuilt, handler);
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // Shared subscribers run first, and a null field means that there are none. If one of them
    // raises, the font's own callback below is not reached.
    if (FontTextureRebuiltHandler* handlers = mr::StaticsOf<Font, Statics>().textureRebuilt)
        handlers->Invoke(font);
    // The font is dereferenced only here, after the shared handlers, so its null check belongs at
    // this point. The callback is optional and takes no argument, since it belongs to this one
    // font.
    if (FontTextureRebuildCallback* own = mr::CheckNull(font)->textureRebuildCallback)
        own->Invoke();
}

Material* Font::get_material()
{
    return quarnapi::InternalCall<"QuarnEngine.Font::get_material()", FontMaterialCall>()(this);
}

Bool Font::HasCharacter(char16_t c)
{
    // Takes one UTF-16 code unit, so a character that needs a surrogate pair cannot be asked about
    // in a single call.
    return quarnapi::InternalCall<"QuarnEngine.Font::HasCharacter(System.Char)", FontHasCharacterCall>()(this, c);
}

Bool Font::get_dynamic()
{
    // ValidatedSettings depends on this answer to decide whether size, style and best fit may be
    // kept.
    return quarnapi::InternalCall<"QuarnEngine.Font::get_dynamic()", FontBoolCall>()(this);
}

int32_t Font::get_fontSize()
{
    return quarnapi::InternalCall<"QuarnEngine.Font::get_fontSize()", FontIntCall>()(this);
}

Material* GUIText::get_material()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIText::get_material()", GUITextMaterialCall>()(this);
}

// --- TextGenerationSettings ---

Bool TextGenerationSettings::CompareColors(Color left, Color right)
{
    // All four channels, alpha included, must be nearly equal; the tolerance is that of
    // Mathf::NearlyEqual. The first channel that differs ends the test.
    return Bool::From(Mathf::NearlyEqual(left.r, right.r).IsTrue() && Mathf::NearlyEqual(left.g, right.g).IsTrue() &&
                      Mathf::NearlyEqual(left.b, right.b).IsTrue() && Mathf::NearlyEqual(left.a, right.a).IsTrue());
}

Bool TextGenerationSettings::CompareVector2(Vector2 left, Vector2 right)
{
    return Bool::From(Mathf::NearlyEqual(left.x, right.x).IsTrue() && Mathf::NearlyEqual(left.y, right.y).IsTrue());
}

Bool TextGenerationSettings::Equals(TextGenerationSettings other)
{
    // Populate uses this to decide whether it may reuse its last result. Floats, colours and
    // vectors are compared with a tolerance, integers exactly, flags by their truth value, and the
    // font through Object's equality operator instead of by raw pointer. A tiny change in
    // scaleFactor can therefore count as no change.
    const bool equal =
        CompareColors(color, other.color).IsTrue() && fontSize == other.fontSize &&
        Mathf::NearlyEqual(scaleFactor, other.scaleFactor).IsTrue() && resizeTextMinSize == other.resizeTextMinSize &&
        resizeTextMaxSize == other.resizeTextMaxSize && Mathf::NearlyEqual(lineSpacing, other.lineSpacing).IsTrue() &&
        fontStyle == other.fontStyle && textAnchor == other.textAnchor && richText.IsTrue() == other.richText.IsTrue() &&
        alignByGeometry.IsTrue() == other.alignByGeometry.IsTrue() &&
        resizeTextForBestFit.IsTrue() == other.resizeTextForBestFit.IsTrue() &&
        updateBounds.IsTrue() == other.updateBounds.IsTrue() && horizontalOverflow == other.horizontalOverflow &&
        verticalOverflow == other.verticalOverflow && CompareVector2(generationExtents, other.generationExtents).IsTrue() &&
        CompareVector2(pivot, other.pivot).IsTrue() && Object::op_Equality(font, other.font).IsTrue();
    return Bool::From(equal);
}

// --- TextGenerator ---

void TextGenerator::Construct()
{
    Construct(kDefaultInitialCapacity);
}

void TextGenerator::Construct(int32_t initialCapacity)
{
    // Four vertices per character, with one character's worth to spare: a capacity of 50 gives (50
    // + 1) * 4 = 204 vertices and 51 characters.
    m_Verts = NewList<UIVertex>((initialCapacity + 1) * 4);
    m_Characters = NewList<UICharInfo>(initialCapacity + 1);
    // The line list starts at a fixed size, whatever capacity was asked for.
    m_Lines = NewList<UILineInfo>(kInitialLineCapacity);
    // Native set-up comes last, so an allocation that raises above does so before Init has been
    // called.
    Init();
}

void TextGenerator::Dispose()
{
    // Reached both from scripts and from TextGeneratorFinalize.
    Dispose_cpp();
}

void TextGenerator::Invalidate()
{
    // Clears only the flag that Populate tests, which forces the next Populate to lay the text out
    // again even if nothing changed. The lists and their cached flags stay, so get_verts keeps
    // returning the old result until then.
    m_HasGenerated = Bool::From(false);
}

// Returns settings that the font can honour. The parameter is a copy, so the edits below do not
// reach the caller's version.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    // Only a live, dynamic font keeps everything. A null, destroyed or non-dynamic font falls
    // through to the checks below.
    if (IsAlive(settings.font) && settings.font->get_dynamic().IsTrue())
        return settings;
    // Zero in both fields means that no override was asked for, so there is no warning. A size of
    // 24 with style 0 gives one warning and sets both to 0.
    if (settings.fontSize != 0 || settings.fontStyle != 0)
    {
        WarnNotDynamic(settings.font, "Font size and style overrides");
        settings.fontSize = 0;
        settings.fontStyle = 0;
    }
    // Tested apart from size and style, so one call can give both warnings.
    if (settings.resizeTextForBestFit.IsTrue())
    {
        WarnNotDynamic(settings.font, "Best fit sizes");
        settings.resizeTextForBestFit = Bool::From(false);
    }
    return settings;
}

Bool TextGenerator::Populate(ManagedString* text, TextGenerationSettings settings)
{
    // A hit needs an earlier layout that was not invalidated, equal text and equal settings. It
    // returns the stored result even when that was false, so a failed layout is not retried for
    // the same input.
    if (m_HasGenerated.IsTrue() && mr::StringEquals(text, m_LastString) && settings.Equals(m_LastSettings).IsTrue())
        return m_LastValid;
    m_LastString = text;
    m_HasGenerated = Bool::From(true);
    // The three lists still hold the previous text's data. Clearing these flags makes each
    // accessor fetch again when it is next used.
    m_CachedVerts = Bool::From(false);
    m_CachedCharacters = Bool::From(false);
    m_CachedLines = Bool::From(false);
    // The settings are stored as the caller gave them, not as validated. With a non-dynamic font
    // and size 24, storing the validated 0 would make the next identical call look different, and
    // it would lay out and warn again.
    m_LastSettings = settings;

    // Runs only on a cache miss, so repeating the same request does not repeat the warnings.
    TextGenerationSettings valid = ValidatedSettings(settings);
    // The vectors are split into separate floats, and the arguments follow the order of the native
    // signature, not that of the settings' fields.
    m_LastValid = INTERNAL_CALL_Populate_Internal_cpp(
        this, text, valid.font, valid.color, valid.fontSize, valid.scaleFactor, valid.lineSpacing, valid.fontStyle,
        valid.richText, valid.resizeTextForBestFit, valid.resizeTextMinSize, valid.resizeTextMaxSize,
        valid.verticalOverflow, valid.horizontalOverflow, valid.updateBounds, valid.textAnchor,
        valid.generationExtents.x, valid.generationExtents.y, valid.pivot.x, valid.pivot.y, valid.generateOutOfBounds,
        valid.alignByGeometry);
    return m_LastValid;
}

float TextGenerator::GetPreferredWidth(ManagedString* text, TextGenerationSettings settings)
{
    // These changes are made to a by-value copy. updateBounds is switched on because the width is
    // read from the extents afterwards.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = Bool::From(true);
    // Measuring is a real Populate: it replaces the last string and settings, so get_verts
    // afterwards gives the measured layout. Alternating between measuring and drawing with
    // different settings misses the cache each time.
    Populate(text, settings);
    return get_rectExtents().m_Width;
}

float TextGenerator::GetPreferredHeight(ManagedString* text, TextGenerationSettings settings)
{
    // Unlike in GetPreferredWidth, horizontalOverflow is left as the caller set it, so the height
    // is measured under the caller's own horizontal mode.
    settings.verticalOverflow = 1;
    settings.updateBounds = Bool::From(true);
    Populate(text, settings);
    return get_rectExtents().m_Height;
}

TextGenerator::List<UIVertex>* TextGenerator::get_verts()
{
    // Fetched at most once per layout. The same list object is refilled and returned each time, so
    // a caller that keeps it will see its contents change after a later Populate and get_verts.
    if (!m_CachedVerts.IsTrue())
    {
        GetVerticesInternal(m_Verts);
        m_CachedVerts = Bool::From(true);
    }
    return m_Verts;
}

TextGenerator::List<UICharInfo>* TextGenerator::get_characters()
{
    // Has its own flag, so asking for characters does not cause vertices or lines to be fetched.
    if (!m_CachedCharacters.IsTrue())
    {
        GetCharactersInternal(m_Characters);
        m_CachedCharacters = Bool::From(true);
    }
    return m_Characters;
}

TextGenerator::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines.IsTrue())
    {
        // Fills the existing list in place, and the flag is set only after the call, so if it
        // raises the next access tries again.
        GetLinesInternal(m_Lines);
        m_CachedLines = Bool::From(true);
    }
    return m_Lines;
}

void TextGenerator::GetVertices(List<UIVertex>* vertices)
{
    // Fills the caller's list on every call and touches neither m_Verts nor its flag.
    // GetCharacters and GetLines do the same for their kinds.
    GetVerticesInternal(vertices);
}

void TextGenerator::GetCharacters(List<UICharInfo>* characters)
{
    GetCharactersInternal(characters);
}

void TextGenerator::GetLines(List<UILineInfo>* lines)
{
    GetLinesInternal(lines);
}

Rect TextGenerator::get_rectExtents()
{
    return quarnapi::GetThroughAddress(this, &TextGenerator::INTERNAL_get_rectExtents);
}

int32_t TextGenerator::get_characterCountVisible()
{
    // The null test guards the read of length. For a null or empty text the answer is 0 without a
    // native call.
    if (m_LastString == nullptr || m_LastString->length == 0)
        return 0;
    // Four vertices make a character, and one further group of four is not counted: 44 vertices
    // give (44 - 4) / 4 = 10. With no vertices the division gives -1, which Max turns into 0.
    const int32_t fromVertices = Mathf::Max(0, (get_vertexCount() - 4) / 4);
    // The text's length is the upper limit: with 44 vertices and a string of 8 characters the
    // result is 8, not 10.
    return Mathf::Min(m_LastString->length, fromVertices);
}

// --- Internal calls ---

void TextGenerator::Init()
{
    quarnapi::InternalCall<"QuarnEngine.TextGenerator::Init()", GeneratorVoidCall>()(this);
}

void TextGenerator::Dispose_cpp()
{
    quarnapi::InternalCall<"QuarnEngine.TextGenerator::Dispose_cpp()", GeneratorVoidCall>()(this);
}

Bool TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(TextGenerator* self, ManagedString* text, Font* font,
                                                        Color& color, int32_t fontSize, float scaleFactor,
                                                        float lineSpacing, int32_t style, Bool richText,
                                                        Bool resizeTextForBestFit, int32_t resizeTextMinSize,
                                                        int32_t resizeTextMaxSize, int32_t verticalOverflow,
                                                        int32_t horizontalOverflow, Bool updateBounds, int32_t anchor,
                                                        float extentsX, float extentsY, float pivotX, float pivotY,
                                                        Bool generateOutOfBounds, Bool alignByGeometry)
{
    // The native side receives the address of this copy, so anything it writes there stays out of
    // the caller's colour.
    Color copy = color;
    // The key lists 22 parameter types, beginning with the generator itself because the managed
    // method is static. The types must follow GeneratorPopulateCall one for one, and the joined
    // literals may contain no spaces.
    return quarnapi::InternalCall<
        "QuarnEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(QuarnEngine.TextGenerator,System.String,"
        "QuarnEngine.Font,QuarnEngine.Color&,System.Int32,System.Single,System.Single,System.Int32,System.Boolean,"
        "System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,System.Int32,"
        "System.Single,System.Single,System.Single,System.Single,System.Boolean,System.Boolean)",
        GeneratorPopulateCall>()(self, text, font, &copy, fontSize, scaleFactor, lineSpacing, style, richText,
                                 resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverflow,
                                 horizontalOverflow, updateBounds, anchor, extentsX, extentsY, pivotX, pivotY,
                                 generateOutOfBounds, alignByGeometry);
}

void TextGenerator::INTERNAL_get_rectExtents(Rect& value)
{
    quarnapi::InternalCall<"QuarnEngine.TextGenerator::INTERNAL_get_rectExtents(QuarnEngine.Rect&)", GeneratorRectCall>()(
        this, &value);
}

int32_t TextGenerator::get_vertexCount()
{
    // Counts vertices, not characters; get_characterCountVisible derives its number from this.
    return quarnapi::InternalCall<"QuarnEngine.TextGenerator::get_vertexCount()", GeneratorIntCall>()(this);
}

int32_t TextGenerator::get_characterCount()
{
    return quarnapi::InternalCall<"QuarnEngine.TextGenerator::get_characterCount()", GeneratorIntCall>()(this);
}

int32_t TextGenerator::get_lineCount()
{
    return quarnapi::InternalCall<"QuarnEngine.TextGenerator::get_lineCount()", GeneratorIntCall>()(this);
}

void TextGenerator::GetVerticesInternal(ManagedObject* vertices)
{
    // The signature says only System.Object, so the list's element type is not part of the call.
    // The typed parameters of GetVertices and of m_Verts are what ensure a list of UIVertex.
    quarnapi::InternalCall<"QuarnEngine.TextGenerator::GetVerticesInternal(System.Object)", GeneratorListCall>()(
        this, vertices);
}

void TextGenerator::GetCharactersInternal(ManagedObject* characters)
{
    quarnapi::InternalCall<"QuarnEngine.TextGenerator::GetCharactersInternal(System.Object)", GeneratorListCall>()(
        this, characters);
}

void TextGenerator::GetLinesInternal(ManagedObject* lines)
{
    // Expects a list of UILineInfo, as GetLines and get_lines pass it.
    quarnapi::InternalCall<"QuarnEngine.TextGenerator::GetLinesInternal(System.Object)", GeneratorListCall>()(this,
                                                                                                               lines);
}

namespace quarnapi
{
// Creates a generator for native callers. Construct is called explicitly after the allocation,
// because it is what supplies the lists and the native set-up.
TextGenerator* NewTextGenerator()
{
    TextGenerator* generator = mr::New<TextGenerator>();
    generator->Construct();
    return generator;
}

void TextGeneratorFinalize(ManagedObject* self)
{
    // Works like a managed try/finally: an exception from Dispose is held here until the base
    // finalizer has run.
    ManagedObject* raised = nullptr;
    try
    {
        static_cast<TextGenerator*>(self)->Dispose();
    }
    catch (const mr::RaisedException& exception)
    {
        // Only managed exceptions are held back; another C++ exception type would leave at once
        // and skip the base finalizer.
        raised = exception.Exception();
    }
    // Either the base class or its finalizer may be null, and then there is nothing more to run.
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    // Raised again only now, so the failure still reaches whoever ran the finalizer.
    if (raised != nullptr)
        mr::Raise(raised);
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::FontTextureRebuildCallback)
{
    mr::DescribeDelegate(builder, "", "FontTextureRebuildCallback");
    // Belongs inside Font, unlike FontTextureRebuiltHandler, which stands on its own in the
    // namespace.
    builder.NestedIn<QuarnEngine::Font>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::FontTextureRebuiltHandler)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "FontTextureRebuiltHandler");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Font)
{
    typedef QuarnEngine::Font F;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Font").Base<Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("textureRebuildCallback", &F::textureRebuildCallback, kFieldAttrPrivate);
    // Declares the struct that holds Font's static fields; the event field on the next line is a
    // member of that struct, not of a Font.
    builder.Statics<F::Statics>();
    builder.StaticField("textureRebuilt", &F::Statics::textureRebuilt);
    builder.Method("add_textureRebuilt", &F::add_textureRebuilt, kAccessor);
    builder.Method("remove_textureRebuilt", &F::remove_textureRebuilt, kAccessor);
    builder.Method("InvokeTextureRebuilt_Internal", &F::InvokeTextureRebuilt_Internal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_material", &F::get_material, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("HasCharacter", &F::HasCharacter, kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_dynamic", &F::get_dynamic, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_fontSize", &F::get_fontSize, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIElement)
{
    // An abstract step between Behaviour and GUIText that registers no members of its own.
    builder.Name("QuarnEngine", "GUIElement").Base<Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIText)
{
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "GUIText").Base<GUIElement>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("get_material", &QuarnEngine::GUIText::get_material, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UIVertex)
{
    typedef QuarnEngine::UIVertex V;
    // A serializable value with public fields. The managed names are given as strings, so renaming
    // a C++ field does not rename what scripts see.
    builder.Name("QuarnEngine", "UIVertex").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("position", &V::position, kFieldAttrPublic).Field("normal", &V::normal, kFieldAttrPublic);
    builder.Field("color", &V::color, kFieldAttrPublic).Field("uv0", &V::uv0, kFieldAttrPublic);
    builder.Field("uv1", &V::uv1, kFieldAttrPublic).Field("tangent", &V::tangent, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UICharInfo)
{
    typedef QuarnEngine::UICharInfo C;
    builder.Name("QuarnEngine", "UICharInfo").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("cursorPos", &C::cursorPos, kFieldAttrPublic).Field("charWidth", &C::charWidth, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UILineInfo)
{
    typedef QuarnEngine::UILineInfo L;
    builder.Name("QuarnEngine", "UILineInfo").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("startCharIdx", &L::startCharIdx, kFieldAttrPublic).Field("height", &L::height, kFieldAttrPublic);
    builder.Field("topY", &L::topY, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TextGenerationSettings)
{
    typedef QuarnEngine::TextGenerationSettings S;
    const uint32_t kField = kFieldAttrPublic;
    // Not marked serializable, unlike the three UI structs above.
    builder.Name("QuarnEngine", "TextGenerationSettings").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("font", &S::font, kField).Field("color", &S::color, kField).Field("fontSize", &S::fontSize, kField);
    builder.Field("lineSpacing", &S::lineSpacing, kField).Field("richText", &S::richText, kField);
    builder.Field("scaleFactor", &S::scaleFactor, kField).Field("fontStyle", &S::fontStyle, kField);
    builder.Field("textAnchor", &S::textAnchor, kField).Field("alignByGeometry", &S::alignByGeometry, kField);
    builder.Field("resizeTextForBestFit", &S::resizeTextForBestFit, kField);
    builder.Field("resizeTextMinSize", &S::resizeTextMinSize, kField);
    builder.Field("resizeTextMaxSize", &S::resizeTextMaxSize, kField);
    builder.Field("updateBounds", &S::updateBounds, kField).Field("verticalOverflow", &S::verticalOverflow, kField);
    builder.Field("horizontalOverflow", &S::horizontalOverflow, kField);
    builder.Field("generationExtents", &S::generationExtents, kField).Field("pivot", &S::pivot, kField);
    builder.Field("generateOutOfBounds", &S::generateOutOfBounds, kField);
    // The two comparison helpers are private; scripts compare settings through Equals.
    builder.Method("CompareColors", &S::CompareColors, kMethodAttrPrivate);
    builder.Method("CompareVector2", &S::CompareVector2, kMethodAttrPrivate);
    builder.Method("Equals", &S::Equals, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TextGenerator)
{
    typedef QuarnEngine::TextGenerator G;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "TextGenerator").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The generator's internal state is described as well. No attribute is passed for these
    // fields, so the builder's default applies, whereas the structs above ask for public ones.
    builder.Field("m_Ptr", &G::m_Ptr).Field("m_LastString", &G::m_LastString).Field("m_LastSettings", &G::m_LastSettings);
    builder.Field("m_HasGenerated", &G::m_HasGenerated).Field("m_LastValid", &G::m_LastValid);
    builder.Field("m_Verts", &G::m_Verts).Field("m_Characters", &G::m_Characters).Field("m_Lines", &G::m_Lines);
    builder.Field("m_CachedVerts", &G::m_CachedVerts).Field("m_CachedCharacters", &G::m_CachedCharacters);
    builder.Field("m_CachedLines", &G::m_CachedLines);
    // The entry function covers construction without arguments, while both constructor overloads
    // are also listed as .ctor methods below.
    builder.Constructor(&TextGeneratorConstructEntry);
    // Lets a generator that no script disposed still reach Dispose_cpp when it is finalized.
    builder.Finalizer(&quarnapi::TextGeneratorFinalize);
    // The casts separate the overload without arguments from the one that takes a capacity.
    builder.Method(".ctor", static_cast<void (G::*)()>(&G::Construct), kAccessor);
    builder.Method(".ctor", static_cast<void (G::*)(int32_t)>(&G::Construct), kAccessor);
    builder.Method("Dispose", &G::Dispose, kPublic).Method("Invalidate", &G::Invalidate, kPublic);
    builder.Method("Populate", &G::Populate, kPublic);
    builder.Method("GetPreferredWidth", &G::GetPreferredWidth, kPublic);
    builder.Method("GetPreferredHeight", &G::GetPreferredHeight, kPublic);
    builder.Method("get_verts", &G::get_verts, kAccessor).Method("get_characters", &G::get_characters, kAccessor);
    builder.Method("get_lines", &G::get_lines, kAccessor);
    builder.Method("GetVertices", &G::GetVertices, kPublic).Method("GetCharacters", &G::GetCharacters, kPublic);
    builder.Method("GetLines", &G::GetLines, kPublic);
    builder.Method("get_rectExtents", &G::get_rectExtents, kAccessor);
    builder.Method("get_characterCountVisible", &G::get_characterCountVisible, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Init", &G::Init, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Dispose_cpp", &G::Dispose_cpp, kMethodAttrPrivate);
    // INTERNAL_CALL_Populate_Internal_cpp takes 22 parameters, more than a
    // method of the class metadata may; Populate calls it directly, so it is
    // not listed among the class's methods.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_rectExtents", &G::INTERNAL_get_rectExtents, kMethodAttrPrivate);
    // The counts are public accessors and go straight to the engine, without the caching used for
    // the lists.
    QUARN_INTERNAL_CALL_METHOD("get_vertexCount", &G::get_vertexCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_characterCount", &G::get_characterCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_lineCount", &G::get_lineCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("GetVerticesInternal", &G::GetVerticesInternal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetCharactersInternal", &G::GetCharactersInternal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetLinesInternal", &G::GetLinesInternal, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddTextClasses(mr::AssemblyBuilder& assembly)
{
    using System::Collections::Generic::List;
    assembly.Add<QuarnEngine::Font>();
    assembly.Add<QuarnEngine::FontTextureRebuildCallback>();
    assembly.Add<QuarnEngine::FontTextureRebuiltHandler>();
    assembly.Add<QuarnEngine::GUIElement>();
    assembly.Add<QuarnEngine::GUIText>();
    assembly.Add<QuarnEngine::UIVertex>();
    assembly.Add<QuarnEngine::UICharInfo>();
    assembly.Add<QuarnEngine::UILineInfo>();
    assembly.Add<QuarnEngine::TextGenerationSettings>();
    assembly.Add<QuarnEngine::TextGenerator>();
    // Each list instantiation is a managed class of its own and has to be added too; these are the
    // three that Construct allocates through NewList.
    assembly.Add<List<QuarnEngine::UIVertex>>();
    assembly.Add<List<QuarnEngine::UICharInfo>>();
    assembly.Add<List<QuarnEngine::UILineInfo>>();
}
}
