#pragma once

// The runtime form of a shader: a Tintwork::RuntimeShader is an ordered list
// of Tintwork::SubShader alternatives, each an ordered list of
// Tintwork::Pass objects, plus the fallback and dependency names, the
// default property sheet and what the tags decide (active subshader, render
// queue, projector and batching options, the subshader serving each render
// path).
//
// The parser builds it (passes and programs), then finishes it: SetFallback
// appends copies of the fallback's subshaders (sharing their passes),
// CheckDependencies reports missing dependencies, removes the subshaders the
// device cannot run and collects the properties the render states read. The
// shader asset then calls FinishAfterLoad, and the render loops query it.
//
// Passes are reference counted (plain counts: they are only shared on the
// main thread) so that fallback copies share them. Building, finishing and
// destruction run on the main thread; while rendering the structures are
// read-only except for the pass caches and variant selection
// (ShaderProgram.h, PassState.h). Allocations under the memory label Shader.

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class GrabPassTextureCache;
class Shader;
class ShaderPropertySheet;
struct ShaderChannelBindings;
struct ShaderPassContext;

namespace Tintwork
{
class SubProgram;

// Tag ID -> value ID (ShaderTags.h).
typedef std::map<int32_t, int32_t, std::less<int32_t>, ShaderStlAllocator<std::pair<const int32_t, int32_t>>>
    ShaderTagMap;

enum PassType : int32_t
{
    kPassTypeNormal = 0,
    kPassTypeUsePass = 1,  // placeholder of a UsePass the parser resolves
    kPassTypeGrab = 2,
};

// Pass light-mode flags.
enum : int32_t
{
    kPassFlagSoftVegetation = 1,   // "SOFTVEGETATION" in REQUIREOPTIONS
    kPassFlagOnlyDirectional = 2,  // "ONLYDIRECTIONAL" in PASSFLAGS
};

class Pass
{
public:
    // Type normal, light mode 0, no tags, grab name -1, one reference.
    Pass();

    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    // The last release destroys the pass (its programs, lists and name).
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // The value ID of a tag, or -1.
    int32_t GetTag(int32_t tagID) const;

    // The light mode from the LIGHTMODE tag (an unknown text logs "Invalid
    // lightMode: " with the text and keeps 0) and the flags from the
    // REQUIREOPTIONS and PASSFLAGS tags.
    void ComputeLightMode();

    // Whether the device can run the pass: a UsePass placeholder never, a
    // grab pass with render textures, a normal pass with a vertex and a
    // fragment program (else a console warning naming the shader and the
    // pass) and a blend state the device supports.
    bool IsSupported(const char* shaderName) const;

    // Makes the pass current (counted as one set-pass call): a normal pass
    // binds its stage programs with their parameter values and its render
    // state and returns the vertex program's channel bindings (null without
    // one); a grab pass grabs (through the cache when given) and returns
    // null; any other pass returns null. outSubPrograms (six entries, may be
    // null) receives the programs bound, null where none.
    const ShaderChannelBindings* MakeCurrent(int32_t stateKey, const ShaderPropertySheet* material,
                                             ShaderPassContext& context, Shader* shader,
                                             GrabPassTextureCache* grabCache, SubProgram** outSubPrograms);

    PassState state;
    int32_t lightMode;
    ShaderString name;
    int32_t type;
    int32_t lightModeFlags;
    ShaderTagMap tags;
    FastPropertyName grabTextureName;
    // Property handles the pass's GPU programs reported when built.
    dynamic_array<int32_t> usedProperties;

    // Destroyed by the last Release.
    ~Pass() = default;

private:
    int32_t m_RefCount;
};

// Appends every pass of the list named exactly `name` (byte-wise) to out,
// each with one more reference.
void FindPassesByName(const dynamic_array<Pass*>& passes, const char* name, dynamic_array<Pass*>& out);

class SubShader
{
public:
    // No passes, LOD 0, path mask 0, casts shadows, no shadow-caster pass,
    // no queue (-1).
    SubShader();
    // Releases the passes.
    ~SubShader();

    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A new subshader sharing the passes (each gains a reference) with the
    // same tags, LOD, shadow casting and shadow-caster pass; path mask and
    // flag bytes cleared, queue -1.
    static SubShader* Copy(const SubShader& source);

