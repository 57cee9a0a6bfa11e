// The sound trigger and the sprite components on real frames of the
// gameplay harness: the column tiler's clone counts (halves to even, the
// 256-tile bound), places and unstretched tiles; the tween mover with and
// without an offset, its pinned object kept on every step and at the end;
// the sprite swap from the resource table with its refusal of names with a
// path, a missing sprite, and an image alone (through a stand-in of the
// interface's table).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameServices.h"
#include "Game/World/Story/SpriteComponents.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// Passed to NewTexture2D as the texture format. MakeUnitSprite is the one place that uses it.
const int32_t kSpriteTestRGBA32 = 4;

// A 16 x 16 sprite of 16 pixels per unit (one unit square), named.
QuarnEngine::Sprite* MakeUnitSprite(const char* name)
{
    // With 16 pixels at 16 pixels per unit the sprite is 16 / 16 = 1 unit high, so the tiler test
    // can expect tiles exactly one unit apart.
    QuarnEngine::Texture2D* texture = quarnapi::NewTexture2D(16, 16, kSpriteTestRGBA32, Bool::From(false));
    QuarnEngine::Sprite* sprite =
        QuarnEngine::Sprite::Create(texture, QuarnEngine::Rect(0, 0, 16, 16), Vector2(0.5f, 0.5f), 16.0f);
    // The name matters as much as the picture: AddSwapResource builds the resource path from it,
    // and the swap looks its replacement up by it.
    sprite->set_name(mr::StringFromUtf8(name));
    return sprite;
}

// The image stand-in: an object whose sprite the interface's table reads and
// sets, journalled.
struct ImageRecord
{
    // Compared by address only, so any component can play the image.
    ManagedObject* image = nullptr;
    ManagedObject* sprite = nullptr;
    std::vector<std::string> calls;
};
// The record is static and outlives a test, so a test that uses it must first assign a fresh
// ImageRecord, or it would read sprites and calls left by an earlier use.
ImageRecord& Image()
{
    static ImageRecord record;
    return record;
}
// Any component other than the recorded one has no sprite, so a swap that asked about the wrong
// object would find nothing to replace.
ManagedObject* ImageSprite(QuarnEngine::Component* image) { return image == Image().image ? Image().sprite : nullptr; }
void SetImageSprite(QuarnEngine::Component*, ManagedObject* sprite)
{
    // The component argument is not checked. The journal holds one entry per call, "image Leaf"
    // for a sprite of that name or "image none" for null, so a test can check the number of calls
    // as well as the result.
    Image().sprite = sprite;
    auto* named = static_cast<QuarnEngine::Sprite*>(sprite);
    Image().calls.push_back(sprite != nullptr ? "image " + mr::StringToUtf8(named->get_name()) : "image none");
}

class World_SpriteComponents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a null world and a null catalogue.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override
    {
        if (catalogue != nullptr)
        {
            // The slot is emptied before the catalogue is deleted, so the manager context never
            // points at a destroyed manager. Tests that added no resource skip this.
            GetManagerContext().SetManager(ManagerContext::kResourceManager, nullptr);
            DeleteObject(catalogue);
        }
        world.reset();
    }

    // A stretched sprite at (1, 2) of local scale (1, scaleY).
    QuarnEngine::GameObject* MakeColumn(float scaleY)
    {
        // The name "column" is also the end of the warning text that the test of the huge scale
        // expects.
        QuarnEngine::GameObject* object = world->MakeObject("column", Vector2(1.0f, 2.0f));
        object->get_transform()->set_localScale(Vector3(1.0f, scaleY, 1.0f));
        QuarnEngine::SpriteRenderer* renderer = object->AddComponent<QuarnEngine::SpriteRenderer>();
        // The sprite and the sorting order are in place before the tiler is added, because its
        // start copies them. The start has not run when this returns; the caller must run a frame
        // before it looks for tiles.
        renderer->set_sprite(MakeUnitSprite("Stone"));
        renderer->set_sortingOrder(4);
        object->AddComponent<SpriteColumnTiler>();
        return object;
    }

    void AddSwapResource(QuarnEngine::Sprite* sprite)
    {
        // The catalogue is made on first use and then shared by later calls of the same test, so
        // adding a second sprite does not replace the manager.
        if (catalogue == nullptr)
        {
            catalogue = static_cast<ResourceManager*>(ClassRegistry::CreateObject(
                CLASS_ResourceManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            GetManagerContext().SetManager(ManagerContext::kResourceManager, catalogue);
        }
        // A sprite named "Leaf" is entered as "Sprites/Swapped/Leaf". The entry refers to the
        // sprite by instance id, so the lookup yields the very same object.
        const std::string path = kSwapSpritePathPrefix + mr::StringToUtf8(sprite->get_name());
        catalogue->AddResource(path.c_str(), PPtr<Object>::FromInstanceID(
                                                 static_cast<QuarnEngine::Object*>(sprite)->GetInstanceIdentifier()));
    }

    std::unique_ptr<GameplayWorld> world;
    ResourceManager* catalogue = nullptr;
};
}  // namespace

