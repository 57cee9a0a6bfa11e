// Test support for the texture classes: a fixture with a class registry of
// its own (Texture, Texture2D, Cubemap, the array and volume textures and the
// doubles below), a recording device
// installed as the global one, and the engine-wide texture controls put back
// to their start values around each test; texture doubles that journal what
// the controls ask of them. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/TextureVolumes.h"
#include "Runtime/Textures/RenderTexture.h"

namespace texturetest
{
enum : int32_t
{
    kJournalTextureClassID = 1040,
};

// A concrete texture that writes what it is asked to a journal.
class JournalTexture : public Texture
{
    QUARN_DECLARE_OBJECT_CLASS(JournalTexture, Texture, kJournalTextureClassID)
public:
    JournalTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int GetDimension() const override { return kTexDim2D; }
    bool HasReloadSource() const override { return reloadSource; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override
    {
        Note(forceUnloadAll ? "unload forced" : "unload");
    }
    void UploadToGfxDevice() override { Note("upload"); }
    bool ExtractImage(ImageRef&, int, int) const override { return false; }
    void ApplySettings() override
    {
        Note("apply");
        Texture::ApplySettings();
    }

    static void RegisterClass() { RegisterObjectClass<JournalTexture>(false); }

    void Note(const std::string& what)
    {
        if (journal != nullptr)
            journal->push_back(label + " " + what);
    }

    int width = 64;
    int height = 64;
    bool reloadSource = true;
    std::string label;
    std::vector<std::string>* journal = nullptr;
};

// Stands in for a procedural texture (class 186), which the controls skip.
class ProceduralTextureDouble : public JournalTexture
{
    QUARN_DECLARE_OBJECT_CLASS(ProceduralTextureDouble, JournalTexture, kClassIDProceduralTexture)
public:
    ProceduralTextureDouble(MemoryLabel label, ObjectCreationMode mode) : JournalTexture(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ProceduralTextureDouble>(false); }
};

// Registry, device and controls for one test. Objects made with Make are
// destroyed at the end when the test left them alive.
class TextureTest : public ::testing::Test
{
protected:
    TextureTest() : m_Device(), m_ScopedDevice(m_Device) {}

    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Cubemap::RegisterClass();
        Texture2DArray::RegisterClass();
        Texture3D::RegisterClass();
        RenderTexture::RegisterClass();
        JournalTexture::RegisterClass();
        ProceduralTextureDouble::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        ResetControls();
    }

    void TearDown() override
    {
        for (InstanceID id : m_Made)
        {
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        ResetControls();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    static void ResetControls()
    {
        Texture::SetGlobalMipReduction(0, false);
        Texture::SetAnisotropicMode(1, true);
    }

    template<class T>
    T* Make(MemoryLabel label = kMemBaseObject)
    {
        T* object = static_cast<T*>(ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, label,
                                                                ObjectCreationMode::CreateDefault));
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    // A texture made like the script constructor makes one.
    Texture2D* MakeTexture2D(int width, int height, TextureFormat format, int flags = 0, int mipCount = -1)
    {
        Texture2D* texture = Make<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, mipCount, nullptr));
        return texture;
    }

    GfxDeviceCaps& Caps() { return GetGraphicsCapabilities(); }

    RecordingGfxDevice m_Device;

private:
    ScopedGlobalGfxDevice m_ScopedDevice;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    std::vector<InstanceID> m_Made;
};

// Pixels 0, 1, 2, ... of an image view with data.
inline void FillCountingBytes(uint8_t* data, size_t size, uint8_t start = 0)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(start + i * 7);
}
}  // namespace texturetest
