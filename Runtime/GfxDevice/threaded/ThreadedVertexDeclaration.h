#pragma once

// Vertex declarations of the threaded device. The client answers
// LookupVertexLayout from a ThreadedVertexDeclarationCache whose entries are
// ThreadedVertexDeclarations: each keeps the channel layout it stands for
// and, once a command needed it, the real device's declaration. Draw
// commands carry the ThreadedVertexDeclaration; whichever thread owns the
// real device resolves it at its first use (ResolveVertexDeclaration).
//
// One cache exists per process, shared by every client from the first to the
// last (AcquireThreadedVertexDeclarationCache and its release). Lookups come
// from the threads that build draws, under the base cache's rules; the
// client publishes new entries at each frame end.

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstdint>

class GfxDevice;

class ThreadedVertexDeclaration final : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelLayout& layout) : m_Layout(layout) {}
    // Nothing to release: the real declaration belongs to the real device's
    // cache.
    ~ThreadedVertexDeclaration() override {}

    const VertexChannelLayout& GetLayout() const { return m_Layout; }
    VertexDeclaration* GetReal() const { return m_Real; }
    void SetReal(VertexDeclaration* real) { m_Real = real; }

private:
    VertexDeclaration* m_Real = nullptr;
    VertexChannelLayout m_Layout;
};

class ThreadedVertexDeclarationCache final : public VertexDeclarationCache
{
public:
    ThreadedVertexDeclarationCache() {}
    // Destroys every declaration it made, pending ones included.
    ~ThreadedVertexDeclarationCache() override;

    void AddReference() { __atomic_fetch_add(&m_References, 1, __ATOMIC_SEQ_CST); }
    // One reference less; at the last, destroys the cache (label GfxDevice)
    // and answers true.
    bool Release();
    int32_t GetReferenceCount() const { return __atomic_load_n(&m_References, __ATOMIC_ACQUIRE); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    int32_t m_References = 1;
};

// The shared cache, made with one reference when none exists, else with one
// reference more. Main thread (client construction).
ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache();
// Gives a client's reference back; the last one destroys the cache and
// clears the shared pointer.
void ReleaseThreadedVertexDeclarationCache();
// The shared cache, or null while no client exists.
ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache();

// The real declaration of a client declaration, asked of the real device's
// LookupVertexLayout at its first use and kept. Null stays null. Called only
// by the thread that owns the real device.
VertexDeclaration* ResolveVertexDeclaration(VertexDeclaration* declaration, GfxDevice& realDevice);
