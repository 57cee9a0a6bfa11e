// Shaders, materials and property blocks from a script's side, through the
// managed classes, on materials built in code from Tintwork shaders.
#include "Runtime/ScriptingAPI/MaterialBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"
#include "ScriptingAPI/ManagedMaterial.h"

namespace qe = QuarnEngine;

namespace
{
// Tests lean on these defaults by number: _Color reads (1, 0.5, 0.25, 1) and _Glow reads 2 until
// written. Keep other shaders' defaults different from them, as the 4 of Test/Other is, or a
// carried-over value could not be told from a fresh default.
const char* const kTintProperties = "_Color (\"Color\", Color) = (1, 0.5, 0.25, 1) _Glow (\"Glow\", Float) = 2";

ManagedString* Text(const char* text)
{
    return mr::StringFromUtf8(text);
}

class ScriptingAPI_MaterialBindings : public apitest::GraphicsAPITest
{
protected:
    qe::Shader* ShaderWrapper(Shader* shader) { return static_cast<qe::Shader*>(WrapperOf(shader)); }

    // A script's new Material(shader) on a shader of the tint properties.
    qe::Material* NewTintMaterial(const char* shaderName = "Test/Tint")
    {
        return quarnapi::NewMaterial(ShaderWrapper(MakeMappedShader(shaderName, kTintProperties)));
    }

    // Follows the cached pointer with no null check, so the wrapper must be bound. A Construct
    // that raised leaves that pointer null, which is why some tests assert on m_CachedPtr before
    // they come here.
    static Material& Native(qe::Material* material) { return *static_cast<Material*>(material->m_CachedPtr); }
};
}  // namespace

TEST_F(ScriptingAPI_MaterialBindings, FindAsksTheMapperByExactNameThenByLegacyNameAndNeverMakesAShader)
{
    Shader* tint = MakeMappedShader("Test/Tint", kTintProperties);
    Shader* diffuse = MakeMappedShader("Legacy Shaders/Diffuse", "");
    // Both shaders exist by now, so they count in both snapshots and only a shader made during the
    // look-ups could change the size.
    dynamic_array<Object*> before(kMemTempAlloc);
    FindObjectsOfClass(CLASS_Shader, before, false);

    struct Case
    {
        const char* name;
        Shader* expected;
    };
    for (const Case& c : {Case{"Test/Tint", tint}, Case{"Diffuse", diffuse}, Case{"Legacy Shaders/Diffuse", diffuse},
                          Case{"test/tint", nullptr}, Case{"Unknown", nullptr}, Case{"", nullptr}})
    {
        SCOPED_TRACE(c.name);
        qe::Shader* found = qe::Shader::Find(Text(c.name));
        EXPECT_EQ(found != nullptr ? found->m_CachedPtr : nullptr, static_cast<void*>(c.expected));
    }
    EXPECT_EQ(qe::Shader::Find(nullptr), nullptr);
    dynamic_array<Object*> after(kMemTempAlloc);
    FindObjectsOfClass(CLASS_Shader, after, false);
    EXPECT_EQ(after.size(), before.size()) << "no shader is made by a look-up";
    EXPECT_TRUE(qe::Shader::Find(Text("Test/Tint"))->get_isSupported().IsTrue());
}

TEST_F(ScriptingAPI_MaterialBindings, PropertyToIDIsStablePerTextAndMinusOneForNull)
{
    EXPECT_EQ(qe::Shader::PropertyToID(nullptr), -1);
    const int32_t color = qe::Shader::PropertyToID(Text("_Color"));
    EXPECT_EQ(qe::Shader::PropertyToID(Text("_Color")), color);
    EXPECT_NE(qe::Shader::PropertyToID(Text("_OtherColor")), color);
    // The number a script gets is the index of the engine's own property name, so an ID taken in
    // script needs no translation in native code.
    EXPECT_EQ(color, FastPropertyName("_Color").index);
}

