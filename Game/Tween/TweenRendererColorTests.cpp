// Colour tweens on real renderers: a sprite renderer's tint and a mesh
// renderer whose materials each get their own row, eased and written
// independently under the tween's colour property, a renderer with fewer
// materials than rows refused at the first missing one.
#include "Game/Tween/Testing/TweenFramesTestSupport.h"

#include <memory>

#include "Game/Tween/TweenSteps.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"

using namespace tweentest;
namespace qe = QuarnEngine;

namespace
{
// What the player's material layer answers renderers, over real materials.
class TweenMaterialServices : public RendererMaterialServices
{
public:
    static Material* Find(InstanceID id) { return PPtr<Material>::FromInstanceID(id).Dereference(); }
    static InstanceID IDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : kInstanceIDNone; }
    SharedMaterialData* RetainSharedData(InstanceID id, int32_t& outQueue) override
    {
        Material* material = Find(id);
        SharedMaterialData* data = material != nullptr ? material->RetainSharedData() : nullptr;
        if (data != nullptr)
            outQueue = material->GetCustomRenderQueue();
        return data;
    }
    SharedMaterialData* TryRetainBuiltSharedData(InstanceID id, int32_t& outQueue) override { return RetainSharedData(id, outQueue); }
    SharedMaterialData* RetainDefaultSharedData() override
    {
        Material* material = Material::GetEmptySlotMaterial();
        return material != nullptr ? material->RetainSharedData() : nullptr;
    }
    void ReleaseSharedData(SharedMaterialData* data) override
    {
        if (data != nullptr)
            data->Release(kMemMaterial);
    }
    void AddSharedDataReferences(SharedMaterialData* data, int32_t count) override
    {
        if (data != nullptr && count > 0)
            data->AddRef(count);
    }
    InstanceID GetDefaultMaterial() override { return IDOf(Material::GetDefaultMaterial()); }
    InstanceID GetInstanceForRenderer(InstanceID id, Object& renderer) override
    {
        return IDOf(Material::GetInstanceForRenderer(Find(id), renderer.GetInstanceID(), 0));
    }
    bool GetFloat(InstanceID, FastPropertyName, float&) override { return false; }
    bool GetVector(InstanceID, FastPropertyName, Vector4f&) override { return false; }
};

class TweenRendererColor : public TweenFramesTest
{
protected:
    void SetUp() override
    {
        TweenFramesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Environment.reset(new materialtest::MaterialEnvironment());
        ClassRegistry::BuildDerivedRanges();
        m_Manager->RebuildClassTables();
        m_PreviousServices = SetRendererMaterialServices(&m_Services);
        m_Shader.reset(new materialtest::TextShader(materialtest::PlainShaderText(
            "Test/Tinted", "_Color (\"Color\", Color) = (1, 1, 1, 1) _SpecColor (\"Spec\", Color) = (0.5, 0.5, 0.5, 1)")));
        ASSERT_TRUE(m_Shader->built);
    }
    void TearDown() override
    {
        SetRendererMaterialServices(m_PreviousServices);
        TweenFramesTest::TearDown();
    }
    void RegisterExtraClasses() override
    {
        Shader::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Mesh::RegisterClass();
        MeshFilter::RegisterClass();
        Renderer::RegisterClass();
        MeshRenderer::RegisterClass();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        SpriteRenderer::InitializeClass();
    }
    void CleanupExtraClasses() override
    {
        dynamic_array<Object*> left(kMemTempAlloc);
        FindObjectsOfClass(CLASS_Material, left, true);
        for (Object* object : left)
            DeleteObject(object);
        m_Shader.reset();
        SpriteRenderer::CleanupClass();
        MeshRenderer::CleanupClass();
        Renderer::CleanupClass();
        m_Environment.reset();
    }

    // A material of the tinted shader with its main colour, as scripts see it.
    qe::Material* MakeMaterial(const qe::Color& color)
    {
        Material* material = Material::NewFromShader(m_Shader->shader, 0);
        auto* wrapped = static_cast<qe::Material*>(ManagedWrapperForObject(material));
        wrapped->set_color(color);
        return wrapped;
    }

    // A color / to tween on the object from the pairs, linear, prepared.
    TweenEngine* PrepareColorTween(qe::GameObject* object, std::initializer_list<ManagedObject*> pairs)
    {
        System::Collections::Hashtable* table = TweenEngine::NormalizeArgs(TweenEngine::MakeArgTable(Pairs(pairs)));
        table->set_Item(Text("easing"), Boxed(EasingKind::Linear));
        table->set_Item(Text("kind"), Text("color"));
        table->set_Item(Text("subkind"), Text("to"));
        TweenEngine* tween = TweenEngine::AttachTween(object, table);
        EXPECT_TRUE(tween->PrepareValues());
        return tween;
    }

    std::unique_ptr<materialtest::MaterialEnvironment> m_Environment;
    std::unique_ptr<materialtest::TextShader> m_Shader;
    TweenMaterialServices m_Services;
    RendererMaterialServices* m_PreviousServices = nullptr;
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
