// A material's run-time operations: the setters and getters, keywords,
// override tags, new materials and copies, per-renderer copies and the
// built-in materials.
#include "Runtime/Materials/Material.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <string>

using namespace materialtest;

namespace
{
// Each test starts with a fresh environment, the lit test shader and a built material of that
// shader. TearDown releases them in reverse, since the material refers to the shader and both were
// made inside the environment.
class Materials_MaterialProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Env.reset(new MaterialEnvironment());
        lit.reset(new TextShader(LitShaderText()));
        // A fatal check: a shader that failed to build would make every later expectation about
        // its properties misleading.
        ASSERT_TRUE(lit->built);
        material.Reset(Material::NewFromShader(lit->shader, 0));
    }
    void TearDown() override
    {
        material.Reset(nullptr);
        lit.reset();
        m_Env.reset();
    }

    std::unique_ptr<MaterialEnvironment> m_Env;
    std::unique_ptr<TextShader> lit;
    ScopedMaterial material;
};

// A procedural material as the class registry would stamp it.
class TestProceduralMaterial : public Material
{
public:
    using Material::Material;
    // This class ID is what GetInstanceForRenderer tests before it calls the copy hook.
    int32_t GetClassID() const override { return kClassIDProceduralMaterial; }
};

// Global, so it outlives a test; the test that uses it sets it to zero first.
int s_ProceduralCopies = 0;
Material* CopyProceduralForTest(Material&)
{
    ++s_ProceduralCopies;
    // Returns a bare material on purpose: the name, owner, shader and values must then come from
    // GetInstanceForRenderer itself.
    return Material::CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject);
}
}  // namespace

TEST_F(Materials_MaterialProperties, SettersUpdateExistingSavedEntriesOnlyAndTheSheetAlways)
{
    // A reference to the live maps, so the expectations below see each later change without
    // fetching them again.
    const QuarnPropertySheet& saved = material->GetSavedProperties();
    material->SetFloat(Prop("_Cutoff"), 0.125f);
    EXPECT_EQ(saved.m_Floats.at(Prop("_Cutoff")), 0.125f);
    EXPECT_EQ(material->GetFloat(Prop("_Cutoff")), 0.125f);

    // Undeclared: the sheet has it until the next rebuild, the saved maps
    // never.
    material->SetFloat(Prop("_Undeclared"), 3.0f);
    material->SetColor(Prop("_UndeclaredColor"), ColorRGBAf(1, 0, 0, 1));
    Matrix4x4f matrix;
    matrix.SetIdentity();
    material->SetMatrix(Prop("_Frame"), matrix);
    EXPECT_EQ(material->GetFloat(Prop("_Undeclared")), 3.0f);
    EXPECT_EQ(material->GetColor(Prop("_UndeclaredColor")).r, 1.0f);
    EXPECT_TRUE(material->HasProperty(Prop("_Frame")));
    EXPECT_EQ(saved.m_Floats.count(Prop("_Undeclared")), 0u);
    EXPECT_EQ(saved.m_Colors.count(Prop("_UndeclaredColor")), 0u);
    // Drops the built state; the HasProperty call that follows builds again from the shader and
    // the saved maps, neither of which knows the name.
    material->InvalidateSharedData();
    EXPECT_FALSE(material->HasProperty(Prop("_Undeclared"))) << "lost on rebuild";

    // A colour only saved, not declared, reads as zero.
    material->GetSavedProperties().m_Colors[Prop("_SavedOnly")] = ColorRGBAf(1, 1, 1, 1);
    const ColorRGBAf savedOnly = material->GetColor(Prop("_SavedOnly"));
    EXPECT_EQ(savedOnly.r + savedOnly.g + savedOnly.b + savedOnly.a, 0.0f);

    material->SetColor(Prop("_Color"), ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    // Green is checked in the saved map and blue in the sheet, so both places SetColor writes to
    // are covered.
    EXPECT_EQ(saved.m_Colors.at(Prop("_Color")).g, 0.25f);
    EXPECT_EQ(material->GetColor(Prop("_Color")).b, 0.125f);

    material->SetTextureScaleAndOffset(Prop("_MainTex"), Vector2f(2, 4), Vector2f(0.5f, 0.75f));
    EXPECT_EQ(saved.m_TexEnvs.at(Prop("_MainTex")).m_Scale.y, 4.0f);
    // The scale and offset are also readable as one vector, whose last component is the y of the
    // offset.
    EXPECT_EQ(material->GetColor(Prop("_MainTex_ST")).a, 0.75f);
}

TEST_F(Materials_MaterialProperties, TexturesAreReadFromTheSavedEntryAndWrittenToTheSheetOnlyWithAShader)
{
    QuarnTexEnv env;
    // An ID with no object behind it is enough here: the entry keeps the ID, while GetTexture,
    // which has to resolve it, returns null.
    env.m_Texture = PPtr<Texture>::FromInstanceID(77);
    material->GetSavedProperties().m_TexEnvs[Prop("_MainTex")] = env;
    EXPECT_EQ(material->GetTexture(Prop("_MainTex")), nullptr) << "nothing lives at 77";
    EXPECT_EQ(material->GetTexture(Prop("_NoSuchSlot")), nullptr);
    material->SetTexture(Prop("_MainTex"), nullptr);
    // Going from 77 to 0 proves that the null write reached the entry; GetTexture could not show
    // it, as it returned null before as well.
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs[Prop("_MainTex")].m_Texture.GetInstanceID(), 0);

    // Without a shader that runs only the saved entry changes.
    ScopedMaterial bare(Material::CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject));
    bare->GetSavedProperties().m_TexEnvs[Prop("_DetailTex")] = env;
    bare->SetTexture(Prop("_DetailTex"), nullptr);
    EXPECT_EQ(bare->GetSavedProperties().m_TexEnvs[Prop("_DetailTex")].m_Texture.GetInstanceID(), 0);
    EXPECT_FALSE(bare->HasProperty(Prop("_DetailTex")));
}

