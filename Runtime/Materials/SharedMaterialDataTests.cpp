// A material's shared render data: copy-on-write against retained records
// (also from other threads), the derived keys and what marks them stale,
// pass activation with the material's keywords, the error shader for a
// material without one, memory size, shader switches and invalidation.
#include "Runtime/Materials/SharedMaterialData.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace materialtest;

namespace
{
// Every test starts with a new material made from the lit shader. That shader must have a
// shadow-caster pass, as the key tests expect a shadow-caster key other than 0.
class Materials_SharedMaterialData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Env.reset(new MaterialEnvironment());
        lit.reset(new TextShader(LitShaderText()));
        ASSERT_TRUE(lit->built);
        ASSERT_NE(lit->shader->GetShaderShadowCasterPass(), nullptr);
        material.Reset(Material::NewFromShader(lit->shader, 0));
    }
    void TearDown() override
    {
        // The material goes first, then its shader, then the environment, the reverse of SetUp.
        material.Reset(nullptr);
        lit.reset();
        m_Env.reset();
    }

    // Reads the record's sheet directly, without going through the material. A missing property
    // gives -1, which differs from every value the tests expect, since those are all 0 or more.
    float SheetFloat(const SharedMaterialData& data, const char* name)
    {
        const int index = data.properties.FindPropertyIndex(Prop(name), kShaderPropFloat);
        return index >= 0 ? data.properties.GetFloatAt(index) : -1.0f;
    }

    std::unique_ptr<MaterialEnvironment> m_Env;
    std::unique_ptr<TextShader> lit;
    ScopedMaterial material;
};
}  // namespace

TEST_F(Materials_SharedMaterialData, AWriteLeavesARetainedRecordAloneAndContinuesOnACopy)
{
    SharedMaterialData* retained = material->RetainSharedData();
    ASSERT_NE(retained, nullptr);
    EXPECT_EQ(retained, material->GetSharedData());
    // One reference belongs to the material and one to this test.
    EXPECT_EQ(retained->GetRefCount(), 2);
    EXPECT_EQ(retained->owner, material->GetInstanceID());

    // The record has a second holder here, so the material gives up its reference and writes to a
    // copy. That leaves a count of 1 on each record.
    material->SetFloat(Prop("_Glossiness"), 0.75f);
    const SharedMaterialData* current = material->GetSharedData();
    ASSERT_NE(current, retained) << "the material continues on a copy";
    EXPECT_EQ(SheetFloat(*retained, "_Glossiness"), 0.25f) << "the retained record is never written";
    EXPECT_EQ(SheetFloat(*current, "_Glossiness"), 0.75f);
    EXPECT_EQ(retained->GetRefCount(), 1) << "only the job holds it now";
    EXPECT_EQ(current->GetRefCount(), 1);
    // This was the last reference to the old record, so it must not be used after this.
    retained->Release(kMemMaterial);

    // Nobody else holds the copy: later writes change it in place.
    material->SetFloat(Prop("_Glossiness"), 0.5f);
    EXPECT_EQ(material->GetSharedData(), current);
}

TEST_F(Materials_SharedMaterialData, JobsReadingRetainedRecordsNeverSeeTheMainThreadsWrites)
{
    // A queued record carries one reference with it. The main thread takes it, and the job that
    // pops the item releases it.
    struct Retained
    {
        SharedMaterialData* data;
        float expected;
    };
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Retained> queue;
    bool done = false;
    std::atomic<int> mismatches{0};
    std::atomic<int> read{0};

    std::vector<std::thread> jobs;
    for (int j = 0; j < 3; ++j)
    {
        jobs.emplace_back([&] {
            for (;;)
            {
                Retained item;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    // A job ends just when the queue is empty after the wait, so items still
                    // queued once done is set are read before the threads stop.
                    ready.wait(guard, [&] { return done || !queue.empty(); });
                    if (queue.empty())
                        return;
                    item = queue.front();
                    queue.pop_front();
                }
                // Runs without the lock, so the sheet is read while the main thread goes on
                // writing the material. A write into a retained record would show up as a value
                // other than the expected one.
                if (SheetFloat(*item.data, "_Glossiness") != item.expected || !item.data->IsBuilt())
                    ++mismatches;
                ++read;
                // The main thread may have moved on to a copy by now, in which case this release
                // destroys the record on the job's thread.
                item.data->Release(kMemMaterial);
            }
        });
    }

    const int kWrites = 2000;
    for (int i = 0; i < kWrites; ++i)
    {
        const float value = (float)i;
        material->SetFloat(Prop("_Glossiness"), value);
        // Every third round also writes the blend property: i = 0, 3, 6, 9, 12 give 0, 3, 1, 4, 2.
        // The retain that follows must then return a record even though the keys were stale.
        if (i % 3 == 0)
            material->SetFloat(Prop("_SrcBlend"), (float)(i % 5));  // a state key write: stale keys
        SharedMaterialData* data = material->RetainSharedData();
        ASSERT_NE(data, nullptr);
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.push_back(Retained{data, value});
        }
        ready.notify_one();
    }
    {
        // Set under the lock, so a job cannot test the condition, miss the change and then sleep
        // through the notification.
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    ready.notify_all();
    for (std::thread& job : jobs)
        job.join();
    // Read after the joins, when no job can still be counting. Equal numbers show that each queued
    // record was read once.
    EXPECT_EQ(read.load(), kWrites);
    EXPECT_EQ(mismatches.load(), 0);
    // All retained references have been released, so the material's own is the one left.
    EXPECT_EQ(material->GetSharedData()->GetRefCount(), 1);
}

