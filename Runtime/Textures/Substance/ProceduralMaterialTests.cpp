// The procedural material: awakening and what it queues, input values
// (enumerations, clamping, change marks, the baked size and seed), input
// lookup, "$time", clones sharing their source's textures, processed data,
// and the two refusals.
#include "Runtime/Textures/Substance/ProceduralMaterial.h"

#include <gtest/gtest.h>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Substance/Testing/ProceduralTestSupport.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using namespace proceduraltest;

namespace
{
// The journal inherited from the base fixture records the requests a material makes, as strings in
// call order. Most checks here compare that list, so a test clears it before the step it wants to
// observe.
class Procedural_Material : public ProceduralTest
{
protected:
    // Gives a material that is already awake, with one texture and a package archive so that it is
    // not broken. Clearing the journal does not undo what awakening did: a behaviour that queues
    // at load still has its computation counted as pending.
    ProceduralMaterial* AwakeMaterial(int32_t behavior, std::vector<SubstanceInput> inputs = {})
    {
        ProceduralMaterial* material =
            MakeMaterial("Bricks", behavior, {MakeTexture("Diffuse", 11)}, std::move(inputs), MakeArchive());
        material->AwakeFromLoad(kAwakeFromLoadFromFile);
        journal.calls.clear();
        return material;
    }

    // Passes four floats whatever the input's type, with 0 for those not given. SetInputValue uses
    // as many as the type has components, so the extra ones do no harm.
    static void Set(ProceduralMaterial* material, const char* name, float x, float y = 0, float z = 0, float w = 0)
    {
        const float value[4] = {x, y, z, w};
        material->SetInputValue(name, value);
    }
};
}  // namespace

TEST_F(Procedural_Material, AwakeningQueuesByLoadingBehaviourAndAMaterialWithoutTexturesIsBroken)
{
    struct Case
    {
        int32_t behavior;
        bool queued;
    };
    // The loading behaviours by number, with whether awakening queues a generation. Just 1 and 4
    // do.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.behavior);
        journal.calls.clear();
        ProceduralMaterial* material =
            MakeMaterial("Bricks", c.behavior, {MakeTexture("Diffuse", 11)}, {}, MakeArchive());
        material->AwakeFromLoad(kAwakeFromLoadFromFile);
        EXPECT_FALSE(material->IsBroken());
        // Awakening writes the material's own instance ID into its record.
        EXPECT_EQ(material->GetData().materialID, material->GetInstanceID());
        EXPECT_EQ(material->GetPendingComputations(), c.queued ? 1 : 0);
        EXPECT_EQ(journal.calls, c.queued ? std::vector<std::string>{"queue Bricks 0"} : std::vector<std::string>{});
        ASSERT_EQ(material->GetData().outputInfos.size(), 1u);
        EXPECT_EQ(material->GetData().outputInfos[0].TextureUID(), 11u);
        EXPECT_NE(material->GetData().packageData, nullptr);
    }

    journal.calls.clear();
    // The archive is supplied, so the empty texture list is the one thing that can break this
    // material. A broken material queues nothing, even if its behaviour would ask for it.
    ProceduralMaterial* bare = MakeMaterial("Bare", kLoadingGenerate, {}, {}, MakeArchive());
    bare->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_TRUE(bare->IsBroken());
    EXPECT_EQ(bare->GetPendingComputations(), 0);
    EXPECT_TRUE(journal.calls.empty());

    // A missing package breaks every behaviour but BakeAndDiscard.
    ProceduralMaterial* noPackage = MakeMaterial("NoPackage", kLoadingBakedKeep, {MakeTexture("T", 1)});
    noPackage->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_TRUE(noPackage->IsBroken());
    ProceduralMaterial* baked = MakeMaterial("Baked", kLoadingBakeAndDiscard, {MakeTexture("T", 1)});
    baked->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_FALSE(baked->IsBroken());

    // A texture that is gone resets its output and breaks the material.
    ProceduralTexture* gone = MakeTexture("Gone", 2);
    ProceduralMaterial* missing = MakeMaterial("Missing", kLoadingBakedKeep, {MakeTexture("T", 1), gone}, {}, MakeArchive());
    // Deleted once the material refers to it but before awakening, which is where the lost
    // reference is found.
    DeleteObject(gone);
    missing->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_TRUE(missing->IsBroken());
    // The entry is reset and not removed, so the texture list and the outputs keep the same length
    // and index 1 still means the same output in both.
    EXPECT_EQ(missing->GetTextures()[1].GetInstanceID(), kInstanceIDNone);
    EXPECT_EQ(missing->GetData().outputInfos[1].textureID, 0);
}

