/*
 * Turns a parsed shader into what a device can run and answers queries about the result.
 * Validation goes from RuntimeShader through SubShader to Pass, which checks programs and blend
 * state against the device caps; what fails is cut out by reference count, as fallback copies
 * share passes. FinishAfterLoad then derives paths, flags, the active subshader and tag options
 * from what is left. The order matters: fallback copies must be appended before CheckDependencies
 * validates the list, and the light modes computed during validation feed the later path step.
 */
#include "Runtime/Shaders/RuntimeShader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// FinishAfterLoad reads this limit for shaders whose lod is -1, so a new value changes a shader's
// active subshader and path slots when that method runs again, not at once.
int32_t s_GlobalMaximumShaderLOD = INT32_MAX;
bool s_GlobalMaximumShaderLODInitialized = false;

// Tag IDs map to value IDs, and -1 means the tag is absent, so callers test for value >= 0 before
// they use the result as an ID.
int32_t FindTag(const Tintwork::ShaderTagMap& tags, int32_t tagID)
{
    auto found = tags.find(tagID);
    return found != tags.end() ? found->second : -1;
}

// Whether the tag's value text, upper-cased, contains the word.
bool TagValueContains(const Tintwork::ShaderTagMap& tags, int32_t tagID, const char* word)
{
    const int32_t value = FindTag(tags, tagID);
    if (value < 0)
        return false;
    // Works on a copy, so the registered tag text stays as it was. Only ASCII a-z is folded, and
    // the search is for a substring: "softVegetation" matches "SOFTVEGETATION", and so does a
    // longer text that lists several options. The word passed in must already be upper case.
    ShaderString upper(GetShaderTagName(value));
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return upper.find(word) != ShaderString::npos;
}

void PrintUnsupported(const char* format, const char* shaderName, const char* passName = nullptr)
{
    PrintConsole("WARNING: Shader ");
    PrintConsole(format, shaderName, passName);
}

bool InRange(int value, int first, int last)
{
    return value >= first && value <= last;
}

// The blend operations the device can run (factor codes 0-10, operation
// codes 0-35).
bool IsBlendSupported(const GfxBlendStateDesc& blend)
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    const int s = blend.srcBlend, d = blend.dstBlend, sa = blend.srcBlendAlpha, da = blend.dstBlendAlpha;
    const int op = blend.blendOp, opa = blend.blendOpAlpha;
    if ((s == 3 || s == 6 || d == 2 || d == 4) && caps.lacksColorBlendFactors)
        return false;
    // Colour and alpha may differ in either factor or in the operation. One difference is enough
    // to need separate alpha blending.
    if ((s != sa || d != da || op != opa) && !caps.hasSeparateAlphaBlend)
        return false;
    if ((InRange(op, 1, 2) || InRange(opa, 1, 2)) && !caps.hasBlendSubtract)
        return false;
    if ((InRange(op, 3, 4) || InRange(opa, 3, 4)) && !caps.hasBlendMinMax)
        return false;
    if (InRange(op, 5, 20) && !caps.hasBlendLogicOps)
        return false;
    // Operations 21-35 must be the same for colour and alpha: op 21 with opa 0 fails here even
    // when the device has the extended equations.
    if (InRange(op, 21, 35) && (!caps.hasExtendedBlendEquations || op != opa))
        return false;
    // Catches the reverse mix, such as op 0 with opa 21. When both are equal, the test above has
    // already checked the device capability.
    if (InRange(opa, 21, 35) && op != opa)
        return false;
    return true;
}

bool IsVertexLightMode(int32_t valueID)
{
    return valueID == kShaderTagVertex || valueID == kShaderTagVertexLM || valueID == kShaderTagVertexLMRGBM;
}

// The caller picks what "no queue" means: ComputePathsAndFlags passes -1 to mark a subshader
// without its own queue, FinishAfterLoad passes 2000 as the shader's default. Text that does not
// parse is logged and treated like a missing tag.
int32_t ParseQueueTag(const Tintwork::ShaderTagMap& tags, int32_t fallback)
{
    const int32_t value = FindTag(tags, kShaderTagQueue);
    if (value < 0)
        return fallback;
    const char* text = GetShaderTagName(value);
    int32_t queue = fallback;
    if (!ParseRenderQueue(text, queue))
    {
        LogFormat(kLogModeError, 0, "Undefined Queue: '%s'", text);
        return fallback;
    }
    return queue;
}
}  // namespace

