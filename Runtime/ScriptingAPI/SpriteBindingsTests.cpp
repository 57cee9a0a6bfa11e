// Sprites made at run time, their getters and refusals, sprite renderers and
// the sprite data utility, from a script's side through the managed classes.
#include "Runtime/ScriptingAPI/SpriteBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace qe = QuarnEngine;

namespace
{
const int32_t kSpriteTestRGBA32 = 4;

// Each test drives the managed classes as a script would and checks the result through the managed
// getters, the native object behind the wrapper, or the raised exception. The fixture adds the two
// sprite classes to the base fixture's set and removes leftover sprites between tests.
class ScriptingAPI_SpriteBindings : public apitest::GraphicsAPITest
{
protected:
    void RegisterExtraClasses() override
    {
        apitest::GraphicsAPITest::RegisterExtraClasses();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
    }
    // SpriteRenderer's class set-up here is paired with CleanupClass in TearDown; Sprite is only
    // registered, so it has no counterpart there.
    void InitializeExtraClasses() override
    {
        apitest::GraphicsAPITest::InitializeExtraClasses();
        SpriteRenderer::InitializeClass();
    }
    // Sprites go first, while the base fixture and its class tables are still up. The renderer's
    // class clean-up comes last, after the base has torn down.
    void TearDown() override
    {
        dynamic_array<Object*> left(kMemTempAlloc);
        // The sprites are gathered into a list before any is deleted, so the search is finished by
        // the time deletion changes the set of live objects.
        FindObjectsOfClass(CLASS_Sprite, left, true);
        for (Object* object : left)
            DeleteObject(object);
        apitest::GraphicsAPITest::TearDown();
        SpriteRenderer::CleanupClass();
    }

    // The wrapper must be non-null and its native object alive: the cached pointer is dereferenced
    // without a check, and it becomes null once the native object is deleted.
    static Sprite& Native(qe::Sprite* sprite) { return *static_cast<Sprite*>(sprite->m_CachedPtr); }
    static qe::Texture2D* NewTexture(int32_t width, int32_t height)
    {
        return quarnapi::NewTexture2D(width, height, kSpriteTestRGBA32, Bool::From(false));
    }
};
}  // namespace

// The rectangle's right edge is 32 + 32 = 64, exactly the texture's width, so the limit is
// inclusive. The second half steps just past it.
TEST_F(ScriptingAPI_SpriteBindings, CreateTakesTheDefaultsAndARectangleEndingAtTheTexturesEdge)
{
    qe::Texture2D* texture = NewTexture(64, 32);
    qe::Sprite* sprite = qe::Sprite::Create(texture, qe::Rect(32, 0, 32, 32), qe::Vector2(0.5f, 0.5f));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 100.0f);
    EXPECT_EQ(sprite->get_rect(), qe::Rect(32, 0, 32, 32));
    EXPECT_EQ(sprite->get_border(), qe::Vector4(0, 0, 0, 0));
    EXPECT_EQ(Native(sprite).GetExtrude(), 0u);
    EXPECT_EQ(sprite->get_texture(), texture);
    EXPECT_EQ(sprite->get_associatedAlphaSplitTexture(), nullptr);
    EXPECT_FALSE(sprite->get_packed().IsTrue());
    EXPECT_EQ(sprite->get_textureRect(), qe::Rect(32, 0, 32, 32)) << "an unpacked sprite's own rectangle";
    const qe::Bounds bounds = sprite->get_bounds();
    // Extents are half sizes in world units: 32 pixels / 100 pixels per unit / 2 = 0.16.
    EXPECT_FLOAT_EQ(bounds.m_Extents.x, 0.16f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.y, 0.16f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.z, 0.1f);

    struct Case
    {
        qe::Rect rect;
        const char* message;
    };
    // One case per axis: 33 + 32 = 65 passes the width of 64, and 0.5 + 32 = 32.5 passes the
    // height of 32, so a fraction of a pixel is enough. The message prints the rectangle with six
    // decimals and the texture size as integers.
    for (const Case& c : {Case{qe::Rect(33, 0, 32, 32), "Could not create sprite (33.000000, 0.000000, 32.000000, "
                                                          "32.000000) from a 64x32 texture."},
                          Case{qe::Rect(0, 0.5f, 8, 32), "Could not create sprite (0.000000, 0.500000, 8.000000, "
                                                           "32.000000) from a 64x32 texture."}})
    {
        SCOPED_TRACE(c.message);
        ManagedObject* raised = apitest::RaisedBy([&] { qe::Sprite::Create(texture, c.rect, qe::Vector2(0, 0)); });
        EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
        EXPECT_EQ(apitest::MessageOf(raised), c.message);
    }
    // Only the far edges count: -4 + 8 = 4 lies inside the 64x32 texture.
    EXPECT_NE(qe::Sprite::Create(texture, qe::Rect(-4, -4, 8, 8), qe::Vector2(0, 0)), nullptr)
        << "a negative origin is not refused here";
}

