#include "Runtime/Player/Services/AsyncOperation.h"

#include "Runtime/Core/BaseClasses/Object.h"

AsyncOperation::AsyncOperation()
    : m_CompletionCallback(nullptr), m_CleanupCallback(nullptr), m_UserData(nullptr), m_TargetInstanceID(0)
{
}

AsyncOperation::~AsyncOperation()
{
}

int AsyncOperation::GetPriority()
{
    return 0;
}

void AsyncOperation::SetPriority(int)
{
}

bool AsyncOperation::GetAllowSceneActivation()
{
    return true;
}

void AsyncOperation::SetAllowSceneActivation(bool)
{
}

void AsyncOperation::Release()
{
    ReleaseAndDelete();
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* target, void* userData,
                                           CleanupCallback cleanup)
{
    m_CompletionCallback = callback;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
    m_TargetInstanceID = target != nullptr ? target->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCompletionCallbacks()
{
    if (m_CompletionCallback == nullptr)
        return;
    // Cleared first: a callback that completes the operation again (or
    // releases a wrapper that does) must not run the callbacks twice.
    CompletionCallback callback = m_CompletionCallback;
    m_CompletionCallback = nullptr;
    // Only a live target: one destroyed or unloaded meanwhile is not brought
    // back for the callback.
    Object* target = m_TargetInstanceID != kInstanceIDNone ? Object::IDToPointer(m_TargetInstanceID) : nullptr;
    if (target != nullptr)
        callback(target, m_UserData);
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    m_CompletionCallback = nullptr;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}
