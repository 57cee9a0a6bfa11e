/*
 * Loads the OpenGL entry points of one context into the slots of a GLInterfaceGLES object and
 * answers questions about that context, such as its extensions, driver strings and object labels.
 * Initialise drives the setup: it records the context, stores the level, fills the slots through
 * the given resolver, runs the installed detection hooks and fills the translation tables.
 * Extension lookups read the stored level and call slots that are already loaded, so that order
 * matters. The current interface and the detection hooks are shared pointers that are merely
 * borrowed, while the translation object belongs to its interface.
 */
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include "Kits/GLES/GLESContext.h"
#include "Kits/GLES/GLESExtensionProcs.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <type_traits>

// Turns the core list into strings. LoadEntryPoints expands the same list, so the names and the
// loaded slots stay in step when an entry is added.
#define QUARN_GLES_NAME_OF_SLOT(result, name, parameters, arguments) #name,
const char* const kGLCoreEntryPointNames[] = {QUARN_GLES_CORE_ENTRY_POINTS(QUARN_GLES_NAME_OF_SLOT)};
#undef QUARN_GLES_NAME_OF_SLOT
const int kGLCoreEntryPointCount = static_cast<int>(sizeof(kGLCoreEntryPointNames) / sizeof(kGLCoreEntryPointNames[0]));

