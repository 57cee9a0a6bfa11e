/*
 * Serves text requests from a process-wide cache of laid-out meshes, so that repeating a request
 * costs a search and not a layout. A request enters at GetGenerator, is normalised and compared
 * through Matches; on a miss a new generator runs Build, which lays out the text and passes the
 * result to BuildMesh. Cursor queries reuse the stored positions and add the anchor point, without
 * a new layout. Generators leave in two ways: the purge deletes idle ones directly, while a clear
 * moves them to a second list that the next purge frees. Initialize ties the purge and the clear
 * to engine events, and Shutdown empties both lists.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/OSFallbackFonts.h"
#include "Runtime/Text/TextLayout.h"

namespace TextRenderingPrivate
{
namespace
{
const uint32_t kTextMeshHideFlags = 61;
const uint32_t kTextVertexChannels = 13;  // position, colour, first texture coordinate
// A multiple of four (4 * 16383), so the cap never splits a character's quad, and low enough for
// 16-bit indices.
const uint32_t kTextMeshMaxVertices = 65532;
// A wildcard for requests. GetGenerator turns it into 0 before it stores a generator.
const int32_t kAnyAnchor = 9;
const int32_t kAnchorColumnAlignment = 3;
const int32_t kUnusedFramesKept = 5;

// Defined before the registration below, because objects in one source file are initialised in
// order and Register takes a reference to this one.
StaticVertexFormatSlot s_TextVertexFormat;
[[maybe_unused]] const bool s_TextVertexFormatRegistered =
    StaticVertexFormatSlot::Register(s_TextVertexFormat, kTextVertexChannels);

std::vector<TextMeshGenerator*>& TextGeneratorCache()
{
    // Built on first use, so it does not depend on start-up order. The pointers are owning but
    // raw: destroying the vector frees no generator, so Shutdown has to empty it.
    static std::vector<TextMeshGenerator*> cache;
    return cache;
}

// Taken out of the cache by a clear; freed by the next purge.
std::vector<TextMeshGenerator*>& ClearedTextGenerators()
{
    static std::vector<TextMeshGenerator*> cleared;
    return cleared;
}

TextRenderingModule* s_TextModule = nullptr;
// Kept as a handle and resolved at each use, so a font that has gone leads to a new look-up and
// not to a dangling pointer.
PPtr<Font> s_GeneratorDefaultFont;

int32_t GeneratorFrameNow()
{
    const TimeManagerInterface* time = GetTimeManagerInterface();
    // Without a time manager the frame reads as 0, which makes no generator look old to the purge.
    return time != nullptr ? time->GetFrameCount() : 0;
}

float SnapGeneratorPixel(float value)
{
    // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(value + 0.5f);
}

Font* GeneratorDefaultFont()
{
    if (Font* font = s_GeneratorDefaultFont.Dereference())
        return font;
    Font* font = GetBuiltinDefaultFont();
    s_GeneratorDefaultFont = PPtr<Font>(font);
    return font;
}

void FreeTextMeshGenerators(std::vector<TextMeshGenerator*>& list)
{
    // Last first.
    while (!list.empty())
    {
        TextMeshGenerator* generator = list.back();
        // Taken off the list before the delete, so the list holds no freed pointer while the
        // destructor destroys the mesh.
        list.pop_back();
        QUARN_DELETE(generator, kMemUtility);
    }
}
}  // namespace

StaticVertexFormatSlot& GetTextVertexFormat()
{
    return s_TextVertexFormat;
}

// ---------------------------------------------------------------------------
// TextMeshGenerator

struct TextMeshGenerator::LayoutOutput
{
    // Both pointers borrow locals of Build and are valid only during its call to BuildMesh.
    const std::vector<UIVertex>* vertices = nullptr;
    const TextLayout* layout = nullptr;
};

// Stores the key and nothing more; there is no mesh and no cursor until Build has run. The font is
// kept as an instance ID, so a generator does not hold a pointer to a font that may be destroyed
// first.
TextMeshGenerator::TextMeshGenerator(const std::u16string& text, Font* font, int32_t anchor, int32_t alignment,
                                     float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                     bool pixelCorrect, ColorRGBA32 color, int32_t fontSize, float pixelScale,
                                     int32_t style)
    : m_Font(font != nullptr ? font->GetInstanceID() : kInstanceIDNone),
      m_Rect{0.0f, 0.0f, 0.0f, 0.0f},
      m_Anchor(anchor),
      m_PixelCorrect(pixelCorrect),
      m_WrapWidth(wrapWidth),
      m_Alignment(alignment),
      m_LineSpacing(lineSpacing),
      m_TabSize(tabSize),
      m_RichText(richText),
      m_FontSize(fontSize),
      m_PixelScale(pixelScale),
      m_Style(style),
      m_Color(color),
      m_Text(text),
      m_LastUsedFrame(0)
{
}

TextMeshGenerator::~TextMeshGenerator()
{
    // The generator owns its mesh, so a pointer from GetMesh must not outlive it. Going through
    // the handle skips a mesh that is already gone.
    if (Mesh* mesh = m_Mesh.Dereference())
        DestroyObjectByInstanceID(mesh->GetInstanceID());
}

Mesh* TextMeshGenerator::GetMesh() const
{
    return m_Mesh.Dereference();
}

bool TextMeshGenerator::Matches(const std::u16string& text, InstanceID font, int32_t anchor, int32_t alignment,
                                float wrapWidth, float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                ColorRGBA32 color, int32_t fontSize, float pixelScale, int32_t style) const
{
    if (m_Font != font)
        return false;
    // The wildcard skips the alignment as well as the anchor, so it can hit a generator whose
    // alignment differs from the one asked for.
    if (anchor != kAnyAnchor && (m_Anchor != anchor || m_Alignment != alignment))
        return false;
    return m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_LineSpacing == lineSpacing && m_Text == text &&
           m_FontSize == fontSize && m_PixelScale == pixelScale && m_Style == style && m_RichText == richText &&
           m_PixelCorrect == pixelCorrect && m_Color.GetUInt32() == color.GetUInt32();
}

void TextMeshGenerator::Build()
{
    const int32_t length = static_cast<int32_t>(m_Text.size());
    // Four vertices for each UTF-16 unit and four more at the end: "Hello" gets 24. Markup
    // characters count too, as the length is that of the raw text.
    const size_t slots = static_cast<size_t>(length) * 4 + 4;
    std::vector<UIVertex> vertices(slots, DefaultTextVertex());
    // One cursor in front of each unit and one after the last. Filled before the early return
    // below, so that cursor queries still find valid entries at the origin when the font is gone.
    m_CursorPositions.assign(static_cast<size_t>(length) + 1, Vector2f(0.0f, 0.0f));

    Font* font = PPtr<Font>::FromInstanceID(m_Font).Dereference();
    if (font == nullptr)
        return;

    TextLayoutSettings settings;
    // Borrows the string's storage, so m_Text must not change until the layout has run.
    settings.text = reinterpret_cast<const uint16_t*>(m_Text.data());
    settings.length = length;
    settings.color = m_Color.GetUInt32();
    settings.size = m_FontSize;
    settings.sizeRatio = 1.0f;
    settings.scale = 1.0f;
    settings.wrapWidth = m_WrapWidth;
    // In effect no limit: the height of the block follows from its text.
    settings.heightLimit = std::numeric_limits<float>::max();
    settings.richText = m_RichText;
    settings.pixelCorrect = m_PixelCorrect;
    settings.pixelScale = m_PixelScale;
    settings.style = m_Style;
    // The fraction is dropped here, while Matches compares the full float: tab sizes 4.0 and
    // 4.0001 lay out alike but get separate generators.
    settings.tabSize = static_cast<int32_t>(m_TabSize);
    settings.lineSpacing = m_LineSpacing;
    settings.alignment = m_Alignment;
    settings.keepOverflow = false;
    settings.alignByGeometry = false;

    // The layout is given a raw pointer into the vector, so the vector must not be resized while
    // the layout is in use.
    TextLayout layout(*font, settings, vertices.data(), static_cast<int32_t>(slots));
    layout.Prepare();
    layout.Run();
    // Must be set before BuildMesh, which derives the mesh bounds from it.
    m_Rect = layout.GetBlockRect();
    LayoutOutput output;
    output.vertices = &vertices;
    output.layout = &layout;
    BuildMesh(output);
}

void TextMeshGenerator::BuildMesh(const LayoutOutput& output)
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh == nullptr)
    {
        mesh = static_cast<Mesh*>(
            ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        // The generator then stays without a mesh and keeps the zeroed cursors from Build, so
        // callers have to expect null from GetMesh.
        if (mesh == nullptr)
            return;
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeFromLoadClone);
        mesh->SetHideFlags(kTextMeshHideFlags);
        m_Mesh = PPtr<Mesh>(mesh);
    }
    else
    {
        mesh->Clear(true);
    }

    const std::vector<UIVertex>& source = *output.vertices;
    // Vertices beyond the cap are dropped. Up to 16382 units fit whole, since 16382 * 4 + 4 is
    // exactly 65532.
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(source.size()), kTextMeshMaxVertices);
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    // Interleaved u, v pairs, matching the dimension of 2 passed to SetUVs.
    std::vector<float> uvs(static_cast<size_t>(count) * 2);
    for (uint32_t i = 0; i < count; ++i)
    {
        const UIVertex& v = source[i];
        positions[i] = Vector3f(v.position[0], v.position[1], v.position[2]);
        colors[i] = ColorRGBA32(v.color);
        uvs[2 * i] = v.uv0[0];
        uvs[2 * i + 1] = v.uv0[1];
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetColors32(colors.data(), count);
    mesh->SetUVs(0, uvs.data(), 2, count);

    const TextLayout& layout = *output.layout;
    const int32_t materials = layout.GetMaterialCount();
    // Sub-mesh m belongs to material m. A material without indices keeps its empty sub-mesh, so
    // the numbering of those after it does not shift.
    mesh->SetSubMeshCount(static_cast<uint32_t>(materials), false);
    for (int32_t m = 0; m < materials; ++m)
    {
        const std::vector<uint16_t>& indices = layout.GetIndices(m);
        if (!indices.empty())
            mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), m, kPrimitiveTriangles,
                             kMeshIndices16Bit | kMeshIndicesSkipBounds);
    }
    const Rectf& r = m_Rect;
    // Set by hand because the index upload above is told to skip the bounds. The box takes a
    // centre and half sizes: x 10 and width 40 give centre 30 and extent 20. Depth is zero as the
    // text is flat.
    mesh->SetBounds(AABB(Vector3f(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f),
                         Vector3f(r.width * 0.5f, r.height * 0.5f, 0.0f)));

    const std::vector<float>& xs = layout.GetCursorX();
    const std::vector<float>& ys = layout.GetCursorY();
    const size_t cursors = std::min(xs.size(), ys.size());
    // Keeps at least one entry, the zero cursor from Build, when the layout reports none, so that
    // GetCursorIndex has something to search.
    m_CursorPositions.resize(std::max<size_t>(cursors, 1));
    for (size_t i = 0; i < cursors; ++i)
        m_CursorPositions[i] = Vector2f(xs[i], ys[i]);
}

Vector2f TextMeshGenerator::GetAnchorPoint(const Rectf& rect) const
{
    const float height = m_Rect.height;
    Vector2f point(0.0f, 0.0f);
    if (m_Anchor < 0 || m_Anchor > 8)
        return point;
    // Anchors count row by row from the upper left: 5 is column 5 % 3 = 2 (right) and row 5 / 3 =
    // 1 (middle). The column picks a reference x without subtracting the block's width, whereas
    // the rows below do subtract its height.
    switch (m_Anchor % 3)
    {
        case 0: point.x = rect.x; break;
        case 1: point.x = rect.x + rect.width * 0.5f; break;
        default: point.x = rect.x + rect.width; break;
    }
    switch (m_Anchor / 3)
    {
        case 0: point.y = rect.y; break;
        // With y 20, height 51 and a block 19 high, the middle row starts at (40 + 51 - 19) / 2 =
        // 36 and the lower row at 20 + 51 - 19 = 52.
        case 1: point.y = (2.0f * rect.y + rect.height - height) * 0.5f; break;
        default: point.y = rect.y + rect.height - height; break;
    }
    if (m_PixelCorrect)
    {
        point.x = SnapGeneratorPixel(point.x);
        point.y = SnapGeneratorPixel(point.y);
    }
    return point;
}

// ---------------------------------------------------------------------------
// The module

TextMeshGenerator* TextRenderingModule::GetGenerator(const std::u16string& text, Font* font, int32_t anchor,
                                                     int32_t alignment, bool richText, bool pixelCorrect,
                                                     ColorRGBA32 color, int32_t fontSize, float wrapWidth,
                                                     float tabSize, float lineSpacing, float pixelScale,
                                                     int32_t style)
{
    if (font == nullptr)
        font = GeneratorDefaultFont();
    if (font == nullptr)
        return nullptr;

    const bool dynamic = font->IsDynamic();
    // Size and style are normalised before the search, so that all sizes and styles of a
    // non-dynamic font share one generator, as do all sizes above the maximum of a dynamic one.
    const int32_t effectiveStyle = dynamic ? style : 0;
    const int32_t effectiveSize = dynamic ? std::min<int32_t>(fontSize, Font::kMaxFontSize) : 0;
    const bool mismatch = !dynamic && (style != 0 || fontSize != 0);
    // Resolved before the search, so that alignment 3 under anchor 7 finds what was stored with
    // alignment 7 % 3 = 1. Anchor 9 has no column yet and keeps its 3 until the search has failed.
    if (anchor >= 0 && anchor <= 8 && alignment == kAnchorColumnAlignment)
        alignment = anchor % 3;

    const InstanceID fontID = font->GetInstanceID();
    const int32_t frame = GeneratorFrameNow();
    // The first match in cache order wins, which decides the result when anchor 9 fits several
    // generators.
    for (TextMeshGenerator* generator : TextGeneratorCache())
    {
        if (generator->Matches(text, fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText,
                               pixelCorrect, color, effectiveSize, pixelScale, effectiveStyle))
        {
            generator->SetLastUsedFrame(frame);
            return generator;
        }
    }

    // Reached only on a miss, so a cached text does not repeat the warning on every request.
    if (mismatch)
        DebugLog("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__,
                 kLogModeWarning);
    // Done only after the search, where 9 still had to act as a wildcard. An alignment of 3
    // becomes 0, the column of anchor 0; an explicit alignment is kept.
    if (anchor == kAnyAnchor)
    {
        anchor = 0;
        if (alignment == kAnchorColumnAlignment)
            alignment = 0;
    }
    TextMeshGenerator* generator = QUARN_NEW(TextMeshGenerator, kMemUtility)(
        text, font, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect, color,
        effectiveSize, pixelScale, effectiveStyle);
    generator->Build();
    generator->SetLastUsedFrame(frame);
    // Added only once built and stamped: a clear during Build would not carry it off, and the
    // purge does not meet it with the initial frame 0. From here the cache owns it, and the caller
    // just borrows.
    TextGeneratorCache().push_back(generator);
    return generator;
}

Vector2f TextRenderingModule::GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    const int32_t length = static_cast<int32_t>(generator.GetText().size());
    index = std::clamp(index, 0, length);
    // True from index 16383 on, as 16383 * 4 + 4 = 65536.
    if (index * 4 + 4 >= 65536)
        index = TextLayout::kMaxCharacters;
    const std::vector<Vector2f>& cursors = generator.GetCursorPositions();
    // There may be fewer cursors than characters; the last one then stands in for those past the
    // end.
    const Vector2f cursor = static_cast<size_t>(index) < cursors.size() ? cursors[static_cast<size_t>(index)]
                            : cursors.empty()                           ? Vector2f(0.0f, 0.0f)
                                                                        : cursors.back();
    const Vector2f anchor = generator.GetAnchorPoint(rect);
    return Vector2f(cursor.x + anchor.x, cursor.y + anchor.y);
}

int32_t TextRenderingModule::GetCursorIndex(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
{
    // Moves the point into the block's own coordinates, in which the cursors are stored.
    const Vector2f anchor = generator.GetAnchorPoint(rect);
    const float px = point.x - anchor.x;
    const float py = point.y - anchor.y;

    // Stays 0 when the font is gone. The search then ends on the last cursor whose y is not below
    // the point.
    float lineHeight = 0.0f;
    if (const Font* font = PPtr<Font>::FromInstanceID(generator.GetFontID()).Dereference())
    {
        lineHeight = font->m_LineSpacing;
        const int32_t size = generator.GetFontSize();
        // A spacing of 18 in a font of size 16 becomes 36 at size 32. Size 0 means the font's own
        // size, so its spacing is used as it is.
        if (size != 0 && font->m_FontSize != 0)
            lineHeight = lineHeight * static_cast<float>(std::min<int32_t>(size, Font::kMaxFontSize)) /
                         static_cast<float>(font->m_FontSize);
        if (generator.GetPixelCorrect())
            lineHeight = SnapGeneratorPixel(lineHeight);
    }

    const std::vector<Vector2f>& cursors = generator.GetCursorPositions();
    const int32_t last = static_cast<int32_t>(cursors.size()) - 1;
    int32_t lo = 0;
    int32_t hi = last;
    // A binary search that relies on cursors sorted by line and, within a line, by x. A line holds
    // the point when c.y <= py < c.y + lineHeight; other lines halve the range on y alone.
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        const Vector2f& c = cursors[static_cast<size_t>(mid)];
        if (c.y <= py - lineHeight)
        {
            lo = mid + 1;
            continue;
        }
        if (c.y > py)
        {
            hi = mid - 1;
            continue;
        }
        // A cursor owns the span between the midpoints to its neighbours on the same line: with
        // cursors at 0, 10 and 20, the middle one takes 5 to 15. The far default stretches the
        // span of a line's last cursor to the right; the one for previousX below does the same to
        // the left.
        float nextX = 10000.0f;
        if (mid == last)
            nextX = c.x;
        else if (cursors[static_cast<size_t>(mid) + 1].y == c.y)
            nextX = cursors[static_cast<size_t>(mid) + 1].x;
        if ((c.x + nextX) * 0.5f < px)
        {
            lo = mid + 1;
            continue;
        }
        float previousX = -10000.0f;
        if (mid == 0)
            previousX = c.x;
        else if (cursors[static_cast<size_t>(mid) - 1].y == c.y)
            previousX = cursors[static_cast<size_t>(mid) - 1].x;
        if ((c.x + previousX) * 0.5f <= px)
            return mid;
        hi = mid - 1;
    }
    // Without a direct hit, hi is the last cursor before the point: the final one for a point
    // below the text, and -1, raised to 0, for a point above it.
    return std::max(hi, 0);
}

void TextRenderingModule::ClearGeneratorCache()
{
    ClearGeneratorCacheNow();
}

int32_t TextRenderingModule::GetCharacterIndexAtWidth(Font& font, const std::u16string& text, int32_t size,
                                                      int32_t style, float width)
{
    return font.CharacterIndexAtWidth(text, size, style, width);
}

void ClearGeneratorCacheNow()
{
    std::vector<TextMeshGenerator*>& cache = TextGeneratorCache();
    // Appended, not assigned, so that two clears between purges lose no generator.
    std::vector<TextMeshGenerator*>& cleared = ClearedTextGenerators();
    // Kept in the cache's order, so that the purge frees the last first.
    cleared.insert(cleared.end(), cache.begin(), cache.end());
    cache.clear();
}

void PurgeUnusedGenerators()
{
    // Frees what was cleared regardless of age; the frame test below applies to the live cache
    // alone.
    FreeTextMeshGenerators(ClearedTextGenerators());
    std::vector<TextMeshGenerator*>& cache = TextGeneratorCache();
    const int32_t frame = GeneratorFrameNow();
    // Runs backwards so that an erase shifts only entries already visited. The test comes before
    // the decrement, which also ends the loop at once for an empty cache.
    for (size_t i = cache.size(); i-- > 0;)
    {
        TextMeshGenerator* generator = cache[i];
        if (frame - generator->GetLastUsedFrame() > kUnusedFramesKept)
        {
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
            QUARN_DELETE(generator, kMemUtility);
        }
    }
}

const std::vector<TextMeshGenerator*>& GetGeneratorCacheForTests()
{
    return TextGeneratorCache();
}

size_t GetClearedGeneratorCountForTests()
{
    return ClearedTextGenerators().size();
}

void TextRenderingModule::Initialize()
{
    // Running this again keeps the existing module, and the Contains checks below keep the clear
    // from being registered twice.
    if (s_TextModule == nullptr)
        s_TextModule = QUARN_NEW(TextRenderingModule, kMemUtility)();
    SetITextRendering(s_TextModule);
    GetPlayerLoopHookTable().SetHook(kHookTextGeneratorsCleanup, &PurgeUnusedGenerators);
    EngineEventCallbackTable::EventList& unloaded = GetEngineEventCallbackTable().previousScenesUnloaded;
    if (!unloaded.Contains(&ClearGeneratorCacheNow))
        unloaded.Register(&ClearGeneratorCacheNow);
    if (!GetGfxDeviceCallbackList1().Contains(&ClearGeneratorCacheNow))
        GetGfxDeviceCallbackList1().Register(&ClearGeneratorCacheNow);
    RegisterFontDeviceCallbacks();
    // Removing first leaves a single registration however often this runs.
    RemoveFontsChangedListener(&ClearGeneratorCacheNow);
    AddFontsChangedListener(&ClearGeneratorCacheNow);
}

void TextRenderingModule::Shutdown()
{
    ClearGeneratorCacheNow();
    // Frees at once instead of waiting for a purge, whose hook is taken out below.
    FreeTextMeshGenerators(ClearedTextGenerators());
    // Compared before the module is deleted, and only its own entry is withdrawn: an interface
    // published by someone else stays in place.
    if (GetITextRendering() == s_TextModule)
        SetITextRendering(nullptr);
    if (s_TextModule != nullptr)
    {
        QUARN_DELETE(s_TextModule, kMemUtility);
        s_TextModule = nullptr;
    }
    GetPlayerLoopHookTable().SetHook(kHookTextGeneratorsCleanup, nullptr);
    GetEngineEventCallbackTable().previousScenesUnloaded.Unregister(&ClearGeneratorCacheNow);
    GetGfxDeviceCallbackList1().Unregister(&ClearGeneratorCacheNow);
    RemoveFontsChangedListener(&ClearGeneratorCacheNow);
    // A later start looks the default font up afresh.
    s_GeneratorDefaultFont = PPtr<Font>();
}

namespace
{
void EmptyTextRenderingModuleCallback() {}
}

void RegisterTextRenderingModule()
{
    // Creates nothing yet; the module comes into being when the engine runs the initializedModule
    // list.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.initializedModule.Contains(&TextRenderingModule::Initialize))
        callbacks.initializedModule.Register(&TextRenderingModule::Initialize);
    if (!callbacks.registeredModule.Contains(&EmptyTextRenderingModuleCallback))
        callbacks.registeredModule.Register(&EmptyTextRenderingModuleCallback);
    if (!callbacks.cleanupModule.Contains(&TextRenderingModule::Shutdown))
        callbacks.cleanupModule.Register(&TextRenderingModule::Shutdown);
}
}  // namespace TextRenderingPrivate
