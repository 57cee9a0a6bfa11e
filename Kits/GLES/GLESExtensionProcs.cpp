/*
 * Looks up extension entry points and answers one only if the current context lists an extension
 * that provides it. GLESGetExtensionProcAddress takes the name's extensions from a fixed table,
 * tests them in turn with GLESCurrentContextHasExtension, and asks EGL for the address at the
 * first that is listed. The context's extension names are cached per thread, so that a run of
 * lookups does not query the driver for the whole list each time. Without a current context the
 * lookups and tests answer null or false.
 */
#include "Kits/GLES/GLESExtensionProcs.h"

#include "Kits/GLES/GLESContext.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each name the back end may ask for beyond the core OpenGL ES exports, with
// the extensions (blank-separated) that provide it. Desktop-only core names
// are listed with the ARB extensions that bring them to a desktop context;
// an OpenGL ES context lists none of those, so they answer null.
struct ProvidedName
{
    // Matched exactly, suffix included: glObjectLabel and glObjectLabelKHR are separate entries.
    // One listed extension out of the entry's set is enough.
    const char* name;
    const char* extensions;
};

// A name missing from this table is answered with null even if the driver has it, so a new entry
// point needs a row here first. Extension names are separated by blanks, as the parser below
// expects.
const ProvidedName kProvidedNames[] = {
    {"glBufferStorage", "GL_ARB_buffer_storage"},
    {"glBufferStorageEXT", "GL_EXT_buffer_storage"},
    {"glRenderbufferStorageMultisampleEXT", "GL_EXT_multisampled_render_to_texture"},
    {"glFramebufferTexture2DMultisampleEXT", "GL_EXT_multisampled_render_to_texture"},
    {"glRenderbufferStorageMultisampleIMG", "GL_IMG_multisampled_render_to_texture"},
    {"glFramebufferTexture2DMultisampleIMG", "GL_IMG_multisampled_render_to_texture"},
    {"glRenderbufferStorageMultisampleAPPLE", "GL_APPLE_framebuffer_multisample"},
    {"glResolveMultisampleFramebufferAPPLE", "GL_APPLE_framebuffer_multisample"},
    {"glRenderbufferStorageMultisampleNV", "GL_NV_framebuffer_multisample"},
    {"glDebugMessageControlKHR", "GL_KHR_debug"},
    {"glDebugMessageCallbackKHR", "GL_KHR_debug"},
    {"glDebugMessageInsertKHR", "GL_KHR_debug"},
    {"glObjectLabelKHR", "GL_KHR_debug"},
    {"glGetObjectLabelKHR", "GL_KHR_debug"},
    {"glPushDebugGroupKHR", "GL_KHR_debug"},
    {"glPopDebugGroupKHR", "GL_KHR_debug"},
    {"glDebugMessageControl", "GL_KHR_debug"},
    {"glDebugMessageCallback", "GL_KHR_debug"},
    {"glDebugMessageInsert", "GL_KHR_debug"},
    {"glObjectLabel", "GL_KHR_debug"},
    {"glGetObjectLabel", "GL_KHR_debug"},
    {"glPushDebugGroup", "GL_KHR_debug"},
    {"glPopDebugGroup", "GL_KHR_debug"},
    {"glDebugMessageControlARB", "GL_ARB_debug_output"},
    {"glDebugMessageCallbackARB", "GL_ARB_debug_output"},
    {"glDebugMessageInsertARB", "GL_ARB_debug_output"},
    {"glPushGroupMarkerEXT", "GL_EXT_debug_marker"},
    {"glPopGroupMarkerEXT", "GL_EXT_debug_marker"},
    {"glLabelObjectEXT", "GL_EXT_debug_label"},
    {"glGetObjectLabelEXT", "GL_EXT_debug_label"},
    {"glGenQueriesEXT", "GL_EXT_disjoint_timer_query GL_EXT_occlusion_query_boolean"},
    {"glDeleteQueriesEXT", "GL_EXT_disjoint_timer_query GL_EXT_occlusion_query_boolean"},
    {"glQueryCounterEXT", "GL_EXT_disjoint_timer_query"},
    {"glGetQueryObjectui64vEXT", "GL_EXT_disjoint_timer_query"},
    {"glQueryCounterNV", "GL_NV_timer_query"},
    {"glGetQueryObjectui64vNV", "GL_NV_timer_query"},
    {"glQueryCounter", "GL_ARB_timer_query"},
    {"glGetQueryObjectui64v", "GL_ARB_timer_query"},
    {"glTexImage3DOES", "GL_OES_texture_3D"},
    {"glTexSubImage3DOES", "GL_OES_texture_3D"},
    {"glBindVertexArrayOES", "GL_OES_vertex_array_object"},
    {"glDeleteVertexArraysOES", "GL_OES_vertex_array_object"},
    {"glGenVertexArraysOES", "GL_OES_vertex_array_object"},
    {"glDrawBuffersEXT", "GL_EXT_draw_buffers"},
    {"glDrawBuffersNV", "GL_NV_draw_buffers"},
    {"glReadBufferNV", "GL_NV_read_buffer"},
    {"glBlitFramebufferNV", "GL_NV_framebuffer_blit"},
    {"glDiscardFramebufferEXT", "GL_EXT_discard_framebuffer"},
    {"glMapBufferRangeEXT", "GL_EXT_map_buffer_range"},
    {"glFlushMappedBufferRangeEXT", "GL_EXT_map_buffer_range"},
    {"glMapBufferOES", "GL_OES_mapbuffer"},
    {"glUnmapBufferOES", "GL_OES_mapbuffer"},
    {"glGetProgramBinaryOES", "GL_OES_get_program_binary"},
    {"glProgramBinaryOES", "GL_OES_get_program_binary"},
    {"glCopyImageSubDataOES", "GL_OES_copy_image"},
    {"glCopyImageSubDataEXT", "GL_EXT_copy_image"},
    {"glPatchParameteriOES", "GL_OES_tessellation_shader"},
    {"glPatchParameteriEXT", "GL_EXT_tessellation_shader"},
    {"glDrawElementsBaseVertexOES", "GL_OES_draw_elements_base_vertex"},
    {"glDrawElementsInstancedBaseVertexOES", "GL_OES_draw_elements_base_vertex"},
    {"glDrawElementsBaseVertexEXT", "GL_EXT_draw_elements_base_vertex"},
    {"glDrawElementsInstancedBaseVertexEXT", "GL_EXT_draw_elements_base_vertex"},
    {"glTexPageCommitmentARB", "GL_ARB_sparse_texture"},
    {"glTexPageCommitmentEXT", "GL_EXT_sparse_texture"},
    {"glTexStorage2DEXT", "GL_EXT_texture_storage"},
    {"glTexStorage3DEXT", "GL_EXT_texture_storage"},
    {"glBlendBarrierKHR", "GL_KHR_blend_equation_advanced"},
    {"glBlendBarrierNV", "GL_NV_blend_equation_advanced"},
    {"glClearBufferData", "GL_ARB_clear_buffer_object"},
    {"glClearBufferSubData", "GL_ARB_clear_buffer_object"},
};
}

