#pragma once

// GPU programs of a pass and their keyword variants. A pass holds up to one
// Tintwork::Program per stage; a program is the set of compiled keyword
// variants of that stage, each a Tintwork::SubProgram. Drawing with a set of
// enabled keywords picks the variant that fits best:
//
//   score = popcount(v & r) - 16 * popcount(v & ~r)
//
// for variant mask v and requested mask r; a variant is taken only when it
// scores strictly better than the best so far (ties go to the earlier
// variant) and its mask is not in the failed list. The choice is cached per
// requested mask (no variant at all is cached too). A chosen variant whose
// GPU program the device cannot run is answered with status 2 and not
// cached; the requested mask and the variant's own mask join the failed list
// so that it is never chosen again. On the null device (renderer 4) every
// variant is accepted.
//
// Threads: selection may run on several threads at once. The failed list,
// the variant arrays and the cache are guarded by the program's readers-
// writer spin lock: searches and cache probes read, cache entries, failed
// masks and variant removal write. Variant removal is refused by the caller
// while rendering is spread over jobs. Each subprogram creates its GPU
// program once, under its own lock. Programs are reference counted
// (created with count 1) and allocated under the memory label Shader.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class GpuProgram;
struct GpuProgramParameters;

namespace Tintwork
{
// Program kinds: the stage slots of a pass ("vp", "fp", "gp", "hp", "dp").
enum ProgramKind : int32_t
{
    kProgramNone = 0,
    kProgramVertex = 1,
    kProgramFragment = 2,
    kProgramGeometry = 3,
    kProgramHull = 4,
    kProgramDomain = 5,
    kProgramKindCount = 6,
};

// GetMatchingSubProgram's status.
enum SubProgramStatus : int32_t
{
    kSubProgramFine = 0,
    kSubProgramUnsupported = 2,  // the failure is recorded; ask again
};

class SubProgram
{
public:
    // Copies the code and the shader name (kept until the GPU program
    // exists); an empty parameter description and cleared channel bindings.
    // propertyList (may be null) is the owning pass's list of used property
    // handles.
    SubProgram(int32_t programType, const uint8_t* code, size_t codeSize, const char* shaderName,
               const ShaderKeywordMask& keywords, dynamic_array<int32_t>* propertyList);
    // Releases the GPU program through the global device, then frees the
    // description, the code and the name.
    ~SubProgram();

    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the GPU program through GfxDevice::BuildGpuProgram when there
    // is none: a supported program is labelled with the shader name; the
    // device's parameter description and channel bindings, when it made
    // them, replace the subprogram's; the code and the name are freed once a
    // program exists. True when a GPU program exists afterwards.
    bool EnsureGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return *m_Parameters; }
    ShaderChannelBindings& GetChannelBindings() { return m_ChannelBindings; }
    const ShaderChannelBindings& GetChannelBindings() const { return m_ChannelBindings; }
    const ShaderKeywordMask& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    const char* GetName() const { return m_Name.c_str(); }
    dynamic_array<int32_t>* GetPropertyList() const { return m_PropertyList; }

private:
    GpuProgramParameters* m_Parameters;
    ShaderChannelBindings m_ChannelBindings;
    std::atomic<GpuProgram*> m_GpuProgram;
    ShaderKeywordMask m_Keywords;
    int32_t m_ProgramType;
    dynamic_array<uint8_t> m_Code;
    ShaderString m_Name;
    dynamic_array<int32_t>* m_PropertyList;
    ReadWriteSpinLock m_BuildLock;
};

// Destroys a subprogram made with QUARN_NEW under the memory label Shader.
// Devices call it from GfxDevice::FreeShaderSubProgram (the shader layer
// installs it at start-up).
void DestroySubProgram(SubProgram* subProgram);

class Program : public ThreadSharedObject
{
public:
    // Room for expectedVariants variants; stage is a ProgramKind; -1 for no
    // GPU program ID.
    Program(int expectedVariants, int32_t stage, int32_t gpuProgramID = -1);
    // Hands every subprogram to the global device's FreeShaderSubProgram.
    ~Program() override;

    // Offers a variant. Kept when it has no GPU program yet, its GPU program
    // is supported, or the device is the null device; otherwise its mask
    // joins the failed list and it is freed through the device.
    void AddSubProgram(SubProgram* subProgram);

    // The variant for the requested keywords, or null when there is none.
    // outUsed receives the chosen variant's keywords (the requested mask when
    // none is chosen). outStatus is kSubProgramUnsupported when the chosen
    // variant cannot run: it is returned uncached after both masks were
    // recorded as failed.
    SubProgram* GetMatchingSubProgram(const ShaderKeywordMask& requested, ShaderKeywordMask& outUsed,
                                      int32_t& outStatus);
    // The index of the best variant (scoring above), or -1.
    int FindBestSubProgram(const ShaderKeywordMask& requested) const;

    // Appends the mask unless it is listed already.
    void AddFailedMask(const ShaderKeywordMask& mask);
    // Whether some variant's mask equals some mask of the list.
    bool HasFailedVariant(const dynamic_array<ShaderKeywordMask>& masks) const;
    // Clears the cache, then removes every variant whose mask is listed: the
    // last variant moves into each gap; removed subprograms are freed through
    // the device.
    void RemoveVariants(const dynamic_array<ShaderKeywordMask>& masks);
    // A copy of the failed list (appended to `out`).
    void CopyFailedMasks(dynamic_array<ShaderKeywordMask>& out) const;

    // Some variant was offered and one is kept.
    bool IsUsable() const;

    // Recomputes whether a variant uses keywords 5-7 (the shadow keywords).
    void UpdateShadowVariantsFlag();
    bool HasShadowVariants() const { return m_HasShadowVariants; }

    int GetVariantCount() const;
    SubProgram* GetSubProgram(int index) const;
    int32_t GetStage() const { return m_Stage; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    // Requested masks the cache holds (tests and statistics).
    int GetCachedRequestCount() const;
    int GetCacheBucketCount() const;

    void Release() { ThreadSharedObject::Release(kMemShader); }

    // The lock (tests).
    const ReadWriteSpinLock& GetLock() const { return m_Lock; }

private:
    struct VariantCache;

    int FindBestLocked(const ShaderKeywordMask& requested) const;
    void AddFailedMaskLocked(const ShaderKeywordMask& mask);

    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordMask> m_VariantMasks;
    VariantCache* m_Cache;
    dynamic_array<ShaderKeywordMask> m_FailedMasks;
    mutable ReadWriteSpinLock m_Lock;
    int32_t m_Stage;
    int32_t m_GpuProgramID;
    bool m_HasSubPrograms;
    bool m_HasShadowVariants;
};

// Frees a subprogram through the global device (directly when there is
// none).
void FreeSubProgramThroughDevice(SubProgram* subProgram);
}  // namespace Tintwork
