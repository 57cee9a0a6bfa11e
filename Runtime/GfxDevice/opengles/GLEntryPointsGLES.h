/*
 * Describes each GL function once, as a macro entry, and expands the entries into a struct of
 * function pointers that start as null. Code that needs the same set for another purpose passes
 * its own macro as E and gets the entries in the same order, which keeps slots, names and wrappers
 * in step. The entries of the core list also fix the order of the exported name array, while the
 * second list has no such array here. A pointer may be called only after loading has filled it, on
 * a thread with a current GL context as GL demands.
 */
#pragma once

// The table of GL entry points of the OpenGL ES back end. Every GL call of
// the back end goes through a slot of GLEntryPointsGLES, filled once at
// start-up by GLInterfaceGLES::LoadEntryPoints; a slot whose name did not
// resolve holds null, and callers test the capability flags, not the slots,
// before they use an optional entry point.
//
// The slots come from two lists, one source for the struct, the slot names
// and the recording fake of the tests:
//   - the core names, resolved unconditionally (step 1 of the loading);
//   - the slots that only alternative names fill (extension forms and the
//     debug entry points), which start empty.
// Alternative names whose signature equals a core slot's (glDrawBuffersEXT,
// glTexImage3DOES, ...) fill that core slot.
//
//   E(result, name, (parameters), (arguments))

#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