TEST_F(Materials_SharedMaterialData, OnlyPropertiesOfTheRenderStateOrTheShadowCasterMakeTheKeysStale)
{
    const SharedMaterialData* data = material->GetSharedData();
    ASSERT_TRUE(data->IsBuilt());
    EXPECT_NE(data->stateKey, 0u);
    EXPECT_NE(data->shadowCasterKey, 0u);

    // A property, the value to write, and whether the write should mark the derived keys stale.
    struct Case
    {
        const char* name;
        float value;
        bool stale;
    };
    const Case cases[] = {
        {"_Glossiness", 0.9f, false},  // read by no state and no shadow-caster program
        {"_Color", 0.0f, false},        // read by the forward pass's program only
        {"_SrcBlend", 5.0f, true},      // the forward pass's blend state
        {"_Cutoff", 0.1f, true},        // the shadow caster's programs
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because a refresh in an earlier case may have changed the
        // keys.
        const uint32_t stateKey = material->GetSharedData()->stateKey;
        const uint32_t shadowKey = material->GetSharedData()->shadowCasterKey;
        material->SetFloat(Prop(c.name), c.value);
        EXPECT_EQ(material->GetSharedData()->NeedsRefresh(), c.stale);
        EXPECT_EQ(material->GetSharedData()->stateKey, stateKey) << "keys change only on refresh";
        if (!c.stale)
        {
            // With fresh keys a retain that never refreshes succeeds. It is released at once, so
            // the next write again finds the material as the sole holder.
            SharedMaterialData* retained = material->TryRetainSharedData();
            ASSERT_NE(retained, nullptr);
            retained->Release(kMemMaterial);
            continue;
        }
        EXPECT_EQ(material->TryRetainSharedData(), nullptr) << "jobs never refresh";
        ShaderPassContext context(kMemTempAlloc);
        // Activating through the material may write the record, unlike a retained record's
        // ActivatePass. It brings the keys up to date before the pass is made current.
        EXPECT_NE(material->ActivatePass(0, context), nullptr);
        EXPECT_FALSE(material->GetSharedData()->NeedsRefresh()) << "the activation refreshed first";
        // Just the key that depends on the changed property is compared: the blend factor feeds
        // the render state, the cutoff the shadow caster.
        if (std::string(c.name) == "_SrcBlend")
            EXPECT_NE(material->GetSharedData()->stateKey, stateKey);
        else
            EXPECT_NE(material->GetSharedData()->shadowCasterKey, shadowKey);
    }
}

TEST_F(Materials_SharedMaterialData, ActivationOrsTheMaterialsKeywordsInPicksTheirVariantAndRestoresTheContext)
{
    ShaderPassContext context(kMemTempAlloc);
    const ShaderKeyword renderLoops = GetShaderKeywordIndex("SHADOWS_SOFT");
    // Puts a keyword in the context that the material does not have, so the comparisons with the
    // saved mask would notice if restoring dropped it or left the material's keyword behind.
    context.keywords.Enable(renderLoops);
    const ShaderKeywordMask before = context.keywords;
    Tintwork::Pass& forward = *lit->shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);

    // Retains the current record on every call, as a keyword switch may have moved the material to
    // another one. The result tells "none", when no vertex program was bound, from the empty
    // string, the variant without keywords.
    auto boundVertexKeywords = [&]() {
        SharedMaterialData* data = material->RetainSharedData();
        Tintwork::SubProgram* bound[Tintwork::kProgramKindCount] = {};
        EXPECT_NE(data->ActivatePass(context, lit->shader, forward, nullptr, bound), nullptr);
        data->Release(kMemMaterial);
        EXPECT_EQ(context.keywords, before);
        return bound[Tintwork::kProgramVertex] != nullptr ? bound[Tintwork::kProgramVertex]->GetKeywords().ToString()
                                                          : std::string("none");
    };
    EXPECT_EQ(boundVertexKeywords(), "");
    material->EnableKeyword("RED_ON");
    EXPECT_EQ(boundVertexKeywords(), "RED_ON") << "the keyword switch picks the other variant";

    // Through the material: bindings of the vertex program, context restored.
    const ShaderChannelBindings* bindings = material->ActivatePass(0, context);
    ASSERT_NE(bindings, nullptr);
    EXPECT_NE(bindings->channelMask, 0u);
    EXPECT_EQ(context.keywords, before);

    material->DisableKeyword("RED_ON");
    EXPECT_EQ(boundVertexKeywords(), "");

    // Indices scripts pass are checked.
    EXPECT_EQ(material->GetActivePassCount(), 2);
    // With two passes the valid indices are 0 and 1, so 2 and -1 lie just outside on either side.
    // The next two calls use a valid pass and are refused for their third argument.
    EXPECT_EQ(material->ActivatePass(2, context), nullptr);
    EXPECT_EQ(material->ActivatePass(-1, context), nullptr);
    EXPECT_EQ(material->ActivatePass(0, context, 1), nullptr);
    EXPECT_EQ(material->ActivatePass(0, context, -7), nullptr);
    EXPECT_EQ(context.keywords, before);
}

