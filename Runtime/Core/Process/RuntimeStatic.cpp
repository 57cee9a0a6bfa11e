/*
 * Keeps bounded copies of the area and object names, and allocates and frees the object's memory
 * under the same m_Label.
 */
#include "Runtime/Core/Process/RuntimeStatic.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
void CopyName(char (&destination)[RuntimeStaticBase::kNameLength], const char* source)
{
    if (source == nullptr)
        source = "";
    strncpy(destination, source, RuntimeStaticBase::kNameLength - 1);
    // strncpy writes no terminator when the source reaches the limit, so a name that was cut off
    // needs this one.
    destination[RuntimeStaticBase::kNameLength - 1] = '\0';
}
}

void RuntimeStaticBase::CopyNames(const char* areaName, const char* objectName)
{
    CopyName(m_AreaName, areaName);
    CopyName(m_ObjectName, objectName);
}

void* RuntimeStaticBase::AllocateObjectMemory(size_t size) const
{
    return MallocLabeled(size, (size_t)m_Alignment, m_Label);
}

void RuntimeStaticBase::FreeObjectMemory(void* memory) const
{
    FreeLabeled(memory, m_Label);
}
