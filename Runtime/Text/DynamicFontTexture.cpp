// The dynamic font texture: glyphs rasterised on demand and packed into the
// font's Alpha8 texture.
//
// The texture is cut into square pages, filled row by row; inside a page,
// cells go to free corners (ordered by x + y, then x), searched from a rover
// that remembers where the last cell went, each cell slid left and up as far
// as it fits. A glyph wider than tall is stored turned so that cells stay
// tall, and its record says so (flipped). When the pages run out, the
// request rebuilds the texture: everything is dropped except the glyphs of
// the request and those used in the current frame, the texture grows when
// the estimated area asks for it, and a second failure grows it once per
// failure until the device's limit stops it.
//
// Glyph pixels reach the device either a sub-rectangle at a time, or, on
// devices that update textures through their CPU-side image, written into
// that image and applied once per request. No write ever leaves the
// texture's storage. Main thread only.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FormatStack.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextRenderingPrivate
{
namespace
{
const int kMaxDynamicTextureSize = 4096;

int g_RebuildDepth = 0;
FontTextureRebuiltHandler g_TextureRebuiltHandler = nullptr;

std::vector<FontsChangedListener>& FontsChangedListeners()
{
    static std::vector<FontsChangedListener> listeners;
    return listeners;
}

int32_t FrameNow()
{
    TimeManagerInterface* time = GetTimeManagerInterface();
    return time != nullptr ? time->GetFrameCount() : 0;
}

bool UpdatesThroughImage()
{
    return GetGraphicsCapabilities().updatesTexturesThroughImage;
}

int32_t NextPowerOfTwoAtLeast(int64_t value)
{
    int64_t p = 1;
    while (p < value && p < (int64_t(1) << 30))
        p <<= 1;
    return static_cast<int32_t>(p);
}

// floor(size x scale + 0.5), kept inside int's range (a NaN scale gives 0).
int GlyphPixelSize(int32_t size, float scale)
{
    const double pixels = std::floor(static_cast<double>(size) * scale + 0.5);
    if (!(pixels > 0.0))
        return 0;
    return pixels >= 1073741824.0 ? 1073741824 : static_cast<int>(pixels);
}

Texture2D* ResolveTexture2D(const PPtr<Texture>& reference)
{
    Texture* texture = reference.Dereference();
    if (texture == nullptr || !ClassRegistry::IsDerivedFrom(texture->GetClassID(), CLASS_Texture2D))
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

int UploadColorSpace(const Texture& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}

// A key of the wanted set: the lookup's key order.
struct WantedKey
{
    uint32_t index;
    int32_t size;
    int32_t style;
    float scale;
};

bool WantedKeyLess(const WantedKey& a, const WantedKey& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return static_cast<uint32_t>(a.style) > static_cast<uint32_t>(b.style);
    return a.scale < b.scale;
}

// The sorted set of keys a request wants, with the largest size and the sum
// of squared sizes of its keys.
class WantedGlyphs
{
public:
    explicit WantedGlyphs(size_t reserve) { m_Keys.reserve(reserve); }

    void Add(const WantedKey& key)
    {
        auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), key, WantedKeyLess);
        if (it != m_Keys.end() && !WantedKeyLess(key, *it))
            return;
        m_Keys.insert(it, key);
        m_LargestSize = std::max(m_LargestSize, key.size);
        m_SumOfSquares += static_cast<double>(key.size) * key.size;
    }
    bool Contains(const WantedKey& key) const
    {
        return std::binary_search(m_Keys.begin(), m_Keys.end(), key, WantedKeyLess);
    }
    const std::vector<WantedKey>& Keys() const { return m_Keys; }
    int32_t LargestSize() const { return m_LargestSize; }
    double SumOfSquares() const { return m_SumOfSquares; }

private:
    std::vector<WantedKey> m_Keys;
    int32_t m_LargestSize = 0;
    double m_SumOfSquares = 0.0;
};
}  // namespace

// ---------------------------------------------------------------------------
// Notifications

void AddFontsChangedListener(FontsChangedListener listener)
{
    if (listener != nullptr)
        FontsChangedListeners().push_back(listener);
}