TEST_F(World_SpriteComponents, TheColumnTilerMakesATemplateAndNUnstretchedTilesDownward)
{
    struct Case
    {
        float scaleY;
        int32_t clones;
    };
    // 2.5 and 3.5 together tell rounding to even from rounding halves up (3 and 4) or down (2 and
    // 3). 0.4 rounds to no clones, and -2 is not a positive scale.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {0.4f, 0}, {3.0f, 3}, {-2.0f, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(SpriteColumnTiler::TileCount(c.scaleY), c.clones) << c.scaleY;
        QuarnEngine::GameObject* column = MakeColumn(c.scaleY);
        world->Frames(1);
        QuarnEngine::Transform* transform = column->get_transform();
        // The template is a child too, so even the scales that give no clones leave one child, and
        // the object's own renderer is off in those cases as well.
        ASSERT_EQ(transform->get_childCount(), c.clones + 1) << c.scaleY;
        EXPECT_FALSE(column->GetComponent<QuarnEngine::SpriteRenderer>()->get_enabled().IsTrue());
        // The template last, at the top; clone i one unit below the one before.
        for (int32_t i = 0; i <= c.clones; ++i)
        {
            QuarnEngine::Transform* tile = transform->GetChild(i);
            // For 3.5 there are four clones at y = 2, 1, 0 and -1, and the template is child 4 at
            // y = 2. The first clone thus lies on the template.
            const float expectedY = i < c.clones ? 2.0f - static_cast<float>(i) : 2.0f;
            EXPECT_NEAR(tile->get_position().x, 1.0f, 1e-5f) << c.scaleY << " " << i;
            EXPECT_NEAR(tile->get_position().y, expectedY, 1e-4f) << c.scaleY << " " << i;
            QuarnEngine::SpriteRenderer* renderer = tile->GetComponent<QuarnEngine::SpriteRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->get_sortingOrder(), 4);
            // The extents are half the size, so twice the y extent is the full height. The parent
            // is still scaled by scaleY, so a tile that did not undo this would measure 2.5
            // instead of 1 in the first case.
            EXPECT_NEAR(2.0f * renderer->get_bounds().m_Extents.y, 1.0f, 1e-4f) << "unstretched";
        }
    }
    EXPECT_TRUE(gameplaytest::LoggedWarnings().empty());
}

TEST_F(World_SpriteComponents, AHugeScaleIsCutTo256TilesWithAWarningAndNoRendererMeansNothing)
{
    QuarnEngine::GameObject* column = MakeColumn(1.0e7f);
    world->Frames(1);
    // The 256 clones plus the template make 257 children. The cut is warned about once for the
    // column, not once per tile left out.
    EXPECT_EQ(column->get_transform()->get_childCount(), kColumnTileLimit + 1);
    ASSERT_EQ(gameplaytest::LoggedWarnings().size(), 1u);
    EXPECT_EQ(gameplaytest::LoggedWarnings()[0], std::string(kColumnTilesCutText) + "column");
    // This object has a valid scale of 3 but no sprite renderer, so the tiler has nothing to copy
    // and must not add even a template.
    QuarnEngine::GameObject* bare = world->MakeObject("bare", Vector2(0.0f, 0.0f));
    bare->get_transform()->set_localScale(Vector3(1.0f, 3.0f, 1.0f));
    bare->AddComponent<SpriteColumnTiler>();
    world->Frames(1);
    EXPECT_EQ(bare->get_transform()->get_childCount(), 0);
}

