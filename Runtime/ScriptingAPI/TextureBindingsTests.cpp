// Textures, render textures and blits from a script's side, through the
// managed classes, on the recording device of the material environment.
#include "Runtime/ScriptingAPI/TextureBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace qe = QuarnEngine;

namespace
{
const int32_t kTextureTestRGBA32 = 4;
// The text carries the texture's name, so a test that expects it must first name its native
// texture Probe.
const char* const kTextureTestNotReadable =
    "Texture 'Probe' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";

// Copies the colours one by one into a new managed array, the form SetPixels takes. Managed
// lengths and indices are int32_t, hence the casts from size_t.
ManagedArrayOf<qe::Color>* TextureTestColorArray(const std::vector<qe::Color>& values)
{
    auto* array = static_cast<ManagedArrayOf<qe::Color>*>(
        mr::ArrayNew(mr::ClassOf<qe::Color>(), static_cast<int32_t>(values.size())));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

// Render textures that pass through Native or NewRenderTexture are noted in m_RenderTextures, and
// TearDown deletes what is noted there. A test that makes one by another route has to pass it to
// Native once, or it outlives the test.
class ScriptingAPI_TextureBindings : public apitest::GraphicsAPITest
{
protected:
    void RegisterExtraClasses() override
    {
        apitest::GraphicsAPITest::RegisterExtraClasses();
        RenderTexture::RegisterClass();
    }
    void SetUp() override
    {
        apitest::GraphicsAPITest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be tested here before the capabilities are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        // A copy material remembered from an earlier test would let a plain blit draw, so each
        // test starts with none. The last test depends on this when it expects the blit to report
        // a shader that is not initialized.
        Graphics::ForgetBlitCopyMaterial();
    }
    void TearDown() override
    {
        // The active target is reset first, so that none of the textures deleted below is still
        // the active one. The base TearDown comes last, while what the base fixture set up is
        // still in place for the deletions.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        for (Object* object : m_RenderTextures)
            DeleteObject(object);
        apitest::GraphicsAPITest::TearDown();
    }

    // Dereferences the cached pointer without a test, so callers must know that the creation
    // succeeded. Unlike the overload for render textures it records nothing for TearDown.
    static Texture2D& Native(qe::Texture2D* texture) { return *static_cast<Texture2D*>(texture->m_CachedPtr); }
    // Notes the native object the first time it is seen. The search before the push matters: a
    // pointer listed twice would be deleted twice in TearDown.
    RenderTexture& Native(qe::RenderTexture* texture)
    {
        RenderTexture* native = static_cast<RenderTexture*>(texture->m_CachedPtr);
        if (std::find(m_RenderTextures.begin(), m_RenderTextures.end(), native) == m_RenderTextures.end())
            m_RenderTextures.push_back(native);
        return *native;
    }
    qe::RenderTexture* NewRenderTexture(int32_t width, int32_t height, int32_t depth)
    {
        qe::RenderTexture* texture = quarnapi::NewRenderTexture(width, height, depth);
        // Called only for its side effect, which puts the new native texture on the list TearDown
        // deletes.
        Native(texture);
        return texture;
    }

    // Counts the native textures alive now. The tests compare two counts taken around a refused
    // creation, so textures that exist for other reasons do not disturb the result.
    static size_t Texture2DCount()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        FindObjectsOfClass(CLASS_Texture2D, found, true);
        return found.size();
    }

    std::vector<std::string> ScreenCopies()
    {
        std::vector<std::string> copies;
        for (const std::string& call : m_Environment->Device().GetCallTexts())
        {
            // With a start position of 0, rfind can match only at the beginning, which makes this
            // a prefix test: a call that merely mentions the name further on is not taken.
            if (call.rfind("CopyScreenToRenderTexture(", 0) == 0)
                copies.push_back(call);
        }
        return copies;
    }

    std::vector<Object*> m_RenderTextures;
};
}  // namespace

