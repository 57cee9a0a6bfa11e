/*
 * This code ties a managed culling group object to its native group: the object stores the native
 * pointer, and the group stores a weak handle back. Events travel from native to managed through
 * the services object, once it is installed. Destruction travels the other way, and both paths
 * clear the object's pointer before releasing the group, so a repeated call finds nothing to
 * destroy.
 */
#include "Runtime/ScriptingAPI/CullingGroupBindings.h"

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
class ManagedCullingGroupServices : public CullingGroupScriptingServices
{
public:
    void SendEvents(uint32_t managedHandle, const CullingGroupEventRecord* records, int32_t count) override
    {
        ManagedMethod* method = GetCoreManagedClasses().cullingGroupSendEvents;
        // Handle 0 means the group has no managed object, and a weak handle gives null once its
        // object is collected; either way the events are dropped.
        ManagedObject* target = managedHandle != 0 ? mr::GCHandleGetTarget(managedHandle) : nullptr;
        if (method == nullptr || target == nullptr)
            return;
        ScriptingInvocation invocation(method);
        invocation.arguments.AddObject(target);
        // Only the address is passed, so the records must stay valid until Invoke returns.
        invocation.arguments.AddIntPtr(const_cast<CullingGroupEventRecord*>(records));
        invocation.arguments.AddInt(count);
        invocation.Invoke(nullptr);
    }
    void ReleaseHandle(uint32_t handle) override { mr::GCHandleFree(handle); }
};

ManagedCullingGroupServices s_CullingGroupScriptingServices;

// Takes a void pointer so that it can also serve as the callback for PostNativeRelease.
void DestroyCullingGroupRecord(void* group)
{
    QUARN_DELETE(static_cast<CullingGroup*>(group), kMemCulling);
}
}  // namespace

void CullingGroupBindingDispose(ManagedObject* self)
{
    if (self == nullptr)
        return;
    CullingGroup* group = static_cast<CullingGroup*>(ManagedObjectGetNative(self));
    if (group == nullptr)
        return;
    ManagedObjectSetNative(self, nullptr);
    DestroyCullingGroupRecord(group);
}

void CullingGroupBindingFinalizerFailure(ManagedObject* self)
{
    LogFormat(kLogModeError, 0, "%s",
              "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
              "likely result in a crash.");
    if (self == nullptr)
        return;
    CullingGroup* group = static_cast<CullingGroup*>(ManagedObjectGetNative(self));
    if (group == nullptr)
        return;
    ManagedObjectSetNative(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
        DestroyCullingGroupRecord(group);
    else
        mr::PostNativeRelease(&DestroyCullingGroupRecord, group);
}

CullingGroup* CreateManagedCullingGroup(ManagedObject* managed)
{
    // A weak handle lets the object be collected while the group exists; a strong one would keep
    // its finalizer from running.
    const uint32_t handle = managed != nullptr ? mr::GCHandleNewWeak(managed) : 0;
    CullingGroup* group = QUARN_NEW(CullingGroup, kMemCulling)(handle);
    if (managed != nullptr)
        ManagedObjectSetNative(managed, group);
    return group;
}

void InstallCullingGroupScripting()
{
    SetCullingGroupScriptingServices(&s_CullingGroupScriptingServices);
}

void UninstallCullingGroupScripting()
{
    // Services installed by somebody else are left in place.
    if (GetCullingGroupScriptingServices() == &s_CullingGroupScriptingServices)
        SetCullingGroupScriptingServices(nullptr);
}