namespace Tintwork
{
// ---------------------------------------------------------------------------
// Pass

Pass::Pass()
    : lightMode(kLightModeAlways),
      type(kPassTypeNormal),
      lightModeFlags(0),
      grabTextureName(),  // -1: the default "_GrabTexture"
      usedProperties(kMemShader),
      m_RefCount(1)
{
}

// A pass starts with one reference, held by its creator, and may be gone when this returns.
// Callers that still need its tags or light mode must read them first, as Validate does.
void Pass::Release()
{
    if (--m_RefCount == 0)
    {
        Pass* self = this;
        QUARN_DELETE(self, kMemShader);
    }
}

int32_t Pass::GetTag(int32_t tagID) const
{
    return FindTag(tags, tagID);
}

void Pass::ComputeLightMode()
{
    // Everything is recomputed from the tags, starting from the defaults, so a pass shared by
    // several subshaders can go through this repeatedly with the same result.
    lightMode = kLightModeAlways;
    const int32_t value = GetTag(kShaderTagLightMode);
    if (value >= 0)
    {
        const char* text = GetShaderTagName(value);
        const int32_t mode = FindShaderLightMode(text);
        if (mode >= 0)
            lightMode = mode;
        else
            LogFormat(kLogModeError, 0, "Invalid lightMode: %s", text);
    }
    lightModeFlags = 0;
    if (TagValueContains(tags, kShaderTagRequireOptions, "SOFTVEGETATION"))
        lightModeFlags = kPassFlagSoftVegetation;
    // Adding works as setting a bit because the flags began at 0 and the two values are distinct
    // bits: with both words present the result is 1 + 2 = 3.
    if (TagValueContains(tags, kShaderTagPassFlags, "ONLYDIRECTIONAL"))
        lightModeFlags += kPassFlagOnlyDirectional;
}

bool Pass::IsSupported(const char* shaderName) const
{
    if (type == kPassTypeUsePass)
        return false;
    if (type == kPassTypeGrab)
    {
        const GfxDeviceCaps& caps = GetGraphicsCapabilities();
        return caps.hasRenderTextures && caps.maxRenderTextureSize > 0;
    }
    if (type != kPassTypeNormal)
        return false;
    // Both stages are needed. The checks on type come first, so placeholders and grab passes are
    // never asked for programs.
    if (state.GetStageProgram(kProgramVertex) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, name.c_str());
        return false;
    }
    if (state.GetStageProgram(kProgramFragment) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, name.c_str());
        return false;
    }
    if (state.HasUnusableProgram())
        return false;
    // Existing state objects already carry the blend state they were made from, so the first set
    // is used. A pass without any gets a description built just for this test.
    if (state.GetStateObjectSetCount() > 0 && state.GetStateObjectSet(0).blend != nullptr)
        return IsBlendSupported(state.GetStateObjectSet(0).blend->sourceState);
    PassStateDescriptions descriptions;
    state.BuildDescriptions(nullptr, nullptr, descriptions);
    return IsBlendSupported(descriptions.blend);
}

// Matches are appended, so out keeps what it held before. The caller owns one reference for each
// appended pass and must release it; a null name matches nothing.
void FindPassesByName(const dynamic_array<Pass*>& passes, const char* name, dynamic_array<Pass*>& out)
{
    if (name == nullptr)
        return;
    for (Pass* pass : passes)
    {
        if (pass->name == name)
        {
            pass->AddRef();
            out.push_back(pass);
        }
    }
}

// ---------------------------------------------------------------------------
// SubShader

SubShader::SubShader()
    : passes(kMemShader),
      lod(0),
      pathMask(0),
      hasForwardAddPass(false),
      hasOnlyDirectionalBasePass(false),
      additivePassShadows(false),
      servesVertexForwardOrPrepass(false),
      castsShadows(true),
      shadowCasterPass(-1),
      renderQueue(-1)
{
}

SubShader::~SubShader()
{
    // Drops only this subshader's references: a pass that a fallback copy in another shader still
    // holds lives on.
    for (Pass* pass : passes)
        pass->Release();
}

// Path mask, flags and queue are left at their constructor values, so a copy is not ready for path
// selection until ComputePathsAndFlags has run on it. The shadow-caster index can be taken over as
// it is because the passes keep their order.
SubShader* SubShader::Copy(const SubShader& source)
{
    SubShader* copy = QUARN_NEW(SubShader, kMemShader)();
    copy->passes.reserve(source.passes.size());
    for (Pass* pass : source.passes)
    {
        pass->AddRef();
        copy->passes.push_back(pass);
    }
    copy->tags = source.tags;
    copy->lod = source.lod;
    copy->castsShadows = source.castsShadows;
    copy->shadowCasterPass = source.shadowCasterPass;
    return copy;
}