TEST_F(ScriptingAPI_TextureBindings, CreationAcceptsSixteenThousandAndRefusesOneMoreLeavingNoTextureBehind)
{
    // 16384 is the largest side accepted. The other side is 1, which keeps the texture small while
    // the limit is reached.
    qe::Texture2D* wide = quarnapi::NewTexture2D(16384, 1, kTextureTestRGBA32, Bool::From(false));
    // Fatal on failure, because Native below dereferences this pointer.
    ASSERT_NE(wide->m_CachedPtr, nullptr);
    EXPECT_EQ(wide->get_width(), 16384);
    EXPECT_EQ(wide->get_height(), 1);
    EXPECT_EQ(Native(wide).GetStoredColorSpace(), 1) << "gamma unless linear";

    struct Case
    {
        int32_t width, height, format;
        const char* logged;
    };
    // Each row breaks one rule only: the width by one, the height by one, or the format at a legal
    // size. The logged text therefore shows which check refused the texture.
    for (const Case& c : {Case{16385, 1, kTextureTestRGBA32, "Texture has out of range width / height"},
                          Case{1, 16385, kTextureTestRGBA32, "Texture has out of range width / height"},
                          Case{4, 4, 999, "TextureFormat is invalid!"}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const size_t before = Texture2DCount();
        LogCapture log;
        // The managed object is made apart from its construction. When Construct raises, the test
        // still holds the object and can look at its cached pointer, which a helper that does both
        // steps would not hand back.
        qe::Texture2D* texture = mr::New<qe::Texture2D>();
        ManagedObject* raised = apitest::RaisedBy(
            [&] { texture->Construct(c.width, c.height, c.format, Bool::From(false)); });
        EXPECT_EQ(apitest::ClassNameOf(raised), "QuarnException");
        EXPECT_EQ(apitest::MessageOf(raised), "Failed to create texture because of invalid parameters.");
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(texture->m_CachedPtr, nullptr);
        EXPECT_EQ(Texture2DCount(), before) << "the refused texture is gone";
    }
}

// Without an installed bridge a raise returns instead of leaving the call: a
// refused texture still leaves nothing behind and the call touches nothing
// after the refusal.
TEST_F(ScriptingAPI_TextureBindings, WithoutABridgeARefusedTextureReturnsWithNothingBehind)
{
    // From here to the restoring call at the end the test uses EXPECT and no ASSERT: an early
    // return would leave the process without a bridge for the tests that follow.
    ScriptingBridgeInterface* previous = SetScriptingBridge(nullptr);
    const size_t before = Texture2DCount();
    qe::Texture2D* texture = mr::New<qe::Texture2D>();
    {
        LogCapture log;
        // The native body is called directly instead of through the managed constructor, so what
        // is checked is its own return after the refusal. The size is legal and only the format
        // 999 is wrong.
        Texture2DInternalCreate(texture, 4, 4, 999, Bool::From(false), Bool::From(false), nullptr);
        EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
    }
    EXPECT_EQ(texture->m_CachedPtr, nullptr);
    EXPECT_EQ(Texture2DCount(), before);
    SetScriptingBridge(previous);
}

TEST_F(ScriptingAPI_TextureBindings, PixelsGoInAndComeOutAtEveryMipFormAndTheSizeIsFixed)
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, kTextureTestRGBA32, Bool::From(false));
    std::vector<qe::Color> colors;
    // Red climbs and blue falls in steps of 1/15, which is 17/255. Each channel is thus a whole
    // number of 255ths and survives storage in eight bits, so the colours read back can be
    // compared exactly.
    for (int i = 0; i < 16; ++i)
        colors.push_back(qe::Color(i / 15.0f, 0.0f, 1.0f - i / 15.0f, 1.0f));
    texture->SetPixels(TextureTestColorArray(colors));
    texture->Apply();
    ManagedArrayOf<qe::Color>* back = texture->GetPixels();
    ASSERT_EQ(back->length, 16);
    EXPECT_EQ((*back)[0], colors[0]);
    EXPECT_EQ((*back)[15], colors[15]);
    // The block starts at x 1, y 2 and is two wide and one high, so it holds the pixels (1, 2) and
    // (2, 2). Its second element is colour 2 * 4 + 2 = 10 of the row-by-row array.
    ManagedArrayOf<qe::Color>* block = texture->GetPixels(1, 2, 2, 1);
    ASSERT_EQ(block->length, 2);
    EXPECT_EQ((*block)[1], colors[2 * 4 + 2]);
    // The corner belongs to colour 0, whose blue is 1; a small tolerance is left for the
    // filtering.
    const qe::Color corner = texture->GetPixelBilinear(0.0f, 0.0f);
    EXPECT_NEAR(corner.b, 1.0f, 0.01f);

    // One texel of a side of 4 covers 1 / 4 of the texture, exact in a float.
    const qe::Vector2 texel = texture->get_texelSize();
    EXPECT_EQ(texel.x, 0.25f);
    EXPECT_EQ(texel.y, 0.25f);
    // The width setter raises for a plain texture, and the width read afterwards shows that the
    // attempt had no effect.
    ManagedObject* raised = apitest::RaisedBy([&] { texture->set_width(8); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NotSupportedException");
    EXPECT_EQ(texture->get_width(), 4);

    // Mip forms: max(size >> mip, 1) on each side.
    qe::Texture2D* strip = quarnapi::NewTexture2D(64, 16, kTextureTestRGBA32, Bool::From(true));
    // Level 2 of 64 x 16 is 64 >> 2 = 16 wide and 16 >> 2 = 4 high.
    EXPECT_EQ(strip->GetPixels(2)->length, 16 * 4);
    {
        LogCapture log;
        // Level 34 counts as 34 - 32 = 2 when the array is sized, which gives the same 16 x 4
        // pixels as the call above.
        EXPECT_EQ(strip->GetPixels(32 + 2)->length, 16 * 4) << "the size takes the level modulo 32";
    }
    qe::Texture2D* small = quarnapi::NewTexture2D(4, 4, kTextureTestRGBA32, Bool::From(true));
    small->SetPixels(TextureTestColorArray(colors));
    {
        // 4 x 4 has levels 0 to 2: level 3 is refused but still answers its
        // one pixel, cleared.
        LogCapture log;
        // 4 >> 3 is 0 and is raised to 1 on both sides, hence an array of one pixel even though
        // the level does not exist.
        ManagedArrayOf<qe::Color>* none = small->GetPixels(3);
        ASSERT_EQ(none->length, 1);
        EXPECT_EQ((*none)[0], qe::Color(0, 0, 0, 0));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
    }
}

TEST_F(ScriptingAPI_TextureBindings, BlocksOfNegativeOrHugeSizeAnswerAnEmptyArray)
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, kTextureTestRGBA32, Bool::From(false));
    LogCapture log;
    struct Case
    {
        int32_t width, height;
    };
    // The rows aim at sizes whose product misleads. -2 x -2 gives a positive 4; 65536 x 65536 is
    // 2^32, which becomes 0 in 32 bits; 0x7FFFFFFF squared becomes 1. 16385 x 16384 is 268451840
    // pixels, which at 16 bytes a colour no longer fits a 32-bit byte count.
    for (const Case& c : {Case{-1, 4}, Case{4, -1}, Case{-2, -2}, Case{16385, 16384}, Case{65536, 65536},
                          Case{0x7FFFFFFF, 0x7FFFFFFF}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ManagedArrayOf<qe::Color>* block = texture->GetPixels(0, 0, c.width, c.height, 0);
        // An empty array is expected and not null, so a script can read its length without a test.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->length, 0);
    }
    // A side of zero is no error case of its own: the product is 0 and the answer is the same
    // empty array.
    EXPECT_EQ(texture->GetPixels(0, 0, 0, 4, 0)->length, 0);
}

