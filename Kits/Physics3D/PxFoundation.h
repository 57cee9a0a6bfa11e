#pragma once

// The 3D physics kit: our own small rigid-body kit under the names the engine
// calls (namespace physx). This header holds what every other one needs: the
// scalar and flag types, the error codes, the two host callbacks (memory and
// errors) and the foundation that keeps them for the process.
//
// The kit asks its host for everything: every block it allocates comes from
// the allocator callback (and must be 16-byte aligned; a misaligned or null
// block is reported as eOUT_OF_MEMORY and the operation that needed it
// fails), and every problem it finds goes to the error callback with one of
// the codes below, filtered by the foundation's error level. Nothing is
// allocated and nothing is reported before the foundation exists.
//
// Threads: the callbacks are called from whatever thread does the kit's work
// (the caller's, and the workers of the CPU dispatcher during a simulation
// step); they must be thread-safe.

#include <cstddef>
#include <cstdint>

namespace physx
{
typedef float PxReal;
typedef double PxF64;
typedef int8_t PxI8;
typedef uint8_t PxU8;
typedef int16_t PxI16;
typedef uint16_t PxU16;
typedef int32_t PxI32;
typedef uint32_t PxU32;
typedef int64_t PxI64;
typedef uint64_t PxU64;

// The version the kit answers to; the creation functions refuse any other.
#define PX_PHYSICS_VERSION ((3u << 24) + (3u << 16) + (4u << 8))

// The largest finite float: the kit's "never" for distances, forces and limits.
#define PX_MAX_F32 3.4028235e38f
#define PX_MAX_REAL PX_MAX_F32
#define PX_MAX_U32 0xFFFFFFFFu

// A set of bits of the enumeration E kept in S.
template<class E, class S>
class PxFlags
{
public:
    PxFlags() : m_Bits(0) {}
    PxFlags(E e) : m_Bits(static_cast<S>(e)) {}
    explicit PxFlags(S bits) : m_Bits(bits) {}

    bool isSet(E e) const { return (m_Bits & static_cast<S>(e)) == static_cast<S>(e); }
    PxFlags& set(E e)
    {
        m_Bits = static_cast<S>(m_Bits | static_cast<S>(e));
        return *this;
    }
    PxFlags& clear(E e)
    {
        m_Bits = static_cast<S>(m_Bits & ~static_cast<S>(e));
        return *this;
    }
    PxFlags operator|(PxFlags o) const { return PxFlags(static_cast<S>(m_Bits | o.m_Bits)); }
    PxFlags operator|(E e) const { return PxFlags(static_cast<S>(m_Bits | static_cast<S>(e))); }
    PxFlags operator&(PxFlags o) const { return PxFlags(static_cast<S>(m_Bits & o.m_Bits)); }
    PxFlags operator&(E e) const { return PxFlags(static_cast<S>(m_Bits & static_cast<S>(e))); }
    PxFlags operator^(PxFlags o) const { return PxFlags(static_cast<S>(m_Bits ^ o.m_Bits)); }
    PxFlags operator~() const { return PxFlags(static_cast<S>(~m_Bits)); }
    PxFlags& operator|=(PxFlags o)
    {
        m_Bits = static_cast<S>(m_Bits | o.m_Bits);
        return *this;
    }
    PxFlags& operator&=(PxFlags o)
    {
        m_Bits = static_cast<S>(m_Bits & o.m_Bits);
        return *this;
    }
    bool operator==(PxFlags o) const { return m_Bits == o.m_Bits; }
    bool operator!=(PxFlags o) const { return m_Bits != o.m_Bits; }
    explicit operator bool() const { return m_Bits != 0; }
    explicit operator S() const { return m_Bits; }
    S bits() const { return m_Bits; }

private:
    S m_Bits;
};

struct PxErrorCode
{
    enum Enum
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
        eMASK_ALL = -1
    };
};

// Memory for the kit. allocate answers a block of at least `size` bytes,
// 16-byte aligned, or null; the name, file and line say what it is for.
class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

// Where the kit's reports go: a code, a one-line message, and the kit's own
// source file and line.
class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

// One per process: created first, released last, after every other kit
// object has been released.
class PxFoundation
{
public:
    virtual void release() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    // Codes whose bits are in the mask are reported; others are dropped.
    // The level at creation is eMASK_ALL.
    virtual void setErrorLevel(PxErrorCode::Enum mask = PxErrorCode::eMASK_ALL) = 0;
    virtual PxErrorCode::Enum getErrorLevel() const = 0;

protected:
    virtual ~PxFoundation() {}
};

// Null for another version or when a foundation exists already (that
// second attempt is reported to the existing foundation's error callback).
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// The process's foundation, or null.
PxFoundation* PxGetFoundationPtr();
}  // namespace physx
