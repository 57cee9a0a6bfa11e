#pragma once

// ContextRegistryGLES: what exists once per GL context. Framebuffer objects
// and vertex array objects are not shared between contexts, so each context
// the device renders with gets a ContextRecordGLES holding its render-target
// manager and its default vertex array object. The registry, owned by the
// OpenGL ES device, maps platform context handles to records, remembers the
// current record and the master record (the first context ever registered;
// the handle value 1 names it once it exists), and answers the interface
// object's questions about the current context (default framebuffer and
// default vertex array) through GLContextQueriesGLES.
//
// The render-target manager is made and asked through RenderTargetHooksGLES,
// installed by the render-target code; while none is installed a record has
// no manager and the default framebuffer is 0.
//
// Threads: the thread that owns the GL contexts (the main thread).

#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstdint>

class RenderTargetManagerGLES;
struct ContextRecordGLES;

// What the registry asks of the render-target manager of a context.
struct RenderTargetHooksGLES
{
    // A new manager for the record (made with its interface object).
    RenderTargetManagerGLES* (*create)(GLInterfaceGLES& gl, ContextRecordGLES& record);
    void (*destroy)(RenderTargetManagerGLES* manager);
    // The context's default framebuffer name.
    GLuint (*defaultFramebuffer)(RenderTargetManagerGLES* manager);
    // Queues a surface of another context for deferred deletion.
    void (*queueSurfaceDeletion)(RenderTargetManagerGLES* manager, void* surface);
    // After a context loss: drops the framebuffer cache (no GL calls) and
    // the blit program.
    void (*forgetContext)(RenderTargetManagerGLES* manager);
};
// Installs the hooks process-wide (null uninstalls); returns the previous.
const RenderTargetHooksGLES* SetRenderTargetHooksGLES(const RenderTargetHooksGLES* hooks);
const RenderTargetHooksGLES* GetRenderTargetHooksGLES();

struct ContextRecordGLES
{
    void* handle;
    GLInterfaceGLES* gl;
    RenderTargetManagerGLES* renderTargets;  // null without render-target hooks
    GLuint defaultVertexArray;               // 0 where vertex array objects are not used
};

class ContextRegistryGLES
{
public:
    // The handle that stands for the master context.
    static void* const kMasterContextHandle;

    ContextRegistryGLES();
    // Frees every record (no GL calls: the contexts may be gone).
    ~ContextRegistryGLES();
    ContextRegistryGLES(const ContextRegistryGLES&) = delete;
    ContextRegistryGLES& operator=(const ContextRegistryGLES&) = delete;

    // The context `handle` is now current on the calling thread: handle 1
    // with a registered context picks the master; another handle is looked
    // up and registered when new (the first ever becomes the master). In
    // every case the interface's state is reset for the context, with this
    // registry answering its context questions.
    ContextRecordGLES* MakeCurrent(GLInterfaceGLES& gl, void* handle);

    ContextRecordGLES* GetCurrentRecord() const { return m_Current; }
    void* GetCurrentHandle() const { return m_CurrentHandle; }
    ContextRecordGLES* GetMasterRecord() const { return m_Master; }
    void* GetMasterHandle() const { return m_MasterHandle; }
    int GetRecordCount() const;

    RenderTargetManagerGLES* GetCurrentRenderTargetManager() const;
    // 0 without a current record or without render-target hooks.
    GLuint GetCurrentDefaultFramebuffer() const;
    // Where vertex array objects are used and GL no longer knows the
    // recorded one (the context was lost), a new one is made and recorded.
    GLuint GetCurrentDefaultVertexArray();
    // Every record but the current one queues the surface for deferred
    // deletion.
    void QueueSurfaceInOtherContexts(void* surface);
    // After a context loss: every manager forgets its framebuffers and blit
    // program, each record's default vertex array is bound through the
    // cache, and there is no current record any more. Records stay.
    void ForgetAll(GLInterfaceGLES& gl);

    // The queries the interface object asks (answered from this registry).
    const GLContextQueriesGLES* GetContextQueries() const { return &m_Queries; }

private:
    struct Records;

    ContextRecordGLES* CreateRecord(GLInterfaceGLES& gl, void* handle);

    Records* m_Records;
    void* m_CurrentHandle;
    ContextRecordGLES* m_Current;
    void* m_MasterHandle;
    ContextRecordGLES* m_Master;
    GLContextQueriesGLES m_Queries;
};
