// Colour tweens on real renderers: a sprite renderer's tint and a mesh
// renderer whose materials each get their own row, eased and written
// independently under the tween's colour property, a renderer with fewer
// materials than rows refused at the first missing one; a GUI text's
// material colour in its place among the holders.
#include "Game/Tween/Testing/TweenRendererTestSupport.h"

#include "Game/Tween/TweenColorHolders.h"
#include "Game/Tween/TweenSteps.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedText.h"

using namespace tweentest;
namespace qe = QuarnEngine;

namespace
{
class TweenRendererColor : public TweenRendererWorld
{
};

void StepColorAt(TweenEngine* tween, float progress)
{
    tween->progress = progress;
    tweensteps::ApplyColor(tween);
}

void ExpectTint(const qe::Color& actual, const qe::Color& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}
}  // namespace

TEST_F(TweenRendererColor, ASpriteRendererIsTintedAndEndsAtTheEndColour)
{
    qe::GameObject* object = MakeObject("Sprite");
    qe::SpriteRenderer* sprite = object->AddComponent<qe::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    sprite->set_color(qe::Color(1, 1, 1, 1));
    TweenEngine* tween = PrepareColorTween(object, {Text("color"), Boxed(qe::Color(0, 0.5f, 1, 0.5f))});
    ASSERT_EQ(tween->colorTable->length, 3);
    StepColorAt(tween, 0.5f);
    ExpectTint(sprite->get_color(), qe::Color(0.5f, 0.75f, 1, 0.75f));
    StepColorAt(tween, 1.0f);
    ExpectTint(sprite->get_color(), qe::Color(0, 0.5f, 1, 0.5f));
}

TEST_F(TweenRendererColor, EachMaterialOfARendererHasItsOwnRowUnderTheColourProperty)
{
    qe::GameObject* object = MakeObject("Box");
    qe::MeshRenderer* renderer = object->AddComponent<qe::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    auto* materials = static_cast<ManagedArrayOf<qe::Material*>*>(mr::ArrayNew(mr::ClassOf<qe::Material>(), 2));
    materials->Set(0, MakeMaterial(qe::Color(1, 0, 0, 1)));
    materials->Set(1, MakeMaterial(qe::Color(0, 0, 1, 1)));
    renderer->set_sharedMaterials(materials);

    // The main colour: each row from its own material.
    TweenEngine* tween = PrepareColorTween(object, {Text("g"), Boxed(1.0f), Text("alpha"), Boxed(0.0f)});
    ASSERT_EQ(tween->colorTable->length, 6);
    StepColorAt(tween, 0.5f);
    ManagedArrayOf<qe::Material*>* own = renderer->get_materials();
    ASSERT_EQ(own->length, 2);
    ExpectTint(own->Get(0)->get_color(), qe::Color(1, 0.5f, 0, 0.5f));
    ExpectTint(own->Get(1)->get_color(), qe::Color(0, 0.5f, 1, 0.5f));
    StepColorAt(tween, 1.0f);
    ExpectTint(renderer->get_materials()->Get(0)->get_color(), qe::Color(1, 1, 0, 0));
    ExpectTint(renderer->get_materials()->Get(1)->get_color(), qe::Color(0, 1, 1, 0));

    // Another property by the colour slot's name; the main colour stays.
    TweenEngine* specular = PrepareColorTween(object, {Text("colorproperty"), Boxed(MaterialColorSlot::_SpecColor), Text("r"), Boxed(0.0f)});
    StepColorAt(specular, 1.0f);
    qe::Material* first = renderer->get_materials()->Get(0);
    ExpectTint(first->GetColor(Text("_SpecColor")), qe::Color(0, 0.5f, 0.5f, 1));
    ExpectTint(first->get_color(), qe::Color(1, 1, 0, 0));

    // Fewer materials than rows: refused at the first missing one, the
    // rows before it written.
    auto* one = static_cast<ManagedArrayOf<qe::Material*>*>(mr::ArrayNew(mr::ClassOf<qe::Material>(), 1));
    one->Set(0, MakeMaterial(qe::Color(0, 0, 0, 1)));
    renderer->set_sharedMaterials(one);
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { StepColorAt(tween, 0.5f); })), "IndexOutOfRangeException");
    ExpectTint(renderer->get_materials()->Get(0)->get_color(), qe::Color(1, 0.5f, 0, 0.5f));
}