TEST_F(ScriptingAPI_TextureBindings, EveryPixelCallOnAnUnreadableTextureRaisesWithItsNameAndChangesNothing)
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, kTextureTestRGBA32, Bool::From(false));
    Native(texture).SetName("Probe");
    ManagedArrayOf<qe::Color>* red = TextureTestColorArray(std::vector<qe::Color>(16, qe::Color(1, 0, 0, 1)));
    // The pixels must go in before Apply, since its second argument gives up the readable copy and
    // SetPixels raises from then on.
    texture->SetPixels(red);
    texture->Apply(Bool::From(false), Bool::From(true));
    // Fatal on failure: with a texture that is still readable none of the cases below would mean
    // anything.
    ASSERT_FALSE(Native(texture).IsReadable());

    struct Case
    {
        const char* call;
        std::function<void()> body;
    };
    // The bodies capture the test's locals by reference, which holds because they run in the loop
    // below, within the same scope.
    const Case cases[] = {
        {"GetPixelBilinear", [&] { texture->GetPixelBilinear(0.5f, 0.5f); }},
        {"SetPixels", [&] { texture->SetPixels(red); }},
        {"GetPixels", [&] { texture->GetPixels(); }},
        {"GetPixels block", [&] { texture->GetPixels(0, 0, 2, 2); }},
        {"Apply", [&] { texture->Apply(); }},
        {"ReadPixels", [&] { texture->ReadPixels(qe::Rect(0, 0, 4, 4), 0, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Cleared for each case, so that neither the upload by the Apply above nor an earlier case
        // can be mistaken for a device call made by this one.
        m_Environment->Device().ClearCalls();
        ManagedObject* raised = apitest::RaisedBy(c.body);
        EXPECT_EQ(apitest::ClassNameOf(raised), "QuarnException");
        EXPECT_EQ(apitest::MessageOf(raised), kTextureTestNotReadable);
        EXPECT_TRUE(m_Environment->Device().GetCallTexts().empty()) << "nothing reached the device";
    }
    EXPECT_EQ(texture->get_width(), 4) << "sizes need no pixels";
}

TEST_F(ScriptingAPI_TextureBindings, RenderTextureSettingsFollowTheirArgumentsUntilTheTextureIsCreated)
{
    struct DepthCase
    {
        int32_t bits, format;
    };
    // The bit count selects one of three formats: 0 or less gives 0, 8 and 16 give 1, 24 and 32
    // give 2. The negative row shows that such a count is taken as no depth rather than refused.
    for (const DepthCase& c : {DepthCase{-8, 0}, DepthCase{0, 0}, DepthCase{8, 1}, DepthCase{16, 1},
                               DepthCase{24, 2}, DepthCase{32, 2}})
    {
        SCOPED_TRACE(c.bits);
        qe::RenderTexture* texture = NewRenderTexture(32, 16, c.bits);
        EXPECT_EQ(Native(texture).GetDepthFormat(), c.format);
    }

    qe::RenderTexture* texture = NewRenderTexture(32, 16, 24);
    RenderTexture& native = Native(texture);
    EXPECT_EQ(texture->get_width(), 32);
    // Read through the base class on purpose: a caller that holds only a Texture must get the
    // height of the render texture too.
    EXPECT_EQ(static_cast<qe::Texture*>(texture)->get_height(), 16) << "the render texture's own size";
    EXPECT_EQ(native.GetColorFormat(), GetGfxDevice().PickDefaultRenderTextureFormat()) << "format 7: the device's default";
    EXPECT_FALSE(native.GetSRGBReadWrite()) << "gamma without sRGB support";
    EXPECT_EQ(qe::QualitySettings::get_activeColorSpace(), 0);
    texture->set_width(64);
    EXPECT_EQ(texture->get_width(), 64);

    // Creation is the turning point of this test. The width set just before it took effect, while
    // the four setters after it only log.
    ASSERT_TRUE(native.Create());
    LogCapture log;
    texture->set_width(8);
    texture->set_height(8);
    texture->set_depth(0);
    texture->set_format(0);
    // Comparing the whole list checks the order of the messages and also that no setter logged
    // twice or said anything else.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Setting width of already created render texture is not supported!",
                                  "Setting height of already created render texture is not supported!",
                                  "Setting depth format of already created render texture is not supported!",
                                  "Setting color format of already created render texture is not supported!"}));
    // 64 is the width set before the creation and 16 the height from the constructor; the later 8s
    // left no trace.
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 16);
    EXPECT_EQ(native.GetDepthFormat(), 2);

    qe::RenderTexture::set_active(texture);
    EXPECT_EQ(RenderTexture::GetActive(0), &native);
    qe::RenderTexture::set_active(nullptr);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "null is the back buffer";
}