TEST_F(World_SpriteComponents, TheTweenMoverReturnsFromItsOffsetWhileThePinnedObjectStaysPut)
{
    // The first offset checks the move back and the pinning on each step. The second leaves the
    // mover where it is, so that only the pinning is at work.
    for (const Vector2 offset : {Vector2(1.0f, 0.5f), Vector2(0.0f, 0.0f)})
    {
        QuarnEngine::GameObject* mover = world->MakeObject("mover", Vector2(2.0f, 1.0f));
        QuarnEngine::GameObject* pinned = world->MakeObject("pinned", Vector2(2.5f, 1.0f), mover);
        TweenMover* tweenMover = world->MakeObject("tweener", Vector2(0.0f, 0.0f))->AddComponent<TweenMover>();
        tweenMover->mover = mover->get_transform();
        tweenMover->pinned = pinned->get_transform();
        tweenMover->startOffset = offset;
        tweenMover->duration = 0.2f;
        world->Frames(1);
        // With the offset (1, 0.5) the mover, placed at (2, 1), must stand at (1, 0.5) after its
        // start.
        EXPECT_NEAR(mover->get_transform()->get_position().x, 2.0f - offset.x, 1e-5f);
        EXPECT_NEAR(mover->get_transform()->get_position().y, 1.0f - offset.y, 1e-5f);
        EXPECT_NEAR(pinned->get_transform()->get_position().x, 2.5f, 1e-5f) << "kept its world place";
        // With no offset the pinned object would stay put by itself and prove nothing. Moving it
        // to (9, 9) first means that only the tween's steps can bring it back to (2.5, 1).
        if (offset.x == 0.0f)
            pinned->get_transform()->set_position(Vector3(9.0f, 9.0f, 0.0f));  // displaced before the play
        tweenMover->Play();
        // The twelve frames have to outlast the 0.2 s tween, since the mover is expected at its
        // place right after the loop.
        for (int i = 0; i < 12; ++i)
        {
            world->Frames(1);
            if (offset.x == 0.0f && i == 0)
                continue;  // the tween's first step may come a frame later
            EXPECT_NEAR(pinned->get_transform()->get_position().x, 2.5f, 1e-5f) << i;
            EXPECT_NEAR(pinned->get_transform()->get_position().y, 1.0f, 1e-5f) << i;
        }
        EXPECT_NEAR(mover->get_transform()->get_position().x, 2.0f, 1e-5f);
        EXPECT_NEAR(mover->get_transform()->get_position().y, 1.0f, 1e-5f);
    }
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_SpriteComponents, SpritesAreSwappedOnlyFromTheResourceTableUnderThePrefix)
{
    QuarnEngine::Sprite* replacement = MakeUnitSprite("Leaf");
    AddSwapResource(replacement);
    struct Case
    {
        const char* current;
        const char* after;  // null: none
        size_t errors;
    };
    // "Leaf" is in the table and is replaced, "Ghost" is not and ends as no sprite without an
    // error, and the two names with a path keep their sprite and log one error each.
    const Case cases[] = {{"Leaf", "Leaf", 0}, {"Ghost", nullptr, 0}, {"../Leaf", "../Leaf", 1}, {"a/b", "a/b", 1}};
    for (const Case& c : cases)
    {
        // Emptied for each case, so that the count compared at the end of the loop belongs to this
        // case alone.
        gameplaytest::LoggedErrors().clear();
        QuarnEngine::GameObject* object = world->MakeObject("swap", Vector2(0.0f, 0.0f));
        QuarnEngine::SpriteRenderer* renderer = object->AddComponent<QuarnEngine::SpriteRenderer>();
        // For "Leaf" this is a second sprite with the same name as the replacement. The names
        // cannot show whether a swap happened, so the pointer is compared below.
        QuarnEngine::Sprite* current = MakeUnitSprite(c.current);
        renderer->set_sprite(current);
        SpriteSwapFromResources* swap = object->AddComponent<SpriteSwapFromResources>();
        swap->spriteRenderer = renderer;
        swap->SwapSprites();
        QuarnEngine::Sprite* now = renderer->get_sprite();
        if (c.after == nullptr)
            EXPECT_EQ(now, nullptr) << c.current;
        else
        {
            ASSERT_NE(now, nullptr) << c.current;
            EXPECT_EQ(mr::StringToUtf8(now->get_name()), c.after);
            EXPECT_EQ(now == replacement, std::string(c.current) == "Leaf") << c.current;
        }
        EXPECT_EQ(gameplaytest::LoggedErrors().size(), c.errors) << c.current;
    }

    // An image alone: only the image is swapped, through the interface.
    GameUiServices ui{};
    // The other entries stay null from the braces, so the component may use only these two here.
    ui.imageSprite = &ImageSprite;
    ui.setImageSprite = &SetImageSprite;
    const GameUiServices* previous = GetGameUiServices();
    SetGameUiServices(&ui);
    QuarnEngine::GameObject* object = world->MakeObject("image", Vector2(0.0f, 0.0f));
    SpriteSwapFromResources* swap = object->AddComponent<SpriteSwapFromResources>();
    swap->image = object->get_transform();
    Image() = ImageRecord{};
    Image().image = swap->image;
    Image().sprite = MakeUnitSprite("Leaf");
    swap->SwapSprites();
    // Exactly one set call is expected, and the sprite must be the object from the table, not the
    // other "Leaf" assigned above.
    EXPECT_EQ(Image().calls, (std::vector<std::string>{"image Leaf"}));
    EXPECT_EQ(Image().sprite, replacement);
    swap->DisableSelf();
    EXPECT_FALSE(swap->get_enabled().IsTrue());
    // The table is a local of this test, so the previous one must be put back before the pointer
    // to it dangles.
    SetGameUiServices(previous);
}