TEST_F(ScriptingAPI_MaterialBindings, PropertiesByNameAndByIDReachTheSameValues)
{
    qe::Material* material = NewTintMaterial();
    ASSERT_NE(material->m_CachedPtr, nullptr);
    EXPECT_STREQ(Native(material).GetName(), "Test/Tint") << "named after its shader";

    const qe::Color declared = material->GetColor(Text("_Color"));
    EXPECT_EQ(declared, qe::Color(1.0f, 0.5f, 0.25f, 1.0f)) << "the shader's default";
    const qe::Color undeclared = material->GetColor(Text("_Missing"));
    EXPECT_EQ(undeclared.r, 0.0f);
    EXPECT_EQ(undeclared.a, 0.0f) << "an undeclared colour reads (0, 0, 0, 0)";
    EXPECT_TRUE(material->HasProperty(Text("_Glow")).IsTrue());
    EXPECT_FALSE(material->HasProperty(Text("_Missing")).IsTrue());

    const int32_t colorID = qe::Shader::PropertyToID(Text("_Color"));
    material->SetColor(colorID, qe::Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(material->GetColor(Text("_Color")), qe::Color(0.0f, 1.0f, 0.0f, 1.0f));
    material->set_color(qe::Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(material->GetColor(colorID), qe::Color(0.0f, 0.0f, 1.0f, 1.0f)) << "the main colour is _Color";

    // A reader rebuilds data that went stale.
    Native(material).InvalidateSharedData();
    // The shader's default is (1, 0.5, 0.25, 1), so reading blue shows that the rebuild uses the
    // values set on the material and not the shader's alone.
    EXPECT_EQ(material->GetColor(colorID), qe::Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(material->HasProperty(colorID).IsTrue());

    material->SetInt(Text("_Glow"), 3);
    EXPECT_EQ(Native(material).GetFloat(FastPropertyName("_Glow")), 3.0f);
    material->SetFloat(Text("_Glow"), 0.5f);
    EXPECT_EQ(Native(material).GetFloat(FastPropertyName("_Glow")), 0.5f);
    EXPECT_EQ(material->GetTexture(Text("_MainTex")), nullptr) << "no such texture entry";
}

TEST_F(ScriptingAPI_MaterialBindings, TexturesGoByTheSavedEntryOfTheirName)
{
    Shader* shader = MakeMappedShader("Test/Textured", "_MainTex (\"Tex\", 2D) = \"white\" {}");
    qe::Material* material = quarnapi::NewMaterial(ShaderWrapper(shader));
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1, nullptr));
    qe::Texture* wrapper = static_cast<qe::Texture*>(WrapperOf(texture));
    ASSERT_NE(wrapper, nullptr);

    // SetTexture writes only into an entry that is already saved, as the _Undeclared case at the
    // end shows, so the entries are filled in before the first write.
    Native(material).CompleteSavedProperties();
    material->set_mainTexture(wrapper);
    EXPECT_EQ(material->get_mainTexture(), wrapper) << "the main texture is _MainTex";
    EXPECT_EQ(Native(material).GetTexture(FastPropertyName("_MainTex")), texture);
    material->SetTexture(Text("_MainTex"), nullptr);
    EXPECT_EQ(material->GetTexture(Text("_MainTex")), nullptr);
    material->SetTexture(Text("_Undeclared"), wrapper);
    EXPECT_EQ(material->GetTexture(Text("_Undeclared")), nullptr) << "no saved entry of that name";
}

TEST_F(ScriptingAPI_MaterialBindings, SetColorStoresAColourPropertyLinearInLinearSpace)
{
    for (int32_t space : {0, 1})
    {
        SCOPED_TRACE(space);
        // Has to be in place before the material is made and written, because the stored colour
        // depends on the space in force. It ends with the loop body, so the next round starts from
        // its own setting.
        shadertest::ScopedColorSpace colorSpace(space);
        qe::Material* material = NewTintMaterial(space == 0 ? "Test/TintGamma" : "Test/TintLinear");
        material->SetColor(Text("_Color"), qe::Color(0.5f, 0.5f, 0.5f, 0.5f));
        material->SetFloat(Text("_Glow"), 0.5f);
        // Reads the raw sheet, because GetColor converts back to gamma space and would hide what
        // was stored. The reference is taken after both writes: a write may replace the shared
        // record, and an earlier reference could point into the old one.
        const ShaderPropertySheet& sheet = Native(material).GetSharedData()->properties;
        float stored[4];
        std::memcpy(stored, sheet.GetValueData() + sheet.FindValueOffset(FastPropertyName("_Color"), kShaderPropVector),
                    sizeof(stored));
        // In linear space the sRGB curve applies: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.214041.
        // In gamma space the 0.5 is stored as given.
        EXPECT_NEAR(stored[0], space == 1 ? 0.214041f : 0.5f, 1e-6f);
        EXPECT_EQ(stored[3], 0.5f) << "alpha is never converted";
        float glow = 0.0f;
        std::memcpy(&glow, sheet.GetValueData() + sheet.FindValueOffset(FastPropertyName("_Glow"), kShaderPropFloat),
                    sizeof(glow));
        EXPECT_EQ(glow, 0.5f) << "not a colour";
        EXPECT_NEAR(material->GetColor(Text("_Color")).r, 0.5f, 1e-5f) << "read back in gamma space";
    }
}

TEST_F(ScriptingAPI_MaterialBindings, ACopyNeverShowsItsSourcesChangesNorTheOtherWay)
{
    qe::Material* source = NewTintMaterial();
    source->SetColor(Text("_Color"), qe::Color(0.25f, 0.25f, 0.25f, 1.0f));
    Native(source).SetCustomRenderQueue(2500);
    Native(source).EnableKeyword("TINT_ON");
    qe::Material* copy = quarnapi::NewMaterial(source);
    ASSERT_NE(copy->m_CachedPtr, nullptr);
    EXPECT_NE(copy->m_CachedPtr, source->m_CachedPtr);
    EXPECT_EQ(copy->GetColor(Text("_Color")), qe::Color(0.25f, 0.25f, 0.25f, 1.0f));
    EXPECT_EQ(Native(copy).GetCustomRenderQueue(), 2500);
    EXPECT_TRUE(Native(copy).IsKeywordEnabled("TINT_ON"));

    // Writes go both ways: a red copy must leave the source at 0.25, and a _Glow of 7 in the
    // source must leave the copy at the default 2. Either direction alone could pass while the
    // other still wrote into a shared sheet.
    copy->SetColor(Text("_Color"), qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(source->GetColor(Text("_Color")), qe::Color(0.25f, 0.25f, 0.25f, 1.0f));
    source->SetFloat(Text("_Glow"), 7.0f);
    EXPECT_EQ(Native(copy).GetFloat(FastPropertyName("_Glow")), 2.0f);
    copy->DisableKeyword(Text("TINT_ON"));
    EXPECT_TRUE(Native(source).IsKeywordEnabled("TINT_ON"));

    // A copy made while the source's data is retained elsewhere still
    // gets its own.
    SharedMaterialData* held = Native(source).RetainSharedData();
    // The retain above adds a second holder to the record, so this write has to go to a record of
    // the source's own; comparing the pointers shows that held still refers to the old one.
    source->SetColor(Text("_Color"), qe::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_NE(Native(source).GetSharedData(), held) << "the write made the record unique first";
    held->Release(kMemMaterial);
}

TEST_F(ScriptingAPI_MaterialBindings, SettingTheShaderResetsTheQueueAndTheOwnRenderTypeTagAndKeepsKeywords)
{
    qe::Material* material = NewTintMaterial();
    Material& native = Native(material);
    native.SetCustomRenderQueue(3000);
    native.SetOverrideTag("RenderType", "Transparent");
    native.EnableKeyword("TINT_ON");
    // Makes sure the tag is really there, or the later check for -1 would pass without anything
    // having been reset.
    ASSERT_NE(native.GetOverrideTagID(GetShaderTagID("RenderType")), -1);

    // _Glow was never set on the material, so its 2 comes from the first shader's default. The 4
    // declared here tells a carried value from a newly taken default.
    Shader* other = MakeMappedShader("Test/Other", "_Glow (\"Glow\", Float) = 4");
    material->set_shader(ShaderWrapper(other));
    EXPECT_EQ(native.GetShader(), other);
    EXPECT_EQ(native.GetCustomRenderQueue(), -1);
    EXPECT_EQ(native.GetOverrideTagID(GetShaderTagID("RenderType")), -1);
    EXPECT_TRUE(native.IsKeywordEnabled("TINT_ON")) << "the keyword text is applied again";
    EXPECT_EQ(native.GetFloat(FastPropertyName("_Glow")), 2.0f) << "a value both shaders declare carries over";

    // No shader: the material draws with the error shader, queue -1.
    native.SetCustomRenderQueue(2000);
    // The queue was already -1 after the first change of shader, so it is raised to 2000 above to
    // make this reset visible.
    material->set_shader(nullptr);
    // ResolveShader reports the missing shader as null, while GetShader puts the error shader in
    // its place; code that must know whether a shader is set needs the first.
    EXPECT_EQ(native.ResolveShader(), nullptr);
    EXPECT_EQ(native.GetShader(), Shader::GetErrorShader());
    EXPECT_EQ(native.GetCustomRenderQueue(), -1);
}

TEST_F(ScriptingAPI_MaterialBindings, AKeywordRefreshesTheMaterialOnlyWhenItsBitChanges)
{
    qe::Material* material = NewTintMaterial();
    Material& native = Native(material);
    // A retain refreshes what is pending.
    auto settle = [&native] { native.RetainSharedData()->Release(kMemMaterial); };
    // Clears whatever making the material left pending, so that a refresh seen later can only come
    // from the keyword call before it.
    settle();
    ASSERT_FALSE(native.GetSharedData()->NeedsRefresh());

    material->EnableKeyword(Text("TINT_ON"));
    EXPECT_TRUE(native.GetSharedData()->NeedsRefresh());
    EXPECT_STREQ(native.GetShaderKeywords().c_str(), "TINT_ON");
    settle();
    material->EnableKeyword(Text("TINT_ON"));
    EXPECT_FALSE(native.GetSharedData()->NeedsRefresh()) << "already on";
    material->DisableKeyword(Text("OTHER_ON"));
    EXPECT_FALSE(native.GetSharedData()->NeedsRefresh()) << "already off";
    material->DisableKeyword(Text("TINT_ON"));
    EXPECT_TRUE(native.GetSharedData()->NeedsRefresh());
    EXPECT_STREQ(native.GetShaderKeywords().c_str(), "");
}

TEST_F(ScriptingAPI_MaterialBindings, CreatingFromNullRaisesAnEmptyNullReferenceAndLeavesTheWrapperUnbound)
{
    qe::Material* source = NewTintMaterial();
    struct Case
    {
        const char* what;
        bool fromShader;
    };
    for (const Case& c : {Case{"shader", true}, Case{"material", false}})
    {
        SCOPED_TRACE(c.what);
        // Allocation and Construct are separate steps here, so the wrapper is still at hand for
        // inspection after the exception.
        qe::Material* created = mr::New<qe::Material>();
        // Construct is overloaded on shader and material pointers. The casts choose between them,
        // as a bare nullptr would be ambiguous.
        ManagedObject* raised = apitest::RaisedBy([&] {
            if (c.fromShader)
                created->Construct(static_cast<qe::Shader*>(nullptr));
            else
                created->Construct(static_cast<qe::Material*>(nullptr));
        });
        EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
        EXPECT_EQ(apitest::MessageOf(raised), "");
        EXPECT_EQ(created->m_CachedPtr, nullptr);
    }
    // A destroyed receiver raises the same.
    DestroyObjectWithChecks(&Native(source));
    // The wrapper outlives its native object, so the setter has to notice the loss and raise
    // instead of writing to freed memory.
    ManagedObject* raised = apitest::RaisedBy([&] { source->SetFloat(Text("_Glow"), 1.0f); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}

TEST_F(ScriptingAPI_MaterialBindings, APropertyBlockOwnsOneSheetAndItsFinalizerReleasesItOnTheMainThread)
{
    qe::MaterialPropertyBlock* block = quarnapi::NewMaterialPropertyBlock();
    ShaderPropertySheet* sheet = PropertyBlockSheet(block);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetPropertyCount(), 0);
    // The count goes 1, then 2 with this reference, then 1 after the first DestroyBlock. If the
    // second call released again, the count would reach 0 and the sheet would be gone while the
    // test still reads it.
    sheet->AddRef();  // watch the sheet past the block's release
    block->DestroyBlock();
    EXPECT_EQ(block->m_Ptr, nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    block->DestroyBlock();
    EXPECT_EQ(sheet->GetRefCount(), 1) << "a second call does nothing";
    sheet->Release(kMemShader);

    // The collector's thread only posts the release.
    qe::MaterialPropertyBlock* dropped = quarnapi::NewMaterialPropertyBlock();
    ShaderPropertySheet* droppedSheet = PropertyBlockSheet(dropped);
    droppedSheet->AddRef();
    // Calls the class's finalizer from a second thread in place of the collector. The join comes
    // before the checks, so they read m_Ptr and the count only once that thread is done.
    std::thread finalizer([dropped] { dropped->klass->finalizer(dropped); });
    finalizer.join();
    EXPECT_EQ(dropped->m_Ptr, nullptr);
    EXPECT_EQ(droppedSheet->GetRefCount(), 2) << "not released off the main thread";
    // The pending call drops the block's reference, taking the count from 2 to 1; the one left is
    // the test's own and goes with the last line.
    GetMainThreadCallQueue().RunPending();
    EXPECT_EQ(droppedSheet->GetRefCount(), 1);
    droppedSheet->Release(kMemShader);
}