void RemoveFontsChangedListener(FontsChangedListener listener)
{
    std::vector<FontsChangedListener>& listeners = FontsChangedListeners();
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

void NotifyFontsChanged()
{
    // A copy: a listener may add or remove listeners.
    const std::vector<FontsChangedListener> listeners = FontsChangedListeners();
    for (FontsChangedListener listener : listeners)
        listener();
}

FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler)
{
    FontTextureRebuiltHandler previous = g_TextureRebuiltHandler;
    g_TextureRebuiltHandler = handler;
    return previous;
}

FontTextureRebuiltHandler GetFontTextureRebuiltHandler()
{
    return g_TextureRebuiltHandler;
}

void Font::InvokeTextureRebuilt()
{
    if (g_TextureRebuiltHandler != nullptr)
        g_TextureRebuiltHandler(*this);
}

void ResetAllFontTextures()
{
    dynamic_array<Object*> fonts;
    FindObjectsOfClass(CLASS_Font, fonts, false);
    std::vector<InstanceID> dynamicFonts;
    for (Object* object : fonts)
    {
        Font* font = static_cast<Font*>(object);
        font->ResetDynamicTexture();
        if (font->IsDynamic())
            dynamicFonts.push_back(font->GetInstanceID());
    }
    // UI texts of every dynamic font drop the texture coordinates they took.
    for (InstanceID id : dynamicFonts)
    {
        if (Object* object = Object::IDToPointer(id))
            static_cast<Font*>(object)->InvokeTextureRebuilt();
    }
    NotifyFontsChanged();
}

void RegisterFontDeviceCallbacks()
{
    GlobalCallbackList<>& list = GetGfxDeviceCallbackList2();
    list.Unregister(&ResetAllFontTextures);
    list.Register(&ResetAllFontTextures);
}

void UnregisterFontDeviceCallbacks()
{
    GetGfxDeviceCallbackList2().Unregister(&ResetAllFontTextures);
}

// ---------------------------------------------------------------------------
// Packing

void Font::ResetPagePacking()
{
    m_FreeCorners.clear();
    m_PlacedCells.clear();
    m_FreeCorners.insert(PackCorner{0, 0});
    m_Rover = m_FreeCorners.begin();
}

bool Font::RectFitsInPage(const PackedCell& cell) const
{
    if (cell.x < 0 || cell.y < 0)
        return false;
    if (static_cast<int64_t>(cell.x) + cell.width > m_PageSize ||
        static_cast<int64_t>(cell.y) + cell.height > m_PageSize)
        return false;
    for (const PackedCell& r : m_PlacedCells)
    {
        if (r.x + r.width > cell.x && r.y + r.height > cell.y && r.x < cell.x + cell.width &&
            r.y < cell.y + cell.height)
            return false;
    }
    return true;
}

void Font::GrowTexture(int glyphSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_PageSize = std::min(m_TexWidth, std::max(m_PageSize, NextPowerOfTwoAtLeast(4 * static_cast<int64_t>(glyphSize))));
}

