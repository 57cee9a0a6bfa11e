// A heap for hunting memory overwrites: every block gets its own mapping and
// ends right before a guard page, so a write past the end faults at the
// offending instruction. Selected for every label with the "debugallocator"
// command-line option. Mappings are placed at steadily increasing addresses so
// that freed address ranges are not reused soon and stale pointers fault too.
#pragma once

#include "Runtime/Core/Memory/AllocationAddressTable.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>

class DebugAllocator : public BaseAllocator
{
public:
    enum ProtectionMode
    {
        kProtectNone = 0,
        kProtectReadOnly = 1,     // guard page readable, writes fault
        kProtectInaccessible = 2, // guard page neither readable nor writable
    };

    static constexpr uint32_t kMagic = 0xD09F00D;

    explicit DebugAllocator(const char* name, int protectionMode = kProtectInaccessible);
    ~DebugAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Owns(const void* p) const override;
    size_t BlockSize(const void* p) const override;

    int GetProtectionMode() const { return m_ProtectionMode; }
    void SetProtectionMode(int mode) { m_ProtectionMode = mode; }
    int GetPageSize() const { return m_PageSize; }

private:
    uintptr_t InitialHint() const;

    struct Header
    {
        uint64_t size;
        uint16_t offset; // from the mapping start to the block
        uint16_t slack;  // mapping size minus requested size
        uint32_t magic;
    };
    static_assert(sizeof(Header) == 16, "the header is the 16 bytes below each block");

    int m_PageSize;
    int m_ProtectionMode;
    mutable Mutex m_Mutex;
    std::atomic<uintptr_t> m_AddressHint;
    AllocationAddressTable m_Table;
};
