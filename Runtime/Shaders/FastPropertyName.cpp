/*
 * Interns property names: a std::map leads from text to handle and an array from own index back to
 * text, both pointing at the same heap copy of the name. Before Initialize there is no map, so
 * SetName queues the handle's address for a replay at start-up, while Resolve answers -1. The
 * start-up pair registered near the end builds the tables of the process-wide instance and
 * connects the graphics device to it. FastPropertyName's own methods forward to that instance.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <cstring>
#include <map>

namespace
{
const char kNonInitName[] = "<noninit>";
}

// The keys are heap copies made by Register and freed by Cleanup, since the map itself frees only
// its nodes.
struct PropertyNameRegistry::NameMap
{
    typedef std::map<const char*, FastPropertyName, CStringLess,
                     ShaderStlAllocator<std::pair<const char* const, FastPropertyName>>>
        Map;
    Map map;
};

// A name's position equals its own index, so built-in names must stay out; the pointers are
// borrowed from the map's keys.
struct PropertyNameRegistry::NameArray
{
    dynamic_array<const char*> names{kMemShader};
};

void PropertyNameRegistry::Initialize()
{
    // Comes before the replay below, as Register asks these tables whether a name is built in.
    CreateBuiltinShaderParamNames();
    if (m_Map == nullptr)
    {
        m_Map = QUARN_NEW(NameMap, kMemShader)();
        m_Names = QUARN_NEW(NameArray, kMemShader)();
        m_NextIndex = 0;
    }
    // With the map in place SetName goes to Register and not to the queue, so the count does not
    // grow during the loop.
    for (int i = 0; i < m_PendingCount; ++i)
    {
        const PendingRequest& request = PendingAt(i);
        SetName(request.handle, request.name);
    }
}

void PropertyNameRegistry::Cleanup()
{
    if (m_Map != nullptr)
    {
        // The keys are freed while the map still lists them; the array holds the same pointers and
        // must not free them again.
        for (auto& entry : m_Map->map)
            QUARN_FREE(kMemShader, const_cast<char*>(entry.first));
        QUARN_DELETE(m_Map, kMemShader);
        m_Map = nullptr;
    }
    QUARN_DELETE(m_Names, kMemShader);
    m_Names = nullptr;
    m_NextIndex = 0;
}

PropertyNameRegistry::PendingRequest& PropertyNameRegistry::PendingAt(int i)
{
    if (i < kPendingPropertyNameCapacity)
        return m_Pending[i];
    return m_PendingOverflow[i - kPendingPropertyNameCapacity];
}

void PropertyNameRegistry::Enqueue(FastPropertyName* handle, const char* name)
{
    // Negative while the fixed part has room. A count of 499 gives -1, the last fixed entry; 500
    // gives 0 and asks for the first block; 564 gives 64 and doubles it to 128.
    const int overflowIndex = m_PendingCount - kPendingPropertyNameCapacity;
    if (overflowIndex >= m_PendingOverflowCapacity)
    {
        // Static initialisers may ask for more names than the fixed part
        // holds: the rest goes to a block that doubles (the memory manager
        // serves requests from its first use on).
        const int32_t capacity = m_PendingOverflowCapacity == 0 ? 64 : m_PendingOverflowCapacity * 2;
        void* block = QUARN_REALLOC(kMemShader, m_PendingOverflow, sizeof(PendingRequest) * capacity);
        if (block == nullptr)
            return;
        m_PendingOverflow = static_cast<PendingRequest*>(block);
        m_PendingOverflowCapacity = capacity;
    }
    PendingRequest& request = overflowIndex < 0 ? m_Pending[m_PendingCount] : m_PendingOverflow[overflowIndex];
    request.handle = handle;
    request.name = name;
    ++m_PendingCount;
}

void PropertyNameRegistry::ReleasePendingQueue()
{
    QUARN_FREE(kMemShader, m_PendingOverflow);
    m_PendingOverflow = nullptr;
    m_PendingOverflowCapacity = 0;
    m_PendingCount = 0;
}

FastPropertyName PropertyNameRegistry::Register(const char* name)
{
    NameMap::Map::const_iterator found = m_Map->map.find(name);
    if (found != m_Map->map.end())
        return found->second;

    const size_t length = std::strlen(name);
    // The caller's text may go away, so the map key and the array entry use this copy.
    char* copy = static_cast<char*>(QUARN_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);

    FastPropertyName handle;
    int index;
    // The kind goes in the top two bits: built-in texture 3 becomes 0xC0000003. Vectors are tried
    // first, then matrices, then textures, and a built-in uses up no own index.
    if (FindBuiltinVector(name, &index))
        handle.index = static_cast<int32_t>(static_cast<uint32_t>(index) | FastPropertyName::kBuiltinVectorBits);
    else if (FindBuiltinMatrix(name, &index))
        handle.index = static_cast<int32_t>(static_cast<uint32_t>(index) | FastPropertyName::kBuiltinMatrixBits);
    else if (FindBuiltinTexture(name, &index))
        handle.index = static_cast<int32_t>(static_cast<uint32_t>(index) | FastPropertyName::kBuiltinTextureBits);
    else
    {
        handle.index = m_NextIndex++;
        dynamic_array<const char*>& names = m_Names->names;
        if (names.size() == names.capacity())
            names.reserve(names.capacity() == 0 ? 1 : names.capacity() * 2);
        names.push_back(copy);
    }
    m_Map->map.emplace(copy, handle);
    return handle;
}

void PropertyNameRegistry::SetName(FastPropertyName* handle, const char* name)
{
    if (m_Map == nullptr)
    {
        Enqueue(handle, name);
        return;
    }
    *handle = Register(name);
}

FastPropertyName PropertyNameRegistry::Resolve(const char* name)
{
    if (m_Map == nullptr)
        return FastPropertyName();
    return Register(name);
}

const char* PropertyNameRegistry::GetName(FastPropertyName handle) const
{
    if (handle.index == -1)
        return kNonInitName;
    const char* name = nullptr;
    if (handle.IsBuiltin())
    {
        const int index = handle.BuiltinIndex();
        if (handle.IsBuiltinMatrix())
            name = GetBuiltinMatrixName(index);
        else if (handle.IsBuiltinTexture())
            name = GetBuiltinTextureName(index);
        else
            name = GetBuiltinVectorName(index);
    }
    else if (m_Names != nullptr && static_cast<size_t>(handle.index) < m_Names->names.size())
        name = m_Names->names[handle.index];
    return name != nullptr ? name : kNonInitName;
}

FastPropertyName PropertyNameRegistry::FindByNameHash(uint32_t hash) const
{
    FastPropertyName result;
    if (m_Map == nullptr)
        return result;
    // Each call hashes every registered name, and a built-in is among them only once it has been
    // requested. The scan runs to the end because 28 bits let two names share a hash and the later
    // one wins.
    for (const auto& entry : m_Map->map)
    {
        if (ComputePropertyNameHash(entry.first) == hash)
            result = entry.second;
    }
    return result;
}

int PropertyNameRegistry::GetOwnNameCount() const
{
    return m_Names != nullptr ? static_cast<int>(m_Names->names.size()) : 0;
}

namespace
{
// Constant initialisation puts the object in place before dynamic initialisers run, so statics in
// other modules can queue names whatever their order.
constinit PropertyNameRegistry s_PropertyNameRegistry;

// How the graphics device's program reflection names the properties it
// finds.
int32_t PropertyNameIDForDevice(const char* name)
{
    return s_PropertyNameRegistry.Resolve(name).index;
}

void InitializePropertyNames(void*)
{
    // The device can ask for names once the function is set, so the map has to exist first;
    // cleanup goes the opposite way.
    s_PropertyNameRegistry.Initialize();
    SetShaderPropertyNameFunction(&PropertyNameIDForDevice);
}

void CleanupPropertyNames(void*)
{
    SetShaderPropertyNameFunction(nullptr);
    s_PropertyNameRegistry.Cleanup();
    DestroyBuiltinShaderParamNames();
}

[[maybe_unused]] const int s_PropertyNamesRegistered =
    RegisterRuntimeInitCleanupStatic(0, &InitializePropertyNames, &CleanupPropertyNames, 0, nullptr);
}

PropertyNameRegistry& GetPropertyNameRegistry()
{
    return s_PropertyNameRegistry;
}

void FastPropertyName::SetName(const char* name)
{
    s_PropertyNameRegistry.SetName(this, name);
}

const char* FastPropertyName::GetName() const
{
    return s_PropertyNameRegistry.GetName(*this);
}

uint32_t ComputePropertyNameHash(const char* name)
{
    // The terminator is not hashed. The CRC-32 of "123456789" is 0xCBF43926, which the mask turns
    // into 0x0BF43926.
    const uint32_t crc = CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
    return crc & 0x0FFFFFFFu;
}