bool Font::ResetDynamicTexture()
{
    if (!IsDynamic())
        return true;

    const int maximum = std::min<int>(GetGraphicsCapabilities().maxTextureSize, kMaxDynamicTextureSize);
    if (m_TexWidth > maximum || m_TexHeight > maximum)
    {
        LogFormat(kLogModeError, 0,
                  "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single "
                  "texture (max size %i). Try using less text or a smaller font size.",
                  GetName(), maximum);
        // The glyphs packed so far stay, so the recorded size and the page
        // layout stay those of the storage they were packed into when that
        // storage is within the limit.
        Texture2D* texture = ResolveTexture2D(m_Texture);
        if (texture != nullptr && texture->GetImageCount() > 0 && texture->GetWidth() > 0 &&
            texture->GetWidth() <= maximum && texture->GetHeight() > 0 && texture->GetHeight() <= maximum)
        {
            m_TexWidth = texture->GetWidth();
            m_TexHeight = texture->GetHeight();
        }
        else
        {
            m_TexWidth = maximum;
            m_TexHeight = maximum;
        }
        m_PageSize = std::min({m_PackingPageSize, m_TexWidth, m_TexHeight});
        return false;
    }

    m_CharacterRects.clear();
    RebuildGlyphLookup();

    Texture2D* texture = ResolveTexture2D(m_Texture);
    if (texture == nullptr)
        return false;

    const bool throughImage = UpdatesThroughImage();
    texture->SetIsReadable(throughImage);

    const GfxRendererType renderer = HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNone;
    const bool recreate = renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES20 ||
                          renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore ||
                          texture->GetWidth() != m_TexWidth || texture->GetHeight() != m_TexHeight ||
                          texture->GetImageCount() == 0;
    if (recreate)
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1, -1, nullptr))
            return false;
        texture->Apply(false, false);
    }

    // One zero fill of the whole texture.
    const size_t bytes = static_cast<size_t>(m_TexWidth) * static_cast<size_t>(m_TexHeight);
    std::vector<uint8_t> zeros(bytes, 0);
    if (throughImage)
    {
        ImageRef image;
        if (texture->GetWritableImageRef(0, 0, image))
        {
            image.ConvertInto(ImageRef(m_TexWidth, m_TexHeight, m_TexWidth, kTexFormatAlpha8, zeros.data()), 0);
            texture->Apply(false, false);
        }
    }
    else if (HasGfxDevice())
    {
        GetGfxDevice().PatchTexture2DRegion(texture->GetTextureID(), zeros.data(), bytes, 0, 0, 0, m_TexWidth,
                                            m_TexHeight, kTexFormatAlpha8, UploadColorSpace(*texture));
    }

    ResetPagePacking();
    m_PageIndex = 0;
    m_PageSize = std::min(m_TexWidth,
                          std::max(m_PageSize, NextPowerOfTwoAtLeast(8 * static_cast<int64_t>(m_FontSize))));
    m_PackingPageSize = m_PageSize;
    return true;
}

