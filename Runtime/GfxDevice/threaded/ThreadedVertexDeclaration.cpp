/*
 * Hands out one reference-counted cache of client declarations and turns such a declaration into
 * the real device's on demand. Acquire and release move the count and the shared pointer together,
 * while ResolveVertexDeclaration works on the declaration alone and stores the answer in it.
 */
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Set with the first client's reference, cleared with the last.
ThreadedVertexDeclarationCache* s_SharedCache = nullptr;
}  // namespace

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Called here because the DestroyVertexDeclaration override can no longer be dispatched to
    // once the base destructor runs.
    Clear();
}

bool ThreadedVertexDeclarationCache::Release()
{
    // The decrement returns the new count, so exactly one caller sees 0 and deletes; no member may
    // be touched after that.
    if (__atomic_sub_fetch(&m_References, 1, __ATOMIC_SEQ_CST) != 0)
        return false;
    QUARN_DELETE(this, kMemGfxDevice);
    return true;
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return QUARN_NEW_ALIGNED(ThreadedVertexDeclaration, kMemGfxThread, 16)(layout);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    QUARN_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache()
{
    // A new cache starts at one reference, so the creating branch adds none.
    if (s_SharedCache == nullptr)
        s_SharedCache = QUARN_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)();
    else
        s_SharedCache->AddReference();
    return *s_SharedCache;
}

void ReleaseThreadedVertexDeclarationCache()
{
    if (s_SharedCache != nullptr && s_SharedCache->Release())
        s_SharedCache = nullptr;
}

ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache()
{
    return s_SharedCache;
}

VertexDeclaration* ResolveVertexDeclaration(VertexDeclaration* declaration, GfxDevice& realDevice)
{
    if (declaration == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* threaded = static_cast<ThreadedVertexDeclaration*>(declaration);
    // A null answer from the device is not remembered: the next call asks again.
    if (threaded->GetReal() == nullptr)
        threaded->SetReal(realDevice.LookupVertexLayout(threaded->GetLayout()));
    return threaded->GetReal();
}