TEST_F(Materials_SharedMaterialData, AMaterialWithoutAShaderDrawsTheErrorShaderWithKeysZero)
{
    ScopedMaterial bare(Material::CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject));
    // The two getters differ on purpose in this check: ResolveShader reports that no shader is
    // set, while GetShader falls back to the error shader.
    EXPECT_EQ(bare->ResolveShader(), nullptr);
    EXPECT_EQ(bare->GetShader(), m_Env->errorShader->shader);
    EXPECT_EQ(bare->GetActivePassCount(), 1);
    ShaderPassContext context(kMemTempAlloc);
    EXPECT_NE(bare->ActivatePass(0, context), nullptr);
    EXPECT_EQ(bare->ActivatePass(1, context), nullptr);
    // The fallback is a fully built record, so keys of 0 do not mean that the record is unbuilt.
    ASSERT_TRUE(bare->GetSharedData()->IsBuilt());
    EXPECT_EQ(bare->GetSharedData()->shader, m_Env->errorShader->shader);
    EXPECT_EQ(bare->GetSharedData()->stateKey, 0u);
    EXPECT_EQ(bare->GetSharedData()->shadowCasterKey, 0u);
}

TEST_F(Materials_SharedMaterialData, MemorySizeInvalidationAndRebuild)
{
    const SharedMaterialData* data = material->GetSharedData();
    // The size is the sheet's flat size plus a constant 152, so a change to what the material
    // counts has to be matched here.
    EXPECT_EQ(material->GetMemorySize(), data->properties.GetFlatSize() + 152);
    material->InvalidateSharedData();
    // Looking at the shared data does not rebuild it. The unbuilt record counts as 0 bytes, and
    // TryRetainSharedData refuses it.
    EXPECT_FALSE(material->GetSharedData()->IsBuilt());
    EXPECT_EQ(material->GetMemorySize(), 0u);
    EXPECT_EQ(material->TryRetainSharedData(), nullptr);

    // RetainSharedData, in contrast, rebuilds first, and the shader's properties are back in the
    // new sheet.
    SharedMaterialData* rebuilt = material->RetainSharedData();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->IsBuilt());
    EXPECT_TRUE(rebuilt->properties.HasProperty(Prop("_Glossiness")));
    rebuilt->Release(kMemMaterial);
}

TEST_F(Materials_SharedMaterialData, SwitchingShadersKeepsSavedEntriesTheNewShaderLacks)
{
    // Declares _Color but no _Glossiness, so one of the two values set below has a place in the
    // new shader and the other does not.
    TextShader small(PlainShaderText("Test/Small", "_Color (\"Color\", Color) = (0, 0, 0, 1)"));
    ASSERT_TRUE(small.built);
    // 0.875 is 7/8 and exact in binary, so the comparisons below can ask for equality.
    material->SetFloat(Prop("_Glossiness"), 0.875f);
    material->SetColor(Prop("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    material->SetCustomRenderQueue(3000);

    material->SetShader(small.shader);
    EXPECT_EQ(material->GetCustomRenderQueue(), -1) << "shader overrides are reset";
    EXPECT_FALSE(material->HasProperty(Prop("_Glossiness")));
    // The value is gone from what the material exposes but still in its saved properties, which
    // outlive the switch.
    EXPECT_EQ(material->GetSavedProperties().m_Floats[Prop("_Glossiness")], 0.875f);
    EXPECT_EQ(material->GetColor(Prop("_Color")).g, 0.5f) << "a property both declare carries over";

    material->SetShader(lit->shader);
    // Going back to the first shader brings the value set before the switch out of the saved
    // entry, not the shader's default.
    EXPECT_EQ(material->GetFloat(Prop("_Glossiness")), 0.875f);
}
