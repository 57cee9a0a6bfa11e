#pragma once

// Material (class 21, a NamedObject): names a Shader and keeps the values
// its properties take for it: the saved properties (texture slots, floats
// and colours, QuarnPropertySheet.h), a keyword text, lightmap flags, a
// render-queue override and override tags. What a draw reads lives in the
// material's SharedMaterialData (SharedMaterialData.h): the sheet built
// from the shader's defaults and the saved values, the keyword mask, the
// derived state keys and the tags.
//
// Stored form (type tree version 6), after m_Name: "m_Shader"
// (PPtr<Shader>), "m_ShaderKeywords" (string), "m_LightmapFlags" (unsigned
// int), "m_CustomRenderQueue" (int), "stringTagMap" (map of string pairs),
// "m_SavedProperties" (QuarnPropertySheet, version 2). Reading keeps the
// first of equal tag keys and equal property names, turns the tags into tag
// IDs (unknown texts are registered, an empty value is a value too) and
// merges them into the tags the material already has. Writing first saves
// the shader's defaults the saved maps lack when the material has not been
// built (CompleteSavedProperties), writes the tags back as texts
// ("<unknown tag>" for an ID the registry does not know) sorted by key and
// the saved maps sorted by name text, so the bytes do not depend on the
// order in which names were registered.
//
// Drawing (the render loops): Material::ActivatePass (or ApplyPass) makes
// one pass of the material's shader current, rebuilding or refreshing the
// material first when needed; SharedMaterialData::ActivatePass does the same
// from a retained record without any rebuild. A material without a shader
// draws with the error shader.
//
// Copy-on-write: every change made through the material first makes its
// record unique, so records retained by jobs and the render thread never
// change. Only writes of properties that the shadow-caster pass or the
// render state read mark the derived keys stale; the next activation or
// RetainSharedData recomputes them.
//
// Main thread, except SharedMaterialData::ActivatePass on a retained record.
// The record is allocated under the memory label Material.

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Materials/QuarnPropertySheet.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>

class GenericSlowGarbageCollector;
class Matrix4x4f;
class Shader;
class SharedMaterialData;
class Texture;
struct ShaderChannelBindings;
struct ShaderPassContext;

namespace Tintwork
{
class Pass;
}

// Class ID of the procedural materials, whose per-renderer copies their own
// class makes.
enum : int32_t { kClassIDProceduralMaterial = 185 };

