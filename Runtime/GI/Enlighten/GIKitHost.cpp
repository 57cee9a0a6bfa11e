/*
 * Gives the GI kit its allocation and message callbacks, free functions with no state of their
 * own, so installing and uninstalling only swap the pointers the kit holds.
 */
#include "Runtime/GI/Enlighten/GIKitHost.h"

#include "Kits/GI/GeoCore.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
void* AllocateForKit(size_t size, size_t alignment, const char*)
{
    return MallocLabeled(size, alignment, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void FreeForKit(void* block, const char*)
{
    // The label has to match the one the block was allocated under.
    FreeLabeled(block, kMemGI);
}

void KitMessage(Geo::MessageSeverity severity, const char* message)
{
    const int mode = severity == Geo::kMessageError ? kLogModeError
                                                    : (severity == Geo::kMessageWarning ? kLogModeWarning : kLogModeLog);
    DebugLog(message, 0, __FILE__, __LINE__, mode);
}
}  // namespace

void InstallGIKitHost()
{
    Geo::SetAllocationHook(&AllocateForKit, &FreeForKit);
    Geo::SetMessageHandler(&KitMessage);
}

void UninstallGIKitHost()
{
    Geo::SetAllocationHook(nullptr, nullptr);
    Geo::SetMessageHandler(nullptr);
}

bool IsGIKitHostInstalled()
{
    // Asks the kit itself, so this turns false once other code replaces either function.
    return Geo::GetAllocateFunction() == &AllocateForKit && Geo::GetMessageHandler() == &KitMessage;
}