TEST_F(Procedural_Material, AnimatedMaterialsRegisterAndAlphaSourcesResolveToTheirOutputsUID)
{
    ProceduralTexture* diffuse = MakeTexture("Diffuse", 11, 1);
    // An alpha source names an output type, not a texture. Type 5 is that of the height output
    // made next, so awakening resolves it to that texture's UID, 22.
    diffuse->GetOutputInfo().alphaSource = 5;
    ProceduralTexture* height = MakeTexture("Height", 22, 5);
    ProceduralMaterial* material = MakeMaterial("Bricks", kLoadingBakedKeep, {diffuse, height}, {}, MakeArchive());
    material->SetFlags(kProceduralAnimated);
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    // The registration is the whole journal: this loading behaviour queues no generation by
    // itself, even for an animated material.
    EXPECT_EQ(journal.calls, std::vector<std::string>{"animated Bricks"});
    EXPECT_EQ(material->GetData().outputInfos[0].AlphaSourceTextureUID(), 22u);
    // The height output names no alpha source, which gives UID 0.
    EXPECT_EQ(material->GetData().outputInfos[1].AlphaSourceTextureUID(), 0u);
}

TEST_F(Procedural_Material, InputValuesAreClampedRoundedAndCheckedAgainstTheirItems)
{
    SubstanceInput integer = MakeInput("count", kSubstanceInputInteger1);
    // Clamping applies to an input that carries this flag. The "rows" input below goes without it
    // and is still rounded, because its type is an integer.
    integer.flags = kInputClamp;
    integer.minimum = 0;
    integer.maximum = 3;
    SubstanceInput scalar = MakeInput("roughness", kSubstanceInputFloat1);
    scalar.flags = kInputClamp;
    scalar.minimum = 0;
    scalar.maximum = 1;
    SubstanceInput rounded = MakeInput("rows", kSubstanceInputInteger2);
    SubstanceInput choice = MakeInput("pattern", kSubstanceInputInteger1, kSubstancePropertyEnum);
    // The items are 4 and 6 with a gap between them, so 5 lies inside the range and is still not a
    // valid choice.
    choice.enumValues = {{4, "Stripes"}, {6, "Dots"}};
    choice.value.scalar[0] = 6;
    ProceduralMaterial* material = AwakeMaterial(kLoadingGenerate, {integer, scalar, rounded, choice});

    struct Case
    {
        const char* input;
        float set[2];
        float stored[2];
    };
    // The rows run in order on one material, so each starts from the value the previous one left.
    // For "count", 3.6 rounds to 4 and is then capped at 3. For "rows", 2.5 + 0.5 truncates to 3,
    // and -1.2 + 0.5 = -0.7 truncates to negative zero, which compares equal to 0.
    const Case cases[] = {
        {"count", {3.6f, 0}, {3, 0}},        // rounded, then capped at the maximum
        {"count", {-0.7f, 0}, {0, 0}},       // rounded to 0, not below the minimum
        {"count", {1.4f, 0}, {1, 0}},
        {"roughness", {5, 0}, {1, 0}},       // floats stop at the maximum
        {"roughness", {-2, 0}, {0, 0}},
        {"roughness", {0.25f, 0}, {0.25f, 0}},
        {"rows", {2.5f, -1.2f}, {3, -0.0f}},  // without clamping: truncate(x + 0.5)
        {"pattern", {4, 0}, {4, 0}},
        {"pattern", {5, 0}, {4, 0}},         // not an item: the first item
        {"pattern", {6.9f, 0}, {6, 0}},      // truncated to an item: kept as set
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.set[0]));
        Set(material, c.input, c.set[0], c.set[1]);
        const SubstanceInput* input = material->FindInput(c.input);
        ASSERT_NE(input, nullptr);
        // Truncation serves to look up the item, not to change the value: 6.9 becomes 6, which is
        // an item, and 6.9 itself is stored. This case is therefore compared with the given value
        // and not with the row's stored one.
        if (std::string(c.input) == "pattern" && c.set[0] == 6.9f)
            EXPECT_EQ(input->value.scalar[0], 6.9f) << "an item's value is stored as given";
        else
        {
            EXPECT_EQ(input->value.scalar[0], c.stored[0]);
            EXPECT_EQ(input->value.scalar[1], c.stored[1]);
        }
    }
}

