// The foundation: the host's two callbacks kept for the process, and the
// kit's allocation and reporting through them.
#include "Kits/Physics3D/PxFoundation.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "Kits/Physics3D/KitPrivate.h"
#include "Kits/Physics3D/PxMath.h"
#include "Runtime/Core/Math/PortableMath.h"

namespace physx
{
namespace
{
// Keeps the host's memory and error callbacks for the whole process and routes the kit's
// allocations and reports through them. A single object, reached through s_Foundation, holds both
// callbacks and the error level; kit::Allocate, kit::Deallocate and kit::Report do nothing while
// that pointer is null. It therefore has to be created before any other kit object and released
// after them all. The math functions at the end are independent of it.
class Foundation final : public PxFoundation
{
public:
    Foundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}

    void release() override;
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    // Relaxed order is enough: worker threads may read the level while it changes, but no other
    // data is published through it.
    void setErrorLevel(PxErrorCode::Enum mask) override { m_Level.store(static_cast<PxI32>(mask), std::memory_order_relaxed); }
    PxErrorCode::Enum getErrorLevel() const override
    {
        return static_cast<PxErrorCode::Enum>(m_Level.load(std::memory_order_relaxed));
    }

private:
    // Held by reference, so the host's callback objects must outlive the foundation.
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    std::atomic<PxI32> m_Level{PxErrorCode::eMASK_ALL};
};

// The foundation's own block comes from the host too; it is the first
// allocation and the last free.
Foundation* s_Foundation = nullptr;

void Foundation::release()
{
    // The reference is copied out first because the member is gone once the destructor has run,
    // while the allocator is still needed to free the block.
    PxAllocatorCallback& allocator = m_Allocator;
    // From here on kit::Deallocate ignores its argument, so a block still held by another kit
    // object would not go back to the host.
    s_Foundation = nullptr;
    this->~Foundation();
    allocator.deallocate(this);
}
}  // namespace

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "PxCreateFoundation: version mismatch (0x%x, the kit is 0x%x)", version,
                      PX_PHYSICS_VERSION);
        // Calls the host directly, since kit::Report drops everything while no foundation exists.
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER, text, __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already; only one per process");
        return nullptr;
    }
    // Asks the callback itself, because kit::Allocate returns null until s_Foundation is set.
    void* block = allocator.allocate(sizeof(Foundation), "Foundation", __FILE__, __LINE__);
    // The low four bits of a 16-byte aligned address are zero; an address ending in hex 8 leaves 8
    // here and is refused.
    if (block == nullptr || (reinterpret_cast<uintptr_t>(block) & 15u) != 0)
    {
        if (block != nullptr)
            allocator.deallocate(block);
        errorCallback.reportError(PxErrorCode::eOUT_OF_MEMORY, "PxCreateFoundation: no 16-byte aligned memory",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    s_Foundation = new (block) Foundation(allocator, errorCallback);
    return s_Foundation;
}

PxFoundation* PxGetFoundationPtr()
{
    return s_Foundation;
}

namespace kit
{
void* Allocate(size_t size, const char* what)
{
    if (s_Foundation == nullptr)
        return nullptr;
    PxAllocatorCallback& allocator = s_Foundation->getAllocatorCallback();
    // A request for 0 bytes becomes 16, so a null result means failure and not an empty block.
    void* block = allocator.allocate(size == 0 ? 16 : size, what, __FILE__, __LINE__);
    if (block == nullptr)
    {
        KIT_REPORT(eOUT_OF_MEMORY, "%s: the allocator gave no block of %zu bytes", what, size);
        return nullptr;
    }
    if ((reinterpret_cast<uintptr_t>(block) & 15u) != 0)
    {
        // The misaligned block goes back to the host before the failure is reported, so it does
        // not leak.
        allocator.deallocate(block);
        KIT_REPORT(eOUT_OF_MEMORY, "%s: the allocator's block of %zu bytes is not 16-byte aligned", what, size);
        return nullptr;
    }
    return block;
}

void Deallocate(void* block)
{
    if (block != nullptr && s_Foundation != nullptr)
        s_Foundation->getAllocatorCallback().deallocate(block);
}

void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    if (s_Foundation == nullptr)
        return;
    // The code's bit is tested against the mask: with a mask of 20 (4 + 16), code 8 is dropped and
    // code 16 passes. eNO_ERROR has no bits and is never reported.
    if ((static_cast<PxI32>(s_Foundation->getErrorLevel()) & static_cast<PxI32>(code)) == 0)
        return;
    // A stack buffer lets an out-of-memory report work without allocating. Longer messages are cut
    // to 511 characters, and the text is valid only during the callback, so a host that keeps it
    // must copy it.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    s_Foundation->getErrorCallback().reportError(code, text, file, line);
}

void OutOfMemoryInContainer(size_t bytes)
{
    KIT_REPORT(eOUT_OF_MEMORY, "a kit array could not grow to %zu bytes", bytes);
    // Does not return, so no container carries on without the room it asked for. This happens even
    // when the error level hides the report.
    std::abort();
}

bool CheckVersion(PxU32 version, const char* what)
{
    if (version == PX_PHYSICS_VERSION)
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: version mismatch (0x%x, the kit is 0x%x)", what, version, PX_PHYSICS_VERSION);
    return false;
}
}  // namespace kit