bool Font::AddGlyphToTexture(uint32_t character, int size, int style, float scale)
{
    RenderedGlyph glyph;
    if (!RenderGlyph(*this, character, size, scale, style | static_cast<int>(m_DefaultStyle), glyph))
        glyph = RenderedGlyph();
    const uint8_t* bitmap = glyph.bitmap;
    int32_t width = glyph.width;
    int32_t rows = glyph.rows;
    int32_t pitch = glyph.pitch;
    float advance = glyph.advance;
    if (width < 0 || rows < 0)
        width = rows = 0;
    if (bitmap == nullptr && static_cast<int64_t>(width) * rows != 0)
    {
        width = rows = 0;
        advance = 0.0f;
    }
    if (bitmap != nullptr && (static_cast<int64_t>(width) * rows == 0 || pitch < width))
        bitmap = nullptr;

    // Cells are kept taller than wide: a wide glyph is stored turned.
    std::vector<uint8_t> scratch;
    bool flipped = false;
    int32_t storedWidth = width;
    int32_t storedRows = rows;
    int32_t storedPitch = pitch;
    if (width > rows)
    {
        flipped = true;
        storedWidth = rows;
        storedRows = width;
        storedPitch = rows;
        if (bitmap != nullptr)
        {
            scratch.resize(static_cast<size_t>(width) * rows);
            for (int32_t j = 0; j < rows; ++j)
            {
                const uint8_t* source = bitmap + static_cast<size_t>(j) * pitch;
                for (int32_t i = 0; i < width; ++i)
                    scratch[static_cast<size_t>(width - 1 - i) * rows + (rows - 1 - j)] = source[i];
            }
            bitmap = scratch.data();
        }
    }
    else if (bitmap != nullptr && pitch > width)
    {
        scratch.resize(static_cast<size_t>(width) * rows);
        for (int32_t j = 0; j < rows; ++j)
            std::memcpy(scratch.data() + static_cast<size_t>(j) * width, bitmap + static_cast<size_t>(j) * pitch,
                        static_cast<size_t>(width));
        bitmap = scratch.data();
        storedPitch = width;
    }
    else
    {
        storedPitch = width;
    }

    const int32_t p = m_CharacterPadding;
    const int32_t s = m_CharacterSpacing;
    Rectf vert = glyph.vert;
    vert.x -= static_cast<float>(p);
    vert.y += static_cast<float>(p);
    vert.width += static_cast<float>(2 * p);
    vert.height -= static_cast<float>(2 * p);

    PackedCell cell;
    cell.width = storedWidth + s + 2 * p;
    cell.height = storedRows + s + 2 * p;

    // Corner packing on the current page, then the next pages.
    for (;;)
    {
        bool placed = false;
        for (auto it = m_Rover; it != m_FreeCorners.end(); ++it)
        {
            cell.x = it->x;
            cell.y = it->y;
            if (!RectFitsInPage(cell))
                continue;
            while (true)
            {
                PackedCell left = cell;
                --left.x;
                if (!RectFitsInPage(left))
                    break;
                cell = left;
            }
            while (true)
            {
                PackedCell up = cell;
                --up.y;
                if (!RectFitsInPage(up))
                    break;
                cell = up;
            }
            m_PlacedCells.push_back(cell);
            m_Rover = std::next(it);
            m_FreeCorners.erase(it);
            if (cell.x + cell.width < m_PageSize)
                m_FreeCorners.insert(PackCorner{cell.x + cell.width, cell.y});
            if (cell.y + cell.height < m_PageSize)
                m_FreeCorners.insert(PackCorner{cell.x, cell.y + cell.height});
            placed = true;
            break;
        }
        if (placed)
            break;
        if (m_Rover == m_FreeCorners.begin())
        {
            const int64_t pages = m_PageSize > 0 ? static_cast<int64_t>(m_TexHeight / m_PageSize) *
                                                       static_cast<int64_t>(m_TexWidth / m_PageSize)
                                                 : 0;
            if (static_cast<int64_t>(m_PageIndex) + 1 >= pages)
                return false;
            ++m_PageIndex;
            ResetPagePacking();
        }
        else
        {
            m_Rover = m_FreeCorners.begin();
        }
    }

    const int64_t pageOffset = static_cast<int64_t>(m_PageSize) * m_PageIndex;
    const int32_t pageLeft = static_cast<int32_t>(pageOffset % m_TexWidth);
    const int32_t pageTop = static_cast<int32_t>(static_cast<int64_t>(m_PageSize) * (pageOffset / m_TexWidth));
    const int32_t X = cell.x + pageLeft;
    const int32_t Y = cell.y + pageTop;

    if (bitmap != nullptr)
    {
        if (Texture2D* texture = ResolveTexture2D(m_Texture))
        {
            const int64_t right = static_cast<int64_t>(X) + p + storedWidth;
            const int64_t bottom = static_cast<int64_t>(Y) + p + storedRows;
            const bool inside = X + p >= 0 && Y + p >= 0 && right <= texture->GetWidth() &&
                                bottom <= texture->GetHeight();
            if (!UpdatesThroughImage())
            {
                if (inside && HasGfxDevice())
                    GetGfxDevice().PatchTexture2DRegion(texture->GetTextureID(), bitmap,
                                                        static_cast<size_t>(storedRows) * storedPitch, 0, X + p, Y + p,
                                                        storedWidth, storedRows, kTexFormatAlpha8,
                                                        UploadColorSpace(*texture));
            }
            else
            {
                ImageRef image;
                if (texture->GetWritableImageRef(0, 0, image))
                {
                    // ClipImage keeps the write inside the image.
                    ImageRef target = image.ClipImage(X + p, Y + p, storedWidth, storedRows);
                    target.ConvertInto(ImageRef(storedWidth, storedRows, storedPitch, kTexFormatAlpha8,
                                                const_cast<uint8_t*>(bitmap)),
                                       0);
                }
            }
        }
    }

    const float texWidth = static_cast<float>(m_TexWidth);
    const float texHeight = static_cast<float>(m_TexHeight);
    Rectf uv;
    uv.x = static_cast<float>(X) / texWidth;
    uv.y = static_cast<float>(Y + storedRows + 2 * p) / texHeight;
    uv.width = static_cast<float>(storedWidth + 2 * p) / texWidth;
    uv.height = -static_cast<float>(storedRows + 2 * p) / texHeight;

    AddGlyphRecord(uv, vert, character, flipped, size, style, advance, scale);
    return true;
}

