// Test support for dynamic font textures and layout: the font fixture with
// the real Texture2D, a recording device installed as the global device
// (textures updated through their CPU-side image unless a test says
// otherwise), a frame clock, and helpers that make a dynamic font with its
// own Alpha8 texture and read that texture's pixels back. Included by tests
// and benchmarks only.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace fonttest
{
// The frame count the glyph records are stamped with.
class FrameClock : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return 0.0; }
    double GetFrameTime() const override { return 0.0; }
    double GetCurTime() const override { return 0.0; }
    int32_t GetFrameCount() const override { return frame; }
    int32_t frame = 1;
};

inline std::u16string U16(const char* text)
{
    std::u16string out;
    for (const char* c = text; *c != '\0'; ++c)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return out;
}

class DynamicFontTest : public FontTest
{
protected:
    DynamicFontTest() : m_ScopedDevice(m_Device) {}

    void SetUp() override
    {
        FontTest::SetUp();
        m_PreviousClock = SetTimeManagerInterface(&m_Clock);
        GetGraphicsCapabilities().updatesTexturesThroughImage = true;
    }
    void TearDown() override
    {
        FontTest::TearDown();
        SetTimeManagerInterface(m_PreviousClock);
    }
    void RegisterMoreClasses() override
    {
        Texture::RegisterClass();
        Texture2D::RegisterClass();
    }

    // A dynamic font of the file at the size, with its own texture, awake
    // (which resets the texture).
    Font* MakeTexturedFont(const char* path, int size, int padding = 1, int spacing = 0, const char* name = "Dyn")
    {
        Font* font = Make();
        font->SetName(name);
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontData = ReadFileBytes(path);
        font->m_FontSize = size;
        font->m_CharacterPadding = padding;
        font->m_CharacterSpacing = spacing;
        Texture2D* texture = Make<Texture2D>();
        font->m_Texture = texture;
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return font;
    }

    static Texture2D* TextureOf(Font& font) { return static_cast<Texture2D*>(font.m_Texture.Dereference()); }

    // The texture's pixels, row by row.
    static std::vector<uint8_t> ReadTexture(Font& font)
    {
        Texture2D* texture = TextureOf(font);
        ImageRef image;
        if (texture == nullptr || !texture->GetWritableImageRef(0, 0, image))
            return {};
        std::vector<uint8_t> pixels(static_cast<size_t>(image.GetWidth()) * image.GetHeight());
        for (int y = 0; y < image.GetHeight(); ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y) * image.GetWidth(), image.GetRowPtr(y),
                        static_cast<size_t>(image.GetWidth()));
        return pixels;
    }

    static bool Request(Font& font, const std::u16string& text, int size = 0, int style = 0)
    {
        return font.RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                                      size, style, nullptr, 0, 1.0f);
    }

    static const TextRenderingPrivate::CharacterInfo* Record(Font& font, uint32_t character, int size, int style = 0)
    {
        for (const TextRenderingPrivate::CharacterInfo& info : font.GetGlyphLookup())
        {
            if (info.index == character && info.size == size && info.style == style)
                return &info;
        }
        return nullptr;
    }

    RecordingGfxDevice m_Device;
    FrameClock m_Clock;

private:
    ScopedGlobalGfxDevice m_ScopedDevice;
    TimeManagerInterface* m_PreviousClock = nullptr;
};
}  // namespace fonttest