class Material : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Material, NamedObject, CLASS_Material)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum : int32_t
    {
        kStoredVersion = 6,
    };
    // The hide flags of the built-in materials.
    enum : uint32_t { kBuiltinMaterialHideFlags = 61 };
    // GetInstanceForRenderer flags: bit 0 allows copies outside play mode
    // without the edit-mode error.
    enum : uint32_t { kInstanceNoEditModeError = 1 };

    // No shader, queue -1, lightmap flags 5, empty maps and keywords, no
    // record.
    Material(MemoryLabel label, ObjectCreationMode mode);
    // Releases the record.
    ~Material() override;

    // --- Life cycle ---

    // A fresh record from the keyword text, then a rebuild.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Empties the sheet and the saved maps, then ResetShaderOverrides when
    // some shader (or the error shader) exists.
    void Reset() override;
    // Queue -1, the "RenderType" override tag removed, keywords from the
    // text, rebuild.
    void ResetShaderOverrides();
    // Releases the record (also run when the material is unregistered).
    void MainThreadCleanup();
    void WillUnregister() override;
    // The sheet's flat size plus 152 when the record is held and built.
    size_t GetMemorySize() const override;

    // --- Shader ---

    // The shader m_Shader resolves to, else the error shader (null when
    // neither exists).
    Shader* GetShader() const;
    // The shader m_Shader resolves to, or null.
    Shader* ResolveShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // Keeps the saved properties: values of properties both shaders declare
    // carry over, the others stay saved for a later switch back.
    void SetShader(Shader* shader);

    // --- Shared render data ---

    // Replaces a record that someone else retained by a copy.
    void MakeDataUnique();
    // The sheet from the shader's defaults and the saved values (the saved
    // maps gain the shader's missing properties), then the derived keys.
    void RebuildSharedData();
    // Recomputes the shadow-caster and state keys and makes sure the passes
    // have state objects for the state key.
    void RefreshDerivedState();
    // After a property write: marks the keys stale when the name feeds the
    // shadow-caster pass or the render state.
    void OnPropertyChanged(FastPropertyName name);
    // Empties the sheet (memory released); the next use rebuilds.
    void InvalidateSharedData();
    // The record with one more count, built and refreshed first; null only
    // when there is no shader at all. Release with Release(kMemMaterial).
    SharedMaterialData* RetainSharedData();
    // Job threads: the record with one more count only when it is built and
    // not stale; otherwise null and nothing changes.
    SharedMaterialData* TryRetainSharedData() const;
    // The record as it is (null before the first awakening).
    const SharedMaterialData* GetSharedData() const { return m_SharedData; }

    // --- Pass activation (main thread) ---

    // The number of passes of the active subshader of GetShader(); 0 without
    // one.
    int GetActivePassCount() const;
    // Makes pass `passIndex` of subshader `subShaderIndex` (kActiveSubShader:
    // the active one) of GetShader() current: the material's keywords are
    // OR-ed into the context's for the call, the material is rebuilt or
    // refreshed first when needed. Returns the vertex program's channel
    // bindings; null for a pass that binds none and for indices outside the
    // shader (scripts pass them).
    enum : int { kActiveSubShader = -1 };
    const ShaderChannelBindings* ActivatePass(int passIndex, ShaderPassContext& context,
                                              int subShaderIndex = kActiveSubShader);
    // The same for a pass the caller already holds (of `shader`).
    const ShaderChannelBindings* ApplyPass(Tintwork::Pass& pass, ShaderPassContext& context, Shader* shader);

    // --- Properties ---

    // Writes change the saved entry only when it exists; the sheet takes
    // the value (adding it when absent, so reads find it until the next
    // rebuild).
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    // The sheet changes only when m_Shader resolves to a shader that runs.
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    // Reads from the sheet (0 when absent; colours back in gamma space).
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    // The texture of the saved entry (null without one).
    Texture* GetTexture(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    QuarnPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const QuarnPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    // Saves the shader's defaults the saved maps lack when the material has
    // not been built (run before writing).
    void CompleteSavedProperties();

    // --- Keywords and tags ---

    // An already enabled (disabled) keyword changes nothing; otherwise the
    // keyword text is rewritten from the mask, sorted.
    void EnableKeyword(const char* keyword);
    void DisableKeyword(const char* keyword);
    bool IsKeywordEnabled(const char* keyword) const;
    void UpdateKeywordString();
    const SmallString& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Sets the text and the record's mask from it.
    void SetShaderKeywords(const char* keywords);

    // An empty value removes the tag.
    void SetOverrideTag(const char* tag, const char* value);
    // A negative value ID removes the tag.
    void SetOverrideTagID(int32_t tagID, int32_t valueID);
    // The value ID, or -1.
    int32_t GetOverrideTagID(int32_t tagID) const;

    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    InstanceID GetInstanceOwner() const { return m_InstanceOwner; }

    // --- Creation and copies ---

    // A new registered material under `label`: reset, then awakened.
    static Material* CreateMaterialObject(AwakeFromLoadMode mode, MemoryLabel label);
    // A material of the shader, named after it; null for a null shader.
    static Material* NewFromShader(Shader* shader, uint32_t hideFlags);
    // A copy of the source's shader, saved values and settings.
    static Material* NewFromMaterial(const Material& source, uint32_t hideFlags);
    // Keywords, queue, lightmap flags, the keyword mask and the tags.
    void CopySettingsFrom(const Material& source);
    // The material a renderer's slot should hold: the material itself when
    // the renderer owns it, else a new copy named "<name> (Instance)" owned
    // by the renderer (a null material copies the default one). Null when
    // there is no material to copy.
    static Material* GetInstanceForRenderer(Material* material, InstanceID renderer, uint32_t flags);

    // --- Built-in materials ---

    // The material of empty renderer slots (no shader: it draws with the
    // error shader), made at the end of graphics start-up; null before.
    static Material* GetEmptySlotMaterial();
    static void CreateEmptySlotMaterial();
    // The "Standard" shader's material (else the error shader's), made on
    // first use; null when neither shader exists.
    static Material* GetDefaultMaterial();
    // The "Hidden/Internal-StencilWrite" shader's material, the same way.
    static Material* GetStencilWriteMaterial();

    // --- Unused-asset collection ---

    // Marks the shader and every saved texture as used.
    void MarkReferencedAssets(GenericSlowGarbageCollector& collector) const;

    // --- Class ---

    static void RegisterClass();
    // Start-up: the empty-slot material's creation joins the steps run at
    // the end of graphics start-up. Clean-up: the three built-in materials
    // are forgotten (not destroyed).
    static void InitializeClass();
    static void CleanupClass();

private:
    friend class MaterialTestAccess;

    SharedMaterialData& WritableData();
    void EnsureBuilt();
    void ReplaceSharedData(SharedMaterialData* data);

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue;
    InstanceID m_InstanceOwner;
    QuarnPropertySheet m_SavedProperties;
    SmallString m_ShaderKeywords;
    uint32_t m_LightmapFlags;
    SharedMaterialData* m_SharedData;
};

// How a procedural material (class 185) copies itself for a renderer; the
// procedural-material code installs it. While none is installed such a
// material is copied like any other.
typedef Material* (*ProceduralMaterialCopyFunction)(Material& source);
ProceduralMaterialCopyFunction SetProceduralMaterialCopyFunction(ProceduralMaterialCopyFunction function);
ProceduralMaterialCopyFunction GetProceduralMaterialCopyFunction();
