#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"

#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleRequestOperation.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

namespace
{
AsyncOperation& RequireOperation(ManagedObject* self)
{
    return *static_cast<AsyncOperation*>(RequireNativeHandle(self));
}
}  // namespace

Bool AsyncOperationGetIsDone(ManagedObject* self)
{
    return BoolResult(RequireOperation(self).IsDone());
}

float AsyncOperationGetProgress(ManagedObject* self)
{
    return RequireOperation(self).GetProgress();
}

int32_t AsyncOperationGetPriority(ManagedObject* self)
{
    return RequireOperation(self).GetPriority();
}

void AsyncOperationSetPriority(ManagedObject* self, int32_t priority)
{
    AsyncOperation& operation = RequireOperation(self);
    if (priority < 0)
    {
        DebugLog("Priority can't be set to negative value", 0, "", 0, kLogModeError, 0);
        priority = 0;
    }
    operation.SetPriority(priority);
}

Bool AsyncOperationGetAllowSceneActivation(ManagedObject* self)
{
    return BoolResult(RequireOperation(self).GetAllowSceneActivation());
}

void AsyncOperationSetAllowSceneActivation(ManagedObject* self, Bool allow)
{
    RequireOperation(self).SetAllowSceneActivation(BoolArgument(allow));
}

ManagedObject* WrapAsyncOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    ManagedClass* klass = GetCoreManagedClasses().asyncOperation;
    ManagedObject* wrapper = klass != nullptr ? ManagedObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    ManagedObjectSetNative(wrapper, operation);
    return wrapper;
}

// --- AssetBundleCreateRequest ---

ManagedObject* AssetBundleCreateRequestGetAssetBundle(ManagedObject* self)
{
    AssetBundleLoadFromAsyncOperation& operation = static_cast<AssetBundleLoadFromAsyncOperation&>(RequireOperation(self));
    // Waits by integrating on this thread; an operation nothing will finish
    // (not queued) does not hold the caller forever.
    while (!operation.IsDone())
    {
        PreloadManager* manager = GetPreloadManagerPtr();
        if (manager == nullptr || !manager->HasPendingOperations())
            break;
        manager->Update();
    }
    const InstanceID bundleID = operation.GetAssetBundleInstanceID();
    return ObjectResult(bundleID != kInstanceIDNone ? DereferenceInstanceID(bundleID) : nullptr);
}

int32_t AssetBundleCreateRequestGetCompatibilityChecks(ManagedObject* self)
{
    return static_cast<AssetBundleLoadFromAsyncOperation&>(RequireOperation(self)).GetCompatibilityChecks();
}

void AssetBundleCreateRequestSetCompatibilityChecks(ManagedObject* self, int32_t checks)
{
    static_cast<AssetBundleLoadFromAsyncOperation&>(RequireOperation(self)).SetCompatibilityChecks(checks);
}

// --- AssetBundleRequest ---

ManagedObject* AssetBundleRequestGetAsset(ManagedObject* self)
{
    return ObjectResult(static_cast<AssetBundleRequestOperation&>(RequireOperation(self)).GetAsset());
}

ManagedArray* AssetBundleRequestGetAllAssets(ManagedObject* self)
{
    std::vector<Object*> objects;
    static_cast<AssetBundleRequestOperation&>(RequireOperation(self)).GetAllAssets(objects);
    ManagedArray* array = ManagedArrayNew(GetCoreManagedClasses().object, static_cast<int32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        ManagedArraySetReference(array, static_cast<int32_t>(i), ObjectResult(objects[i]));
    return array;
}