TEST_F(Procedural_Material, OnlyAChangedNumericValueMarksItsInputWhileATextureAlwaysDoes)
{
    SubstanceInput scalar = MakeInput("roughness", kSubstanceInputFloat2);
    scalar.value.scalar[0] = 0.5f;
    scalar.value.scalar[2] = 9.0f;  // beyond its two components: never compared
    SubstanceInput picture = MakeInput("picture", kSubstanceInputImage, kSubstancePropertyTexture);
    ProceduralMaterial* material = AwakeMaterial(kLoadingCached, {scalar, picture});
    SubstanceInput* roughness = material->FindInput("roughness");
    SubstanceInput* image = material->FindInput("picture");

    // The third float is 1 while the input holds 9 there. A two-component type compares just the
    // first two, 0.5 and 0, and both are equal, so nothing is marked.
    Set(material, "roughness", 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(roughness->flags & kInputChanged, 0u);
    EXPECT_EQ(material->GetFlags() & kProceduralInputsChangedSinceLoad, 0u);

    Texture2D* texture = Make<Texture2D>("Input");
    material->SetInputTexture("picture", texture);
    EXPECT_NE(image->flags & kInputChanged, 0u);
    EXPECT_EQ(image->value.texture.GetInstanceID(), texture->GetInstanceID());
    // Cleared by hand, so the mark seen after the second call can come from that call alone.
    image->flags = 0;
    material->SetInputTexture("picture", texture);
    EXPECT_NE(image->flags & kInputChanged, 0u) << "the same texture marks it again";

    // A cached material's change makes its cache stale and everything dirty.
    EXPECT_NE(material->GetFlags() & kProceduralInputsChangedSinceLoad, 0u);
    EXPECT_NE(material->GetFlags() & kProceduralRegenerateAll, 0u);
    // It was the picture that changed, yet the roughness input is dirty too: the change spreads to
    // all inputs because the whole material has to be generated again.
    EXPECT_NE(roughness->flags & kInputDirty, 0u);

    roughness->flags = 0;
    Set(material, "roughness", 0.75f);
    EXPECT_NE(roughness->flags & kInputChanged, 0u);
    EXPECT_EQ(roughness->value.scalar[0], 0.75f);
    // The call passed 0 as its third float. The stored 9 stays, so components beyond the type's
    // count are not written either.
    EXPECT_EQ(roughness->value.scalar[2], 9.0f);

    // A name that matches neither a name nor a label is ignored.
    journal.calls.clear();
    Set(material, "nothing", 1.0f);
    EXPECT_TRUE(journal.calls.empty());
}

// For the size input of a material whose size and seed are baked in, the usual test for a changed
// value does not decide. Setting it clears the constant flag, drops the link and asks for full
// regeneration, even with the same 9 by 9.
TEST_F(Procedural_Material, SettingTheSizeOfABakedMaterialDropsItsLinkedDataEvenWhenUnchanged)
{
    SubstanceInput size = MakeInput("$outputsize", kSubstanceInputInteger2);
    size.value.scalar[0] = 9;
    size.value.scalar[1] = 9;
    ProceduralMaterial* material = AwakeMaterial(kLoadingGenerate, {size, MakeInput("other", 0)});
    SubstanceLinkedData* linked = SubstanceLinkedData::Create();
    material->GetData().SetLinkedData(linked);
    // The record now holds the last reference, so the block ends when the link is dropped below
    // and this pointer must not be used after that.
    linked->Release();
    material->SetFlags(material->GetFlags() | kProceduralConstantSizeAndSeed);
    SubstancePackageData* package = material->GetData().packageData;

    Set(material, "other", 0.0f);  // any other input keeps the link
    EXPECT_NE(material->GetData().linkedData, nullptr);

    Set(material, "$outputsize", 9, 9);
    EXPECT_EQ(material->GetFlags() & kProceduralConstantSizeAndSeed, 0u);
    EXPECT_EQ(material->GetData().linkedData, nullptr);
    EXPECT_EQ(material->GetData().packageData, package) << "the package is set again";
    // The first entry comes from setting "other", which touched no link. The size call is noted
    // before the handle user is removed, and that removal happens because there was linked data to
    // give up.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"input other", "input $outputsize", "remove user"}));
    EXPECT_NE(material->GetFlags() & kProceduralRegenerateAll, 0u);
}

// The name "b" is the label of the first input and the name of the second. The lookup must go
// through all names before it tries a label, or the earlier label would win.
TEST_F(Procedural_Material, FindInputPrefersANameAnywhereToAnEarlierLabel)
{
    SubstanceInput first = MakeInput("a", 0);
    first.label = "b";
    SubstanceInput second = MakeInput("b", 0);
    second.label = "c";
    ProceduralMaterial* material = AwakeMaterial(kLoadingGenerate, {first, second});
    // The result points into the record's input vector, so it holds only until inputs are added or
    // removed.
    EXPECT_EQ(material->FindInput("b"), &material->GetData().m_Inputs[1]);
    EXPECT_EQ(material->FindInput("c"), &material->GetData().m_Inputs[1]);
    EXPECT_EQ(material->FindInput("a"), &material->GetData().m_Inputs[0]);
    EXPECT_EQ(material->FindInput("d"), nullptr);
}

TEST_F(Procedural_Material, TimeUpdatesByTheRateAndAtOnceWhenTimeGoesBack)
{
    ProceduralMaterial* material = AwakeMaterial(kLoadingBakedKeep, {MakeInput("$time", 0)});
    SubstanceInput* time = material->FindInput("$time");
    struct Step
    {
        float at;
        bool updated;
    };
    // Each step is measured from the last update, not from the last call. From 0.05, 0.0919 is
    // 0.0419 later and too early, while 0.0925 is 0.0425 later and updates. Going back to 0.01
    // updates at once, and repeating 0.01 does not, since no time has passed.
    const Step steps[] = {{0.02f, false}, {0.05f, true}, {0.08f, false}, {0.0919f, false},
                          {0.0925f, true}, {0.01f, true}, {0.01f, false}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.at);
        // Taken before the call, so a skipped step can be shown to leave the stored time alone. If
        // it moved on skipped steps, frequent small steps would never add up to an update.
        const float before = material->GetLastAnimationTime();
        journal.calls.clear();
        material->UpdateAnimation(s.at);
        EXPECT_EQ(material->GetLastAnimationTime(), s.updated ? s.at : before);
        EXPECT_EQ(!journal.calls.empty(), s.updated);
        if (s.updated)
        {
            EXPECT_EQ(time->value.scalar[0], s.at);
            // The new time is set as an input first and the generation is queued after it, so the
            // request works with the new value.
            EXPECT_EQ(journal.calls, (std::vector<std::string>{"input $time", "queue Bricks 0"}));
        }
    }

    material->SetAnimationUpdateRate(0);
    journal.calls.clear();
    material->UpdateAnimation(100.0f);
    // Time goes back here, from 0.01 to 0. With rate 0 even that does not force an update.
    material->UpdateAnimation(0.0f);
    EXPECT_TRUE(journal.calls.empty()) << "rate 0 never updates";
}

