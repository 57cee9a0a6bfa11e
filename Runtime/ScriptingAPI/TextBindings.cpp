/*
 * Carries script calls on text generators, fonts and screen texts over to the native objects
 * behind them. A generator's record hangs on its managed object: the init call attaches it,
 * populate lays text out into it, the count, extents and list calls read that last layout, and the
 * dispose call detaches and frees it. The list calls share one routine that copies native arrays
 * byte for byte into a managed list, using element classes from the module's class table. Font and
 * screen text calls look up their engine object and keep no state here.
 */
#include "Runtime/ScriptingAPI/TextBindings.h"

#include <atomic>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Mono/ModuleManagedTable.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGenerator.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextGenerator;

namespace
{
struct TextModuleClassNames
{
    // Row order is the contract: a row's position is the index given to Class and Method, so rows
    // 0 to 3 must stay in step with TextModuleClassIndex, and the Font row must stay at 4 for
    // GetFontTextureRebuiltMethod.
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "TextGenerator", nullptr},
        {"QuarnEngine", "UICharInfo", nullptr},
        {"QuarnEngine", "UILineInfo", nullptr},
        {"QuarnEngine", "UIVertex", nullptr},
        {"QuarnEngine", "Font", "InvokeTextureRebuilt_Internal"},
    };
};
typedef ModuleManagedTable<TextModuleClassNames> TextModuleClassTable;

// Atomic because disposal can come from the finalizer while the main thread creates records;
// relaxed order is enough, since the number guards no other data.
std::atomic<int32_t> s_LiveGeneratorRecords{0};

TextGenerator& GeneratorRecordOf(ManagedObject* self)
{
    return *static_cast<TextGenerator*>(RequireNativeHandle(ThrowIfNullPointer(self)));
}

// The list's backing array when it holds `count` elements of `elementSize`
// bytes, replaced by a new one of exactly `count` when it is shorter.
template<class T>
void FillGeneratorList(ManagedObject* self, ManagedObject* list, const std::vector<T>& elements, int classIndex)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    GeneratorRecordOf(self);
    // Every List`1 keeps its array, count and version in the same places.
    auto* target = static_cast<System::Collections::Generic::List<int32_t>*>(list);
    const int32_t count = static_cast<int32_t>(elements.size());
    ManagedArray* items = target->items;
    // A null array is replaced even when count is 0, so the list ends up with a real array. With 6
    // characters to store, an array of 2 is replaced by one of 6, while an array of 200 is kept.
    if (items == nullptr || ManagedArrayLength(items) < count)
    {
        ManagedClass* element = GetTextModuleClass(classIndex);
        if (element == nullptr)
            RaiseArgumentException("the element class of the results list is missing");
        items = ManagedArrayNew(element, count);
        target->items = static_cast<ManagedArrayOf<int32_t>*>(items);
    }
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0)
    {
        // The copy is raw bytes, so the managed element must be as large as T. A kept array comes
        // from the caller's list, and its own class is asked here before anything is written.
        if (ManagedArrayClassElementSize(items->klass) != static_cast<int32_t>(sizeof(T)))
            RaiseArgumentException("the results list holds elements of another size");
        std::memcpy(items->Data(), elements.data(), sizeof(T) * elements.size());
    }
    // Slots past count in a kept array retain their old contents; size is what hides them. The new
    // version makes enumerators already running over the list notice the change.
    target->size = count;
    ++target->version;
}
}  // namespace

ManagedClass* GetTextModuleClass(int index)
{
    return TextModuleClassTable::Class(static_cast<size_t>(index));
}

ManagedMethod* GetFontTextureRebuiltMethod()
{
    return TextModuleClassTable::Method(4);
}

int32_t GetLiveTextGeneratorRecordCount()
{
    return s_LiveGeneratorRecords.load(std::memory_order_relaxed);
}

void TextGeneratorInit(ManagedObject* self)
{
    ThrowIfNullPointer(self);
    TextGenerator* record = QUARN_NEW(TextGenerator, kMemUtility)();
    s_LiveGeneratorRecords.fetch_add(1, std::memory_order_relaxed);
    // A second init on the same object replaces its record; the count then goes up by one and down
    // by one, leaving it unchanged.
    if (void* previous = ManagedObjectGetNative(self))
    {
        QUARN_DELETE(static_cast<TextGenerator*>(previous), kMemUtility);
        s_LiveGeneratorRecords.fetch_sub(1, std::memory_order_relaxed);
    }
    ManagedObjectSetNative(self, record);
}

void TextGeneratorDisposeCpp(ManagedObject* self)
{
    if (self == nullptr)
        return;
    TextGenerator* record = static_cast<TextGenerator*>(ManagedObjectGetNative(self));
    if (record == nullptr)
        return;
    // Detached before it is freed, so the object never points at a dead record and a repeated call
    // leaves at the null test above.
    ManagedObjectSetNative(self, nullptr);
    QUARN_DELETE(record, kMemUtility);
    s_LiveGeneratorRecords.fetch_sub(1, std::memory_order_relaxed);
}

