// libFuzzer target for rich text and its layout. The first 12 bytes are
// settings (size, scale, wrap width, height limit, tab size, alignment,
// line spacing and the flags for rich text, pixel correction, keep
// overflow, align by geometry and the device's texture update path); the
// rest is UTF-16 text, two bytes per code unit. The text is laid out with
// TextLayout (Prepare and Run) on a dynamic Liberation Sans font whose
// texture lives on the null device, with a vertex array of a size taken
// from the input too (so that the character limit cuts inside markup).
// Every written vertex must lie inside the output, the triangle indices
// must name written vertices, and the texture's glyph records must lie
// inside its storage. The markup parser alone runs as well, and the
// generator's best fit on the same text.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> the target writes a few texts
// full of markup (nesting, quads, colours, sizes, tabs and newlines).
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichTextMarkup.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using TextRenderingPrivate::Font;

namespace
{
const char kLiberationSansPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const size_t kSettingsBytes = 12;

Font* s_Font = nullptr;

void Prepare()
{
    static NullGfxDevice* device = new NullGfxDevice();
    SetGfxDevice(device);
    CreateTextureIdMap();
    // Keep rebuilds cheap: the texture never grows past 512.
    GetGraphicsCapabilities().maxTextureSize = 512;
    RegisterClasses({&Texture::RegisterClass, &Texture2D::RegisterClass, &Font::RegisterClass});
    Font::InitializeClass();

    s_Font = CreateObjectOfClass<Font>(CLASS_Font);
    s_Font->Reset();
    s_Font->SetName("Fuzz");
    s_Font->m_ConvertCase = Font::kDynamicFont;
    s_Font->m_FontSize = 16;
    s_Font->m_FontNames = {"Fuzz"};
    std::ifstream in(kLiberationSansPath, std::ios::binary);
    s_Font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Texture2D* texture = CreateObjectOfClass<Texture2D>(CLASS_Texture2D);
    texture->Reset();
    s_Font->m_Texture = texture;
    s_Font->AwakeFromLoad(kAwakeFromLoadDefault);
    TextRenderingPrivate::KerningEntry kerning;
    kerning.first.first = 'A';
    kerning.first.second = 'V';
    kerning.second = -1.5f;
    s_Font->m_KerningValues.push_back(kerning);
}

std::vector<uint8_t> Seed(const std::vector<uint8_t>& settings, const char16_t* text)
{
    std::vector<uint8_t> bytes = settings;
    for (const char16_t* c = text; *c != 0; ++c)
    {
        bytes.push_back(static_cast<uint8_t>(*c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(*c >> 8));
    }
    return bytes;
}

int WriteSeeds(const char* folder)
{
    const std::string stem = std::string(folder) + "/seed-";
    const std::vector<uint8_t> plain = {16, 10, 200, 255, 4, 0, 10, 0x07, 0, 0, 0, 0};
    const std::vector<uint8_t> wrapped = {24, 10, 60, 40, 4, 2, 12, 0x0F, 0, 0, 0, 0};
    int written = 0;
    written += WriteSeedFile(stem + "markup.bin",
                             Seed(plain, u"<b>bold</b> <i>it<color=#ff000080>red</color></i> <size=30>big</size>"))
                   ? 1
                   : 0;
    written += WriteSeedFile(stem + "quad.bin", Seed(plain, u"a<quad material=1 x=0.5 y=0 width=2 height=1>b\tc\nd"))
                   ? 1
                   : 0;
    written += WriteSeedFile(stem + "wrap.bin", Seed(wrapped, u"AVAVAV the quick   brown\tfox\njumps over")) ? 1 : 0;
    written += WriteSeedFile(stem + "bad.bin", Seed(plain, u"<b><i>x</b></i><x><color='bogus'>q")) ? 1 : 0;
    return written;
}

void CheckLayout(const TextRenderingPrivate::TextLayout& layout, int32_t capacity)
{
    const int32_t written = layout.GetVertexCount();
    if (written < 0 || written > capacity || written % 4 != 0)
        Fail("the layout wrote outside its output");
    for (int m = 0; m < TextRenderingPrivate::TextLayout::kMaxMaterials; ++m)
    {
        for (uint16_t index : layout.GetIndices(m))
        {
            if (index >= capacity)
                Fail("an index names a vertex outside the output");
        }
    }
    const size_t slots = layout.GetCursorX().size();
    if (slots != layout.GetAdvances().size() || slots != layout.GetSizes().size() ||
        static_cast<int64_t>(slots) > static_cast<int64_t>(layout.GetCharacterLimit()) + 1)
        Fail("the per-character arrays disagree");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kSettingsBytes)
        return 0;
    const uint8_t* s = data;
    std::u16string text;
    for (size_t k = kSettingsBytes; k + 1 < size; k += 2)
        text.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));

    TextRenderingPrivate::TextLayoutSettings settings;
    settings.text = reinterpret_cast<const uint16_t*>(text.data());
    settings.length = static_cast<int32_t>(text.size());
    settings.size = static_cast<int8_t>(s[0]);
    settings.sizeRatio = 1.0f;
    settings.scale = s[1] / 10.0f;
    settings.wrapWidth = (s[2] == 255) ? 0.0f : static_cast<float>(s[2]) * 2.0f;
    settings.heightLimit = (s[3] == 255) ? 3.402823466e+38f : static_cast<float>(s[3]) * 2.0f;
    settings.tabSize = static_cast<int8_t>(s[4]);
    settings.alignment = static_cast<int8_t>(s[5]) % 4;
    settings.lineSpacing = s[6] / 10.0f;
    settings.richText = (s[7] & 1) != 0;
    settings.pixelCorrect = (s[7] & 2) != 0;
    settings.keepOverflow = (s[7] & 4) != 0;
    settings.alignByGeometry = (s[7] & 8) != 0;
    settings.style = (s[7] >> 4) & 3;
    settings.pixelScale = (s[7] & 0x40) != 0 ? 2.0f : 1.0f;
    GetGraphicsCapabilities().updatesTexturesThroughImage = (s[8] & 1) != 0;
    s_Font->m_CharacterPadding = (s[8] >> 1) & 3;
    s_Font->m_CharacterSpacing = (s[8] >> 3) & 3;

    // Output capacity: usually room for the whole text, sometimes less.
    int32_t capacity = static_cast<int32_t>(text.size()) * 4 + 4;
    if (s[9] != 0)
        capacity = std::min<int32_t>(capacity, s[9] * 4 + (s[10] & 7));
    std::vector<TextRenderingPrivate::UIVertex> vertices(static_cast<size_t>(capacity),
                                                         TextRenderingPrivate::DefaultTextVertex());
    TextRenderingPrivate::TextLayout layout(*s_Font, settings, vertices.data(), capacity);
    layout.Prepare();
    layout.Run();
    CheckLayout(layout, capacity);
    (void)layout.GetBlockRect();

    std::vector<TextRenderingPrivate::FormatChange> changes;
    TextRenderingPrivate::ParseRichTextMarkup(settings.text, settings.length, changes);
    if (!changes.empty() && !TextRenderingPrivate::MarkupNestsProperly(changes))
        Fail("kept markup does not nest");

    if ((s[11] & 1) != 0 && text.size() < 512)
    {
        std::string utf8;
        for (char16_t c : text)
            utf8.push_back(static_cast<char>(c < 0x80 ? c : '?'));
        TextRenderingPrivate::TextGenerator generator;
        TextRenderingPrivate::TextGenerationSettings generation;
        generation.fontSize = static_cast<int8_t>(s[0]);
        generation.bestFit = true;
        generation.bestFitMinSize = 2;
        generation.bestFitMaxSize = 40;
        generation.extents = Vector2f(s[2], s[3]);
        generation.anchor = s[11] >> 1;
        generation.richText = settings.richText;
        generator.Populate(utf8, s_Font, generation);
    }

    for (const TextRenderingPrivate::CharacterInfo& info : s_Font->m_CharacterRects)
    {
        const float right = (info.uv.x + info.uv.width) * s_Font->m_TexWidth;
        if (info.uv.x < 0.0f || right > static_cast<float>(s_Font->m_TexWidth) + 0.01f)
            Fail("a glyph record lies outside the texture");
    }
    return 0;
}