TEST_F(ScriptingAPI_TextureBindings, ActiveColorSpaceIsThePlayersOnlyWithSRGBSupport)
{
    rendertexturetest::ScopedRenderTextureColorSpace linear(1);
    // The player's colour space is 1 already, but the capabilities set in SetUp lack sRGB support,
    // so scripts are told 0. Turning the one flag on changes the answer.
    EXPECT_EQ(qe::QualitySettings::get_activeColorSpace(), 0);
    GetGraphicsCapabilities().hasSRGBReadWrite = true;
    EXPECT_EQ(qe::QualitySettings::get_activeColorSpace(), 1);
    // Made while support is on, so the texture takes the sRGB mode from the colour space without
    // being asked to.
    qe::RenderTexture* texture = NewRenderTexture(8, 8, 0);
    EXPECT_TRUE(Native(texture).GetSRGBReadWrite());
    ASSERT_TRUE(Native(texture).Create());
    LogCapture log;
    // Comes after Create, when the mode is fixed: the call logs and the texture keeps the value it
    // was created with.
    qe::RenderTexture::Internal_SetSRGBReadWrite(texture, Bool::From(false));
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Setting sRGB mode of already created render texture is not supported!"}));
    EXPECT_TRUE(Native(texture).GetSRGBReadWrite());
    // The capabilities are shared and not owned by this test, so the flag is put back by hand.
    GetGraphicsCapabilities().hasSRGBReadWrite = false;
}