// Adds no reference of its own: a newly made pass, with its count of 1, is handed over directly. A
// caller that keeps using the pass must call AddRef first.
void SubShader::AddPass(Pass* pass)
{
    if (pass != nullptr)
        passes.push_back(pass);
}

int32_t SubShader::GetTag(int32_t tagID) const
{
    return FindTag(tags, tagID);
}

// Compares the value ID of the tag rather than the computed lightMode, so it does not depend on
// ComputeLightMode. The first match wins.
int SubShader::FindShadowCasterPass() const
{
    for (size_t i = 0; i < passes.size(); ++i)
    {
        if (passes[i]->GetTag(kShaderTagLightMode) == kShaderTagShadowCaster)
            return (int)i;
    }
    return -1;
}

// Works in two sweeps. The first computes light modes and drops unsupported passes, noting their
// modes and render paths as bits; the second drops the passes that share one of those modes or
// paths, since a lighting scheme with a part missing would draw wrongly. On false the list may
// already be partly cut, so the caller must discard the subshader.
bool SubShader::Validate(const char* shaderName)
{
    if (passes.empty())
    {
        PrintUnsupported("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    uint32_t removedModes = 0;
    uint32_t removedPaths = 0;
    bool removedAny = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* pass = passes[i];
        pass->ComputeLightMode();
        if (pass->IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        const int32_t lightModeValue = pass->GetTag(kShaderTagLightMode);
        // A pass without a LightMode tag, or with one of the vertex-lit values, cannot be given up
        // on its own, so its failure condemns the whole subshader.
        if (lightModeValue < 0 || IsVertexLightMode(lightModeValue))
            return false;
        removedModes |= 1u << pass->lightMode;
        const int32_t path = GetLightModeRenderPath(pass->lightMode);
        if (path >= 0)
            removedPaths |= 1u << path;
        // The index stays put after an erase because the next pass has moved into this slot. The
        // release comes last, after the mode and path have been read, as it may destroy the pass.
        passes.erase(passes.begin() + i);
        pass->Release();
        removedAny = true;
    }
    if (removedAny)
    {
        for (size_t i = 0; i < passes.size();)
        {
            Pass* pass = passes[i];
            const int32_t path = GetLightModeRenderPath(pass->lightMode);
            // If a pass of path 2 was removed, removedPaths is 4 and every remaining pass of path
            // 2 goes too, even though the device could run it. A pass with a negative path can go
            // only through its light mode.
            if ((removedModes & (1u << pass->lightMode)) != 0 || (path >= 0 && (removedPaths & (1u << path)) != 0))
            {
                passes.erase(passes.begin() + i);
                pass->Release();
            }
            else
            {
                ++i;
            }
        }
        // Removals shift indices: a shadow caster at 3 sits at 2 once pass 1 is gone, or may
        // itself have been removed.
        if (shadowCasterPass >= 0)
            shadowCasterPass = FindShadowCasterPass();
    }
    if (passes.empty())
    {
        PrintUnsupported("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    return true;
}

void SubShader::ComputePathsAndFlags()
{
    pathMask = 0;
    additivePassShadows = false;
    servesVertexForwardOrPrepass = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : passes)
    {
        const int32_t path = GetLightModeRenderPath(pass->lightMode);
        if (path >= 0)
            pathMask |= 1 << path;
        // 13 is bits 0, 2 and 3, so a subshader that serves only path 1 (mask 2) leaves the flag
        // false. The mask only grows during the loop, so the flag holds once set.
        if ((pathMask & 13) != 0)
            servesVertexForwardOrPrepass = true;
        if (pass->lightMode == kLightModeAlways)
            hasAlwaysPass = true;
        if (pass->lightMode == kLightModeForwardBase && (pass->lightModeFlags & kPassFlagOnlyDirectional) != 0)
            hasOnlyDirectionalBasePass = true;
        if (pass->lightMode == kLightModeForwardAdd)
        {
            hasForwardAddPass = true;
            // The presence of the tag is enough, whatever its value. Without it, the stage
            // programs are searched until one with shadow variants turns up.
            bool shadows = pass->GetTag(kShaderTagShadowSupport) >= 0;
            for (int stage = 0; stage < kProgramKindCount && !shadows; ++stage)
            {
                const Program* program = pass->state.GetStageProgram(stage);
                shadows = program != nullptr && program->HasShadowVariants();
            }
            additivePassShadows = additivePassShadows || shadows;
        }
    }
    // A subshader whose passes belong to no path but include an Always pass is offered to paths 0
    // and 2 (1 + 4 = 5); otherwise no path slot could pick it.
    if (pathMask == 0 && hasAlwaysPass)
        pathMask = 5;
    shadowCasterPass = FindShadowCasterPass();
    if (GetTag(kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        castsShadows = false;
    renderQueue = ParseQueueTag(tags, -1);
}

// ---------------------------------------------------------------------------
// RuntimeShader

RuntimeShader::RuntimeShader()
    : subShaders(kMemShader),
      activeSubShader(0),
      renderQueue(2000),
      lod(-1),
      ignoreProjector(false),
      batchingMode(kBatchingNormal),
      anyPathFlag(false),
      stateProperties(kMemShader),
      m_DefaultProperties(nullptr)
{
    std::fill(std::begin(pathSubShaders), std::end(pathSubShaders), -1);
}

RuntimeShader::~RuntimeShader()
{
    SetDefaultProperties(nullptr);
    for (SubShader* subShader : subShaders)
        QUARN_DELETE(subShader, kMemShader);
}

// An index out of range falls back to the first subshader, so the result is null only for an empty
// list.
SubShader* RuntimeShader::GetActiveSubShader() const
{
    if (subShaders.empty())
        return nullptr;
    const int index = activeSubShader >= 0 && activeSubShader < (int)subShaders.size() ? activeSubShader : 0;
    return subShaders[index];
}

void RuntimeShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    // The held reference is dropped before the new one is stored, so passing in the sheet already
    // held requires a further reference for it.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release(kMemShader);
    m_DefaultProperties = sheet;
}

ShaderPropertySheet* RuntimeShader::CreateDefaultPropertySheet(MemoryLabel label) const
{
    if (m_DefaultProperties == nullptr)
        return QUARN_NEW(ShaderPropertySheet, label)(label);
    return QUARN_NEW(ShaderPropertySheet, label)(label, *m_DefaultProperties);
}

void RuntimeShader::SetFallback(dynamic_array<InstanceID>& dependencyShaders, bool useList)
{
    if (fallbackName.empty())
        return;
    const ShaderString shaderName = GetCurrentShaderName();
    Shader* fallback = FindShaderForParser(fallbackName.c_str(), dependencyShaders, useList);
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", shaderName.c_str(), fallbackName.c_str());
        return;
    }
    const RuntimeShader* source = fallback->GetRuntimeShader();
    // Refusing the shader itself also protects the loop below, which would otherwise append to the
    // very list it is walking.
    if (source == nullptr || source == this)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", shaderName.c_str(), fallbackName.c_str());
        return;
    }
    for (const SubShader* subShader : source->subShaders)
        subShaders.push_back(SubShader::Copy(*subShader));
}

void RuntimeShader::CheckDependencies(dynamic_array<InstanceID>& dependencyShaders, bool useList)
{
    for (const Dependency& dependency : dependencies)
    {
        if (FindShaderForParser(dependency.shaderName.c_str(), dependencyShaders, useList) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName().c_str(),
                         dependency.name.c_str(), dependency.shaderName.c_str());
    }
    // Runs before the properties are collected, so that subshaders the device cannot run add
    // nothing to stateProperties. Missing dependencies are only reported and remove nothing.
    RemoveUnusableSubShaders();
    for (SubShader* subShader : subShaders)
    {
        for (Pass* pass : subShader->passes)
            pass->state.CollectReferencedProperties(m_DefaultProperties, stateProperties);
    }
}

void RuntimeShader::RemoveUnusableSubShaders()
{
    const ShaderString shaderName = GetCurrentShaderName();
    dynamic_array<SubShader*> removed(kMemShader);
    // Going backwards, an erase at i moves only entries that were already checked. Failed
    // subshaders are set aside and destroyed after the loop.
    for (int i = (int)subShaders.size() - 1; i >= 0; --i)
    {
        if (subShaders[i]->Validate(shaderName.c_str()))
            continue;
        removed.push_back(subShaders[i]);
        subShaders.erase(subShaders.begin() + i);
    }
    for (SubShader* subShader : removed)
        QUARN_DELETE(subShader, kMemShader);
}

void RuntimeShader::FinishAfterLoad()
{
    anyPathFlag = false;
    for (SubShader* subShader : subShaders)
    {
        subShader->ComputePathsAndFlags();
        anyPathFlag = anyPathFlag || subShader->servesVertexForwardOrPrepass;
    }

    // Only -1 defers to the global limit; any other value, 0 included, is the shader's own limit.
    const int32_t effectiveLOD = lod == -1 ? GetGlobalMaximumShaderLOD() : lod;
    int32_t active = -1;
    for (int path = 0; path < kShaderRenderPathCount; ++path)
    {
        pathSubShaders[path] = -1;
        for (int i = 0; i < (int)subShaders.size(); ++i)
        {
            const SubShader& subShader = *subShaders[i];
            // Subshaders are tried in list order, so with LODs 600, 300, 200 and a limit of 300
            // the first candidate is index 1. That candidate becomes active whether or not it
            // serves the path being looked at.
            if (subShader.passes.empty() || subShader.lod > effectiveLOD)
                continue;
            if (active == -1)
                active = i;
            if ((subShader.pathMask & (1 << path)) != 0)
            {
                pathSubShaders[path] = i;
                break;
            }
        }
    }
    // Clears a slot from path 2 upwards when an earlier path found a subshader nearer the front of
    // the list. With path 0 at subshader 0 and path 2 at subshader 1, path 2 becomes -1; if both
    // are at subshader 1, it stays. Slots 0 and 1 are never cleared.
    for (int path = 2; path < kShaderRenderPathCount; ++path)
    {
        if (pathSubShaders[path] == -1)
            continue;
        for (int earlier = 0; earlier < path; ++earlier)
        {
            if (pathSubShaders[earlier] != -1 && pathSubShaders[earlier] < pathSubShaders[path])
            {
                pathSubShaders[path] = -1;
                break;
            }
        }
    }
    // When nothing fits the limit, index 0 is used, so the tag options below still come from the
    // first subshader if there is one.
    activeSubShader = active == -1 ? 0 : active;

    // Looked up each time: the registry is rebuilt when the shader runtime
    // restarts.
    const int32_t disableBatchingTag = GetShaderTagID("DisableBatching");
    const int32_t lodFadingValue = GetShaderTagID("LodFading");
    // Defaults are set before the early return, so a shader without subshaders ends up with
    // defined values, also when this runs again.
    renderQueue = 2000;
    ignoreProjector = false;
    batchingMode = kBatchingNormal;
    const SubShader* activeShader = GetActiveSubShader();
    if (activeShader == nullptr)
        return;
    renderQueue = ParseQueueTag(activeShader->tags, 2000);
    ignoreProjector = activeShader->GetTag(kShaderTagIgnoreProjector) == kShaderTagTrue;
    // An absent tag gives -1, and the test for >= 0 below keeps that from being matched against
    // the looked-up LodFading ID.
    const int32_t batching = activeShader->GetTag(disableBatchingTag);
    if (batching == kShaderTagTrue)
        batchingMode = kBatchingDisabled;
    else if (batching >= 0 && batching == lodFadingValue)
        batchingMode = kBatchingDisabledWhileLodFading;
}

int32_t RuntimeShader::GetTagValue(int32_t tagID, bool onlyActive) const
{
    if (onlyActive)
    {
        const SubShader* active = GetActiveSubShader();
        return active != nullptr ? active->GetTag(tagID) : -1;
    }
    for (const SubShader* subShader : subShaders)
    {
        const int32_t value = subShader->GetTag(tagID);
        if (value >= 0)
            return value;
    }
    return -1;
}

// An index out of range is answered with the shader's queue as well, so callers need not check it.
int32_t RuntimeShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || index >= (int)subShaders.size() || subShaders[index]->renderQueue == -1)
        return renderQueue;
    return subShaders[index]->renderQueue;
}

void RuntimeShader::EnsureStateObjects(int32_t key, const ShaderPropertySheet* material,
                                       const ShaderPropertySheet* global)
{
    // Covers all subshaders, including those the LOD limit passes over, not just the active one.
    for (SubShader* subShader : subShaders)
    {
        for (Pass* pass : subShader->passes)
            pass->state.EnsureStateObjects(key, material, global);
    }
}
}  // namespace Tintwork

int32_t GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumShaderLOD;
}

void SetGlobalMaximumShaderLOD(int32_t lod)
{
    s_GlobalMaximumShaderLOD = lod;
}

// The first call overwrites a limit set earlier, so SetGlobalMaximumShaderLOD has a lasting effect
// only after it.
void InitGlobalMaximumShaderLOD()
{
    if (s_GlobalMaximumShaderLODInitialized)
        return;
    s_GlobalMaximumShaderLODInitialized = true;
    s_GlobalMaximumShaderLOD = INT32_MAX;
}

void ResetShaderRuntimeGlobals()
{
    // The limit itself keeps its value here; it returns to INT32_MAX at the next
    // InitGlobalMaximumShaderLOD.
    s_GlobalMaximumShaderLODInitialized = false;
    SetCurrentShaderName("");
}
