// Colour tweens on real renderers: a sprite renderer's tint and a mesh
// renderer whose materials each get their own row, eased and written
// independently under the tween's colour property, a renderer with fewer
// materials than rows refused at the first missing one.
#include "Game/Tween/Testing/TweenRendererTestSupport.h"

#include "Game/Tween/TweenSteps.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"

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
