// The dynamic font texture on the OpenGL ES 3 device over Mesa (llvmpipe):
// glyphs go to the device as region uploads, and the texture read back
// through a framebuffer holds the same pixels as the CPU-side image of the
// same requests on a device that updates textures through the image; a
// re-upload of every texture (a quality level's texture quality) has the
// glyphs rendered again.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

using TextRenderingPrivate::Font;

namespace
{
class Text_DynamicFontTextureGLES : public fonttest::FontTest
{
protected:
    void RegisterMoreClasses() override
    {
        Texture::RegisterClass();
        Texture2D::RegisterClass();
    }

    Font* MakeTexturedFont()
    {
        Font* font = Make();
        font->SetName("Dyn");
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontData = fonttest::ReadFileBytes(fonttest::kDejaVuSansPath);
        font->m_FontSize = 16;
        font->m_Texture = Make<Texture2D>();
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return font;
    }

    static bool Request(Font& font, const char16_t* text)
    {
        const std::u16string s(text);
        return font.RequestCharacters(reinterpret_cast<const uint16_t*>(s.data()), static_cast<int>(s.size()), 0, 0,
                                      nullptr, 0, 1.0f);
    }
};

// The texture's level 0 as the device holds it: one byte per texel, taken
// from the red channel (an R8 texture) or the alpha channel (an expanded one).
std::vector<uint8_t> ReadDeviceTexture(GLuint name, int width, int height, bool& outComplete)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    outComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    if (outComplete)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    bool anyRed = false;
    for (size_t k = 0; k < rgba.size(); k += 4)
        anyRed = anyRed || rgba[k] != 0;
    std::vector<uint8_t> values(static_cast<size_t>(width) * height);
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = anyRed ? rgba[k * 4] : rgba[k * 4 + 3];
    return values;
}
}  // namespace

TEST_F(Text_DynamicFontTextureGLES, GlyphsReadBackFromTheDeviceMatchTheCPUImage)
{
    // The same requests on a device that keeps the image: the expected pixels.
    std::vector<uint8_t> expected;
    {
        NullGfxDevice null;
        ScopedGlobalGfxDevice scoped(null);
        GetGraphicsCapabilities().updatesTexturesThroughImage = true;
        Font* font = MakeTexturedFont();
        ASSERT_TRUE(Request(*font, u"il-Quarn"));
        Texture2D* texture = static_cast<Texture2D*>(font->m_Texture.Dereference());
        ImageRef image;
        ASSERT_TRUE(texture->GetWritableImageRef(0, 0, image));
        for (int y = 0; y < image.GetHeight(); ++y)
            expected.insert(expected.end(), image.GetRowPtr(y), image.GetRowPtr(y) + image.GetWidth());
        DeleteObject(font->m_Texture.Dereference());
        DeleteObject(font);
    }

    std::unique_ptr<glestest::RealDeviceGLES> real(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 16, 16));
    if (!real->Ready())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    glestest::ScopedProgramEnvironmentGLES environment(real->device);
    EXPECT_FALSE(GetGraphicsCapabilities().updatesTexturesThroughImage);
    Font* font = MakeTexturedFont();
    ASSERT_TRUE(Request(*font, u"il-Quarn"));
    Texture2D* texture = static_cast<Texture2D*>(font->m_Texture.Dereference());
    EXPECT_FALSE(texture->IsReadable());
    TextureRecordGLES* record = FindTextureRecordGLES(texture->GetTextureID());
    ASSERT_NE(record, nullptr);
    bool complete = false;
    const std::vector<uint8_t> pixels = ReadDeviceTexture(record->texture, 256, 256, complete);
    ASSERT_TRUE(complete);
    ASSERT_EQ(pixels.size(), expected.size());
    size_t differing = 0, lit = 0;
    for (size_t k = 0; k < pixels.size(); ++k)
    {
        differing += pixels[k] != expected[k] ? 1 : 0;
        lit += expected[k] != 0 ? 1 : 0;
    }
    EXPECT_GT(lit, 100u);
    EXPECT_EQ(differing, 0u);
    DeleteObject(texture);
    DeleteObject(font);
}

TEST_F(Text_DynamicFontTextureGLES, AReuploadOfEveryTextureHasTheGlyphsRenderedAgain)
{
    std::unique_ptr<glestest::RealDeviceGLES> real(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 16, 16));
    if (!real->Ready())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    glestest::ScopedProgramEnvironmentGLES environment(real->device);
    // As the text module's start-up does.
    const bool registered = GetGfxDeviceCallbackList2().Contains(&TextRenderingPrivate::ResetAllFontTextures);
    TextRenderingPrivate::RegisterFontDeviceCallbacks();
    Font* font = MakeTexturedFont();
    Texture2D* texture = static_cast<Texture2D*>(font->m_Texture.Dereference());
    auto litTexels = [&] {
        TextureRecordGLES* record = FindTextureRecordGLES(texture->GetTextureID());
        if (record == nullptr)
            return -1;
        bool complete = false;
        const std::vector<uint8_t> pixels = ReadDeviceTexture(record->texture, 256, 256, complete);
        int lit = 0;
        for (uint8_t value : pixels)
            lit += value != 0 ? 1 : 0;
        return complete ? lit : -1;
    };
    ASSERT_TRUE(Request(*font, u"il-Quarn"));
    const int before = litTexels();
    ASSERT_GT(before, 100);

    // The glyphs lived on the device only: the re-upload from the texture's
    // own (empty) store loses them, and the font starts over.
    const int reduction = Texture::GetGlobalMipReduction();
    Texture::SetGlobalMipReduction(reduction + 1, true);
    EXPECT_TRUE(font->m_CharacterRects.empty()) << "the font's glyphs were dropped with its texture";
    ASSERT_TRUE(Request(*font, u"il-Quarn"));
    EXPECT_EQ(litTexels(), before);
    Texture::SetGlobalMipReduction(reduction, false);
    if (!registered)
        TextRenderingPrivate::UnregisterFontDeviceCallbacks();
    // Before the device goes: the texture gives its device record back.
    DeleteObject(texture);
    DeleteObject(font);
}
