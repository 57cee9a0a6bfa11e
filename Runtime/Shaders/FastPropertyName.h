#pragma once

// Shader property names. Every shader property, uniform, constant buffer and
// texture slot is addressed by a FastPropertyName: a 32-bit handle obtained
// once from the name text and compared as an integer afterwards.
//
// Handle encoding (the top two bits give the kind):
//   -1                      unset; its name is "<noninit>"
//   00 + index              one of the registry's own names, numbered 0, 1,
//                           2, ... in order of first registration
//   01 + index (0x40000000) built-in vector parameter of the graphics device
//   10 + index (0x80000000) built-in matrix parameter
//   11 + index (0xC0000000) built-in texture
// The built-in indices are those of BuiltinShaderParams.h. Built-in names
// are entered in the registry's map (so a second request is a map hit) but
// never in its array of own names. Names are case-sensitive.
//
// Rendering modules keep handles in statics filled at static-initialisation
// time, before the engine has started: a request made while the registry
// does not exist is queued (the handle and the name text must stay valid
// until start-up; in practice both are static) and resolved, in queue order,
// at every PropertyNameRegistry::Initialize. The registry takes no lock:
// names are set during static initialisation and afterwards on the main
// thread; other threads only read handles.

#include <cstdint>

struct FastPropertyName
{
    enum : uint32_t
    {
        kBuiltinVectorBits = 0x40000000u,
        kBuiltinMatrixBits = 0x80000000u,
        kBuiltinTextureBits = 0xC0000000u,
        kKindMask = 0xC0000000u,
        kIndexMask = 0x3FFFFFFFu,
    };

    int32_t index;

    constexpr FastPropertyName() : index(-1) {}
    constexpr explicit FastPropertyName(int32_t handle) : index(handle) {}
    // Sets the handle of the name. Before start-up the request is queued with
    // this object's address: only objects of static storage duration may be
    // made this way then.
    explicit FastPropertyName(const char* name) : index(-1) { SetName(name); }

    // Fills the handle for a name (queued while the registry does not exist;
    // the handle is then left as it is).
    void SetName(const char* name);
    // The name text of the handle; never null ("<noninit>" for an unset or
    // unknown handle).
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    // Not -1 and, taken as unsigned, at least 0x40000000.
    bool IsBuiltin() const { return index != -1 && static_cast<uint32_t>(index) >= kBuiltinVectorBits; }
    bool IsBuiltinVector() const { return (static_cast<uint32_t>(index) & kKindMask) == kBuiltinVectorBits; }
    bool IsBuiltinMatrix() const { return (static_cast<uint32_t>(index) & kKindMask) == kBuiltinMatrixBits; }
    bool IsBuiltinTexture() const { return index != -1 && (static_cast<uint32_t>(index) & kKindMask) == kBuiltinTextureBits; }
    // The table index of a built-in handle.
    int32_t BuiltinIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(index) & kIndexMask); }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
};
static_assert(sizeof(FastPropertyName) == 4, "property names are one 32-bit word");

// The registry that turns names into handles and back. One process-wide
// instance (GetPropertyNameRegistry) serves FastPropertyName; it is usable
// from the first static initialiser on (its constructor is constexpr and
// allocates nothing). Other instances serve tests; their owner calls Cleanup
// and ReleasePendingQueue.
class PropertyNameRegistry
{
public:
    // Requests queued before start-up that fit without allocating; the queue
    // grows past this by doubling.
    enum { kPendingPropertyNameCapacity = 500 };

    constexpr PropertyNameRegistry()
        : m_Map(nullptr), m_Names(nullptr), m_NextIndex(0), m_PendingCount(0), m_Pending{},
          m_PendingOverflow(nullptr), m_PendingOverflowCapacity(0)
    {
    }

    PropertyNameRegistry(const PropertyNameRegistry&) = delete;
    PropertyNameRegistry& operator=(const PropertyNameRegistry&) = delete;

    // Builds the built-in name tables when they do not exist yet, creates the
    // empty map and name array (own indices start again at 0) and resolves
    // every queued request in queue order. The queue is kept: the next
    // Initialize resolves it again.
    void Initialize();
    // Frees the name copies, the map and the name array. The built-in tables
    // stay (the process-wide start-up pair frees them).
    void Cleanup();
    bool IsInitialized() const { return m_Map != nullptr; }

    // FastPropertyName::SetName on this registry.
    void SetName(FastPropertyName* handle, const char* name);
    // The handle of a name, registering it; -1 while the registry does not
    // exist (nothing is queued). For handles that live in movable storage.
    FastPropertyName Resolve(const char* name);
    // FastPropertyName::GetName on this registry: the name of an own index or
    // of a built-in of its table; "<noninit>" for -1, an own index not yet
    // issued and a built-in index beyond its table.
    const char* GetName(FastPropertyName handle) const;

    // The handle of a registered name whose ComputePropertyNameHash equals
    // `hash` (the last one in byte-wise name order when several do); -1 when
    // none does or the registry does not exist.
    FastPropertyName FindByNameHash(uint32_t hash) const;

    // Own names issued since Initialize.
    int GetOwnNameCount() const;
    // Requests queued before start-up (never reset).
    int GetPendingCount() const { return m_PendingCount; }
    // Frees the queue's storage beyond the fixed part and empties the queue.
    void ReleasePendingQueue();

private:
    struct PendingRequest
    {
        FastPropertyName* handle;
        const char* name;
    };
    struct NameMap;
    struct NameArray;

    void Enqueue(FastPropertyName* handle, const char* name);
    PendingRequest& PendingAt(int i);
    FastPropertyName Register(const char* name);

    NameMap* m_Map;
    NameArray* m_Names;
    int32_t m_NextIndex;
    int32_t m_PendingCount;
    PendingRequest m_Pending[kPendingPropertyNameCapacity];
    PendingRequest* m_PendingOverflow;
    int32_t m_PendingOverflowCapacity;
};

PropertyNameRegistry& GetPropertyNameRegistry();

// The standard CRC-32 of the text's bytes masked to its low 28 bits (the
// empty text gives 0). Animation bindings find a property by it.
uint32_t ComputePropertyNameHash(const char* name);
