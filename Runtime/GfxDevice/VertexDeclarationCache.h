#pragma once

// Vertex declarations and the cache that hands out one declaration per
// distinct channel layout.
//
// A VertexDeclaration is the device-specific input layout of a channel
// layout; each device derives its own and makes it in its cache's
// CreateVertexDeclaration. Lookups may come from the main thread and from
// job threads at once: the published map is read without a lock, so it may
// change only when no lookup can run (PublishPending and Clear, at frame end
// on the main thread with no render jobs in flight). During a frame new
// layouts go to the pending map under the mutex, and creation runs under
// that mutex, so threads asking for the same new layout get the same
// declaration.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

class VertexDeclaration
{
public:
    VertexDeclaration() {}
    virtual ~VertexDeclaration() {}

    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;
};

class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    // Frees the maps' nodes; the declarations themselves are destroyed only
    // by Clear, which derived caches call from their destructors.
    virtual ~VertexDeclarationCache();

    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The published declaration without a lock; else the pending one under
    // the mutex; else a new one, created and entered as pending under the
    // mutex. Null when creation fails (nothing is entered then).
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout);

    // Moves every pending entry into the published map (a layout already
    // published keeps its declaration) and empties the pending map. No lookup
    // may run meanwhile.
    void PublishPending();
    // PublishPending, then destroys every declaration and empties the cache.
    void Clear();

    size_t GetPublishedCount() const;
    size_t GetPendingCount() const;

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

    // The lock that guards the pending map (tests hold it to show that
    // published layouts are found without it).
    Mutex& GetPendingMutex() { return m_PendingMutex; }

private:
    struct Maps;
    Maps* m_Maps;  // the published and the pending map, nodes under label VertexData
    Mutex m_PendingMutex;
};