PxReal PxSin(PxReal a)
{
    return static_cast<PxReal>(PortableSin(a));
}
PxReal PxCos(PxReal a)
{
    return static_cast<PxReal>(PortableCos(a));
}
PxReal PxAtan2(PxReal y, PxReal x)
{
    return static_cast<PxReal>(PortableAtan2(y, x));
}
PxReal PxAcos(PxReal a)
{
    // Rounding can push a cosine just past 1, such as 1.0000001, where the arc cosine is
    // undefined.
    return static_cast<PxReal>(PortableAcos(PxClamp(a, -1.0f, 1.0f)));
}

// Expects a pure rotation matrix; scale or a mirrored axis would break the relations used below.
PxQuat PxQuatFromMat33(const PxMat33& m)
{
    // The largest of the four candidates is computed first, the others from
    // it, so that no division is by a small value.
    const PxReal m00 = m(0, 0), m11 = m(1, 1), m22 = m(2, 2);
    const PxReal trace = m00 + m11 + m22;
    PxQuat q;
    if (trace >= 0.0f)
    {
        // For a rotation, trace + 1 is 4w^2, so s is 2w and r is 1 / (4w). A quarter turn about z
        // has trace 1, so s = 1.4142, w = 0.7071, r = 0.3536 and z = 2r = 0.7071.
        const PxReal s = PxSqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const PxReal r = 0.5f / s;
        q.x = (m(2, 1) - m(1, 2)) * r;
        q.y = (m(0, 2) - m(2, 0)) * r;
        q.z = (m(1, 0) - m(0, 1)) * r;
    }
    else if (m00 >= m11 && m00 >= m22)
    {
        // With a negative trace w is below 0.5, and the largest diagonal entry marks the largest
        // of x, y and z. A half turn about x, diagonal (1, -1, -1), gives s = 2, x = 1 and w = 0.
        const PxReal s = PxSqrt(m00 - m11 - m22 + 1.0f);
        q.x = s * 0.5f;
        const PxReal r = 0.5f / s;
        q.y = (m(0, 1) + m(1, 0)) * r;
        q.z = (m(2, 0) + m(0, 2)) * r;
        q.w = (m(2, 1) - m(1, 2)) * r;
    }
    else if (m11 >= m22)
    {
        // The same scheme around y: sums of mirrored entries give the other two axis components,
        // and their difference gives w.
        const PxReal s = PxSqrt(m11 - m00 - m22 + 1.0f);
        q.y = s * 0.5f;
        const PxReal r = 0.5f / s;
        q.x = (m(0, 1) + m(1, 0)) * r;
        q.z = (m(1, 2) + m(2, 1)) * r;
        q.w = (m(0, 2) - m(2, 0)) * r;
    }
    else
    {
        const PxReal s = PxSqrt(m22 - m00 - m11 + 1.0f);
        q.z = s * 0.5f;
        const PxReal r = 0.5f / s;
        q.x = (m(2, 0) + m(0, 2)) * r;
        q.y = (m(1, 2) + m(2, 1)) * r;
        q.w = (m(1, 0) - m(0, 1)) * r;
    }
    // Removes the small length error that rounding in the matrix carries into the four components.
    return q.getNormalized();
}
}  // namespace physx
