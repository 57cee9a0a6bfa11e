/*
 * Lends out render textures for short use and takes them back for reuse. A request becomes a key,
 * the free list is searched for an equal one, and a new texture is made when none fits. While
 * lent, a texture is recorded in the in-use map; release moves its ID and key to the free list,
 * stamped with the current tick. PurgeUnused advances that tick and deletes free textures that
 * have waited too long. Records hold instance IDs, not pointers, so a texture destroyed elsewhere
 * is found missing at lookup.
 */
#include "Runtime/Camera/TempRenderTexturePool.h"

#include <cstdio>
#include <map>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
TempRenderTexturePool* s_Pool = nullptr;

const size_t kTempBufferPoolPageSize = 32 * 1024;
const uint32_t kTempBufferHideFlags = 61;

// Blocks of one size for the pool's records; made on first use (a function
// static: thread-safe one-time initialisation) and kept until the program
// ends, so records outlive any one pool.
template<size_t BlockSize>
BlockPool& TempBufferBlockPool()
{
    // The size is the only template argument, so record types of equal size share one pool.
    static BlockPool* pool =
        QUARN_NEW(BlockPool, kMemPoolAlloc)("mempoolalloc", BlockSize, kTempBufferPoolPageSize, kMemPoolAlloc);
    return *pool;
}

// The in-use map's node allocator: one node per allocation, from the block
// pool of the node's size.
template<class T>
struct TempBufferNodeAllocator
{
    typedef T value_type;

    TempBufferNodeAllocator() = default;
    // The map rebinds the allocator to its own node type and needs this conversion; there is no
    // state to copy.
    template<class U>
    TempBufferNodeAllocator(const TempBufferNodeAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        if (count == 1)
            return static_cast<T*>(TempBufferBlockPool<sizeof(T)>().Allocate());
        return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T), kMemPoolAlloc));
    }
    void deallocate(T* p, size_t count)
    {
        // Must branch on the count exactly as allocate does, so that memory returns to the source
        // it came from.
        if (count == 1)
            TempBufferBlockPool<sizeof(T)>().Deallocate(p);
        else
            FreeLabeled(p, kMemPoolAlloc);
    }

    template<class U>
    bool operator==(const TempBufferNodeAllocator<U>&) const
    {
        // Without state, memory taken through one instance can be given back through another.
        return true;
    }
    template<class U>
    bool operator!=(const TempBufferNodeAllocator<U>&) const
    {
        return false;
    }
};

bool IsValidAntiAliasing(int samples)
{
    return samples == 1 || samples == 2 || samples == 4 || samples == 8;
}

bool IsPowerOfTwoSide(int side)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. The
    // sign test is needed because 0 would pass the bit test.
    return side > 0 && (side & (side - 1)) == 0;
}

// Camera size / |n| for a negative n, else the camera size.
int SizeFromCamera(int requested, int cameraSize)
{
    if (requested >= 0)
        return cameraSize;
    // With a camera 1920 wide, -2 gives 960. Widening to 64 bits keeps the negation of the lowest
    // int from overflowing.
    return static_cast<int>(cameraSize / -static_cast<int64_t>(requested));
}

// Null when the object is gone or the ID names an object of another class.
RenderTexture* FindTexture(InstanceID id)
{
    Object* object = Object::IDToPointer(id);
    if (object == nullptr || object->GetClassID() != CLASS_RenderTexture)
        return nullptr;
    return static_cast<RenderTexture*>(object);
}
}  // namespace

bool TempBufferKey::operator==(const TempBufferKey& other) const
{
    return depthFormat == other.depthFormat && colorFormat == other.colorFormat && dimension == other.dimension &&
           sRGB == other.sRGB && vrUsage == other.vrUsage && antiAliasing == other.antiAliasing &&
           extraDepthFlag == other.extraDepthFlag && width == other.width && height == other.height;
}

// Derives from the link so that a record is its own list node. The list head is a bare link, so a
// link may be cast to an entry only after it is known not to be the head.
struct TempRenderTexturePool::TempBufferEntry : TempRenderTexturePool::FreeLink
{
    uint32_t releaseTick;
    InstanceID texture;
    TempBufferKey key;
};

struct TempRenderTexturePool::InUseMap
{
    // The key must be const here: the allocator's value type has to equal the map's own.
    typedef std::pair<const InstanceID, TempBufferKey> Value;
    std::map<InstanceID, TempBufferKey, std::less<InstanceID>, TempBufferNodeAllocator<Value>> textures;
};

