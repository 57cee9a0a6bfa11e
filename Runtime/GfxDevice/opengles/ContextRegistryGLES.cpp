/*
 * Keeps one record per GL context handle, holding that context's default vertex array and render
 * target manager, and tracks which record is current. MakeCurrent finds or creates the record,
 * then installs callbacks through which the GL interface asks for the current defaults. Render
 * target work goes through a table of hooks shared by all registries, and it is skipped where the
 * table or the needed entry is null. The first context registered becomes the master, which can
 * also be reached through a reserved handle.
 */
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

#include <functional>
#include <map>

namespace
{
// Held by pointer and not freed here, so the table must stay alive while it is installed.
const RenderTargetHooksGLES* s_RenderTargetHooks = nullptr;

// Map nodes come from the graphics-device label.
template <class T>
struct ContextNodeAllocator
{
    typedef T value_type;

    ContextNodeAllocator() = default;
    // std::map rebinds the allocator from its pair type to its own node type, which needs this
    // conversion.
    template <class U>
    ContextNodeAllocator(const ContextNodeAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(
            MallocLabeled(count * sizeof(T), alignof(T), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) { FreeLabeled(p, kMemGfxDevice); }

    template <class U>
    bool operator==(const ContextNodeAllocator<U>&) const
    {
        // The allocator has no state, so memory taken through one instance can be freed through
        // another.
        return true;
    }
    template <class U>
    bool operator!=(const ContextNodeAllocator<U>&) const
    {
        return false;
    }
};

// A plain function with a user pointer, as the query table needs; user is the registry that filled
// in m_Queries.
GLuint QueryDefaultFramebuffer(void* user)
{
    return static_cast<ContextRegistryGLES*>(user)->GetCurrentDefaultFramebuffer();
}

GLuint QueryDefaultVertexArray(void* user)
{
    return static_cast<ContextRegistryGLES*>(user)->GetCurrentDefaultVertexArray();
}
}

const RenderTargetHooksGLES* SetRenderTargetHooksGLES(const RenderTargetHooksGLES* hooks)
{
    // Returning the old table lets a caller install its own for a while and put the previous one
    // back.
    const RenderTargetHooksGLES* previous = s_RenderTargetHooks;
    s_RenderTargetHooks = hooks;
    return previous;
}

const RenderTargetHooksGLES* GetRenderTargetHooksGLES()
{
    return s_RenderTargetHooks;
}

// A marker compared by value and not dereferenced; MakeCurrent turns it into the real master
// handle once a master exists.
void* const ContextRegistryGLES::kMasterContextHandle = reinterpret_cast<void*>(uintptr_t(1));

// Handles are compared as addresses.
struct ContextRegistryGLES::Records
{
    std::map<void*, ContextRecordGLES*, std::less<void*>,
             ContextNodeAllocator<std::pair<void* const, ContextRecordGLES*>>>
        map;
};

// m_Queries stores this, and MakeCurrent passes its address to the interface, so the registry must
// stay at one address and outlive the interface's use of it.
ContextRegistryGLES::ContextRegistryGLES()
    : m_Records(QUARN_NEW(Records, kMemGfxDevice)())
    , m_CurrentHandle(nullptr)
    , m_Current(nullptr)
    , m_MasterHandle(nullptr)
    , m_Master(nullptr)
    , m_Queries{&QueryDefaultFramebuffer, &QueryDefaultVertexArray, this}
{
}

ContextRegistryGLES::~ContextRegistryGLES()
{
    for (auto& entry : m_Records->map)
    {
        ContextRecordGLES* record = entry.second;
        // The manager goes first, while the record that its create hook received still exists.
        if (record->renderTargets != nullptr && s_RenderTargetHooks != nullptr && s_RenderTargetHooks->destroy != nullptr)
            s_RenderTargetHooks->destroy(record->renderTargets);
        QUARN_DELETE(record, kMemGfxDevice);
    }
    QUARN_DELETE(m_Records, kMemGfxDevice);
}

int ContextRegistryGLES::GetRecordCount() const
{
    return static_cast<int>(m_Records->map.size());
}

ContextRecordGLES* ContextRegistryGLES::CreateRecord(GLInterfaceGLES& gl, void* handle)
{
    ContextRecordGLES* record = QUARN_NEW(ContextRecordGLES, kMemGfxDevice)();
    record->handle = handle;
    // The record keeps a pointer to the interface, which GetCurrentDefaultVertexArray uses later,
    // so the interface must live at least as long.
    record->gl = &gl;
    record->renderTargets = nullptr;
    record->defaultVertexArray = 0;
    if (gl.GetCaps().gles.useVertexArrayObjects)
    {
        // A generated name becomes a vertex array object only when first
        // bound (until then glIsVertexArray answers false), so bind it now;
        // the state reset that follows binds it again.
        record->defaultVertexArray = gl.GenVertexArray();
        gl.gl.glBindVertexArray(record->defaultVertexArray);
    }
    // Comes last, so the hook sees a record whose handle, interface and vertex array are already
    // filled in.
    if (s_RenderTargetHooks != nullptr && s_RenderTargetHooks->create != nullptr)
        record->renderTargets = s_RenderTargetHooks->create(gl, *record);
    return record;
}

ContextRecordGLES* ContextRegistryGLES::MakeCurrent(GLInterfaceGLES& gl, void* handle)
{
    if (handle == kMasterContextHandle && m_Master != nullptr)
    {
        // Takes the real handle, not the marker, so that comparisons with map keys, as in
        // QueueSurfaceInOtherContexts, recognise the master as current.
        m_CurrentHandle = m_MasterHandle;
        m_Current = m_Master;
    }
    else if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        // Null can itself be a handle. It equals the initial m_CurrentHandle, so the test of
        // m_Current in the condition above is what lets a first call with null get here and create
        // its record.
        auto found = m_Records->map.find(handle);
        ContextRecordGLES* record;
        if (found != m_Records->map.end())
            record = found->second;
        else
        {
            // Must be read before emplace, after which the map is no longer empty and no master
            // would be chosen.
            const bool first = m_Records->map.empty();
            record = CreateRecord(gl, handle);
            m_Records->map.emplace(handle, record);
            if (first)
            {
                m_MasterHandle = handle;
                m_Master = record;
            }
        }
        m_CurrentHandle = handle;
        m_Current = record;
    }
    // Runs even when the context was already current. m_Current is set by now, so a query made
    // during the reset is answered from the right record.
    gl.SetContextQueries(&m_Queries);
    gl.ResetState();
    return m_Current;
}

RenderTargetManagerGLES* ContextRegistryGLES::GetCurrentRenderTargetManager() const
{
    return m_Current != nullptr ? m_Current->renderTargets : nullptr;
}

GLuint ContextRegistryGLES::GetCurrentDefaultFramebuffer() const
{
    // Without a manager or hook the answer is 0, the name GL uses for the default framebuffer.
    if (m_Current == nullptr || m_Current->renderTargets == nullptr || s_RenderTargetHooks == nullptr ||
        s_RenderTargetHooks->defaultFramebuffer == nullptr)
        return 0;
    return s_RenderTargetHooks->defaultFramebuffer(m_Current->renderTargets);
}

GLuint ContextRegistryGLES::GetCurrentDefaultVertexArray()
{
    if (m_Current == nullptr)
        return 0;
    GLInterfaceGLES& gl = *m_Current->gl;
    // Checks that the stored name is still a vertex array in the context and replaces it if not,
    // so a name that has gone stale is not handed out. Without vertex array support the stored 0
    // is returned.
    if (gl.GetCaps().gles.useVertexArrayObjects && !gl.IsVertexArray(m_Current->defaultVertexArray))
    {
        m_Current->defaultVertexArray = gl.GenVertexArray();
        gl.gl.glBindVertexArray(m_Current->defaultVertexArray);
    }
    return m_Current->defaultVertexArray;
}

void ContextRegistryGLES::QueueSurfaceInOtherContexts(void* surface)
{
    if (s_RenderTargetHooks == nullptr || s_RenderTargetHooks->queueSurfaceDeletion == nullptr)
        return;
    for (auto& entry : m_Records->map)
    {
        // The current context is left out. With A current among A, B and C, the surface is queued
        // for B and C; when no context is current, m_CurrentHandle is null and records with any
        // other handle receive it.
        if (entry.first != m_CurrentHandle && entry.second->renderTargets != nullptr)
            s_RenderTargetHooks->queueSurfaceDeletion(entry.second->renderTargets, surface);
    }
}

void ContextRegistryGLES::ForgetAll(GLInterfaceGLES& gl)
{
    // Records and the choice of master survive; the managers are told to forget their context but
    // are not destroyed.
    for (auto& entry : m_Records->map)
    {
        ContextRecordGLES* record = entry.second;
        if (record->renderTargets != nullptr && s_RenderTargetHooks != nullptr &&
            s_RenderTargetHooks->forgetContext != nullptr)
            s_RenderTargetHooks->forgetContext(record->renderTargets);
        if (gl.GetCaps().gles.useVertexArrayObjects)
            gl.BindVertexArray(record->defaultVertexArray);
    }
    // Clearing both makes the next MakeCurrent select a record afresh, and until then the default
    // queries answer 0.
    m_CurrentHandle = nullptr;
    m_Current = nullptr;
}