TEST_F(ScriptingAPI_TextureBindings, BlitOfTheScreenCopiesTheDestinationsAreaOrTheCamerasViewport)
{
    rendertexturetest::RecordingCameraHooks hooks;
    qe::RenderTexture* texture = NewRenderTexture(32, 16, 0);
    m_Environment->Device().ClearCalls();
    // A null source stands for the screen. The texture has not been created yet, so this call also
    // has to make its surfaces before it can copy.
    qe::Graphics::Blit(nullptr, texture);
    EXPECT_TRUE(Native(texture).IsCreated()) << "the surfaces are made first";
    ASSERT_EQ(ScreenCopies().size(), 1u);
    // The text searched for is the tail of the recorded call: origin 0, 0 and the full 32 x 16 of
    // the destination.
    EXPECT_NE(ScreenCopies()[0].find(", 0, 0, 32, 16)"), std::string::npos) << ScreenCopies()[0];

    // A camera rendering: its viewport, a negative origin moved to 0 and the
    // size clamped to the texture.
    hooks.cameraRendering = true;
    // Traced through: x -4 becomes 0, y 2 stays, width 40 becomes 32 and height 30 becomes 16.
    // These are the four numbers expected in the call below.
    hooks.cameraViewport = RectInt(-4, 2, 40, 30);
    m_Environment->Device().ClearCalls();
    qe::Graphics::Blit(nullptr, texture);
    ASSERT_EQ(ScreenCopies().size(), 1u);
    EXPECT_NE(ScreenCopies()[0].find(", 0, 2, 32, 16)"), std::string::npos) << ScreenCopies()[0];
}

TEST_F(ScriptingAPI_TextureBindings, TheMaterialBlitRefusesANullMaterialBeforeDrawingAndBadPassesAreLogged)
{
    qe::RenderTexture* texture = NewRenderTexture(8, 8, 0);
    // The device's record is emptied after the texture is made, so that the empty list further
    // down proves the refusal came before any drawing.
    m_Environment->Device().ClearCalls();
    ManagedObject* raised = apitest::RaisedBy([&] { qe::Graphics::Blit(nullptr, texture, nullptr); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
    EXPECT_EQ(apitest::MessageOf(raised), "material is null");
    EXPECT_TRUE(m_Environment->Device().GetCallTexts().empty());

    qe::Material* material = quarnapi::NewMaterial(
        static_cast<qe::Shader*>(WrapperOf(MakeMappedShader("Test/Blit", "_MainTex (\"Texture\", 2D) = \"white\" {}"))));
    // Starts after the material is made, so that the list compared below holds only what the blit
    // itself logs.
    LogCapture log;
    // The material has one pass, so 0 is the only valid number here and 3 is out of range. This is
    // logged and not raised, unlike the null material.
    qe::Graphics::Blit(nullptr, texture, material, 3);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Invalid pass number (3) for Graphics.Blit (Material \"Test/Blit\" with 1 passes)"}));

    // Without the copy shader the plain blit draws nothing and says why,
    // every time.
    qe::Graphics::Blit(quarnapi::NewTexture2D(4, 4, kTextureTestRGBA32, Bool::From(false)), texture);
    qe::Graphics::Blit(nullptr, nullptr);
    // Two blits with different arguments, one from a texture and one with both ends null, give two
    // messages; a warning given once only would count 1.
    EXPECT_EQ(log.Count("Unable to use Blit. Shader is not yet initialized!"), 2);
}