TEST_F(Procedural_Material, AClonesTexturesAreSharedUntilItsFirstRequestThenItsOwn)
{
    ProceduralTexture* diffuse = MakeTexture("Diffuse", 11);
    ProceduralTexture* normal = MakeTexture("Normal", 12);
    ProceduralMaterial* source = MakeMaterial("Bricks", kLoadingGenerate, {diffuse, normal},
                                              {MakeInput("roughness", 0)}, MakeArchive());
    source->SetSize(8, 7);
    source->SetAnimationUpdateRate(99);
    source->GetData().m_Hash.bytes[3] = 4;
    // The bit 0x20 is there to be lost: the clone keeps the animated flag but not this one, and
    // gains the shared mark and 0x80. Flags are thus picked and not copied whole.
    source->SetFlags(0x20 | kProceduralAnimated);
    source->AwakeFromLoad(kAwakeFromLoadFromFile);
    journal.calls.clear();

    ProceduralMaterial* clone = ProceduralMaterial::Clone(*source);
    Track(clone);
    EXPECT_EQ(clone->GetTextures(), source->GetTextures());
    // These are the source's own texture objects. As the clone shares them, giving them its suffix
    // renames them for the source as well.
    EXPECT_STREQ(diffuse->GetName(), "Diffuse (Clone)");
    EXPECT_STREQ(normal->GetName(), "Normal (Clone)");
    EXPECT_EQ(clone->GetFlags(), (uint32_t)(kProceduralAnimated | kProceduralClonedTexturesShared | 0x80));
    EXPECT_EQ(clone->GetWidthLog2(), 8);
    EXPECT_EQ(clone->GetHeightLog2(), 7);
    EXPECT_EQ(clone->GetAnimationUpdateRate(), 99);
    EXPECT_EQ(clone->GetData().m_Hash, source->GetData().m_Hash);
    EXPECT_EQ(clone->GetData().m_PrototypeName, source->GetData().m_PrototypeName);
    EXPECT_EQ(clone->GetData().packageData, source->GetData().packageData);
    EXPECT_EQ(clone->GetData().m_Inputs.size(), 1u);
    EXPECT_EQ(clone->GetData().outputInfos.size(), 2u);
    EXPECT_EQ(clone->GetPendingComputations(), 0);

    // The first generation request gives the clone textures of its own.
    journal.calls.clear();
    // Sharing ends here. Before the request goes out the clone must have its own textures,
    // otherwise its results would be written into those of the source.
    clone->QueueGeneration();
    ASSERT_EQ(clone->GetTextures().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        ProceduralTexture* own = clone->GetTextures()[i].Dereference();
        ASSERT_NE(own, nullptr);
        Track(own);
        EXPECT_NE(own, source->GetTextures()[i].Dereference());
        EXPECT_EQ(own->GetMaterial(), clone);
        // The new texture remembers the texture ID of the one it was made from, and its refresh
        // flag is set so that materials using it can be brought up to date.
        EXPECT_EQ(own->GetSourceIdentity(), source->GetTextures()[i]->GetTextureID());
        EXPECT_NE(own->GetOutputInfo().flags & kProceduralTextureRefreshMaterial, 0u);
        // The output records must follow to the new textures. With the old IDs the results would
        // still reach the source's.
        EXPECT_EQ(clone->GetData().outputInfos[i].textureID, own->GetInstanceID());
    }
    // The source's texture already bears the suffix, and it is not added a second time.
    EXPECT_STREQ(clone->GetTextures()[0]->GetName(), "Diffuse (Clone)");
    EXPECT_EQ(clone->GetFlags() & kProceduralClonedTexturesShared, 0u);
    EXPECT_NE(clone->GetFlags() & kProceduralRegenerateAll, 0u);
    // With no linked data yet, the request becomes a link request and no generation is queued
    // beside it. It still counts as one pending computation.
    EXPECT_EQ(journal.calls, std::vector<std::string>{"link "});
    EXPECT_EQ(clone->GetPendingComputations(), 1);
}

