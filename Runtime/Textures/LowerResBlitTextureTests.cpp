// The screen blit texture: made by the screen manager through the texture
// layer, bound to the display surface by the shell, left alone by quality
// changes and reloads, and cleaned up without touching the device.
#include "Runtime/Textures/LowerResBlitTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// Fixture that tracks one blit texture at a time, by pointer and by instance ID, and deletes it at
// tear-down if the test has not done so.
class Textures_LowerResBlitTexture : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        Texture::InitializeClass();
    }
    void TearDown() override
    {
        // The ID lookup comes first because m_Blit may point to an object that is already gone.
        // Comparing the pointers does not dereference it.
        if (m_Blit != nullptr && Object::IDToPointer(m_BlitID) == m_Blit)
            DeleteObject(m_Blit);
        // Runs in the reverse order of SetUp, after the texture is deleted, so that its clean-up
        // still finds the class state in place.
        Texture::CleanupClass();
        TextureTest::TearDown();
    }

    LowerResBlitTexture* MakeThroughTheScreenManager()
    {
        // The manager is local and ends with this method, while the tests go on using the texture:
        // its lifetime is not tied to the manager's.
        ScreenManagerIPhone screen;
        Object* made = screen.GetLowResBlitTexture();
        // An unchecked cast: it relies on the factory making exactly this type. Null passes
        // through, so callers assert on the result.
        m_Blit = static_cast<LowerResBlitTexture*>(made);
        m_BlitID = made != nullptr ? made->GetInstanceID() : kInstanceIDNone;
        return m_Blit;
    }

    LowerResBlitTexture* m_Blit = nullptr;
    InstanceID m_BlitID = kInstanceIDNone;
};

// The records are plain ints because the tests need just two distinct addresses to compare in the
// map.
int gSurfaceRecord = 0;
int gNewSurfaceRecord = 0;
}  // namespace

TEST_F(Textures_LowerResBlitTexture, TheScreenManagerMakesItThroughTheTextureLayer)
{
    // Drops the calls recorded during set-up, so that the list checked below holds what making the
    // texture caused.
    m_Device.ClearCalls();
    LowerResBlitTexture* blit = MakeThroughTheScreenManager();
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->GetClassID(), CLASS_Texture) << "not registered: Texture's class ID";
    EXPECT_EQ(blit->GetCachedClassID(), CLASS_Texture);
    EXPECT_LT(blit->GetInstanceID(), 0) << "a run-time object";
    EXPECT_EQ(blit->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(blit->GetHideFlags(), 61u);
    EXPECT_EQ(blit->GetDimension(), 2);
    EXPECT_EQ(m_Device.GetCallNames(), (std::vector<std::string>{"CreateTextureId"})) << "one identity, nothing else";
    ImageRef image;
    EXPECT_FALSE(blit->ExtractImage(image, 0, 0));
    EXPECT_FALSE(blit->IsBackedByReadablePixels());
}

// Binds the same texture three times in a row. Each step depends on the map entry left by the one
// before.
TEST_F(Textures_LowerResBlitTexture, BindingSetsSizeTexelSizeAndTheMapEntry)
{
    LowerResBlitTexture* blit = MakeThroughTheScreenManager();
    ASSERT_NE(blit, nullptr);
    TextureIdMap* map = GetTextureIdMap();
    ASSERT_NE(map, nullptr);

    blit->BindToDisplaySurface(kGfxRendererOpenGLES3x, &gSurfaceRecord, 1136, 640);
    EXPECT_EQ(blit->GetWidth(), 1136);
    EXPECT_EQ(blit->GetHeight(), 640);
    EXPECT_EQ(blit->GetGPUWidth(), 1136);
    EXPECT_EQ(blit->GetTexelSizeX(), 1.0f / 1136.0f);
    EXPECT_EQ(blit->GetTexelSizeY(), 1.0f / 640.0f);
    EXPECT_EQ(map->Lookup(blit->GetTextureID()), &gSurfaceRecord);

    // A re-created surface replaces the entry.
    blit->BindToDisplaySurface(kGfxRendererOpenGLES20, &gNewSurfaceRecord, 1136, 640);
    EXPECT_EQ(map->Lookup(blit->GetTextureID()), &gNewSurfaceRecord);
    // The count shows that the second bind overwrote the value under the same identity and did not
    // add a second entry.
    EXPECT_EQ(map->GetLiveCount(), 1u);

    // Metal flips the vertical texel size and keeps its own record.
    blit->BindToDisplaySurface(kGfxRendererMetal, &gSurfaceRecord, 1136, 640);
    EXPECT_EQ(blit->GetTexelSizeX(), 1.0f / 1136.0f);
    EXPECT_EQ(blit->GetTexelSizeY(), -1.0f / 640.0f);
    // The Metal bind was given gSurfaceRecord, yet the map still holds the record of the previous
    // bind.
    EXPECT_EQ(map->Lookup(blit->GetTextureID()), &gNewSurfaceRecord);
}