TEST_F(Materials_MaterialProperties, KeywordsRewriteTheTextSortedOnlyWhenTheMaskChanges)
{
    // Given out of order on purpose, so that text left alone can be told from text rewritten out
    // of the mask.
    material->SetShaderKeywords("B_KW A_KW");
    struct Step
    {
        bool enable;
        const char* keyword;
        const char* text;
    };
    // The steps build on each other. The first two leave the mask as it is and so keep B_KW A_KW;
    // from the third on, each changes the mask and the text comes out sorted.
    const Step steps[] = {
        {true, "A_KW", "B_KW A_KW"},        // already on: not even the text changes
        {false, "NOT_ON", "B_KW A_KW"},     // already off
        {true, "C_KW", "A_KW B_KW C_KW"},   // rewritten from the mask, sorted
        {false, "B_KW", "A_KW C_KW"},
        {false, "A_KW", "C_KW"},
        {false, "C_KW", ""},                // the last one off
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.keyword);
        if (step.enable)
            material->EnableKeyword(step.keyword);
        else
            material->DisableKeyword(step.keyword);
        EXPECT_STREQ(material->GetShaderKeywords().c_str(), step.text);
    }
    material->EnableKeyword("RED_ON");
    // The flag is read from the record directly, with no getter in between that might build the
    // material first.
    EXPECT_TRUE(material->GetSharedData()->NeedsRefresh()) << "keywords feed the shadow-caster key";
}

TEST_F(Materials_MaterialProperties, OverrideTagsAreAddedReplacedAndRemovedByAnEmptyValue)
{
    const int32_t renderType = GetShaderTagID("RenderType");
    material->SetOverrideTag("RenderType", "Opaque");
    // A second tag makes the counts telling: replacing RenderType leaves 2 entries where adding
    // would give 3, and removing it leaves 1.
    material->SetOverrideTag("Alpha", "One");
    EXPECT_EQ(material->GetOverrideTagID(renderType), GetShaderTagID("Opaque"));
    material->SetOverrideTag("RenderType", "Transparent");
    EXPECT_EQ(material->GetOverrideTagID(renderType), GetShaderTagID("Transparent"));
    EXPECT_EQ(material->GetSharedData()->overrideTags.size(), 2u) << "replaced, not added";
    EXPECT_FALSE(material->GetSharedData()->NeedsRefresh()) << "tags do not touch the keys";
    material->SetOverrideTag("RenderType", "");
    EXPECT_EQ(material->GetOverrideTagID(renderType), -1);
    material->SetOverrideTag("RenderType", "");  // nothing left to remove
    EXPECT_EQ(material->GetSharedData()->overrideTags.size(), 1u);
}

