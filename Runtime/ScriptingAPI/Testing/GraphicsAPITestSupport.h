// Test support of the scripting API's material, renderer and mesh bodies:
// the scripting fixture with the shader runtime, a recording program device
// and an error shader (the material environment), the material, shader,
// mesh, mesh filter and renderer classes registered and known to the
// scripting manager's class table, the material layer's answers to
// renderers installed (real materials by instance ID, the test's stand-in
// for what the player installs), and a tag manager whose sorting layers a
// test sets. Materials and meshes the engine made during a test are deleted
// at its end. Included by tests and benchmarks only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace apitest
{
// What the player's material layer answers renderers, over real materials.
class ScriptMaterialServices : public RendererMaterialServices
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
    SharedMaterialData* TryRetainBuiltSharedData(InstanceID id, int32_t& outQueue) override
    {
        return RetainSharedData(id, outQueue);
    }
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

class GraphicsAPITest : public ScriptingAPITest
{
protected:
    void SetUp() override
    {
        ScriptingAPITest::SetUp();
        if (HasFatalFailure())
            return;
        if (!SetUpGraphics())
            GTEST_SKIP() << "no graphics device on this machine";
        ClassRegistry::BuildDerivedRanges();
        m_Manager->RebuildClassTables();
        m_PreviousServices = SetRendererMaterialServices(&m_Services);

        m_Mapper = Make<ScriptMapper>();
        GetManagerContext().SetManager(ManagerContext::kScriptMapper, m_Mapper);
        m_Tags = Make<TagManager>();
        m_Tags->Reset();
        GetManagerContext().SetManager(ManagerContext::kTagManager, m_Tags);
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
        ScriptMapper::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        Renderer::InitializeClass();
        MeshFilter::InitializeClass();
        MeshRenderer::InitializeClass();
    }

    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kTagManager, nullptr);
        GetManagerContext().SetManager(ManagerContext::kScriptMapper, nullptr);
        SetRendererMaterialServices(m_PreviousServices);
        // Game objects (with their renderers and filters) first, then what
        // the engine made for the scripts. Those are found while the test's
        // class tables are still in place: the scripting tear-down puts the
        // program's own back.
        std::vector<InstanceID> madeForScripts;
        for (int32_t classID : {int32_t(CLASS_Material), int32_t(CLASS_Mesh), int32_t(CLASS_Texture2D)})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            FindObjectsOfClass(classID, left, true);
            for (Object* object : left)
                madeForScripts.push_back(object->GetInstanceID());
        }
        ScriptingAPITest::TearDown();
        for (InstanceID id : madeForScripts)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        MeshRenderer::CleanupClass();
        Renderer::CleanupClass();
        DestroyMeshVertexFormatManager();
        m_Shaders.clear();
        TearDownGraphics();
    }

    // The shader runtime, the material class, the global pass context and a
    // device; false (the test is skipped) when the device cannot open.
    virtual bool SetUpGraphics()
    {
        m_Environment.reset(new materialtest::MaterialEnvironment());
        return true;
    }
    virtual void TearDownGraphics() { m_Environment.reset(); }

    // A shader built from Tintwork text, named as the text names it; kept
    // for the test.
    Shader* MakeShader(const std::string& text)
    {
        m_Shaders.emplace_back(new materialtest::TextShader(text));
        EXPECT_TRUE(m_Shaders.back()->built);
        return m_Shaders.back()->shader;
    }

    // A shader the script mapper knows by its name.
    Shader* MakeMappedShader(const char* name, const char* properties)
    {
        Shader* shader = MakeShader(materialtest::PlainShaderText(name, properties));
        m_Mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        return shader;
    }

    // Sorting layers in this order, one of them named "Default" with ID 0.
    void SetSortingLayers(const std::vector<SortingLayerEntry>& layers) { gotest::LoadSortingLayers(*m_Tags, layers); }

    // A game object with a transform, a mesh filter and a mesh renderer.
    MeshRenderer* MakeMeshRenderer(const char* name, MeshFilter** outFilter = nullptr)
    {
        GameObject* go = MakeGameObject(name);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, CLASS_MeshFilter));
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, CLASS_MeshRenderer));
        if (outFilter != nullptr)
            *outFilter = filter;
        return renderer;
    }

    std::unique_ptr<materialtest::MaterialEnvironment> m_Environment;
    ScriptMaterialServices m_Services;
    TagManager* m_Tags = nullptr;
    ScriptMapper* m_Mapper = nullptr;

private:
    RendererMaterialServices* m_PreviousServices = nullptr;
    std::vector<std::unique_ptr<materialtest::TextShader>> m_Shaders;
};
}  // namespace apitest