TEST_F(Procedural_Material, FullRegenerationOfAnUngeneratedMaterialRequestsGeneration)
{
    ProceduralMaterial* material = AwakeMaterial(kLoadingNone, {MakeInput("x", 0)});
    material->GetData().m_Inputs[0].flags = 0;
    // Pretends that a link request is already waiting. The material then notes that it wants
    // generation and marks its inputs dirty, but does not raise its pending count for a second
    // request.
    journal.linkingQueued = true;
    material->QueueFullRegeneration();
    EXPECT_NE(material->GetFlags() & kProceduralGenerationRequested, 0u);
    EXPECT_NE(material->GetData().m_Inputs[0].flags & kInputDirty, 0u);
    EXPECT_EQ(material->GetPendingComputations(), 0) << "a link request was already queued";
    for (const PPtr<ProceduralTexture>& texture : material->GetTextures())
        Track(texture.Dereference());
}

TEST_F(Procedural_Material, TakingProcessedDataKeepsValuesSetMeanwhile)
{
    SubstanceInput roughness = MakeInput("roughness", 0);
    ProceduralMaterial* material = AwakeMaterial(kLoadingGenerate, {roughness});
    // Copied before the new value is set, as a worker's copy would be. It then holds 0.1 while the
    // material moves on to 0.9, and taking it back must not undo the newer value.
    ProceduralMaterialData processed = material->GetData();
    processed.m_Inputs[0].flags = kInputChanged;
    processed.m_Inputs[0].value.scalar[0] = 0.1f;
    processed.outputInfos[0].mipmaps = 4;
    Set(material, "roughness", 0.9f);
    material->TakeProcessedData(processed);
    EXPECT_EQ(material->GetData().m_Inputs[0].value.scalar[0], 0.9f);
    // The comparison is exact, so no dirty bit may be left beside the changed mark.
    EXPECT_EQ(material->GetData().m_Inputs[0].flags, kInputChanged);
    EXPECT_EQ(material->GetTextures()[0]->GetOutputInfo().mipmaps, 4) << "outputs go to the textures";
}