TEST_F(Textures_LowerResBlitTexture, QualityChangesAndReloadsLeaveItUntouched)
{
    LowerResBlitTexture* blit = MakeThroughTheScreenManager();
    ASSERT_NE(blit, nullptr);
    blit->BindToDisplaySurface(kGfxRendererOpenGLES3x, &gSurfaceRecord, 1136, 640);
    // An ordinary texture serves as the control: it shows that the setting changes and the reload
    // do reach the device.
    Texture2D* plain = MakeTexture2D(8, 8, kTexFormatRGBA32);
    plain->UploadTexture(false);

    // The first upload of the plain texture is cleared here, so the load count below covers the
    // later changes alone.
    m_Device.ClearCalls();
    GetTextureSettingsInterface()->SetGlobalAnisotropicMode(2);
    GetTextureSettingsInterface()->SetGlobalMipReduction(1, true);
    Texture::ReloadAll(true, true, false);
    // Only the plain texture reached the device.
    for (const RecordedGfxCall& call : m_Device.GetCalls())
    {
        // Compares the first argument of each recorded call, as text, with the blit texture's
        // identity. Calls without arguments are skipped before the index is used.
        if (!call.arguments.empty() && call.arguments[0].text == std::to_string(blit->GetTextureID()))
            ADD_FAILURE() << call.ToString();
    }
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_LoadTexture2D), 2);
    EXPECT_EQ(GetTextureIdMap()->Lookup(blit->GetTextureID()), &gSurfaceRecord);
    EXPECT_EQ(blit->GetWidth(), 1136);
}

TEST_F(Textures_LowerResBlitTexture, CleanUpErasesOnlyItsMapEntry)
{
    LowerResBlitTexture* blit = MakeThroughTheScreenManager();
    ASSERT_NE(blit, nullptr);
    blit->BindToDisplaySurface(kGfxRendererOpenGLES3x, &gSurfaceRecord, 1136, 640);
    // Read before the deletion, because the map has to be queried by this identity once the object
    // no longer exists.
    const GfxTextureId id = blit->GetTextureID();
    GetTextureIdMap()->ReserveForInsert(1);
    // A neighbour entry under another key shows that clean-up erases by identity and does not
    // empty the map.
    GetTextureIdMap()->Insert(id + 1000, &gNewSurfaceRecord);

    m_Device.ClearCalls();
    DeleteObject(blit);
    // Keeps TearDown from looking at the deleted object.
    m_Blit = nullptr;
    EXPECT_TRUE(m_Device.GetCalls().empty()) << "neither the identity counter nor a device texture";
    EXPECT_EQ(GetTextureIdMap()->Lookup(id), nullptr);
    EXPECT_EQ(GetTextureIdMap()->Lookup(id + 1000), &gNewSurfaceRecord);
    // The map holds the address of the record, so erasing the entry must not write to what it
    // points to.
    EXPECT_EQ(gSurfaceRecord, 0) << "the surface's record is left as it was";
}

// Under Metal (and before any binding) the entry of the identity is the
// back end's: clean-up leaves the map as it is.
TEST_F(Textures_LowerResBlitTexture, CleanUpLeavesAnEntryItDidNotMake)
{
    // Both passes reach clean-up with the flag still false: the first makes no bind at all, and
    // the Metal bind returns before setting it.
    for (bool metalBound : {false, true})
    {
        SCOPED_TRACE(metalBound ? "bound under Metal" : "never bound");
        LowerResBlitTexture* blit = MakeThroughTheScreenManager();
        ASSERT_NE(blit, nullptr);
        if (metalBound)
            blit->BindToDisplaySurface(kGfxRendererMetal, &gSurfaceRecord, 1136, 640);
        const GfxTextureId id = blit->GetTextureID();
        GetTextureIdMap()->ReserveForInsert(1);
        // Plays the part of the back end by entering a record under the texture's own identity,
        // the key a wrong clean-up would erase.
        GetTextureIdMap()->Insert(id, &gNewSurfaceRecord);

        m_Device.ClearCalls();
        DeleteObject(blit);
        m_Blit = nullptr;
        EXPECT_TRUE(m_Device.GetCalls().empty());
        EXPECT_EQ(GetTextureIdMap()->Lookup(id), &gNewSurfaceRecord);
        // The entry outlives the texture, so the test removes it itself before the next pass.
        GetTextureIdMap()->Erase(id);
    }
}