TempRenderTexturePool::TempRenderTexturePool()
    : m_FreeCount(0), m_InUse(QUARN_NEW(InUseMap, kMemNewDelete)()), m_CreatedCount(0), m_Tick(0)
{
    // An empty list is the head linked to itself, which spares insertion and removal any null
    // checks.
    m_FreeHead.prev = &m_FreeHead;
    m_FreeHead.next = &m_FreeHead;
}

TempRenderTexturePool::~TempRenderTexturePool()
{
    // Reads the in-use map, so it must run before the map is deleted.
    DestroyAll();
    QUARN_DELETE(m_InUse, kMemNewDelete);
}

void TempRenderTexturePool::Create()
{
    if (s_Pool == nullptr)
        s_Pool = QUARN_NEW(TempRenderTexturePool, kMemNewDelete)();
}

void TempRenderTexturePool::Destroy()
{
    if (s_Pool == nullptr)
        return;
    TempRenderTexturePool* pool = s_Pool;
    // Cleared before the deletion, so code that runs while textures are destroyed finds no pool.
    s_Pool = nullptr;
    QUARN_DELETE(pool, kMemNewDelete);
}

TempRenderTexturePool* GetTempRenderTexturePool()
{
    return s_Pool;
}

size_t TempRenderTexturePool::GetInUseCount() const
{
    return m_InUse->textures.size();
}

// An entry whose texture was destroyed never matches; it stays linked until a purge or DestroyAll
// drops it.
bool TempRenderTexturePool::MatchesKey(const TempBufferEntry& entry, const TempBufferKey& key) const
{
    return entry.key == key && FindTexture(entry.texture) != nullptr;
}

// Frees the record but not its texture. The entry is invalid afterwards, so callers copy the ID
// and step past the link first.
void TempRenderTexturePool::RemoveFreeEntry(TempBufferEntry* entry)
{
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    --m_FreeCount;
    entry->~TempBufferEntry();
    TempBufferBlockPool<sizeof(TempBufferEntry)>().Deallocate(entry);
}

RenderTexture* TempRenderTexturePool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                    uint32_t flags, int readWrite, int vrUsage, int antiAliasing)
{
    // The device's defaults (the base device's answers without one).
    const bool hasDevice = HasGfxDevice();
    // Fetched even when not requested, because the sRGB choice below compares against it.
    const int hdrFormat = hasDevice ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = hdrFormat;
    else if (colorFormat == kRTFormatDefault)
        colorFormat = hasDevice ? GetGfxDevice().PickDefaultRenderTextureFormat() : kRTFormatARGB32;
    const bool sRGB =
        readWrite != kTempBufferReadWriteLinear && GetActiveColorSpace() == 1 && colorFormat != hdrFormat;

    const bool cube = (flags & kTempBufferCube) != 0;
    // One side below 1 makes both come from the camera: 256 by 0 under a 1920x1080 camera gives
    // 1920x1080.
    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        Camera* camera = GetCurrentCamera();
        if (camera == nullptr)
            return nullptr;
        const RectInt rect = RoundRectToRectInt(camera->GetPixelRect());
        width = SizeFromCamera(width, rect.width);
        height = SizeFromCamera(height, rect.height);
    }
    if (!IsValidAntiAliasing(antiAliasing))
        return nullptr;
    if (cube && (width != height || !IsPowerOfTwoSide(width)))
        return nullptr;

    // Built after default formats and camera sizes are resolved, so a default request can reuse a
    // texture asked for explicitly. The don't-create flag is not part of the key.
    TempBufferKey key;
    key.depthFormat = depthFormat;
    key.colorFormat = colorFormat;
    key.dimension = cube ? kTexDimCube : kTexDim2D;
    key.sRGB = sRGB;
    key.vrUsage = vrUsage;
    key.antiAliasing = antiAliasing;
    key.extraDepthFlag = (flags & kTempBufferExtraDepthFlag) != 0;
    key.width = width;
    key.height = height;

    // Starts at the longest-released texture, since releases append at the tail.
    for (FreeLink* link = m_FreeHead.next; link != &m_FreeHead; link = link->next)
    {
        TempBufferEntry* entry = static_cast<TempBufferEntry*>(link);
        if (!MatchesKey(*entry, key))
            continue;
        RenderTexture* texture = FindTexture(entry->texture);
        // Recorded before the removal, which destroys the entry this reads.
        m_InUse->textures[entry->texture] = key;
        RemoveFreeEntry(entry);

        // The last borrower may have changed the sampling settings.
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = kTexFilterBilinear;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = kTexWrapClamp;
        texture->ApplySettings();
        const bool dontCreate = (flags & kTempBufferDontCreate) != 0;
        texture->SetUsageHintPending(dontCreate);
        if (dontCreate && texture->IsCreated())
            RenderTexture::DiscardContents(texture, true, true);
        RenderTexture::CorrectVerticalTexelSize(texture, true);
        return texture;
    }
    return CreateTexture(key, flags);
}