// clang-format off
#define QUARN_GLES_CORE_ENTRY_POINTS(E) \
    E(void, glActiveTexture, (GLenum texture), (texture)) \
    E(void, glAttachShader, (GLuint program, GLuint shader), (program, shader)) \
    E(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name)) \
    E(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    E(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    E(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    E(void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    E(void, glBlendEquation, (GLenum mode), (mode)) \
    E(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    E(void, glBlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha), (srcRGB, dstRGB, srcAlpha, dstAlpha)) \
    E(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage)) \
    E(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), (target, offset, size, data)) \
    E(GLenum, glCheckFramebufferStatus, (GLenum target), (target)) \
    E(void, glClear, (GLbitfield mask), (mask)) \
    E(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    E(void, glClearDepthf, (GLfloat d), (d)) \
    E(void, glClearStencil, (GLint s), (s)) \
    E(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    E(void, glCompileShader, (GLuint shader), (shader)) \
    E(void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void* data), (target, level, internalformat, width, height, border, imageSize, data)) \
    E(void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void* data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    E(void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
    E(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
    E(GLuint, glCreateProgram, (), ()) \
    E(GLuint, glCreateShader, (GLenum type), (type)) \
    E(void, glCullFace, (GLenum mode), (mode)) \
    E(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers)) \
    E(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers)) \
    E(void, glDeleteProgram, (GLuint program), (program)) \
    E(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers)) \
    E(void, glDeleteShader, (GLuint shader), (shader)) \
    E(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures)) \
    E(void, glDepthFunc, (GLenum func), (func)) \
    E(void, glDepthMask, (GLboolean flag), (flag)) \
    E(void, glDisable, (GLenum cap), (cap)) \
    E(void, glDisableVertexAttribArray, (GLuint index), (index)) \
    E(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    E(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
    E(GLboolean, glIsEnabled, (GLenum cap), (cap)) \
    E(void, glEnable, (GLenum cap), (cap)) \
    E(void, glEnableVertexAttribArray, (GLuint index), (index)) \
    E(void, glFinish, (), ()) \
    E(void, glFlush, (), ()) \
    E(void, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
    E(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
    E(void, glFrontFace, (GLenum mode), (mode)) \
    E(void, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers)) \
    E(void, glGenerateMipmap, (GLenum target), (target)) \
    E(void, glGenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers)) \
    E(void, glGenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers)) \
    E(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures)) \
    E(void, glGetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name), (program, index, bufSize, length, size, type, name)) \
    E(void, glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name), (program, index, bufSize, length, size, type, name)) \
    E(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name)) \
    E(GLenum, glGetError, (), ()) \
    E(void, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint* params), (target, attachment, pname, params)) \
    E(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    E(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params)) \
    E(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog), (program, bufSize, length, infoLog)) \
    E(void, glValidateProgram, (GLuint program), (program)) \
    E(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params)) \
    E(void, glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source), (shader, bufSize, length, source)) \
    E(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog), (shader, bufSize, length, infoLog)) \
    E(void, glGetShaderPrecisionFormat, (GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision), (shadertype, precisiontype, range, precision)) \
    E(const GLubyte*, glGetString, (GLenum name), (name)) \
    E(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
    E(void, glGetUniformiv, (GLuint program, GLint location, GLint* params), (program, location, params)) \
    E(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name)) \
    E(void, glGetVertexAttribfv, (GLuint index, GLenum pname, GLfloat* params), (index, pname, params)) \
    E(void, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint* params), (index, pname, params)) \
    E(void, glGetVertexAttribPointerv, (GLuint index, GLenum pname, void** pointer), (index, pname, pointer)) \
    E(void, glLinkProgram, (GLuint program), (program)) \
    E(void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    E(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    E(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), (x, y, width, height, format, type, pixels)) \
    E(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
    E(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    E(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length), (shader, count, string, length)) \
    E(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    E(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
    E(void, glStencilMask, (GLuint mask), (mask)) \
    E(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    E(void, glStencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass), (face, sfail, dpfail, dppass)) \
    E(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels), (target, level, internalformat, width, height, border, format, type, pixels)) \
    E(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    E(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    E(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params)) \
    E(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    E(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    E(void, glUniform1i, (GLint location, GLint v0), (location, v0)) \
    E(void, glUniform1iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    E(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    E(void, glUniform2iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    E(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    E(void, glUniform3iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    E(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    E(void, glUniform4iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    E(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (location, count, transpose, value)) \
    E(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (location, count, transpose, value)) \
    E(void, glUseProgram, (GLuint program), (program)) \
    E(void, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w)) \
    E(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer), (index, size, type, normalized, stride, pointer)) \
    E(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    E(void, glGenQueries, (GLsizei n, GLuint* ids), (n, ids)) \
    E(void, glDeleteQueries, (GLsizei n, const GLuint* ids), (n, ids)) \
    E(void, glBindVertexArray, (GLuint array), (array)) \
    E(GLboolean, glIsVertexArray, (GLuint array), (array)) \
    E(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays)) \
    E(void, glGenVertexArrays, (GLsizei n, GLuint* arrays), (n, arrays)) \
    E(void, glBeginTransformFeedback, (GLenum primitiveMode), (primitiveMode)) \
    E(void, glEndTransformFeedback, (), ()) \
    E(void, glTransformFeedbackVaryings, (GLuint program, GLsizei count, const GLchar* const* varyings, GLenum bufferMode), (program, count, varyings, bufferMode)) \
    E(void, glBindTransformFeedback, (GLenum target, GLuint id), (target, id)) \
    E(void, glDeleteTransformFeedbacks, (GLsizei n, const GLuint* ids), (n, ids)) \
    E(void, glGenTransformFeedbacks, (GLsizei n, GLuint* ids), (n, ids)) \
    E(void, glTexImage3D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels), (target, level, internalformat, width, height, depth, border, format, type, pixels)) \
    E(void, glTexSubImage3D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type, const void* pixels), (target, level, xoffset, yoffset, zoffset, width, height, depth, format, type, pixels)) \
    E(void, glCompressedTexSubImage3D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLsizei imageSize, const void* data), (target, level, xoffset, yoffset, zoffset, width, height, depth, format, imageSize, data)) \
    E(void, glTexStorage2D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height), (target, levels, internalformat, width, height)) \
    E(void, glTexStorage3D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth), (target, levels, internalformat, width, height, depth)) \
    E(void, glBlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter), (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter)) \
    E(void, glRenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
    E(const GLubyte*, glGetStringi, (GLenum name, GLuint index), (name, index)) \
    E(void, glGetIntegeri_v, (GLenum target, GLuint index, GLint* data), (target, index, data)) \
    E(void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access), (target, offset, length, access)) \
    E(GLboolean, glUnmapBuffer, (GLenum target), (target)) \
    E(void, glFlushMappedBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length), (target, offset, length)) \
    E(void, glInvalidateFramebuffer, (GLenum target, GLsizei numAttachments, const GLenum* attachments), (target, numAttachments, attachments)) \
    E(void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount), (mode, first, count, instancecount)) \
    E(void, glDrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount), (mode, count, type, indices, instancecount)) \
    E(void, glCopyBufferSubData, (GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size), (readTarget, writeTarget, readOffset, writeOffset, size)) \
    E(void, glDrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs)) \
    E(void, glReadBuffer, (GLenum src), (src)) \
    E(void, glFramebufferTextureLayer, (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer), (target, attachment, texture, level, layer)) \
    E(void, glFramebufferTexture, (GLenum target, GLenum attachment, GLuint texture, GLint level), (target, attachment, texture, level)) \
    E(void, glBindBufferBase, (GLenum target, GLuint index, GLuint buffer), (target, index, buffer)) \
    E(void, glGetActiveUniformsiv, (GLuint program, GLsizei uniformCount, const GLuint* uniformIndices, GLenum pname, GLint* params), (program, uniformCount, uniformIndices, pname, params)) \
    E(GLuint, glGetUniformBlockIndex, (GLuint program, const GLchar* uniformBlockName), (program, uniformBlockName)) \
    E(void, glGetActiveUniformBlockiv, (GLuint program, GLuint uniformBlockIndex, GLenum pname, GLint* params), (program, uniformBlockIndex, pname, params)) \
    E(void, glGetActiveUniformBlockName, (GLuint program, GLuint uniformBlockIndex, GLsizei bufSize, GLsizei* length, GLchar* uniformBlockName), (program, uniformBlockIndex, bufSize, length, uniformBlockName)) \
    E(void, glUniformBlockBinding, (GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding), (program, uniformBlockIndex, uniformBlockBinding)) \
    E(void, glVertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer), (index, size, type, stride, pointer)) \
    E(void, glGetProgramBinary, (GLuint program, GLsizei bufSize, GLsizei* length, GLenum* binaryFormat, void* binary), (program, bufSize, length, binaryFormat, binary)) \
    E(void, glProgramBinary, (GLuint program, GLenum binaryFormat, const void* binary, GLsizei length), (program, binaryFormat, binary, length)) \
    E(void, glProgramParameteri, (GLuint program, GLenum pname, GLint value), (program, pname, value)) \
    E(void, glGenSamplers, (GLsizei count, GLuint* samplers), (count, samplers)) \
    E(void, glDeleteSamplers, (GLsizei count, const GLuint* samplers), (count, samplers)) \
    E(void, glBindSampler, (GLuint unit, GLuint sampler), (unit, sampler)) \
    E(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param), (sampler, pname, param)) \
    E(void, glGetInternalformativ, (GLenum target, GLenum internalformat, GLenum pname, GLsizei count, GLint* params), (target, internalformat, pname, count, params)) \
    E(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags)) \
    E(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout)) \
    E(void, glDeleteSync, (GLsync sync), (sync)) \
    E(void, glProgramUniform1fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value), (program, location, count, value)) \
    E(void, glProgramUniform1iv, (GLuint program, GLint location, GLsizei count, const GLint* value), (program, location, count, value)) \
    E(void, glProgramUniform2fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value), (program, location, count, value)) \
    E(void, glProgramUniform2iv, (GLuint program, GLint location, GLsizei count, const GLint* value), (program, location, count, value)) \
    E(void, glProgramUniform3fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value), (program, location, count, value)) \
    E(void, glProgramUniform3iv, (GLuint program, GLint location, GLsizei count, const GLint* value), (program, location, count, value)) \
    E(void, glProgramUniform4fv, (GLuint program, GLint location, GLsizei count, const GLfloat* value), (program, location, count, value)) \
    E(void, glProgramUniform4iv, (GLuint program, GLint location, GLsizei count, const GLint* value), (program, location, count, value)) \
    E(void, glProgramUniformMatrix2fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix3fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix4fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix2x3fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix3x2fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix2x4fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix4x2fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix3x4fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniformMatrix4x3fv, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (program, location, count, transpose, value)) \
    E(void, glProgramUniform1uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value), (program, location, count, value)) \
    E(void, glProgramUniform2uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value), (program, location, count, value)) \
    E(void, glProgramUniform3uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value), (program, location, count, value)) \
    E(void, glProgramUniform4uiv, (GLuint program, GLint location, GLsizei count, const GLuint* value), (program, location, count, value)) \
    E(void, glBindImageTexture, (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format), (unit, texture, level, layered, layer, access, format)) \
    E(void, glDispatchCompute, (GLuint num_groups_x, GLuint num_groups_y, GLuint num_groups_z), (num_groups_x, num_groups_y, num_groups_z)) \
    E(void, glDispatchComputeIndirect, (GLintptr indirect), (indirect)) \
    E(void, glGetProgramInterfaceiv, (GLuint program, GLenum programInterface, GLenum pname, GLint* params), (program, programInterface, pname, params)) \
    E(void, glGetProgramResourceName, (GLuint program, GLenum programInterface, GLuint index, GLsizei bufSize, GLsizei* length, GLchar* name), (program, programInterface, index, bufSize, length, name)) \
    E(void, glGetProgramResourceiv, (GLuint program, GLenum programInterface, GLuint index, GLsizei propCount, const GLenum* props, GLsizei count, GLsizei* length, GLint* params), (program, programInterface, index, propCount, props, count, length, params)) \
    E(void, glDrawArraysIndirect, (GLenum mode, const void* indirect), (mode, indirect)) \
    E(void, glMemoryBarrier, (GLbitfield barriers), (barriers)) \
    E(void, glTexStorage2DMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height, GLboolean fixedsamplelocations), (target, samples, internalformat, width, height, fixedsamplelocations)) \
    E(void, glPatchParameteri, (GLenum pname, GLint value), (pname, value)) \
    E(void, glPatchParameterfv, (GLenum pname, const GLfloat* values), (pname, values)) \
    E(void, glCopyImageSubData, (GLuint srcName, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dstName, GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei srcWidth, GLsizei srcHeight, GLsizei srcDepth), (srcName, srcTarget, srcLevel, srcX, srcY, srcZ, dstName, dstTarget, dstLevel, dstX, dstY, dstZ, srcWidth, srcHeight, srcDepth)) \
    E(void, glQueryCounter, (GLuint id, GLenum target), (id, target)) \
    E(void, glGetQueryObjectui64v, (GLuint id, GLenum pname, GLuint64* params), (id, pname, params)) \
    E(void, glDrawBuffer, (GLenum buf), (buf)) \
    E(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode)) \
    E(void, glClearDepth, (double depth), (depth)) \
    E(void, glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLint basevertex), (mode, count, type, indices, basevertex)) \
    E(void, glDrawElementsInstancedBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount, GLint basevertex), (mode, count, type, indices, instancecount, basevertex)) \
    E(void, glClearBufferData, (GLenum target, GLenum internalformat, GLenum format, GLenum type, const void* data), (target, internalformat, format, type, data)) \
    E(void, glClearBufferSubData, (GLenum target, GLenum internalformat, GLintptr offset, GLsizeiptr size, GLenum format, GLenum type, const void* data), (target, internalformat, offset, size, format, type, data))