TEST_F(Materials_MaterialProperties, NewFromMaterialKeepsQueueKeywordsTagsAndSavedValues)
{
    // These values differ from a new material's, which has queue -1, lightmap flags 5 and, from
    // this shader, a glossiness of 0.25. A setting the copy failed to take over would therefore
    // show.
    material->SetCustomRenderQueue(2450);
    material->SetLightmapFlags(1);
    material->EnableKeyword("RED_ON");
    material->SetOverrideTag("RenderType", "Cutout");
    material->SetFloat(Prop("_Glossiness"), 0.625f);
    material->SetName("Source");

    ScopedMaterial copy(Material::NewFromMaterial(*material.material, 4));
    EXPECT_STREQ(copy->GetName(), "Source");
    EXPECT_EQ(copy->GetHideFlags(), 4u);
    EXPECT_EQ(copy->GetShaderPPtr(), material->GetShaderPPtr());
    EXPECT_EQ(copy->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(copy->GetLightmapFlags(), 1u);
    EXPECT_STREQ(copy->GetShaderKeywords().c_str(), "RED_ON");
    EXPECT_TRUE(copy->IsKeywordEnabled("RED_ON"));
    EXPECT_EQ(copy->GetOverrideTagID(GetShaderTagID("RenderType")), GetShaderTagID("Cutout"));
    EXPECT_EQ(copy->GetFloat(Prop("_Glossiness")), 0.625f);
    // Separate records mean that a later write to the copy does not reach the source.
    EXPECT_NE(copy->GetSharedData(), material->GetSharedData());
}

TEST_F(Materials_MaterialProperties, RendererCopiesAreNamedOwnedAndReused)
{
    material->SetName("Wood");
    material->SetFloat(Prop("_Glossiness"), 0.375f);
    // The IDs are just stored and compared; the test creates no renderers for them.
    const InstanceID rendererA = 4001, rendererB = 4002;

    Material* copyA = Material::GetInstanceForRenderer(material.material, rendererA, 0);
    ScopedMaterial holdA(copyA);
    ASSERT_NE(copyA, nullptr);
    EXPECT_NE(copyA, material.material);
    EXPECT_STREQ(copyA->GetName(), "Wood (Instance)");
    EXPECT_EQ(copyA->GetInstanceOwner(), rendererA);
    // Two different owners: the record belongs to the copied material, the material to the
    // renderer.
    EXPECT_EQ(copyA->GetSharedData()->owner, copyA->GetInstanceID());
    EXPECT_EQ(copyA->GetFloat(Prop("_Glossiness")), 0.375f);
    // Checked in the sheet above and in the saved map here, because they are copied by separate
    // steps and a rebuild would start from the saved one.
    EXPECT_EQ(copyA->GetSavedProperties().m_Floats.at(Prop("_Glossiness")), 0.375f);
    EXPECT_EQ(Material::GetInstanceForRenderer(copyA, rendererA, 0), copyA) << "the same copy for the same renderer";

    // Another renderer's copy is itself copied, and the suffix is added again to the name it
    // already has.
    Material* copyB = Material::GetInstanceForRenderer(copyA, rendererB, 0);
    ScopedMaterial holdB(copyB);
    EXPECT_STREQ(copyB->GetName(), "Wood (Instance) (Instance)");
    EXPECT_EQ(copyB->GetInstanceOwner(), rendererB);

    // A procedural material is copied by its own class.
    s_ProceduralCopies = 0;
    ProceduralMaterialCopyFunction previous = SetProceduralMaterialCopyFunction(&CopyProceduralForTest);
    // CreateMaterialObject makes a plain Material, so the derived one is registered, reset and
    // awakened by hand in the same order.
    ScopedMaterial procedural(QUARN_NEW(TestProceduralMaterial, kMemBaseObject)(kMemBaseObject,
                                                                                 ObjectCreationMode::CreateDefault));
    Object::RegisterNewInstance(procedural.material);
    procedural->Reset();
    procedural->AwakeFromLoad(kAwakeFromLoadClone);
    ScopedMaterial proceduralCopy(Material::GetInstanceForRenderer(procedural.material, rendererA, 0));
    EXPECT_EQ(s_ProceduralCopies, 1);
    EXPECT_EQ(proceduralCopy->GetInstanceOwner(), rendererA);
    // The hook is global, so the earlier one is put back for the tests that follow.
    SetProceduralMaterialCopyFunction(previous);
}

TEST_F(Materials_MaterialProperties, BuiltInMaterialsComeFromTheirShadersElseTheErrorShaderElseNone)
{
    EXPECT_EQ(Material::NewFromShader(nullptr, 0), nullptr);

    // No "Standard" shader: the error shader's material.
    Material* fallback = Material::GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetShaderPPtr().GetInstanceID(), m_Env->errorShader->id());
    // The value of kBuiltinMaterialHideFlags, written out so that a change to the constant is
    // noticed.
    EXPECT_EQ(fallback->GetHideFlags(), 61u);
    EXPECT_EQ(Material::GetDefaultMaterial(), fallback) << "made once";
    // A renderer asking for a null material gets a copy of the default.
    ScopedMaterial copy(Material::GetInstanceForRenderer(nullptr, 4003, 0));
    ASSERT_NE(copy.material, nullptr);
    EXPECT_EQ(copy->GetShaderPPtr(), fallback->GetShaderPPtr());
    // The cache does not own the material, so the test deletes it.
    DeleteObject(fallback);

    {
        // The name lookup goes through this mapper, and the inner scope ends it before the part
        // that expects no shader to be found.
        shadertest::ScopedScriptMapper mapper;
        TextShader stencil(PlainShaderText("Hidden/Internal-StencilWrite", ""));
        mapper.Add(stencil);
        ScopedMaterial stencilMaterial(Material::GetStencilWriteMaterial());
        ASSERT_NE(stencilMaterial.material, nullptr);
        EXPECT_EQ(stencilMaterial->GetShaderPPtr().GetInstanceID(), stencil.id());
        EXPECT_STREQ(stencilMaterial->GetName(), "Hidden/Internal-StencilWrite");
    }

    // Neither shader: no material, and nothing to copy for a renderer.
    Shader::SetErrorShader(nullptr);
    // Clears the cached references, so the calls below have to look for a shader again and find
    // none.
    Material::CleanupClass();
    EXPECT_EQ(Material::GetDefaultMaterial(), nullptr);
    EXPECT_EQ(Material::GetStencilWriteMaterial(), nullptr);
    EXPECT_EQ(Material::GetInstanceForRenderer(nullptr, 4004, 0), nullptr);
    // The error shader is shared state and must be back before the fixture takes the environment
    // down.
    Shader::SetErrorShader(m_Env->errorShader->shader);
}