RenderTexture* TempRenderTexturePool::CreateTexture(const TempBufferKey& key, uint32_t flags)
{
    ++m_CreatedCount;
    RenderTexture* texture =
        QUARN_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(texture);
    texture->Reset();
    texture->SetHideFlags(kTempBufferHideFlags);
    // Large enough: the fixed text and three ints of up to 11 characters take at most 46 plus the
    // terminator.
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", static_cast<int>(m_CreatedCount), key.width,
                  key.height);
    texture->SetName(name);
    texture->SetWidth(key.width);
    texture->SetHeight(key.height);
    texture->SetColorFormat(key.colorFormat);
    texture->SetDepthFormat(key.depthFormat);
    texture->SetDimension(key.dimension);
    texture->SetSRGBReadWrite(key.sRGB);
    texture->SetVRUsage(key.vrUsage);
    texture->SetAntiAliasing(key.antiAliasing);
    texture->SetDepthSurfaceExtraFlag(key.extraDepthFlag);
    texture->AwakeFromLoad(kAwakeFromLoadClone);
    if ((flags & kTempBufferDontCreate) == 0)
        texture->Create();
    m_InUse->textures[texture->GetInstanceID()] = key;
    return texture;
}

// Null is ignored. A second release of the same texture logs an error, because the first one took
// its ID out of the map.
void TempRenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const InstanceID id = texture->GetInstanceID();
    auto it = m_InUse->textures.find(id);
    if (it == m_InUse->textures.end())
    {
        LogFormat(kLogModeError, id, "Attempting to release RenderTexture that were not gotten as a temp buffer");
        return;
    }
    void* block = TempBufferBlockPool<sizeof(TempBufferEntry)>().Allocate();
    if (block == nullptr)
    {
        // No record can keep it: it cannot be handed out again.
        m_InUse->textures.erase(it);
        DeleteObject(texture);
        return;
    }
    TempBufferEntry* entry = new (block) TempBufferEntry();
    entry->releaseTick = m_Tick;
    entry->texture = id;
    // Copied before the map node holding the key is erased below.
    entry->key = it->second;
    entry->next = &m_FreeHead;
    entry->prev = m_FreeHead.prev;
    m_FreeHead.prev->next = entry;
    m_FreeHead.prev = entry;
    ++m_FreeCount;
    m_InUse->textures.erase(it);
}

// Age counts calls to this method, not time. With maxAge 1, a texture released at tick 5 survives
// the call that makes it 6 and is deleted by the one that makes it 7. A negative maxAge empties
// the free list.
void TempRenderTexturePool::PurgeUnused(int maxAge)
{
    ++m_Tick;
    FreeLink* link = m_FreeHead.next;
    while (link != &m_FreeHead)
    {
        TempBufferEntry* entry = static_cast<TempBufferEntry*>(link);
        link = link->next;
        // Unsigned subtraction stays right when the tick wraps; a wait too long for a signed age
        // turns negative and is purged too.
        const int32_t age = static_cast<int32_t>(m_Tick - entry->releaseTick);
        if (age <= maxAge && age >= 0)
            continue;
        const InstanceID id = entry->texture;
        RemoveFreeEntry(entry);
        if (RenderTexture* texture = FindTexture(id))
            DeleteObject(texture);
    }
}

// Deletes lent textures as well, so pointers still held by borrowers become invalid. Each record
// is removed before its texture is deleted, and the loops start again from the front, holding no
// iterator or link across a deletion.
void TempRenderTexturePool::DestroyAll()
{
    while (!m_InUse->textures.empty())
    {
        const InstanceID id = m_InUse->textures.begin()->first;
        m_InUse->textures.erase(m_InUse->textures.begin());
        if (RenderTexture* texture = FindTexture(id))
            DeleteObject(texture);
    }
    while (m_FreeHead.next != &m_FreeHead)
    {
        TempBufferEntry* entry = static_cast<TempBufferEntry*>(m_FreeHead.next);
        const InstanceID id = entry->texture;
        RemoveFreeEntry(entry);
        if (RenderTexture* texture = FindTexture(id))
            DeleteObject(texture);
    }
}