namespace
{
// Borrowed pointer; the destructor resets it when the object it points to dies.
GLInterfaceGLES* s_CurrentInterface = nullptr;
std::atomic<uint64_t> s_InterfaceSerials{0};

uint64_t NextInterfaceSerial()
{
    // fetch_add returns the old value, so the first serial is 1 and 0 can stand for no interface.
    // Relaxed order is enough because the numbers need only be distinct; they publish no other
    // data.
    return s_InterfaceSerials.fetch_add(1, std::memory_order_relaxed) + 1;
}
// Null means no hooks: Initialise then keeps the requested level and skips the format probe.
const GLCapabilityDetectionGLES* s_CapabilityDetection = nullptr;

// The handle is opened on the first call and kept for the life of the process, so addresses found
// through it stay usable.
void* OpenOwnSymbols()
{
    // The program's own global namespace: the GLES library it links exports
    // every core entry point there.
    static void* const s_Handle = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
    return s_Handle;
}

// Stores a looked-up address into a typed slot.
template <typename Slot>
void Store(Slot& slot, void* address)
{
    slot = reinterpret_cast<Slot>(address);
}

// Looks the name up only while the slot is empty; a null answer leaves it.
template <typename Slot>
void FillIfEmpty(Slot& slot, const char* name, GLResolveFunctionGLES resolve)
{
    // The first name that resolves wins, so for calls on one slot the order of the calls is the
    // order of preference.
    if (slot != nullptr)
        return;
    if (void* address = resolve(name))
        Store(slot, address);
}

// Whether `word` occurs in `text` as a whole blank-separated word, at any of
// its occurrences.
bool ContainsWholeWord(const char* text, const char* word)
{
    const size_t length = std::strlen(word);
    // strstr finds an empty word at every position, even at the terminator, from where at + 1
    // would step past the end of the text.
    if (length == 0)
        return false;
    // A hit inside a longer name must not end the search. Looking for "GL_EXT_sparse_texture" in
    // "GL_EXT_sparse_texture2 GL_EXT_sparse_texture", the hit at 0 fails because at[21] is '2';
    // the search goes on and accepts the hit at 23.
    for (const char* at = std::strstr(text, word); at != nullptr; at = std::strstr(at + 1, word))
    {
        // The test for the start of the text comes first, so at[-1] is not read before the buffer.
        const bool startsWord = at == text || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
}

// An exported symbol takes precedence over the kit's answer. The kit is asked when there is no
// handle or no such symbol, and its result is passed on even when null.
void* ResolveGLEntryPointGLES(const char* name)
{
    if (void* handle = OpenOwnSymbols())
    {
        if (void* address = dlsym(handle, name))
            return address;
    }
    return GLESGetExtensionProcAddress(name);
}

// Returns the former hooks so that a caller can put them back. Only the pointer is stored, so the
// structure must outlive its use by Initialise.
const GLCapabilityDetectionGLES* SetGLCapabilityDetectionGLES(const GLCapabilityDetectionGLES* detection)
{
    const GLCapabilityDetectionGLES* previous = s_CapabilityDetection;
    s_CapabilityDetection = detection;
    return previous;
}

const GLCapabilityDetectionGLES* GetGLCapabilityDetectionGLES()
{
    return s_CapabilityDetection;
}

GLInterfaceGLES* GetCurrentGLInterfaceGLES()
{
    return s_CurrentInterface;
}

// Changes only the pointer and makes no GL context current. Null is accepted, and the former
// interface is returned for restoring.
GLInterfaceGLES* SetCurrentGLInterfaceGLES(GLInterfaceGLES* gl)
{
    GLInterfaceGLES* previous = s_CurrentInterface;
    s_CurrentInterface = gl;
    return previous;
}

// Records the context and thread of the caller, but loads no entry points and fills no translation
// table; Initialise must run before GL is called through this object. Until then m_Caps refers to
// the global capabilities.
GLInterfaceGLES::GLInterfaceGLES()
    : m_Caps(&GetGraphicsCapabilities())
    , m_Translation(QUARN_NEW(EnumTranslationGLES, kMemGfxDevice)())
    , m_Serial(NextInterfaceSerial())
    , m_Program(0)
    , m_ProgramUsesPatches(0)
    , m_Framebuffers{}
    , m_Buffers{}
    , m_UniformBuffers{}
    , m_TransformFeedbackBuffers{}
    , m_StorageBuffers{}
    , m_AtomicCounterBuffers{}
    , m_VertexArray(0)
    , m_Attributes{}
    , m_DefaultVertexArray(0)
    , m_EnabledAttributes(0)
    , m_CullMode(0)
    , m_PatchVertices(0)
    , m_StencilState(nullptr)
    , m_StencilReference(0)
    , m_CapabilityMask(0)
    , m_Wireframe(0)
    , m_ActiveTextureUnit(0)
    , m_TextureUnits{}
    , m_ContextHandle(GLESGetCurrentContext())
    , m_OwnerThread(Thread::GetCurrentThreadID())
    , m_CacheValid(false)
    , m_DeviceDirtyBits(nullptr)
    , m_ContextQueries(nullptr)
{
}

// Makes no GL calls. The current pointer is cleared only if it names this object, so destroying
// one interface leaves another one current.
GLInterfaceGLES::~GLInterfaceGLES()
{
    QUARN_DELETE(m_Translation, kMemGfxDevice);
    if (s_CurrentInterface == this)
        s_CurrentInterface = nullptr;
}

int GLInterfaceGLES::GetContextLevel() const
{
    return m_Caps->gles.contextLevel;
}

// Needs the target context current on the calling thread and a non-null resolver. inOutLevel
// brings in the requested level and returns the one detection settled on.
void GLInterfaceGLES::Initialise(GfxDeviceCaps& caps, int& inOutLevel, GLResolveFunctionGLES resolve)
{
    // 1. The context this object now serves.
    m_ContextHandle = GLESGetCurrentContext();
    m_OwnerThread = Thread::GetCurrentThreadID();
    // Forces a fresh extension list even if the new context has the same handle and entry point as
    // the last one.
    m_ExtensionsListed = false;
    SetCurrentGLInterfaceGLES(this);
    // 2. The requested level.
    m_Caps = &caps;
    // Must precede LoadEntryPoints: its HasExtension calls read this level to choose between
    // glGetString and glGetStringi.
    caps.gles.contextLevel = inOutLevel;
    caps.deviceLevel = inOutLevel;
    // 3. Entry points.
    LoadEntryPoints(inOutLevel, resolve);
    // 4. Capabilities, possibly at a lower level.
    if (s_CapabilityDetection != nullptr && s_CapabilityDetection->detect != nullptr)
    {
        s_CapabilityDetection->detect(*this, caps, inOutLevel);
        // Detection may have changed the level, so both copies follow before the tables are filled
        // from it. The entry points stay as loaded for the requested level.
        caps.gles.contextLevel = inOutLevel;
        caps.deviceLevel = inOutLevel;
    }
    // 5. Translation tables.
    m_Translation->Fill(caps, inOutLevel);
    // 6. Render-texture formats.
    if (s_CapabilityDetection != nullptr && s_CapabilityDetection->probeRenderTextureFormats != nullptr)
        s_CapabilityDetection->probeRenderTextureFormats(*this, caps);
}

void GLInterfaceGLES::LoadEntryPoints(int level, GLResolveFunctionGLES resolve)
{
    // 1. The core names, whatever comes back.
#define QUARN_GLES_LOAD_SLOT(result, name, parameters, arguments) Store(gl.name, resolve(#name));
    // Stores unconditionally, null included, and the extra slots are cleared next. A repeated
    // Initialise therefore keeps no pointer from an earlier context, and the fallbacks below see
    // truly empty slots.
    QUARN_GLES_CORE_ENTRY_POINTS(QUARN_GLES_LOAD_SLOT)
#undef QUARN_GLES_LOAD_SLOT
#define QUARN_GLES_CLEAR_SLOT(result, name, parameters, arguments) gl.name = nullptr;
    QUARN_GLES_EXTRA_ENTRY_POINTS(QUARN_GLES_CLEAR_SLOT)
#undef QUARN_GLES_CLEAR_SLOT

    // 2. Alternative names, in this order.
    // Step 1.
    FillIfEmpty(gl.glBufferStorage, "glBufferStorage", resolve);
    FillIfEmpty(gl.glBufferStorage, "glBufferStorageEXT", resolve);
    // Step 2: the EXT form replaces even a filled slot. The kit answers it
    // only where the extension is listed, so no loader stub replaces a
    // working core entry point.
    if (void* address = resolve("glRenderbufferStorageMultisampleEXT"))
        Store(gl.glRenderbufferStorageMultisample, address);
    // Step 3.
    FillIfEmpty(gl.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT", resolve);
    // The IMG, APPLE and NV forms have slots of their own, so they are not fallbacks for one
    // another and several may be filled at once.
    FillIfEmpty(gl.glRenderbufferStorageMultisampleIMG, "glRenderbufferStorageMultisampleIMG", resolve);
    FillIfEmpty(gl.glFramebufferTexture2DMultisampleIMG, "glFramebufferTexture2DMultisampleIMG", resolve);
    FillIfEmpty(gl.glRenderbufferStorageMultisampleAPPLE, "glRenderbufferStorageMultisampleAPPLE", resolve);
    FillIfEmpty(gl.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE", resolve);
    FillIfEmpty(gl.glRenderbufferStorageMultisampleNV, "glRenderbufferStorageMultisampleNV", resolve);
    // Steps 4 and 5: the debug entry points.
    if (level >= 1 && level <= 4)
    {
        // The two level ranges do not overlap. Level 5 is in neither, so there only the ARB names
        // below can fill debug slots that are still empty.
        FillIfEmpty(gl.glDebugMessageControl, "glDebugMessageControlKHR", resolve);
        FillIfEmpty(gl.glDebugMessageCallback, "glDebugMessageCallbackKHR", resolve);
        FillIfEmpty(gl.glDebugMessageInsert, "glDebugMessageInsertKHR", resolve);
        FillIfEmpty(gl.glObjectLabel, "glObjectLabelKHR", resolve);
        FillIfEmpty(gl.glGetObjectLabel, "glGetObjectLabelKHR", resolve);
        FillIfEmpty(gl.glPushDebugGroup, "glPushDebugGroupKHR", resolve);
        FillIfEmpty(gl.glPopDebugGroup, "glPopDebugGroupKHR", resolve);
    }
    if (level >= 6 && level <= 13)
    {
        FillIfEmpty(gl.glDebugMessageControl, "glDebugMessageControl", resolve);
        FillIfEmpty(gl.glDebugMessageCallback, "glDebugMessageCallback", resolve);
        FillIfEmpty(gl.glDebugMessageInsert, "glDebugMessageInsert", resolve);
        FillIfEmpty(gl.glObjectLabel, "glObjectLabel", resolve);
        FillIfEmpty(gl.glGetObjectLabel, "glGetObjectLabel", resolve);
        FillIfEmpty(gl.glPushDebugGroup, "glPushDebugGroup", resolve);
        FillIfEmpty(gl.glPopDebugGroup, "glPopDebugGroup", resolve);
    }
    // Step 6.
    FillIfEmpty(gl.glDebugMessageControl, "glDebugMessageControlARB", resolve);
    // GL_ARB_debug_output covers messages only, so the label and group slots have no ARB fallback.
    FillIfEmpty(gl.glDebugMessageCallback, "glDebugMessageCallbackARB", resolve);
    FillIfEmpty(gl.glDebugMessageInsert, "glDebugMessageInsertARB", resolve);
    // Step 7.
    FillIfEmpty(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT", resolve);
    FillIfEmpty(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT", resolve);
    // LabelObject and GetObjectLabel call these two EXT slots, not the glObjectLabel and
    // glGetObjectLabel slots filled above.
    FillIfEmpty(gl.glLabelObjectEXT, "glLabelObjectEXT", resolve);
    FillIfEmpty(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT", resolve);
    // Step 8: timer queries.
    FillIfEmpty(gl.glGenQueries, "glGenQueriesEXT", resolve);
    FillIfEmpty(gl.glDeleteQueries, "glDeleteQueriesEXT", resolve);
    FillIfEmpty(gl.glQueryCounter, "glQueryCounterEXT", resolve);
    FillIfEmpty(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", resolve);
    FillIfEmpty(gl.glGenQueries, "glGenQueriesEXT", resolve);
    FillIfEmpty(gl.glDeleteQueries, "glDeleteQueriesEXT", resolve);
    // The NV names count only where the earlier lookups left the slot null.
    FillIfEmpty(gl.glQueryCounter, "glQueryCounterNV", resolve);
    FillIfEmpty(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV", resolve);

    // Steps 9-23: only where the extension is listed (none with
    // "no-extensions").
    if (HasExtension("GL_OES_texture_3D"))
    {
        // HasExtension itself calls glGetString or glGetStringi, so these steps can work only
        // after those slots were loaded.
        FillIfEmpty(gl.glTexImage3D, "glTexImage3DOES", resolve);
        FillIfEmpty(gl.glTexSubImage3D, "glTexSubImage3DOES", resolve);
    }
    if (HasExtension("GL_OES_vertex_array_object"))
    {
        FillIfEmpty(gl.glBindVertexArray, "glBindVertexArrayOES", resolve);
        FillIfEmpty(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES", resolve);
        FillIfEmpty(gl.glGenVertexArrays, "glGenVertexArraysOES", resolve);
    }
    // With both extensions listed, only the EXT name is tried, even if it resolves to null. The
    // other else-if pairs below follow the same rule, with the first extension preferred.
    if (HasExtension("GL_EXT_draw_buffers"))
        FillIfEmpty(gl.glDrawBuffers, "glDrawBuffersEXT", resolve);
    else if (HasExtension("GL_NV_draw_buffers"))
        FillIfEmpty(gl.glDrawBuffers, "glDrawBuffersNV", resolve);
    if (HasExtension("GL_NV_read_buffer"))
        FillIfEmpty(gl.glReadBuffer, "glReadBufferNV", resolve);
    if (HasExtension("GL_NV_framebuffer_blit"))
        FillIfEmpty(gl.glBlitFramebuffer, "glBlitFramebufferNV", resolve);
    // glDiscardFramebufferEXT takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can sit in that slot.
    if (HasExtension("GL_EXT_discard_framebuffer"))
        FillIfEmpty(gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT", resolve);
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        FillIfEmpty(gl.glMapBufferRange, "glMapBufferRangeEXT", resolve);
        FillIfEmpty(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", resolve);
        // A range mapped through glMapBufferRange is released with glUnmapBuffer, so this branch
        // must supply it too and not rely on the mapbuffer extension below.
        FillIfEmpty(gl.glUnmapBuffer, "glUnmapBufferOES", resolve);
        FillIfEmpty(gl.glUnmapBuffer, "glUnmapBufferEXT", resolve);
    }
    // The extension is registered as "GL_OES_mapbuffer"; the spelling
    // "GL_OES_map_buffer" is accepted too.
    if (HasExtension("GL_OES_mapbuffer") || HasExtension("GL_OES_map_buffer"))
    {
        FillIfEmpty(gl.glMapBuffer, "glMapBufferOES", resolve);
        FillIfEmpty(gl.glUnmapBuffer, "glUnmapBufferOES", resolve);
    }
    if (HasExtension("GL_OES_get_program_binary"))
    {
        FillIfEmpty(gl.glGetProgramBinary, "glGetProgramBinaryOES", resolve);
        FillIfEmpty(gl.glProgramBinary, "glProgramBinaryOES", resolve);
    }
    if (HasExtension("GL_OES_copy_image"))
        FillIfEmpty(gl.glCopyImageSubData, "glCopyImageSubDataOES", resolve);
    else if (HasExtension("GL_EXT_copy_image"))
        FillIfEmpty(gl.glCopyImageSubData, "glCopyImageSubDataEXT", resolve);
    if (HasExtension("GL_OES_tessellation_shader"))
    {
        FillIfEmpty(gl.glPatchParameteri, "glPatchParameteriOES", resolve);
        FillIfEmpty(gl.glPatchParameterfv, "glPatchParameterfvOES", resolve);
    }
    else if (HasExtension("GL_EXT_tessellation_shader"))
    {
        FillIfEmpty(gl.glPatchParameteri, "glPatchParameteriEXT", resolve);
        FillIfEmpty(gl.glPatchParameterfv, "glPatchParameterfvEXT", resolve);
    }
    if (HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        FillIfEmpty(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", resolve);
        FillIfEmpty(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", resolve);
    }
    else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
    {
        FillIfEmpty(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", resolve);
        FillIfEmpty(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", resolve);
    }
    if (HasExtension("GL_ARB_sparse_texture"))
        FillIfEmpty(gl.glTexPageCommitment, "glTexPageCommitmentARB", resolve);
    else if (HasExtension("GL_EXT_sparse_texture"))
        FillIfEmpty(gl.glTexPageCommitment, "glTexPageCommitmentEXT", resolve);
    if (HasExtension("GL_EXT_texture_storage"))
    {
        FillIfEmpty(gl.glTexStorage2D, "glTexStorage2DEXT", resolve);
        FillIfEmpty(gl.glTexStorage3D, "glTexStorage3DEXT", resolve);
    }
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        FillIfEmpty(gl.glBlendBarrier, "glBlendBarrierKHR", resolve);
    else if (HasExtension("GL_NV_blend_equation_advanced"))
        FillIfEmpty(gl.glBlendBarrier, "glBlendBarrierNV", resolve);
}

// Needs the context current, since even a cached answer asks GL for the extension count. A null
// name gives false, and the "no-extensions" argument makes every extension look absent.
bool GLInterfaceGLES::HasExtension(const char* name) const
{
    if (name == nullptr || HasCommandLineArgument("no-extensions"))
        return false;
    if (GetContextLevel() == 1)
    {
        if (gl.glGetString == nullptr)
            return false;
        // At level 1 the names arrive as one blank-separated string, which is searched anew on
        // each call and not cached.
        const GLubyte* text = gl.glGetString(GL_EXTENSIONS);
        return text != nullptr && ContainsWholeWord(reinterpret_cast<const char*>(text), name);
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return false;
    // Stays 0 if the query fails, which then gives an empty list.
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    const void* entryPoint = reinterpret_cast<const void*>(gl.glGetStringi);
    // The list is reused only for the same context, entry point and count; with 120 names stored,
    // a count of 121 rebuilds it. A negative count is taken as 0, because a plain cast to size_t
    // would give a huge number that matches no list.
    if (!m_ExtensionsListed || m_ListedExtensionsContext != m_ContextHandle ||
        m_ListedExtensionsEntryPoint != entryPoint ||
        m_ListedExtensions.size() != static_cast<size_t>(count > 0 ? count : 0))
    {
        m_ListedExtensions.clear();
        for (GLint i = 0; i < count; ++i)
        {
            const GLubyte* listed = gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            // A null answer still takes a place as an empty string. Skipping it would leave the
            // list shorter than count and cause a rebuild on every call.
            m_ListedExtensions.emplace_back(listed != nullptr ? reinterpret_cast<const char*>(listed) : "");
        }
        m_ListedExtensionsContext = m_ContextHandle;
        m_ListedExtensionsEntryPoint = entryPoint;
        m_ExtensionsListed = true;
    }
    // Without this test an empty name would match the empty placeholders stored above.
    if (name[0] == '\0')
        return false;
    for (const std::string& listed : m_ListedExtensions)
    {
        if (listed == name)
            return true;
    }
    return false;
}

// Reads from GL directly, so neither the cached list nor "no-extensions" affects the result. Level
// 1 returns the driver's string unchanged; other levels put a blank before each name, so A and B
// give " A B".
std::string GLInterfaceGLES::GetExtensionString() const
{
    std::string result;
    if (GetContextLevel() == 1)
    {
        result = GetString(3);
        return result;
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return result;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* listed = gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        result += ' ';
        if (listed != nullptr)
            result += reinterpret_cast<const char*>(listed);
    }
    return result;
}

// The result is not null: a missing entry point or a null answer gives "". Other text belongs to
// the driver and must not be freed.
const char* GLInterfaceGLES::GetString(int which) const
{
    if (gl.glGetString == nullptr)
        return "";
    // GL_VENDOR is 0x1F00 and the next values follow on: 1 gives the renderer, 2 the version and
    // 3, or 0x1F03, GL_EXTENSIONS.
    const GLubyte* text = gl.glGetString(static_cast<GLenum>(GL_VENDOR + which));
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Kind 0 submits the pending commands without waiting, kind 1 blocks until they are complete, and
// other values do nothing. The slots are called unchecked, so they must be loaded.
void GLInterfaceGLES::FlushOrFinish(int kind)
{
    if (kind == 0)
        gl.glFlush();
    else if (kind == 1)
        gl.glFinish();
}

void GLInterfaceGLES::LabelObject(int objectKind, GLuint name, const char* label)
{
    if (!m_Caps->gles.hasDebugLabel || gl.glLabelObjectEXT == nullptr)
        return;
    // In GL_EXT_debug_label a length of 0 means that the label is null-terminated.
    gl.glLabelObjectEXT(m_Translation->GetLabelNamespace(objectKind), name, 0, label);
}

std::string GLInterfaceGLES::GetObjectLabel(int objectKind, GLuint name)
{
    std::string label;
    if (!m_Caps->gles.hasDebugLabel || gl.glGetObjectLabelEXT == nullptr)
        return label;
    const GLenum space = m_Translation->GetLabelNamespace(objectKind);
    GLsizei length = 0;
    // With a null buffer this call only asks for the length. If it fails, length stays 0 and the
    // result is empty.
    gl.glGetObjectLabelEXT(space, name, 0, &length, nullptr);
    if (length <= 0)
        return label;
    // One more byte for the terminator GL writes. A label of 5 characters gets a buffer of 6, and
    // the final resize cuts it back to the 5 written.
    label.resize(static_cast<size_t>(length) + 1);
    GLsizei written = 0;
    gl.glGetObjectLabelEXT(space, name, length + 1, &written, label.data());
    // A count outside 1 to length yields an empty label, so a failed second call does not return a
    // string of zero bytes.
    label.resize(written > 0 && written <= length ? static_cast<size_t>(written) : 0);
    return label;
}