TEST_F(Materials_MaterialProperties, TheEmptySlotMaterialIsMadeWhenGraphicsStartAndForgottenAtCleanUp)
{
    EXPECT_EQ(Material::GetEmptySlotMaterial(), nullptr);
    // Registers the step and makes nothing yet; the material appears when the event is invoked on
    // the next line.
    Material::InitializeClass();
    GetEngineEventCallbackTable().engineGraphicsInitialized.Invoke();
    Material* empty = Material::GetEmptySlotMaterial();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetHideFlags(), 61u);
    EXPECT_EQ(empty->ResolveShader(), nullptr);
    EXPECT_EQ(empty->GetShader(), m_Env->errorShader->shader) << "it draws with the error shader";
    SharedMaterialData* data = empty->TryRetainSharedData();
    ASSERT_NE(data, nullptr) << "built at creation, so jobs can take it";
    // Gives back the reference that TryRetainSharedData took.
    data->Release(kMemMaterial);

    Material::CleanupClass();
    EXPECT_EQ(Material::GetEmptySlotMaterial(), nullptr);
    EXPECT_NE(Object::IDToPointer(empty->GetInstanceID()), nullptr) << "forgotten, not destroyed";
    // After CleanupClass no built-in reference leads to the material, so the test has to delete it
    // through its own pointer.
    DeleteObject(empty);
    GetEngineEventCallbackTable().engineGraphicsInitialized.Invoke();
    EXPECT_EQ(Material::GetEmptySlotMaterial(), nullptr) << "the step left the list";
}
