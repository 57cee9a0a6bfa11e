// Test support of the immediate-mode GUI on Mesa (llvmpipe) through the
// OpenGL ES 3 device: a fixture with a real device and screen of a chosen
// size, the engine's classes that drawing needs, the built-in shaders the
// data builder writes (known to the script mapper by name), textures made
// from pixels, frames cleared to black and read back, and pixels addressed
// the GUI's way (origin at the top left). Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"

namespace imguitest
{
template<int Width, int Height>
class IMGUIGLESTest : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        GUIElement::RegisterClass();
        GUITexture::RegisterClass();
        RegisterDrawingClasses();
    }
    void InitializeMoreClasses() override
    {
        GUITexture::InitializeClass();
        InitializeDrawingClasses();
    }
    // Fixtures that draw more (fonts) register and start those classes here,
    // and clean them up in BeforeTearDown.
    virtual void RegisterDrawingClasses() {}
    virtual void InitializeDrawingClasses() {}

    void SetUp() override
    {
        if (!materialtest::OpenRealDeviceGLES(real, environment, Width, Height))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        CameraTest::SetUp();
        m_Screen->width = Width;
        m_Screen->height = Height;
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        ResolveStaticVertexFormats();
        Shader::ClearReportQueues();
        mapper.reset(new shadertest::ScopedScriptMapper());
        m_Started = true;
    }
    void TearDown() override
    {
        if (!m_Started)
        {
            environment.reset();
            real.reset();
            return;
        }
        BeforeTearDown();
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        GUITexture::CleanupClass();
        Material::CleanupClass();
        CameraTest::TearDown();
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            DeleteObject(*it);
        m_Assets.clear();
        mapper.reset();
        DestroyMeshVertexFormatManager();
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        environment.reset();
        real.reset();
    }
    // Fixtures release what they made from the shaders and textures here,
    // while those still exist.
    virtual void BeforeTearDown() {}

    GfxDeviceGLES& Device() { return *real->device; }

    // A built-in shader of the data builder, known to the script mapper.
    Shader* LoadBuiltinShader(const char* name)
    {
        ShaderAssetDesc desc;
        EXPECT_TRUE(MakeBuiltinShader(name, desc)) << name;
        Shader* shader = shadertest::NewShaderFromAsset(desc);
        m_Assets.push_back(shader);
        mapper->mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        EXPECT_TRUE(shader->IsSupported()) << name;
        return shader;
    }

    // Point sampled, uploaded; pixels row by row from the bottom row up.
    Texture2D* MakeTexture(int width, int height, const std::vector<ColorRGBAf>& pixels)
    {
        Texture2D* texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(
            CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Assets.push_back(texture);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr));
        texture->SetFilterMode(0);
        texture->SetPixels(0, 0, width, height, width * height, pixels.data(), 0, 0);
        texture->Apply(false, false);
        return texture;
    }
    Texture2D* MakeSolidTexture(const ColorRGBAf& color) { return MakeTexture(1, 1, {color}); }

    // An object the fixture deletes at the end (after the drawing classes'
    // own clean-up).
    void Keep(Object* object) { m_Assets.push_back(object); }

    // The frame: cleared to black; then the test draws; then read back.
    void BeginFrame()
    {
        Device().StartFrame();
        Device().SetViewportRect(0, 0, Width, Height);
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    void EndFrame()
    {
        Device().FinishFrame();
        Device().ShowFrame();
    }

    // The pixel at (x, y) counted from the top left, as the GUI counts.
    const uint8_t* Pixel(int x, int y) const { return real->PixelAt(x, Height - 1 - y); }
    ::testing::AssertionResult PixelIs(int x, int y, uint8_t r, uint8_t g, uint8_t b, int tolerance = 2) const
    {
        ::testing::AssertionResult result = glestest::PixelNear(Pixel(x, y), r, g, b, Pixel(x, y)[3], tolerance);
        if (!result)
            result << " at (" << x << ", " << y << ")";
        return result;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> environment;
    std::unique_ptr<shadertest::ScopedScriptMapper> mapper;

private:
    std::vector<Object*> m_Assets;
    bool m_CreatedContext = false;
    bool m_Started = false;
};
}  // namespace imguitest