    // Takes over one reference of the pass.
    void AddPass(Pass* pass);
    int GetPassCount() const { return (int)passes.size(); }
    Pass* GetPass(int index) const { return passes[index]; }
    int32_t GetTag(int32_t tagID) const;

    // Computes the passes' light modes and removes the passes the device
    // cannot run (with the rest of their lighting scheme). False: the whole
    // subshader must go.
    bool Validate(const char* shaderName);
    // Path mask, flag bytes, shadow-caster pass, casting and queue from the
    // passes and tags.
    void ComputePathsAndFlags();

    dynamic_array<Pass*> passes;
    ShaderTagMap tags;
    int32_t lod;
    int32_t pathMask;
    bool hasForwardAddPass;
    bool hasOnlyDirectionalBasePass;
    bool additivePassShadows;
    bool servesVertexForwardOrPrepass;
    bool castsShadows;
    int32_t shadowCasterPass;
    int32_t renderQueue;

private:
    int FindShadowCasterPass() const;
};

enum ShaderBatchingMode : int32_t
{
    kBatchingNormal = 0,
    kBatchingDisabled = 1,
    kBatchingDisabledWhileLodFading = 2,
};

class RuntimeShader
{
public:
    struct Dependency
    {
        ShaderString name;
        ShaderString shaderName;
    };

    // No subshaders, every path slot -1, active 0, queue 2000, LOD -1.
    RuntimeShader();
    // Releases the default sheet and destroys every subshader.
    ~RuntimeShader();

    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { subShaders.push_back(subShader); }
    int GetSubShaderCount() const { return (int)subShaders.size(); }
    SubShader* GetSubShader(int index) const { return subShaders[index]; }
    // Null when there are no subshaders.
    SubShader* GetActiveSubShader() const;

    // Takes over one reference of the sheet (null clears).
    void SetDefaultProperties(ShaderPropertySheet* sheet);
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // A new sheet under `label` copied from the defaults (empty without).
    ShaderPropertySheet* CreateDefaultPropertySheet(MemoryLabel label) const;

    // Appends copies of the fallback shader's subshaders (found with
    // FindShaderForParser, which gets the two arguments); prints a console
    // line when the fallback is missing or has no runtime shader.
    void SetFallback(dynamic_array<InstanceID>& dependencyShaders, bool useList);
    // Reports dependencies that cannot be found, removes the subshaders the
    // device cannot run and collects the properties the render states read.
    void CheckDependencies(dynamic_array<InstanceID>& dependencyShaders, bool useList);
    // Validates the subshaders from the last to the first, destroying those
    // that fail (the others keep their order).
    void RemoveUnusableSubShaders();
    // Paths and flags of every subshader, the active subshader, the path
    // slots, and the queue, projector and batching values of the active
    // subshader's tags.
    void FinishAfterLoad();

    // The value ID of a tag in the active subshader, or in the first
    // subshader that has it; -1 when none has it.
    int32_t GetTagValue(int32_t tagID, bool onlyActive) const;
    // The subshader's queue, or the shader's when it sets none.
    int32_t GetSubShaderQueue(int index) const;
    // Makes sure every pass has state objects for the key.
    void EnsureStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    dynamic_array<SubShader*> subShaders;
    int32_t pathSubShaders[6];
    int32_t activeSubShader;
    int32_t renderQueue;
    int32_t lod;  // -1: GlobalMaximumShaderLOD
    bool ignoreProjector;
    int32_t batchingMode;
    bool anyPathFlag;
    dynamic_array<FastPropertyName> stateProperties;
    ShaderString customEditorName;
    ShaderString fallbackName;
    std::vector<Dependency, ShaderStlAllocator<Dependency>> dependencies;

private:
    ShaderPropertySheet* m_DefaultProperties;
};
}  // namespace Tintwork

// The LOD a shader with LOD -1 uses. InitGlobalMaximumShaderLOD sets it to
// 2147483647 the first time it runs after start-up or after
// ResetShaderRuntimeGlobals; later calls do nothing.
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);
void InitGlobalMaximumShaderLOD();
// Re-arms that first-time initialisation and empties CurrentShaderName (the
// shader runtime's shut-down).
void ResetShaderRuntimeGlobals();