// Searches the table from the top and returns its string literal, which the caller must not free.
// Null means that the name is null or has no row, and needs no context to find out.
const char* GLESGetProvidingExtensions(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ProvidedName& entry : kProvidedNames)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.extensions;
    }
    return nullptr;
}

namespace
{
// The extension names of the context current on this thread, asked once:
// each glGetStringi of the driver may walk its whole table, and the back
// end asks for dozens of names while it loads its entry points. Asked again
// for another context or when the count changes.
struct ListedExtensions
{
    // The context that names was read from; null until the first fill, which no current context
    // equals.
    GLESContextHandle context = nullptr;
    std::vector<std::string> names;
};
// A context is current per thread, so each thread keeps its own list and no lock is needed.
thread_local ListedExtensions t_Listed;
}  // namespace

bool GLESCurrentContextHasExtension(const char* extension)
{
    const GLESContextHandle context = GLESGetCurrentContext();
    // GL queries need a current context, so this has to come before the count is asked.
    if (extension == nullptr || context == nullptr)
        return false;
    // Every context the kit makes is OpenGL ES 3, which lists extensions one
    // by one.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // The count is asked on every call and the names just when it or the context differs. A
    // negative count is taken as 0 to avoid turning into a huge size.
    if (t_Listed.context != context || t_Listed.names.size() != static_cast<size_t>(count > 0 ? count : 0))
    {
        t_Listed.names.clear();
        for (GLint i = 0; i < count; ++i)
        {
            const GLubyte* listed = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            // A null answer is stored as an empty string, not skipped: with one name fewer than
            // count, the size test above would refill the list on every call.
            t_Listed.names.emplace_back(listed != nullptr ? reinterpret_cast<const char*>(listed) : "");
        }
        t_Listed.context = context;
    }
    // Empty strings may stand in the list for null answers, so an empty question would otherwise
    // match one of them.
    if (extension[0] == '\0')
        return false;
    for (const std::string& listed : t_Listed.names)
    {
        // Whole names are compared, so GL_OES_draw_elements_base does not match a listed
        // GL_OES_draw_elements_base_vertex, as a substring search would.
        if (listed == extension)
            return true;
    }
    return false;
}

void* GLESGetExtensionProcAddress(const char* name)
{
    const char* extensions = GLESGetProvidingExtensions(name);
    if (extensions == nullptr || GLESGetCurrentContext() == nullptr)
        return nullptr;
    // Holds one name at a time, cut from the table's string, because the test needs it
    // null-terminated. Names of up to 95 characters fit; a longer one is passed over, not
    // shortened.
    char extension[96];
    const char* at = extensions;
    while (*at != '\0')
    {
        const char* end = std::strchr(at, ' ');
        // For glGenQueriesEXT the first pass finds a blank after 27 characters and tests
        // GL_EXT_disjoint_timer_query. The second finds no blank and takes the remaining 30,
        // GL_EXT_occlusion_query_boolean.
        const size_t length = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
        if (length < sizeof(extension))
        {
            std::memcpy(extension, at, length);
            extension[length] = '\0';
            // The list is consulted first because eglGetProcAddress may return a non-null stub for
            // a function that the context does not support.
            if (GLESCurrentContextHasExtension(extension))
                return reinterpret_cast<void*>(eglGetProcAddress(name));
        }
        at += length;
        // Steps over the separator to the next name. After the last name this stands on the
        // terminator, which ends the outer loop.
        while (*at == ' ')
            ++at;
    }
    return nullptr;
}