TEST_F(Procedural_Material, BakeAndDiscardRefusesInputsAndAFrozenMaterialRaises)
{
    ProceduralMaterial* material = MakeMaterial("Baked", kLoadingBakeAndDiscard, {MakeTexture("T", 1)});
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    // Put straight into the record, since the setter under test refuses this material. The input
    // must exist, or the call could be ignored merely for an unknown name.
    material->GetData().m_Inputs.push_back(MakeInput("x", 0));
    {
        LogCapture log;
        Set(material, "x", 2.0f);
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"ProceduralMaterial Baked is in 'BakeAndDiscard' mode and its inputs cannot be set."});
        EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Warning});
    }
    EXPECT_EQ(material->GetData().m_Inputs[0].value.scalar[0], 0.0f);
    journal.calls.clear();
    material->QueueGeneration();
    EXPECT_TRUE(journal.calls.empty()) << "generation requests are ignored during play";

    // The refusal below is raised as a managed exception, so the managed engine classes have to be
    // loaded first.
    ASSERT_NE(LoadQuarnEngineForTests(), nullptr);
    material->CheckNotFrozen("QueueSubstance");  // not frozen: nothing
    material->FreezeAndReleaseSourceData();
    // The argument is the name of the calling method and goes into the message, which therefore
    // reads "RebuildTextures()".
    ManagedObject* raised = ManagedExceptionRaisedBy([&] { material->CheckNotFrozen("RebuildTextures"); });
    EXPECT_EQ(ManagedClassNameOf(raised), "InvalidOperationException");
    EXPECT_EQ(ManagedExceptionMessageOf(raised),
              "ProceduralMaterial Baked has been frozen with FreezeAndReleaseSourceData() and RebuildTextures() cannot "
              "be used anymore.");

    // A clone of a frozen material does not refresh its outputs.
    ProceduralMaterial* clone = ProceduralMaterial::Clone(*material);
    Track(clone);
    EXPECT_TRUE(clone->GetData().outputInfos.empty());
}

TEST_F(Procedural_Material, ReleasingTheProcessingDataMarksEverythingForRegeneration)
{
    ProceduralMaterial* material = AwakeMaterial(kLoadingGenerate, {MakeInput("x", 0)});
    material->GetData().m_Inputs[0].flags = 0;
    // Clears whatever awakening set, so the exact comparison at the end shows that the release
    // adds the regeneration flag and nothing else.
    material->SetFlags(0);
    material->ReleaseProcessingData();
    EXPECT_TRUE(journal.calls.empty()) << "without linked data no handle user is removed";
    EXPECT_EQ(material->GetData().m_Inputs[0].flags, kInputDirty);
    EXPECT_EQ(material->GetFlags(), kProceduralRegenerateAll);
}

TEST_F(Procedural_Material, InstancingForARendererUsesTheInstalledCopy)
{
    ProceduralMaterial* material = AwakeMaterial(kLoadingBakedKeep);
    // The copy function is global to the process. The previous one is put back right after the
    // call and before the assertions, because a failing ASSERT leaves the test early and would let
    // this one leak into others.
    ProceduralMaterialCopyFunction previous = SetProceduralMaterialCopyFunction(&ProceduralMaterial::CloneForRenderer);
    Material* copy = Material::GetInstanceForRenderer(material, 12345, Material::kInstanceNoEditModeError);
    SetProceduralMaterialCopyFunction(previous);
    Track(copy);
    ASSERT_NE(copy, nullptr);
    // The base class returns a plain Material pointer. The class ID confirms that the installed
    // function made a procedural one, which the static_cast below relies on.
    EXPECT_EQ(copy->GetClassID(), kClassIDProceduralMaterial);
    EXPECT_NE(copy, material);
    // The renderer's copy behaves like any clone and shares its source's textures at first.
    EXPECT_EQ(static_cast<ProceduralMaterial*>(copy)->GetTextures(), material->GetTextures());
}