// Three outcomes are kept apart: bad numbers raise, a negative size gives null without raising,
// and a deleted texture also gives null.
TEST_F(ScriptingAPI_SpriteBindings, CreateRefusesWhatNoSpriteCanBeMadeOfAndGivesNullForAGoneTexture)
{
    qe::Texture2D* texture = NewTexture(16, 16);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        qe::Rect rect;
        qe::Vector2 pivot;
        float pixelsPerUnit;
    };
    // An edge comparison alone would miss several of these: comparisons with NaN are false, and 0
    // + -infinity is below any texture height. They are refused only if the values themselves are
    // tested.
    for (const Case& c : {Case{"NaN width", qe::Rect(0, 0, nan, 8), qe::Vector2(0, 0), 100.0f},
                          Case{"NaN x", qe::Rect(nan, 0, 8, 8), qe::Vector2(0, 0), 100.0f},
                          Case{"infinite height", qe::Rect(0, 0, 8, -inf), qe::Vector2(0, 0), 100.0f},
                          Case{"NaN pivot", qe::Rect(0, 0, 8, 8), qe::Vector2(0, nan), 100.0f},
                          Case{"zero pixels per unit", qe::Rect(0, 0, 8, 8), qe::Vector2(0, 0), 0.0f},
                          Case{"negative pixels per unit", qe::Rect(0, 0, 8, 8), qe::Vector2(0, 0), -1.0f},
                          Case{"NaN pixels per unit", qe::Rect(0, 0, 8, 8), qe::Vector2(0, 0), nan}})
    {
        SCOPED_TRACE(c.name);
        ManagedObject* raised =
            apitest::RaisedBy([&] { qe::Sprite::Create(texture, c.rect, c.pivot, c.pixelsPerUnit); });
        EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
        // A search allowed to match only at position 0 is a prefix test; the rest of the text,
        // which varies with the case, is left unchecked.
        EXPECT_EQ(apitest::MessageOf(raised).rfind("Could not create sprite", 0), 0u);
    }
    {
        // A negative size passes the edge test but fails the sprite's own
        // checks: no half-made sprite is handed out.
        LogCapture log;
        // The far edge is 0 - 8 = -8, which is not beyond 16.
        EXPECT_EQ(qe::Sprite::Create(texture, qe::Rect(0, 0, -8, 8), qe::Vector2(0, 0)), nullptr);
    }
    dynamic_array<Object*> sprites(kMemTempAlloc);
    // Counts what the refusals above left behind; it needs a start without sprites, which TearDown
    // provides for the next test.
    FindObjectsOfClass(CLASS_Sprite, sprites, true);
    EXPECT_TRUE(sprites.empty());

    // Deleting the native texture leaves the managed wrapper usable but with a null cached
    // pointer, the state Create is then given.
    DeleteObject(static_cast<Object*>(texture->m_CachedPtr));
    ASSERT_EQ(texture->m_CachedPtr, nullptr);
    EXPECT_EQ(qe::Sprite::Create(texture, qe::Rect(0, 0, 8, 8), qe::Vector2(0, 0)), nullptr);
}

TEST_F(ScriptingAPI_SpriteBindings, PackingGettersRefuseWhatTheSpriteIsNot)
{
    qe::Sprite* sprite = qe::Sprite::Create(NewTexture(16, 16), qe::Rect(0, 0, 16, 16), qe::Vector2(0.5f, 0.5f));
    // Both getters share one signature, so a single loop over member pointers covers them.
    for (auto getter : {&qe::Sprite::get_packingMode, &qe::Sprite::get_packingRotation})
    {
        ManagedObject* raised = apitest::RaisedBy([&] { (sprite->*getter)(); });
        EXPECT_EQ(apitest::ClassNameOf(raised), "QuarnException");
        EXPECT_EQ(apitest::MessageOf(raised), "Sprite is not packed.");
    }

    // Packed tight: the texture rectangle means nothing.
    SpriteRenderData& data = Native(sprite).GetRenderData();
    // The mode bit stays clear, so the packing mode reads 0, while rotation 3 is read back from
    // its shifted field. The getters see the change at once because data refers to the sprite's
    // own render data.
    data.settingsRaw |= Quarn::kSpritePackedBit | (3u << Quarn::kSpritePackingRotationShift);
    EXPECT_TRUE(sprite->get_packed().IsTrue());
    EXPECT_EQ(sprite->get_packingMode(), 0);
    EXPECT_EQ(sprite->get_packingRotation(), 3);
    ManagedObject* raised = apitest::RaisedBy([&] { sprite->get_textureRect(); });
    EXPECT_EQ(apitest::MessageOf(raised), "Sprite is not rectangle-packed. TextureRect is invalid.");
    data.settingsRaw |= Quarn::kSpritePackingModeRectangleBit;
    EXPECT_EQ(sprite->get_packingMode(), 1);
    EXPECT_EQ(sprite->get_textureRect(), qe::Rect(0, 0, 16, 16));
}

