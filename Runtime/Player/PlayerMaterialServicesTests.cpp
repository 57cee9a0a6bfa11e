/*
 * Exercises the installed material services against real materials made from a text shader,
 * fetching them through the global getters so that the installation is tested too. The fixture
 * makes the environment first, installs the services over whatever was set before and builds one
 * lit material with render queue 2450. One test follows the reference count of shared data through
 * retain and release, the other checks per-renderer copies, property reads and the graphics
 * settings' calls. Cleanup runs backwards: material, shader, services, environment.
 */
#include "Runtime/Player/PlayerMaterialServices.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"

#include <gtest/gtest.h>

using namespace materialtest;

namespace
{
class Player_MaterialServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Env.reset(new MaterialEnvironment());
        // Saved before the install overwrites them. Uninstalling only removes the player's
        // services, so TearDown has to put these back itself.
        m_PreviousRenderers = GetRendererMaterialServices();
        m_PreviousShaders = GetShaderMaterialServices();
        InstallPlayerMaterialServices();
        lit.reset(new TextShader(LitShaderText()));
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs and
        // then meets a material that was never set.
        ASSERT_TRUE(lit->built);
        material.Reset(Material::NewFromShader(lit->shader, 0));
        material->SetCustomRenderQueue(2450);
    }
    void TearDown() override
    {
        // The material uses the shader, so it goes first, and both go while the environment they
        // were made in still exists.
        material.Reset(nullptr);
        lit.reset();
        UninstallPlayerMaterialServices();
        SetRendererMaterialServices(m_PreviousRenderers);
        SetShaderMaterialServices(m_PreviousShaders);
        m_Env.reset();
    }

    std::unique_ptr<MaterialEnvironment> m_Env;
    std::unique_ptr<TextShader> lit;
    ScopedMaterial material;
    RendererMaterialServices* m_PreviousRenderers = nullptr;
    ShaderMaterialServices* m_PreviousShaders = nullptr;
};
}  // namespace

TEST_F(Player_MaterialServices, RenderersRetainRecordsWithTheQueueAndJobsOnlyBuiltOnes)
{
    RendererMaterialServices& services = *GetRendererMaterialServices();
    int32_t queue = -1;
    SharedMaterialData* data = services.RetainSharedData(material->GetInstanceID(), queue);
    ASSERT_EQ(data, material->GetSharedData());
    EXPECT_EQ(queue, 2450);
    // One reference belongs to the material and one to the caller, which makes 2. The release
    // below brings it back to 1, so the data stays alive with its material.
    EXPECT_EQ(data->GetRefCount(), 2);
    services.ReleaseSharedData(data);
    EXPECT_EQ(material->GetSharedData()->GetRefCount(), 1);
    // Callers may pass on the null that a failed retain returned, so releasing null has to do
    // nothing.
    services.ReleaseSharedData(nullptr);

    queue = -1;
    EXPECT_EQ(services.RetainSharedData(987654, queue), nullptr) << "no material of that ID";
    EXPECT_EQ(services.RetainSharedData(lit->id(), queue), nullptr) << "a shader is no material";

    // Stale keys: a job gets nothing, the main thread refreshes.
    material->SetFloat(Prop("_SrcBlend"), 3.0f);
    EXPECT_EQ(services.TryRetainBuiltSharedData(material->GetInstanceID(), queue), nullptr);
    data = services.RetainSharedData(material->GetInstanceID(), queue);
    services.ReleaseSharedData(data);
    // The main thread's retain rebuilt the data, so the job-side call that returned null before
    // now succeeds. Releasing the reference in between does not undo the build, because the
    // material still holds its own.
    data = services.TryRetainBuiltSharedData(material->GetInstanceID(), queue);
    ASSERT_NE(data, nullptr);
    services.ReleaseSharedData(data);

    // Empty slots: the empty-slot material, once graphics started.
    EXPECT_EQ(services.RetainDefaultSharedData(), nullptr);
    // The default is null until both of these calls have been made. The event is raised by hand
    // here, in place of a real graphics start-up.
    Material::InitializeClass();
    GetEngineEventCallbackTable().engineGraphicsInitialized.Invoke();
    ScopedMaterial empty(Material::GetEmptySlotMaterial());
    data = services.RetainDefaultSharedData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, empty->GetSharedData());
    services.ReleaseSharedData(data);
}

TEST_F(Player_MaterialServices, CopiesDefaultsAndPropertyReadsByType)
{
    RendererMaterialServices& services = *GetRendererMaterialServices();
    basetest::EnsureObjectCore();
    Material* rendererObject = Material::CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject);
    ScopedMaterial renderer(rendererObject);  // any object stands in for the renderer
    material->SetName("Stone");
    const InstanceID copyID = services.GetInstanceForRenderer(material->GetInstanceID(), *rendererObject);
    ScopedMaterial copy(PPtr<Material>::FromInstanceID(copyID).Dereference());
    ASSERT_NE(copy.material, nullptr);
    EXPECT_STREQ(copy->GetName(), "Stone (Instance)");
    // Asking again with the copy's own ID and the same renderer returns that copy, so repeated
    // access does not pile up materials.
    EXPECT_EQ(services.GetInstanceForRenderer(copyID, *rendererObject), copyID);

    const InstanceID fallback = services.GetDefaultMaterial();
    ScopedMaterial fallbackMaterial(PPtr<Material>::FromInstanceID(fallback).Dereference());
    EXPECT_EQ(fallbackMaterial->GetShaderPPtr().GetInstanceID(), m_Env->errorShader->id());

    float value = 0.0f;
    Vector4f vector;
    EXPECT_TRUE(services.GetFloat(material->GetInstanceID(), Prop("_Glossiness"), value));
    EXPECT_EQ(value, 0.25f);
    EXPECT_FALSE(services.GetFloat(material->GetInstanceID(), Prop("_Color"), value)) << "a colour is no float";
    EXPECT_TRUE(services.GetVector(material->GetInstanceID(), Prop("_Color"), vector));
    EXPECT_EQ(vector.y, 0.5f);
    EXPECT_FALSE(services.GetVector(material->GetInstanceID(), Prop("_NoSuchProperty"), vector));

    // The graphics settings' side.
    ShaderMaterialServices& shaders = *GetShaderMaterialServices();
    EXPECT_TRUE(shaders.ResolveMaterial(material->GetInstanceID()));
    EXPECT_EQ(shaders.GetMaterialShader(material->GetInstanceID()), lit->id());
    int32_t passes = 0;
    EXPECT_TRUE(shaders.GetChosenSubShaderPassCount(lit->id(), passes));
    // The count started at 0, so the 2 must have been written by the call.
    EXPECT_EQ(passes, 2);
    ScopedMaterial made(PPtr<Material>::FromInstanceID(shaders.CreateMaterialFromShader(lit->id(), 61)).Dereference());
    ASSERT_NE(made.material, nullptr);
    EXPECT_EQ(made->GetHideFlags(), 61u);
    // An unknown shader yields no material at all, not one that falls back to the error shader.
    EXPECT_EQ(shaders.CreateMaterialFromShader(987654, 61), kInstanceIDNone);
    shaders.SetMaterialShader(made->GetInstanceID(), m_Env->errorShader->id());
    EXPECT_EQ(made->GetShaderPPtr().GetInstanceID(), m_Env->errorShader->id());
}