// These slots have no entry in the core name array, so loading has to ask for their names
// separately. The IMG, APPLE and NV forms of glRenderbufferStorageMultisample keep slots of their
// own although their parameters equal the core function's, so a caller has to pick the slot by
// name. When adding an entry, keep the backslash on each line but the last, and write no line
// comment inside the list: the backslash would join the next entries to it and they would vanish.
// The parentheses around parameters and arguments keep their commas inside a single macro
// argument.
#define QUARN_GLES_EXTRA_ENTRY_POINTS(E) \
    E(void, glBufferStorage, (GLenum target, GLsizeiptr size, const void* data, GLbitfield flags), (target, size, data, flags)) \
    E(void, glFramebufferTexture2DMultisampleEXT, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLsizei samples), (target, attachment, textarget, texture, level, samples)) \
    E(void, glRenderbufferStorageMultisampleIMG, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
    E(void, glFramebufferTexture2DMultisampleIMG, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLsizei samples), (target, attachment, textarget, texture, level, samples)) \
    E(void, glRenderbufferStorageMultisampleAPPLE, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
    E(void, glResolveMultisampleFramebufferAPPLE, (), ()) \
    E(void, glRenderbufferStorageMultisampleNV, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
    E(void, glDebugMessageControl, (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids, GLboolean enabled), (source, type, severity, count, ids, enabled)) \
    E(void, glDebugMessageCallback, (GLDEBUGPROC callback, const void* userParam), (callback, userParam)) \
    E(void, glDebugMessageInsert, (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* buf), (source, type, id, severity, length, buf)) \
    E(void, glObjectLabel, (GLenum identifier, GLuint name, GLsizei length, const GLchar* label), (identifier, name, length, label)) \
    E(void, glGetObjectLabel, (GLenum identifier, GLuint name, GLsizei bufSize, GLsizei* length, GLchar* label), (identifier, name, bufSize, length, label)) \
    E(void, glPushDebugGroup, (GLenum source, GLuint id, GLsizei length, const GLchar* message), (source, id, length, message)) \
    E(void, glPopDebugGroup, (), ()) \
    E(void, glPushGroupMarkerEXT, (GLsizei length, const GLchar* marker), (length, marker)) \
    E(void, glPopGroupMarkerEXT, (), ()) \
    E(void, glLabelObjectEXT, (GLenum type, GLuint object, GLsizei length, const GLchar* label), (type, object, length, label)) \
    E(void, glGetObjectLabelEXT, (GLenum type, GLuint object, GLsizei bufSize, GLsizei* length, GLchar* label), (type, object, bufSize, length, label)) \
    E(void*, glMapBuffer, (GLenum target, GLenum access), (target, access)) \
    E(void, glTexPageCommitment, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLboolean commit), (target, level, xoffset, yoffset, zoffset, width, height, depth, commit)) \
    E(void, glBlendBarrier, (), ())
// clang-format on

struct GLEntryPointsGLES
{
// The entry for glFlush becomes void(GL_APIENTRY* glFlush)() = nullptr, and glGetString keeps its
// pointer result the same way. GL_APIENTRY must be part of the pointer type because some platforms
// give GL functions their own calling convention, and a call through a plain pointer would then
// corrupt the stack. The arguments are not used in this expansion; they are there for macros that
// forward a call. The null initialiser makes an unresolved slot recognisable instead of holding a
// random address.
#define QUARN_GLES_DECLARE_SLOT(result, name, parameters, arguments) result(GL_APIENTRY* name) parameters = nullptr;
    // Core slots come first, then the extra ones, each in list order. Both lists land in the same
    // struct, so a name may stand in only one of them: a duplicate would declare the same member
    // twice and not compile. The helper macro is undefined right after, so it does not leak into
    // the files that include this header.
    QUARN_GLES_CORE_ENTRY_POINTS(QUARN_GLES_DECLARE_SLOT)
    QUARN_GLES_EXTRA_ENTRY_POINTS(QUARN_GLES_DECLARE_SLOT)
#undef QUARN_GLES_DECLARE_SLOT
};

// The core names in table order (resolved unconditionally) and their count.
extern const char* const kGLCoreEntryPointNames[];
// The array above is declared without a bound, so sizeof cannot give its length to code that
// includes this header, and loops over the names need this count. It covers the core names only;
// the extra slots are not part of it. Index 0 is glActiveTexture, the first core entry, so
// inserting an entry in the middle of the list moves the index of all names after it. The explicit
// extern is needed because a const object at namespace scope would otherwise be private to each
// source file.
extern const int kGLCoreEntryPointCount;