#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIMaterials.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/TextureVolumes.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/SystemFontLookup.h"
#include "Runtime/Text/TextRenderingModule.h"

namespace imguitest
{
// The GUI's drawing on the device: the three GUI shaders, a dynamic font of
// Debian's Liberation Sans (the face behind the built-in "Arial.ttf") named
// "Arial.ttf" with its own texture as the GUI's default font, the text
// module running, and display 0's state current with a repaint event whose
// clip stack a frame begins and ends.
template<int Width, int Height>
class GUIDrawingGLESTest : public IMGUIGLESTest<Width, Height>
{
protected:
    typedef IMGUIGLESTest<Width, Height> Base;

    void RegisterDrawingClasses() override
    {
        TextRenderingPrivate::Font::RegisterClass();
        // Text meshes.
        Mesh::RegisterClass();
        // The built-in textures (the white one draws selections and cursors).
        Cubemap::RegisterClass();
        Texture2DArray::RegisterClass();
        Texture3D::RegisterClass();
    }
    void InitializeDrawingClasses() override { TextRenderingPrivate::Font::InitializeClass(); }

    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped())
            return;
        m_PreviousLookup = SetSystemFontLookup(nullptr);
        TextRenderingPrivate::TextRenderingModule::Initialize();
        InitializeBuiltinTextures();
        for (const char* name : {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText",
                                 "Hidden/Internal-GUITextureBlit"})
            this->LoadBuiltinShader(name);
        font = MakeFont(16);
        SetGUIDefaultFont(font->GetInstanceID());
        CreateGUIDisplayStates();
        PushGUIDisplay(0);
        state = GetGUIDisplayState(0);
        state->SetCurrentEvent(&event);
        m_Started = true;
    }
    void BeforeTearDown() override
    {
        if (!m_Started)
            return;
        PopGUIDisplay();
        DestroyGUIDisplayStates();
        ReleaseGUIMaterials();
        ResetGUIDefaults();
        CleanupBuiltinTextures();
        TextRenderingPrivate::TextRenderingModule::Shutdown();
        for (Object* object : {static_cast<Object*>(font->m_Texture.Dereference()), static_cast<Object*>(font)})
            DeleteObject(object);
        TextRenderingPrivate::Font::CleanupClass();
        SetSystemFontLookup(m_PreviousLookup);
    }

    TextRenderingPrivate::Font* MakeFont(int size)
    {
        using TextRenderingPrivate::Font;
        Font* made = static_cast<Font*>(
            ClassRegistry::CreateObject(CLASS_Font, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        made->Reset();
        made->SetName("Arial.ttf");
        made->m_ConvertCase = Font::kDynamicFont;
        std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
        made->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        made->m_FontSize = size;
        made->m_FontNames = {"Liberation Sans"};
        Texture2D* texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(
            CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        texture->Reset();
        made->m_Texture = texture;
        made->AwakeFromLoad(kAwakeFromLoadDefault);
        return made;
    }

    // A frame of GUI drawing: cleared, the clip stack begun on a repaint
    // event with the mouse at (mouseX, mouseY), the drawing, the stack ended.
    template<class F>
    void DrawGUIFrame(F&& draw, float mouseX = -100.0f, float mouseY = -100.0f)
    {
        event = MakeEvent(InputEventRecord::kRepaint, mouseX, mouseY);
        this->BeginFrame();
        state->clipStack.Begin(event);
        draw();
        state->clipStack.End(event);
        this->EndFrame();
    }

    // The brightest red, green and blue over a rectangle of pixels.
    uint8_t Brightest(int x0, int y0, int x1, int y1) const
    {
        uint8_t best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    best = std::max(best, this->Pixel(x, y)[c]);
        return best;
    }

    TextRenderingPrivate::Font* font = nullptr;
    GUIDisplayState* state = nullptr;
    InputEventRecord event = MakeEvent(InputEventRecord::kRepaint);

private:
    SystemFontLookupFunction m_PreviousLookup = nullptr;
    bool m_Started = false;
};
}  // namespace imguitest
