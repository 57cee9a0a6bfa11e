/*
 * Chooses the subprogram that best fits a requested keyword mask, builds its GPU program on first
 * use and remembers the answer. A request is looked up in the cache and, on a miss, scored against
 * the variant masks under the read lock; the build runs after that lock is released, and the
 * outcome goes into the cache or the failed list under the write lock. m_SubPrograms and
 * m_VariantMasks are parallel arrays, so an index means the same variant in both and they must
 * change together. Program owns its subprograms and gives them back through the device when there
 * is one.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <climits>
#include <cstring>
#include <string_view>

namespace Tintwork
{
namespace
{
bool IsNullRenderer()
{
    // The device is tested first because GetGfxDevice is called only when one exists; without a
    // device the answer is false.
    return HasGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererNull;
}

// Each keyword shared with the request adds 1, and each keyword the variant has but the request
// lacks costs 16. For a request of A and B, a variant with A scores 1, one with none scores 0, and
// one with A, B and C scores 2 - 16 = -14. Requested keywords that the variant lacks cost nothing
// by themselves.
int KeywordScore(const ShaderKeywordMask& variant, const ShaderKeywordMask& requested)
{
    const int matched = __builtin_popcountll(variant.words[0] & requested.words[0]) +
                        __builtin_popcountll(variant.words[1] & requested.words[1]);
    const int missing = __builtin_popcountll(variant.words[0] & ~requested.words[0]) +
                        __builtin_popcountll(variant.words[1] & ~requested.words[1]);
    return matched - 16 * missing;
}

bool ContainsMask(const dynamic_array<ShaderKeywordMask>& masks, const ShaderKeywordMask& mask)
{
    for (const ShaderKeywordMask& listed : masks)
    {
        if (listed == mask)
            return true;
    }
    return false;
}

void InstallSubProgramDestroy(void*)
{
    SetShaderSubProgramDestroyFunction(&DestroySubProgram);
}

void UninstallSubProgramDestroy(void*)
{
    SetShaderSubProgramDestroyFunction(nullptr);
}

// Kept for the side effect of its initialiser, which registers both callbacks during static
// initialisation; nothing reads the value.
[[maybe_unused]] const int s_SubProgramDestroyRegistered =
    RegisterRuntimeInitCleanupStatic(0, &InstallSubProgramDestroy, &UninstallSubProgramDestroy, 0, nullptr);
}  // namespace

// ---------------------------------------------------------------------------
// The variant cache: open addressing from a requested mask to the chosen
// subprogram (null: no variant). Bucket count a power of two, at least 32,
// doubled when more than half full; probe steps 1, 2, 3, ... added up. The
// empty-bucket key {all ones, 0} is a possible request too: its answer is
// kept apart.

struct Program::VariantCache
{
    struct Bucket
    {
        ShaderKeywordMask key;
        SubProgram* value;
    };
    enum { kMinBuckets = 32 };

    VariantCache() : buckets(kMemShader) {}

    static ShaderKeywordMask EmptyKey()
    {
        ShaderKeywordMask key;
        key.words[0] = ~uint64_t(0);
        key.words[1] = 0;
        return key;
    }

    static uint64_t Hash(const ShaderKeywordMask& mask)
    {
        uint64_t h = mask.words[0];
        h = h + (h << 12) + 0x7ED55D16u;
        h = h ^ (h >> 19) ^ 0xC761C23Cu;
        h = h + (h << 5) + 0x165667B1u;
        return h;
    }

    // The bucket holding the key, or the empty one where it would go; null
    // when there are no buckets.
    Bucket* Probe(const ShaderKeywordMask& key) const
    {
        if (buckets.empty())
            return nullptr;
        // Works as a modulo only because the bucket count is a power of two.
        const uint64_t mask = buckets.size() - 1;
        uint64_t index = Hash(key) & mask;
        const ShaderKeywordMask empty = EmptyKey();
        // The loop has no other exit, so it relies on a free bucket being left. With a
        // power-of-two count the growing steps reach every bucket: from index 30 of 32 they go to
        // 31, 1, 4 and so on.
        for (uint64_t step = 1;; ++step)
        {
            Bucket* bucket = const_cast<Bucket*>(&buckets[index]);
            if (bucket->key == key || bucket->key == empty)
                return bucket;
            index = (index + step) & mask;
        }
    }

    // True means the request was answered before, even if the stored answer is null for "no
    // variant". On false, outValue must not be taken as an answer.
    bool Find(const ShaderKeywordMask& key, SubProgram*& outValue) const
    {
        // This key equals the marker in free buckets, so probing for it would report a free bucket
        // as a hit.
        if (key == EmptyKey())
        {
            outValue = emptyKeyValue;
            return hasEmptyKeyValue;
        }
        const Bucket* bucket = Probe(key);
        if (bucket == nullptr || bucket->key != key)
            return false;
        outValue = bucket->value;
        return true;
    }

    void Rehash(size_t bucketCount)
    {
        dynamic_array<Bucket> old(std::move(buckets));
        buckets = dynamic_array<Bucket>(kMemShader);
        // Every bucket needs the empty key before the first Probe, which stops on it. The count
        // stays as it was, because the same entries are put back.
        buckets.resize_initialized(bucketCount, Bucket{EmptyKey(), nullptr});
        for (const Bucket& bucket : old)
        {
            if (bucket.key != EmptyKey())
                *Probe(bucket.key) = bucket;
        }
    }

    void Insert(const ShaderKeywordMask& key, SubProgram* value)
    {
        if (key == EmptyKey())
        {
            hasEmptyKeyValue = true;
            emptyKeyValue = value;
            return;
        }
        if (buckets.empty())
            Rehash(kMinBuckets);
        Bucket* bucket = Probe(key);
        if (bucket->key == key)
        {
            bucket->value = value;
            return;
        }
        // Keeps the table at most half full: with 32 buckets the 16th entry still fits (32 > 32 is
        // false), while the 17th gives 34 > 32 and doubles the table to 64. Replacing the value of
        // a known key has already returned above and never grows it.
        if ((count + 1) * 2 > buckets.size())
        {
            Rehash(buckets.size() * 2);
            // Rehash replaced the storage, so the earlier bucket pointer is stale.
            bucket = Probe(key);
        }
        bucket->key = key;
        bucket->value = value;
        ++count;
    }

    void Clear()
    {
        // With no buckets left Probe returns null, and the next ordinary Insert starts again at
        // the minimum size.
        buckets.clear_dealloc();
        count = 0;
        hasEmptyKeyValue = false;
        emptyKeyValue = nullptr;
    }

    dynamic_array<Bucket> buckets;
    size_t count = 0;
    bool hasEmptyKeyValue = false;
    SubProgram* emptyKeyValue = nullptr;
};

// ---------------------------------------------------------------------------
// SubProgram

SubProgram::SubProgram(int32_t programType, const uint8_t* code, size_t codeSize, const char* shaderName,
                       const ShaderKeywordMask& keywords, dynamic_array<int32_t>* propertyList)
    : m_Parameters(QUARN_NEW(GpuProgramParameters, kMemShader)()), m_GpuProgram(nullptr), m_Keywords(keywords),
      m_ProgramType(programType), m_Code(kMemShader), m_Name(shaderName != nullptr ? shaderName : ""),
      m_PropertyList(propertyList)
{
    if (codeSize != 0)
        m_Code.assign(code, code + codeSize);
}

SubProgram::~SubProgram()
{
    GpuProgram* program = m_GpuProgram.load(std::memory_order_acquire);
    if (program != nullptr)
    {
        // The subprogram owns its GPU program. The device frees it while one exists; after the
        // device is gone it is deleted directly.
        if (HasGfxDevice())
            GetGfxDevice().FreeGpuProgram(program);
        else
            QUARN_DELETE(program, kMemGfxDevice);
    }
    QUARN_DELETE(m_Parameters, kMemShader);
}

// True means a GPU program is present, not that it is supported; GetMatchingSubProgram checks
// IsSupported separately.
bool SubProgram::EnsureGpuProgram()
{
    if (GetGpuProgram() != nullptr)
        return true;
    if (!HasGfxDevice())
        return false;

    ScopedWriteLock lock(m_BuildLock);
    // Another thread may have finished the build while this one waited for the lock.
    if (GetGpuProgram() != nullptr)
        return true;

    GfxDevice& device = GetGfxDevice();
    GpuProgramOutput output;
    output.SetShaderName(m_Name.c_str());
    const std::string_view source(reinterpret_cast<const char*>(m_Code.data()), m_Code.size());
    GpuProgram* program = device.BuildGpuProgram(m_ProgramType, source, output);
    // The code and name are still held at this point, so a later call can try the build again.
    if (program == nullptr)
        return false;
    if (program->IsSupported())
        device.LabelProgram(program, m_Name.c_str());

    GpuProgram* expected = nullptr;
    // Stores the program only if the slot is still null. Otherwise the one already there wins and
    // the new one is freed, so neither leaks.
    if (!m_GpuProgram.compare_exchange_strong(expected, program, std::memory_order_acq_rel))
    {
        device.FreeGpuProgram(program);
        return true;
    }
    if (output.GetParameters() != nullptr)
        *m_Parameters = *output.GetParameters();
    if (output.GetChannelBindings() != nullptr)
        m_ChannelBindings = *output.GetChannelBindings();
    m_Code.clear_dealloc();
    // Swapping with a temporary hands the old text to it, and it is released at the end of the
    // statement. Code and name serve the build, which will not run again once a program is stored.
    ShaderString().swap(m_Name);
    return true;
}

void DestroySubProgram(SubProgram* subProgram)
{
    if (subProgram != nullptr)
        QUARN_DELETE(subProgram, kMemShader);
}

void FreeSubProgramThroughDevice(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (HasGfxDevice())
        GetGfxDevice().FreeShaderSubProgram(subProgram);
    else
        DestroySubProgram(subProgram);
}

// ---------------------------------------------------------------------------
// Program

Program::Program(int expectedVariants, int32_t stage, int32_t gpuProgramID)
    : m_SubPrograms(kMemShader), m_VariantMasks(kMemShader), m_Cache(QUARN_NEW(VariantCache, kMemShader)()),
      m_FailedMasks(kMemShader), m_Stage(stage), m_GpuProgramID(gpuProgramID), m_HasSubPrograms(false),
      m_HasShadowVariants(false)
{
    if (expectedVariants > 0)
    {
        m_SubPrograms.reserve((size_t)expectedVariants);
        m_VariantMasks.reserve((size_t)expectedVariants);
    }
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        FreeSubProgramThroughDevice(subProgram);
    QUARN_DELETE(m_Cache, kMemShader);
}

// Takes ownership. A subprogram not built yet is accepted untested, since its support is found out
// on first use. One already built but unsupported is freed here, leaving only its mask in the
// failed list, so the caller must not use the pointer afterwards.
void Program::AddSubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    m_HasSubPrograms = true;
    const GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if (gpuProgram == nullptr || gpuProgram->IsSupported() || IsNullRenderer())
    {
        ScopedWriteLock lock(m_Lock);
        m_SubPrograms.push_back(subProgram);
        m_VariantMasks.push_back(subProgram->GetKeywords());
        return;
    }
    {
        // The scope ends the lock before the free below, and the mask is read while the subprogram
        // still exists.
        ScopedWriteLock lock(m_Lock);
        AddFailedMaskLocked(subProgram->GetKeywords());
    }
    FreeSubProgramThroughDevice(subProgram);
}

// Returns -1 when there are no variants or all of them are listed as failed. The caller must hold
// m_Lock.
int Program::FindBestLocked(const ShaderKeywordMask& requested) const
{
    int best = -1;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_VariantMasks.size(); ++i)
    {
        const int score = KeywordScore(m_VariantMasks[i], requested);
        // The strict comparison lets the earliest variant win a tie, so the order of the arrays
        // matters.
        if (score > bestScore && !ContainsMask(m_FailedMasks, m_VariantMasks[i]))
        {
            bestScore = score;
            best = (int)i;
        }
    }
    return best;
}

int Program::FindBestSubProgram(const ShaderKeywordMask& requested) const
{
    ScopedReadLock lock(m_Lock);
    return FindBestLocked(requested);
}

// Null means no variant could be chosen. With kSubProgramUnsupported the result is still non-null
// and stays in m_SubPrograms until RemoveVariants takes it out.
SubProgram* Program::GetMatchingSubProgram(const ShaderKeywordMask& requested, ShaderKeywordMask& outUsed,
                                           int32_t& outStatus)
{
    outStatus = kSubProgramFine;
    outUsed = requested;

    SubProgram* result = nullptr;
    {
        ScopedReadLock lock(m_Lock);
        if (m_GpuProgramID == -1 && m_SubPrograms.empty())
            return nullptr;
        if (m_Cache->Find(requested, result))
        {
            // For a cached null, outUsed keeps the requested mask.
            if (result != nullptr)
                outUsed = result->GetKeywords();
            return result;
        }
        const int best = FindBestLocked(requested);
        if (best >= 0)
            result = m_SubPrograms[best];
    }

    if (result != nullptr)
    {
        const bool built = result->EnsureGpuProgram();
        const GpuProgram* gpuProgram = result->GetGpuProgram();
        const bool valid = (built && gpuProgram != nullptr && gpuProgram->IsSupported()) || IsNullRenderer();
        outUsed = result->GetKeywords();
        if (!valid)
        {
            ScopedWriteLock lock(m_Lock);
            // Both masks are recorded and nothing is cached. If a request for A and B chose the
            // variant with only A, both {A, B} and {A} become failed; the next such request misses
            // the cache, skips {A} and may settle on another variant.
            AddFailedMaskLocked(requested);
            AddFailedMaskLocked(result->GetKeywords());
            outStatus = kSubProgramUnsupported;
            return result;
        }
    }

    ScopedWriteLock lock(m_Lock);
    // A null result is cached too, which spares later requests the scoring. If another thread
    // stored the same request in the meantime, Insert just overwrites its value.
    m_Cache->Insert(requested, result);
    return result;
}

void Program::AddFailedMaskLocked(const ShaderKeywordMask& mask)
{
    if (!ContainsMask(m_FailedMasks, mask))
        m_FailedMasks.push_back(mask);
}

void Program::AddFailedMask(const ShaderKeywordMask& mask)
{
    ScopedWriteLock lock(m_Lock);
    AddFailedMaskLocked(mask);
}

// Compares with the masks passed in, not with this program's own failed list.
bool Program::HasFailedVariant(const dynamic_array<ShaderKeywordMask>& masks) const
{
    ScopedReadLock lock(m_Lock);
    for (const ShaderKeywordMask& variant : m_VariantMasks)
    {
        if (ContainsMask(masks, variant))
            return true;
    }
    return false;
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordMask>& masks)
{
    dynamic_array<SubProgram*> removed(kMemShader);
    {
        ScopedWriteLock lock(m_Lock);
        // The cache holds plain pointers to subprograms, some of which are about to be freed, so
        // it is emptied before any of them goes.
        m_Cache->Clear();
        size_t i = 0;
        while (i < m_VariantMasks.size())
        {
            if (!ContainsMask(masks, m_VariantMasks[i]))
            {
                ++i;
                continue;
            }
            removed.push_back(m_SubPrograms[i]);
            // The last entry fills the gap and i stays put so that it is checked too: removing A
            // from A, B, C leaves C, B and looks at C next. This changes the order, and with it
            // which variant wins a tie and what an index refers to.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_VariantMasks[i] = m_VariantMasks.back();
            m_SubPrograms.pop_back();
            m_VariantMasks.pop_back();
        }
    }
    // The device may free through its command stream: never under the lock.
    for (SubProgram* subProgram : removed)
        FreeSubProgramThroughDevice(subProgram);
}

void Program::CopyFailedMasks(dynamic_array<ShaderKeywordMask>& out) const
{
    ScopedReadLock lock(m_Lock);
    // Appends to what the caller already has in the array, without checking for duplicates against
    // it.
    for (const ShaderKeywordMask& mask : m_FailedMasks)
        out.push_back(mask);
}

bool Program::IsUsable() const
{
    ScopedReadLock lock(m_Lock);
    return m_HasSubPrograms && !m_SubPrograms.empty();
}

// The flag is a snapshot. AddSubProgram and RemoveVariants do not refresh it, so this has to be
// called again once the set of variants has changed.
void Program::UpdateShadowVariantsFlag()
{
    ScopedReadLock lock(m_Lock);
    bool shadows = false;
    for (const ShaderKeywordMask& mask : m_VariantMasks)
    {
        if (mask.IsEnabled(kKeywordShadowsDepth) || mask.IsEnabled(kKeywordShadowsScreen) ||
            mask.IsEnabled(kKeywordShadowsCube))
            shadows = true;
    }
    m_HasShadowVariants = shadows;
}

int Program::GetVariantCount() const
{
    ScopedReadLock lock(m_Lock);
    return (int)m_SubPrograms.size();
}

SubProgram* Program::GetSubProgram(int index) const
{
    ScopedReadLock lock(m_Lock);
    // An index out of range, including the -1 of a failed search, gives null.
    return index >= 0 && (size_t)index < m_SubPrograms.size() ? m_SubPrograms[index] : nullptr;
}

int Program::GetCachedRequestCount() const
{
    ScopedReadLock lock(m_Lock);
    // The answer for the empty-bucket key lives outside the table and is not part of count, so it
    // is added here.
    return (int)m_Cache->count + (m_Cache->hasEmptyKeyValue ? 1 : 0);
}

int Program::GetCacheBucketCount() const
{
    ScopedReadLock lock(m_Lock);
    return (int)m_Cache->buckets.size();
}
}  // namespace Tintwork
