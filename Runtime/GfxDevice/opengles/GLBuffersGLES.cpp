// Buffer objects of GLInterfaceGLES: creation, respecification, sub-data,
// mapping and clearing. Each binds the buffer with the state cache's bind
// rule (one common target unless buffers keep their own) and makes its call
// on the GL target that rule answers.

#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstring>

// The new name is bound before glBufferData because that call works on whatever is bound to the
// target. The buffer stays bound on return. With null data GL allocates the storage and leaves its
// contents undefined.
GLuint GLInterfaceGLES::CreateBuffer(int targetIndex, int64_t size, const void* data, GLenum usageHint)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    const GLenum target = BindBuffer(targetIndex, buffer);
    gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usageHint);
    return buffer;
}

// glBufferData replaces the whole storage, so size, contents and usage hint are all new afterwards
// and nothing of the old data survives. The buffer name stays the same, so holders of it need no
// update.
void GLInterfaceGLES::RespecifyBuffer(GLuint buffer, int targetIndex, int64_t size, const void* data, GLenum usageHint)
{
    const GLenum target = BindBuffer(targetIndex, buffer);
    gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usageHint);
}

// Writes into the existing storage and cannot grow it: GL rejects a range that runs past the size
// given at creation or at the last respecification.
void GLInterfaceGLES::BufferSubData(GLuint buffer, int targetIndex, int64_t offset, int64_t size, const void* data)
{
    const GLenum target = BindBuffer(targetIndex, buffer);
    gl.glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
}

// The pointer is null when GL refuses the mapping. A mapping obtained here has to be ended with
// UnmapBuffer on the same buffer.
void* GLInterfaceGLES::MapBufferRange(GLuint buffer, int targetIndex, int64_t offset, int64_t length, GLbitfield access)
{
    const GLenum target = BindBuffer(targetIndex, buffer);
    return gl.glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access);
}

void GLInterfaceGLES::UnmapBuffer(GLuint buffer, int targetIndex)
{
    // Binds again because other buffers may have taken the target since the mapping was made; GL
    // unmaps the buffer that is bound now.
    const GLenum target = BindBuffer(targetIndex, buffer);
    gl.glUnmapBuffer(target);
}

// GL counts the offset from the start of the mapped range, not of the buffer. With bytes 256 to
// 511 mapped, offset 0 flushes from byte 256. The mapping must have been made with
// GL_MAP_FLUSH_EXPLICIT_BIT.
void GLInterfaceGLES::FlushMappedBufferRange(GLuint buffer, int targetIndex, int64_t offset, int64_t length)
{
    const GLenum target = BindBuffer(targetIndex, buffer);
    gl.glFlushMappedBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length));
}

// GL repeats the one zero word over the whole storage. There is no fallback here as in
// ClearBufferRange, so the caller must know that the entry point is present.
void GLInterfaceGLES::ClearBuffer(GLuint buffer, int targetIndex)
{
    static const GLuint s_Zero = 0;
    const GLenum target = BindBuffer(targetIndex, buffer);
    gl.glClearBufferData(target, GL_R32UI, GL_RED, GL_UNSIGNED_INT, &s_Zero);
}

// Clears on the GPU where that is supported, otherwise through a mapping. With neither capability,
// or when the mapping fails, it returns without writing and reports nothing.
void GLInterfaceGLES::ClearBufferRange(GLuint buffer, int targetIndex, int64_t offset, int64_t length)
{
    static const GLuint s_Zero = 0;
    const GraphicsCapsGLES& gles = m_Caps->gles;
    if (gles.hasClearBufferObject)
    {
        // GL_R32UI makes the clear work in 4-byte elements, so GL requires offset and length to be
        // multiples of 4.
        const GLenum target = BindBuffer(targetIndex, buffer);
        gl.glClearBufferSubData(target, GL_R32UI, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length),
                                GL_RED, GL_UNSIGNED_INT, &s_Zero);
        return;
    }
    if (!gles.hasMapBufferRange)
        return;
    // The old contents of the range are about to be overwritten, so the invalidate bit lets the
    // driver skip preserving them. MapBufferRange also does the binding for this path.
    void* mapped = MapBufferRange(buffer, targetIndex, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped == nullptr)
        return;
    // Whole words only: a length below 4 writes nothing.
    const int64_t words = length / 4;
    if (words > 0)
        std::memset(mapped, 0, static_cast<size_t>(words) * 4);
    // Reached even when no word was written, since the mapping exists by then and GL does not let
    // ordinary commands use a mapped buffer.
    UnmapBuffer(buffer, targetIndex);
}

void GLInterfaceGLES::BindCopyReadBuffer(GLuint buffer)
{
    // Names the copy-read index itself instead of going through BindBuffer, whose rule may put a
    // buffer on the common target. A buffer copy reads from the target it is told to, so the
    // source must really sit there.
    BindBufferAtIndex(kGLBufferCopyRead, buffer);
}
