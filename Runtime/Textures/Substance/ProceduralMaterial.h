// ProceduralMaterial (class 185): a Material whose textures are generated at
// run time from a procedural package (a SubstanceArchive) instead of stored
// as pixels. It names one graph of the package (its prototype name), keeps
// the graph's inputs with their values, the output size, the
// ProceduralTextures that receive the generated images and a loading
// behaviour that decides when generation happens. It never calls the engine
// itself: its processing state is one copyable ProceduralMaterialData, and
// the processing system (installed through SetProceduralMaterialServices)
// links, computes and delivers the outputs.
//
// Stored form (the material's version 6), after every field of the material
// part: "m_Width", "m_Height" ("int", base-2 logarithms), "m_GenerateMipmaps"
// ("bool", then alignment), "m_Textures" ("vector" of
// "PPtr<ProceduralTexture>"), "m_Flags" ("unsigned int"), "m_LoadingBehavior"
// ("int"), "m_SubstancePackage" ("PPtr<SubstanceArchive>"), "m_Inputs"
// ("vector" of "SubstanceInput"), "m_PrototypeName" ("string"),
// "m_AnimationUpdateRate" ("int", milliseconds), "m_Hash" ("Hash128").
// Reading replaces the legacy, stale-cache and regenerate-all bits by the
// regenerate-all bit and takes the legacy bit as the default behaviour;
// writing clears the stale-cache bit; every transfer names an unnamed
// prototype after the object.
//
// Main thread only; the processing thread works on data copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Substance/ProceduralMaterialData.h"
#include "Runtime/Textures/Substance/SubstanceArchive.h"

class ProceduralTexture;

// What the material and its data ask of the processing system; installed
// by it (no table, or a null entry: no system exists, the request is
// dropped and an input value is applied at once).
struct ProceduralMaterialServices
{
    // Mode 0: one computation, merged into one already queued.
    void (*queueSubstance)(ProceduralMaterial& material, int mode) = nullptr;
    // True only when a link request was already queued.
    bool (*queueLinking)(ProceduralMaterial& material) = nullptr;
    void (*updateInput)(ProceduralMaterial& material, SubstanceInput* input, const SubstanceValue& value) = nullptr;
    void (*registerAnimated)(ProceduralMaterial& material) = nullptr;
    void (*unregisterAnimated)(int32_t materialID) = nullptr;
    bool (*removeHandleUser)(substance::EngineHandle* handle, int32_t materialID) = nullptr;
    void (*waitForIdle)() = nullptr;
    // The last reference of a linked data went: it leaves the system, and
    // its engine handle is released (deferred while the processing thread
    // computes).
    void (*detachLinkedData)(SubstanceLinkedData* data) = nullptr;
    void (*releaseEngineHandle)(substance::EngineHandle* handle) = nullptr;
};
// Returns the previous table; null removes.
const ProceduralMaterialServices* SetProceduralMaterialServices(const ProceduralMaterialServices* services);
const ProceduralMaterialServices* GetProceduralMaterialServices();

class ProceduralMaterial : public Material
{
    QUARN_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material, kClassIDProceduralMaterial)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum : int32_t
    {
        kDefaultAnimationUpdateRate = 42,
    };

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    // Allocates under the label, registers, resets and awakens.
    static ProceduralMaterial* Create(AwakeFromLoadMode mode, MemoryLabel label);
    // The copy material instancing makes (installed as the copy function).
    static ProceduralMaterial* Clone(const ProceduralMaterial& source);
    static Material* CloneForRenderer(Material& source);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillUnregister() override;
    void MainThreadCleanup();

    void QueueGeneration();
    void QueueFullRegeneration();
    void RefreshOutputs();
    void ReleaseProcessingData();
    substance::EngineHandle* GetEngineHandle() const { return m_Data.GetEngineHandle(); }

    SubstanceInput* FindInput(const std::string& name);
    void SetInputValue(const std::string& name, const float value[4]);
    void SetInputTexture(const std::string& name, Texture2D* texture);
    void ApplyInputValue(SubstanceInput* input, const SubstanceValue& value);
    bool CheckInputsSettable() const;
    // Raises the frozen error for a frozen material.
    void CheckNotFrozen(const char* operation) const;
    void UpdateAnimation(float seconds);
    void ResolveAlphaSourceUIDs();
    void TakeProcessedData(const ProceduralMaterialData& processed);
    // Marks the material frozen: its source data may no longer be used.
    void FreezeAndReleaseSourceData();

    // --- Access ---
    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    const std::vector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(SubstanceArchive* archive) { m_SubstancePackage = archive; }
    int32_t GetWidthLog2() const { return m_Width; }
    int32_t GetHeightLog2() const { return m_Height; }
    void SetSize(int32_t widthLog2, int32_t heightLog2)
    {
        m_Width = widthLog2;
        m_Height = heightLog2;
    }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    void SetGenerateMipmaps(bool generate) { m_GenerateMipmaps = generate; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t milliseconds) { m_AnimationUpdateRate = milliseconds; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    int32_t GetPendingComputations() const { return m_PendingComputations; }
    void AddPendingComputations(int32_t count) { m_PendingComputations += count; }
    int32_t GetLoadingBehavior() const { return m_Data.m_LoadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.m_LoadingBehavior = behavior; }
    uint32_t GetFlags() const { return m_Data.m_Flags; }
    void SetFlags(uint32_t flags) { m_Data.m_Flags = flags; }
    bool IsBroken() const { return m_Data.IsBroken(); }

    static void RegisterClass();
    // Start-up: renderers' copies of procedural materials are made by Clone,
    // global texture reloads regenerate the materials, and the processing
    // system is created (with its thread); clean-up takes them out again.
    static void InitializeClass();
    static void CleanupClass();

private:
    void QueueSubstance(int mode);
    void MarkAllInputsDirty();

    int32_t m_PendingComputations;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width;
    int32_t m_Height;
    bool m_GenerateMipmaps;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate;
    float m_LastAnimationTime;
    bool m_CleanedUp;
};

// After a global texture reload: every live procedural material unloads
// and regenerates (or re-uploads its baked data) its textures.
void ReloadAllProceduralMaterials(bool unload, bool reload);