TEST_F(TweenRendererColor, AColourFromStarterOnASpriteWritesItsMaterialNotItsTint)
{
    qe::GameObject* object = MakeObject("Sprite");
    qe::SpriteRenderer* sprite = object->AddComponent<qe::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    sprite->set_sharedMaterial(MakeMaterial(qe::Color(0.2f, 0.4f, 0.6f, 1)));
    sprite->set_color(qe::Color(1, 1, 1, 1));
    TweenEngine::StartColorFromTween(object, qe::Color(1, 0, 0, 1), 1.0f);
    // The sprite renderer counts as a renderer: its material jumps, its
    // tint stays, and the tween heads for the material's old colour.
    ExpectTint(sprite->get_material()->get_color(), qe::Color(1, 0, 0, 1));
    ExpectTint(sprite->get_color(), qe::Color(1, 1, 1, 1));
    ManagedArrayOf<TweenEngine*>* tweens = object->GetComponents<TweenEngine>();
    ASSERT_EQ(tweens->length, 1);
    ExpectTint(Unboxed<qe::Color>(tweens->Get(0)->args->get_Item(Text("color"))), qe::Color(0.2f, 0.4f, 0.6f, 1));
}

TEST_F(TweenRendererColor, AGUITextsMaterialColourIsTweenedAfterAGUITextureAndBeforeASpriteRenderer)
{
    UseColorHolderStandIns(true);
    struct Case
    {
        const char* what;
        bool guiTexture, sprite;
    };
    const Case cases[] = {
        {"a GUI text alone", false, false},
        {"a GUI text beats a sprite renderer", false, true},
        {"a GUI texture beats a GUI text", true, false},
    };
    const qe::Color grey(0.5f, 0.5f, 0.5f, 1), white(1, 1, 1, 1), end(0, 0, 1, 0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qe::GameObject* object = MakeObject("Caption");
        qe::GUIText* text = object->AddComponent<qe::GUIText>();
        ASSERT_NE(text, nullptr);
        qe::Material* shared = MakeMaterial(grey);
        static_cast<TextRenderingPrivate::GUIText*>(text->m_CachedPtr)->SetMaterial(static_cast<Material*>(shared->m_CachedPtr));
        TweenTestGuiTexture* texture = c.guiTexture ? object->AddComponent<TweenTestGuiTexture>() : nullptr;
        if (texture != nullptr)
            texture->color = white;
        qe::SpriteRenderer* sprite = c.sprite ? object->AddComponent<qe::SpriteRenderer>() : nullptr;
        if (sprite != nullptr)
            sprite->set_color(white);

        TweenEngine* tween = PrepareColorTween(object, {Text("color"), Boxed(end)});
        ASSERT_EQ(tween->colorTable->length, 3);
        ExpectTint(tween->colorTable->Data()[0], texture != nullptr ? white : grey);
        StepColorAt(tween, 0.5f);
        if (texture != nullptr)
        {
            ExpectTint(texture->color, qe::Color(0.5f, 0.5f, 1, 0.75f));
            // The GUI text is not the holder.
            ExpectTint(text->get_material()->get_color(), grey);
            continue;
        }
        // The text's own copy of its material is eased; the shared one stays.
        qe::Material* own = text->get_material();
        EXPECT_NE(own, shared);
        ExpectTint(own->get_color(), qe::Color(0.25f, 0.25f, 0.75f, 0.75f));
        ExpectTint(shared->get_color(), grey);
        if (sprite != nullptr)
            ExpectTint(sprite->get_color(), white);
        StepColorAt(tween, 1.0f);
        ExpectTint(text->get_material()->get_color(), end);

        // The follow helpers read and write the same colour.
        qe::Color read;
        ASSERT_TRUE(GetTweenObjectColor(object, read));
        ExpectTint(read, end);
        SetTweenObjectColor(object, white);
        ExpectTint(text->get_material()->get_color(), white);
    }
    UseColorHolderStandIns(false);
}
