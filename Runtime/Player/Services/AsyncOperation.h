// AsyncOperation: the handle of an engine operation that completes over
// several frames (scene and asset loads, bundle loads, web requests) and that
// scripts can watch or wait on. It is reference-counted because the loading
// thread, the engine and the script wrapper may each hold it; the creator's
// reference is the first one.
//
// Operations are made with plain new: the last Release runs the deleting
// destructor.
//
// The completion callback fires at most once, on the main thread. Its target
// object is kept as an instance ID so that a target destroyed before
// completion is noticed (the completion callback is then skipped, the
// clean-up callback still runs).
#pragma once

#include <cstdint>

#include "Runtime/Core/Threads/ThreadSharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject
{
public:
    typedef void (*CompletionCallback)(Object* target, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    AsyncOperation();
    ~AsyncOperation() override;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    // The base has no priority: 0 whatever was set.
    virtual int GetPriority();
    virtual void SetPriority(int priority);
    // The base always allows activation.
    virtual bool GetAllowSceneActivation();
    virtual void SetAllowSceneActivation(bool allow);
    // Drops one reference; the last one deletes the operation.
    virtual void Release();

    // target may be null (instance ID 0).
    void SetCompletionCallback(CompletionCallback callback, Object* target, void* userData,
                               CleanupCallback cleanup);
    // Main thread, when the operation completes. A second call does nothing.
    void InvokeCompletionCallbacks();
    // For operations that will never complete: only the clean-up callback
    // runs.
    void CancelCompletionCallback();

    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

private:
    CompletionCallback m_CompletionCallback;
    CleanupCallback m_CleanupCallback;
    void* m_UserData;
    int32_t m_TargetInstanceID;
};
