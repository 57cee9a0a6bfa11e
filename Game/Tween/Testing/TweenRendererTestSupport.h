// Test support of colour tweens on real renderers: the tween fixture with
// the material environment (the shader runtime, a recording program device),
// the renderer, mesh, sprite and GUI text classes, the material layer's answers to
// renderers over real materials, and a shader with "_Color" and
// "_SpecColor". Materials made during a test are deleted at its end.
// Included by tests and benchmarks only.
#pragma once

#include <memory>

#include "Game/Tween/Testing/TweenFramesTestSupport.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedMaterial.h"

namespace tweentest
{
// What the player's material layer answers renderers, over real materials.
class TweenMaterialServices : public RendererMaterialServices
{
public:
    // Resolves the id on each call and keeps no pointer of its own. The result may be null, so a
    // caller that dereferences it has to test it first, as RetainSharedData does.
    static Material* Find(InstanceID id) { return PPtr<Material>::FromInstanceID(id).Dereference(); }
    // Turns a null object into kInstanceIDNone, so the methods below can pass on a failed lookup
    // without a test of their own.
    static InstanceID IDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : kInstanceIDNone; }
    SharedMaterialData* RetainSharedData(InstanceID id, int32_t& outQueue) override
    {
        // outQueue is written only when shared data was found; on a null return the caller's old
        // value stays in it.
        Material* material = Find(id);
        // The reference taken here passes to the caller, who gives it back through
        // ReleaseSharedData.
        SharedMaterialData* data = material != nullptr ? material->RetainSharedData() : nullptr;
        // Data can only be non-null if the material was, so the dereference below needs no second
        // test.
        if (data != nullptr)
            outQueue = material->GetCustomRenderQueue();
        return data;
    }
    // Gives the same answer as RetainSharedData, including its null result and the untouched
    // outQueue; no separate case exists for data that is not built yet.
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
        // A zero or negative count adds nothing, and null data is accepted as in
        // ReleaseSharedData.
        if (data != nullptr && count > 0)
            data->AddRef(count);
    }
    InstanceID GetDefaultMaterial() override { return IDOf(Material::GetDefaultMaterial()); }
    InstanceID GetInstanceForRenderer(InstanceID id, Object& renderer) override
    {
        return IDOf(Material::GetInstanceForRenderer(Find(id), renderer.GetInstanceID(), 0));
    }
    // This and GetVector answer false for whatever id and name they get and leave the output
    // argument as it was, so no test may expect a material value through them.
    bool GetFloat(InstanceID, FastPropertyName, float&) override { return false; }
    bool GetVector(InstanceID, FastPropertyName, Vector4f&) override { return false; }
};

class TweenRendererWorld : public TweenFramesTest
{
protected:
    void SetUp() override
    {
        TweenFramesTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // asked for here before m_Manager is used.
        if (HasFatalFailure())
            return;
        m_Environment.reset(new materialtest::MaterialEnvironment());
        ClassRegistry::BuildDerivedRanges();
        m_Manager->RebuildClassTables();
        // The earlier services are kept for TearDown to put back: m_Services is a member and dies
        // with the fixture, so its address must not stay installed after it.
        m_PreviousServices = SetRendererMaterialServices(&m_Services);
        // Needs the environment made above. A material that sets neither property starts with a
        // white _Color and a half-grey _SpecColor.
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
        // Base classes come before the classes derived from them: Texture before Texture2D,
        // Renderer before its mesh and sprite kinds, GUIElement before GUIText. Keep that order
        // when adding one.
        Shader::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Mesh::RegisterClass();
        MeshFilter::RegisterClass();
        Renderer::RegisterClass();
        MeshRenderer::RegisterClass();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
        GUIElement::RegisterClass();
        TextRenderingPrivate::GUIText::RegisterClass();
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
        // The materials are gathered into a list first and deleted afterwards, so the search is
        // over before objects start to go.
        FindObjectsOfClass(CLASS_Material, left, true);
        for (Object* object : left)
            DeleteObject(object);
        // The shader goes only after the materials made from it, and the environment it was built
        // in goes last. The class clean-ups between them run in the reverse order of
        // InitializeExtraClasses.
        m_Shader.reset();
        SpriteRenderer::CleanupClass();
        MeshRenderer::CleanupClass();
        Renderer::CleanupClass();
        m_Environment.reset();
    }

    // A material of the tinted shader with its main colour, as scripts see it.
    QuarnEngine::Material* MakeMaterial(const QuarnEngine::Color& color)
    {
        // Uses the shader made in SetUp, so it can be called only once that has succeeded.
        Material* material = Material::NewFromShader(m_Shader->shader, 0);
        auto* wrapped = static_cast<QuarnEngine::Material*>(ManagedWrapperForObject(material));
        wrapped->set_color(color);
        return wrapped;
    }

    // A color / to tween on the object from the pairs, linear, prepared.
    TweenEngine* PrepareColorTween(QuarnEngine::GameObject* object, std::initializer_list<ManagedObject*> pairs)
    {
        // The caller's pairs are normalised first; the three entries below are then written with
        // keys already in lower case and replace any easing, kind or sub-kind among the pairs.
        System::Collections::Hashtable* table = TweenEngine::NormalizeArgs(TweenEngine::MakeArgTable(Pairs(pairs)));
        table->set_Item(Text("easing"), Boxed(EasingKind::Linear));
        table->set_Item(Text("kind"), Text("color"));
        table->set_Item(Text("subkind"), Text("to"));
        TweenEngine* tween = TweenEngine::AttachTween(object, table);
        // Called by hand instead of waiting for a frame, so a test can set progress and apply a
        // step at once. With the linear easing, progress 0.5 means exactly half way between the
        // start and end colours.
        tween->PrepareValues();
        return tween;
    }

    // Declared before m_Shader because members are destroyed in reverse order: the shader goes
    // before its environment even if the clean-up did not run.
    std::unique_ptr<materialtest::MaterialEnvironment> m_Environment;
    std::unique_ptr<materialtest::TextShader> m_Shader;
    TweenMaterialServices m_Services;
    RendererMaterialServices* m_PreviousServices = nullptr;
};

}  // namespace tweentest
