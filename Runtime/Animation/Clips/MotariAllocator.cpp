/*
 * Turns each request into one labelled memory manager call and frees under that same label.
 */
#include "Runtime/Animation/Clips/MotariAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace motari
{
namespace memory
{
void* MotariAllocator::Allocate(size_t size, size_t alignment)
{
    // Alignment 0 becomes 1, the smallest power of two.
    return MallocLabeled(size, alignment == 0 ? 1 : alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void MotariAllocator::Deallocate(void* p)
{
    if (p != nullptr)
        FreeLabeled(p, m_Label);
}
}  // namespace memory
}  // namespace motari
