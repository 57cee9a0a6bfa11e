// Test support for fonts: a fixture with class tables of its own holding the
// real Font class (the rest of the player's class tree from its
// description), the font engine started and stopped around each test, no
// installed-font lookup unless a test installs one, and helpers that make
// fonts and read Debian's font files. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/SystemFontLookup.h"
#include "Runtime/Textures/Texture.h"

namespace fonttest
{
using TextRenderingPrivate::Font;

enum : int32_t
{
    kWideTextureClassID = 1051,
};

// A texture 256 texels wide (a grid font's atlas), with no pixels.
class WideTexture : public Texture
{
    QUARN_DECLARE_OBJECT_CLASS(WideTexture, Texture, kWideTextureClassID)
public:
    WideTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    int GetWidth() const override { return 256; }
    int GetHeight() const override { return 256; }
    int GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef&, int, int) const override { return false; }
    static void RegisterClass() { RegisterObjectClass<WideTexture>(false); }
};

const char kDejaVuSansPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDejaVuSansBoldPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char kLiberationSansFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

inline std::vector<char> ReadFileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables.Install();
        Font::RegisterClass();
        RegisterMoreClasses();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        Font::InitializeClass();
        m_PreviousLookup = SetSystemFontLookup(nullptr);
    }
    void TearDown() override
    {
        for (InstanceID id : m_Created)
        {
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        m_Created.clear();
        BeforeCleanup();
        Font::CleanupClass();
        SetSystemFontLookup(m_PreviousLookup);
        m_Tables.Restore();
    }
    virtual void RegisterMoreClasses() {}
    virtual void BeforeCleanup() {}

    template<class T = Font>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        if (object != nullptr)
        {
            object->Reset();
            m_Created.push_back(object->GetInstanceID());
        }
        return object;
    }

    // A dynamic font of the file's bytes at the size, awake.
    Font* MakeDynamicFont(const char* path, int size, std::vector<std::string> names = {})
    {
        Font* font = Make();
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontData = ReadFileBytes(path);
        font->m_FontSize = size;
        font->m_FontNames = std::move(names);
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return font;
    }

private:
    sceneloadtest::OwnClassTables m_Tables;
    SystemFontLookupFunction m_PreviousLookup = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace fonttest
