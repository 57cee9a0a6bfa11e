/*
 * Turns script handles into node pointers, raising a managed exception for a handle that cannot be
 * used. The checks run in a fixed order, version 0, then null record, then stale version, and the
 * record is read only after the first two have passed.
 */
#include "Runtime/Animation/Director/PlayableHandles.h"

#include <cstdarg>

#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"

namespace
{
[[noreturn]] void RaisePlayableNullReference(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNullReferenceExceptionV(format, arguments);
}

// The acquire load pairs with the release increment in the node's destructor.
inline int32_t ReadVersion(const HandleNode* node)
{
    return __atomic_load_n(&node->version, __ATOMIC_ACQUIRE);
}
}  // namespace

Playable* ValidateHandle(const PlayableHandle& handle)
{
    // Tested before the null record, so a handle with both fields zero is reported as never
    // created, not as null.
    if (handle.version == 0)
        RaiseInvalidOperationException(
            "This playable is invalid. To create a valid playable, please use the Create method for your playable type");
    if (handle.node == nullptr)
        RaisePlayableNullReference(
            "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.");
    // A handle holding version 10 fails here once its node's destructor has raised the record to
    // 11.
    if (ReadVersion(handle.node) != handle.version || handle.node->node == nullptr)
        RaiseInvalidOperationException("This playable is invalid. It may have been deleted.");
    return handle.node->node;
}

Playable* ValidateArgumentHandle(const PlayableHandle& handle, bool allowNull)
{
    if (handle.version == 0)
        RaiseArgumentException(
            "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
    // allowNull excuses a null record only; version 0 has already raised.
    if (handle.node == nullptr)
    {
        if (allowNull)
            return nullptr;
        RaiseArgumentNullException(
            "The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them.");
    }
    if (ReadVersion(handle.node) != handle.version || handle.node->node == nullptr)
        RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    return handle.node->node;
}

bool IsValidHandle(const PlayableHandle& handle)
{
    // The null test must come first, as ReadVersion dereferences the record.
    return handle.node != nullptr && handle.version != 0 && ReadVersion(handle.node) == handle.version &&
           handle.node->node != nullptr;
}

PlayableHandle NullPlayableHandle()
{
    // The nonzero version carries this handle past the version 0 test, so it is reported as null,
    // or accepted where allowNull is set.
    return PlayableHandle{nullptr, kNewHandleVersion};
}