// ---------------------------------------------------------------------------
// Requests

bool Font::RequestCharacters(const uint16_t* characters, int count, int size, int style, const FormatChange* changes,
                             int changeCount, float scale)
{
    if (!IsDynamic())
        return true;
    if (m_Texture.Dereference() == nullptr && !ResetDynamicTexture())
        return false;
    if (characters == nullptr || count < 0)
        count = 0;
    if (changes == nullptr || changeCount < 0)
        changeCount = 0;

    WantedGlyphs wanted(static_cast<size_t>(count));
    FormatStack stack;
    stack.Init(0xFFFFFFFFu, size, style);
    int changeIndex = 0;
    for (int i = 0; i < count;)
    {
        while (changeIndex < changeCount && changes[changeIndex].position <= i)
        {
            stack.Apply(changes[changeIndex]);
            // The tag's own code units are not text.
            i += std::max(changes[changeIndex].length, 0);
            ++changeIndex;
        }
        if (i >= count)
            break;
        const FormatEntry& top = stack.Top();
        WantedKey key;
        key.index = CharacterToIndex(characters[i]);
        key.size = std::min<int32_t>(top.size != 0 ? top.size : m_FontSize, kMaxFontSize);
        key.style = top.style;
        key.scale = scale;
        wanted.Add(key);
        ++i;
    }

    bool rebuilt = false;
    for (;;)
    {
        bool added = false;
        bool complete = true;
        for (const WantedKey& key : wanted.Keys())
        {
            const uint32_t character = (key.index + static_cast<uint32_t>(m_AsciiStartOffset)) & 0xFFFFu;
            if (character < 32)
                continue;
            if (MarkGlyphUsed(character, key.size, key.style, key.scale))
                continue;
            if (!AddGlyphToTexture(character, key.size, key.style, key.scale))
            {
                complete = false;
                break;
            }
            added = true;
        }

        if (complete)
        {
            if (added && UpdatesThroughImage())
            {
                if (Texture2D* texture = ResolveTexture2D(m_Texture))
                    texture->Apply(false, false);
            }
            if (rebuilt)
            {
                ++g_RebuildDepth;
                NotifyFontsChanged();
                --g_RebuildDepth;
                if (g_RebuildDepth == 0)
                    InvokeTextureRebuilt();
            }
            return true;
        }

        const int glyphSize = GlyphPixelSize(wanted.LargestSize(), scale);
        if (rebuilt)
        {
            GrowTexture(glyphSize);
        }
        else
        {
            // Keep what this frame used; estimate the area from the density
            // of the glyphs packed so far.
            const int32_t frame = FrameNow();
            double total = 0.0;
            for (const CharacterInfo& record : m_CharacterRects)
            {
                total += static_cast<double>(record.size) * record.size;
                if (record.lastUsedFrame != frame)
                    continue;
                WantedKey key{record.index, record.size, record.style, record.scale};
                if (!wanted.Contains(key))
                    wanted.Add(key);
            }
            const double area = static_cast<double>(m_TexWidth) * m_TexHeight;
            const double density = total >= 1.0 ? total / area : 2.0;
            const double needed = std::floor(wanted.SumOfSquares() / density * 1.1 + 0.5);
            const int grownSize = GlyphPixelSize(wanted.LargestSize(), scale);
            // Past the limit the reset below fails; growing further changes nothing.
            while (static_cast<double>(m_TexWidth) * m_TexHeight < needed && m_TexWidth <= kMaxDynamicTextureSize &&
                   m_TexHeight <= kMaxDynamicTextureSize)
                GrowTexture(grownSize);
        }
        if (!ResetDynamicTexture())
            return false;
        rebuilt = true;
    }
}
}  // namespace TextRenderingPrivate