Bool TextGeneratorPopulateInternal(ManagedObject* self, ManagedString* text, ManagedObject* font, const float* color,
                                   int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style,
                                   Bool richText, Bool bestFit, int32_t bestFitMinSize, int32_t bestFitMaxSize,
                                   int32_t verticalOverflow, int32_t horizontalOverflow, Bool updateBounds,
                                   int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                                   Bool generateOutOfBounds, Bool alignByGeometry)
{
    TextGenerator& record = GeneratorRecordOf(self);
    TextRenderingPrivate::TextGenerationSettings settings;
    // Four floats in red, green, blue, alpha order; a null pointer leaves the colour that
    // TextGenerationSettings starts with.
    if (color != nullptr)
        settings.color = ColorRGBAf(color[0], color[1], color[2], color[3]);
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.style = style;
    settings.richText = BoolArgument(richText);
    settings.bestFit = BoolArgument(bestFit);
    settings.bestFitMinSize = bestFitMinSize;
    settings.bestFitMaxSize = bestFitMaxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    // The script's bounds flag sizes an overflowing axis from the text; its
    // out-of-bounds flag keeps what lies past the box.
    settings.generateOutOfBounds = BoolArgument(updateBounds);
    settings.keepOverflow = BoolArgument(generateOutOfBounds);
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.alignByGeometry = BoolArgument(alignByGeometry);
    record.Populate(StringArgument(text), OptionalNativeObject<Font>(font), settings);
    return BoolResult(record.IsValid());
}

void TextGeneratorGetRectExtents(ManagedObject* self, float* rect)
{
    const TextGenerator& record = GeneratorRecordOf(self);
    const Rectf& extents = record.GetRectExtents();
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = extents.width;
    rect[3] = extents.height;
}

int32_t TextGeneratorGetVertexCount(ManagedObject* self)
{
    const TextGenerator& record = GeneratorRecordOf(self);
    return record.IsValid() ? static_cast<int32_t>(record.GetVertices().size()) : 0;
}

int32_t TextGeneratorGetCharacterCount(ManagedObject* self)
{
    const TextGenerator& record = GeneratorRecordOf(self);
    return record.IsValid() ? static_cast<int32_t>(record.GetCharacters().size()) : 0;
}

int32_t TextGeneratorGetLineCount(ManagedObject* self)
{
    const TextGenerator& record = GeneratorRecordOf(self);
    return record.IsValid() ? static_cast<int32_t>(record.GetLines().size()) : 0;
}

void TextGeneratorGetVerticesInternal(ManagedObject* self, ManagedObject* list)
{
    // Tested before the receiver is resolved, so a null list on a disposed generator reports the
    // list, not the missing record.
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    FillGeneratorList(self, list, GeneratorRecordOf(self).GetVertices(), kTextModuleUIVertex);
}

void TextGeneratorGetCharactersInternal(ManagedObject* self, ManagedObject* list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    FillGeneratorList(self, list, GeneratorRecordOf(self).GetCharacters(), kTextModuleUICharInfo);
}

void TextGeneratorGetLinesInternal(ManagedObject* self, ManagedObject* list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    FillGeneratorList(self, list, GeneratorRecordOf(self).GetLines(), kTextModuleUILineInfo);
}

ManagedObject* FontGetMaterial(ManagedObject* self)
{
    return ObjectResult(RequireNativeObject<Font>(self).m_DefaultMaterial.Dereference());
}

// A char16_t is one UTF-16 unit, so a character above U+FFFF reaches this call only as separate
// surrogate halves.
Bool FontHasCharacter(ManagedObject* self, char16_t c)
{
    return BoolResult(RequireNativeObject<Font>(self).HasCharacter(static_cast<uint32_t>(c), 0, 0));
}

Bool FontGetDynamic(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<Font>(self).IsDynamic());
}

int32_t FontGetFontSize(ManagedObject* self)
{
    return RequireNativeObject<Font>(self).m_FontSize;
}

ManagedObject* GUITextGetMaterial(ManagedObject* self)
{
    GUIText& text = RequireNativeObject<GUIText>(self);
    Material* stored = text.GetMaterialReference().Dereference();
    Material* material = stored;
    // The built-in font's material stands for the default text material.
    if (material == nullptr)
        material = GetBuiltinResource<Material>("Arial.ttf");
    Material* instance = Material::GetInstanceForRenderer(material, text.GetInstanceID(), 0);
    // With the fallback or a shared material the instance differs and is stored; on the next call
    // the stored one comes back as its own instance and nothing is written.
    if (instance != stored)
        text.SetMaterial(instance);
    return ObjectResult(instance);
}