// The rectangle spans x 16 to 48 and y 0 to 32 of a 64x32 texture; the border is 4 left, 6 bottom,
// 8 right and 10 top.
TEST_F(ScriptingAPI_SpriteBindings, DataUtilityGivesUVsPaddingAndMinimumSize)
{
    qe::Texture2D* texture = NewTexture(64, 32);
    qe::Sprite* sprite = qe::Sprite::Create(texture, qe::Rect(16, 0, 32, 32), qe::Vector2(0.5f, 0.5f), 100.0f, 0, 0,
                                            qe::Vector4(4, 6, 8, 10));
    ASSERT_NE(sprite, nullptr);
    namespace su = qe::Sprites;
    // Opposite borders are summed: 4 + 8 = 12 wide, 6 + 10 = 16 high.
    EXPECT_EQ(su::DataUtility::GetMinSize(sprite), qe::Vector2(12, 16));
    EXPECT_EQ(su::DataUtility::GetPadding(sprite), qe::Vector4(0, 0, 0, 0));
    EXPECT_EQ(su::DataUtility::GetOuterUV(sprite), qe::Vector4(0.25f, 0.0f, 0.75f, 1.0f));
    // The border moves each side inwards before the division by the texture size: 20/64, 6/32,
    // 40/64 and 22/32.
    EXPECT_EQ(su::DataUtility::GetInnerUV(sprite),
              qe::Vector4((16 + 4) / 64.0f, 6 / 32.0f, (48 - 8) / 64.0f, (32 - 10) / 32.0f));

    // Without its texture: the whole unit square.
    Native(sprite).GetRenderData().texture = PPtr<Texture2D>();
    // The border no longer matters here, so the inner and outer results are equal.
    EXPECT_EQ(su::DataUtility::GetOuterUV(sprite), qe::Vector4(0, 0, 1, 1));
    EXPECT_EQ(su::DataUtility::GetInnerUV(sprite), qe::Vector4(0, 0, 1, 1));

    ManagedObject* raised = apitest::RaisedBy([&] { su::DataUtility::GetPadding(nullptr); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    EXPECT_EQ(apitest::MessageOf(raised), "");
}

TEST_F(ScriptingAPI_SpriteBindings, TheRenderersSpriteColourAndFlipAreItsOwnAndTheMaterialIsUntouched)
{
    GameObject* go = MakeGameObject("Hero");
    SpriteRenderer* native = static_cast<SpriteRenderer*>(AddComponent(*go, CLASS_SpriteRenderer));
    auto* renderer = static_cast<qe::SpriteRenderer*>(WrapperOf(native));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->get_sprite(), nullptr);

    qe::Sprite* sprite = qe::Sprite::Create(NewTexture(16, 16), qe::Rect(0, 0, 16, 16), qe::Vector2(0.5f, 0.5f));
    renderer->set_sprite(sprite);
    EXPECT_EQ(renderer->get_sprite(), sprite);
    // The native renderer refers to its sprite by instance ID, so the IDs are compared, not
    // pointers.
    EXPECT_EQ(native->GetSpriteID(), Native(sprite).GetInstanceID());

    // Taken before the colour is set, so that a material added by the setter would show as a
    // changed count.
    const int materials = native->GetMaterialCount();
    renderer->set_color(qe::Color(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_EQ(renderer->get_color(), qe::Color(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_EQ(native->GetColor().b, 0.75f);
    EXPECT_EQ(native->GetMaterialCount(), materials);
    EXPECT_EQ(renderer->get_sprite(), sprite);

    EXPECT_FALSE(renderer->get_flipX().IsTrue());
    renderer->set_flipX(Bool::From(true));
    EXPECT_TRUE(native->GetFlipX());
    // A null sprite is accepted and clears the stored ID.
    renderer->set_sprite(nullptr);
    EXPECT_EQ(native->GetSpriteID(), kInstanceIDNone);
}
