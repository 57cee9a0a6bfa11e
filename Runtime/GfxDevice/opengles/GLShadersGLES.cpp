// Shader and program objects of GLInterfaceGLES and the GL error report:
// compiling GLSL stages, linking programs, printing what went wrong in the
// form developers read in the console, and draining the GL error queue with
// a bounded report.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <string>

namespace
{
// Reports stop after this many errors of one check.
const int kMaxReportedGLErrors = 10;

// The log name of a GL shader type ("" for a type that is no stage).
const char* StageNameOfShaderType(GLint type)
{
    // Searches the same translation that CompileShader uses to create shaders, so the two
    // directions cannot drift apart. Stages are numbered 0 to 5.
    for (int stage = 0; stage < 6; ++stage)
    {
        if (static_cast<GLint>(EnumTranslationGLES::GetShaderStage(stage)) == type)
            return EnumTranslationGLES::GetShaderStageName(stage);
    }
    return "";
}

const char* TextOfGLError(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case GL_STACK_OVERFLOW_KHR: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case GL_STACK_UNDERFLOW_KHR: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}

// A zero-terminated text of `length` bytes read by `read` (length, written
// length, buffer).
template <typename Read>
void ReadGLText(GLint length, dynamic_array<char>& text, Read read)
{
    // One byte more than the reader is told about, so the terminator fits even when all `length`
    // bytes are used. Callers pass a length above 0.
    text.resize_initialized(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    read(static_cast<GLsizei>(length), &written, text.data());
    // With length 5, a reported 4 ends the text at index 4. A reported 0 or 9 is not believed and
    // the end becomes index 5, still inside the 6 bytes.
    const size_t end = written > 0 && written <= length ? static_cast<size_t>(written) : static_cast<size_t>(length);
    text[end] = '\0';
}
}

// Does not look at the result; that is left to CheckCompile. The null length array means that
// source must be zero-terminated. GL copies the text, so the caller may free it afterwards.
GLuint GLInterfaceGLES::CompileShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(EnumTranslationGLES::GetShaderStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// Returns true and leaves the shader alone on success. On failure it prints what it can find out
// and deletes the shader, so the caller must not use the old name again.
bool GLInterfaceGLES::CheckCompile(GLuint& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // status starts at 0, so a query that writes nothing counts as a failure.
    if (status == 1)
        return true;

    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        dynamic_array<char> log(kMemTempAlloc);
        ReadGLText(logLength, log, [&](GLsizei size, GLsizei* written, char* buffer) {
            gl.glGetShaderInfoLog(shader, size, written, buffer);
        });
        GLint sourceLength = 0;
        // Only the shader's name is known here, so source and type are read back from GL. If GL
        // has no source, the log is printed alone.
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            dynamic_array<char> source(kMemTempAlloc);
            ReadGLText(sourceLength, source, [&](GLsizei size, GLsizei* written, char* buffer) {
                gl.glGetShaderSource(shader, size, written, buffer);
            });
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            PrintConsole("-------- Shader compilation failed\n");
            PrintLongText(source.data());
            PrintConsole("-------- failed compiling:\n");
            PrintLongText(StageNameOfShaderType(type));
        }
        PrintConsole("%s\n", log.data());
    }
    else
        LogFormat(kLogModeError, 0, "GLSL compilation failed, no infolog provided");

    // Comes last because all the queries above need the shader to exist.
    DeleteShader(shader);
    return false;
}

void GLInterfaceGLES::LinkProgram(GLuint program)
{
    gl.glLinkProgram(program);
}

// The counterpart of CheckCompile for programs, to be called after LinkProgram. Its text goes to
// the log as an error, whereas a compile log goes to the console.
bool GLInterfaceGLES::CheckLink(GLuint& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        dynamic_array<char> log(kMemTempAlloc);
        ReadGLText(logLength, log, [&](GLsizei size, GLsizei* written, char* buffer) {
            gl.glGetProgramInfoLog(program, size, written, buffer);
        });
        LogFormat(kLogModeError, 0, "-------- GLSL link error: %s\n\n", log.data());
    }
    else
        LogFormat(kLogModeError, 0, "-------- GLSL link failed, no info log provided.");

    DeleteProgram(program);
    return false;
}

GLuint GLInterfaceGLES::CreateProgram()
{
    return gl.glCreateProgram();
}

// Attaches the stages but does not link, so the caller can still change the program before
// LinkProgram. A 0 stands for a stage that is not used.
GLuint GLInterfaceGLES::CreateProgramWithStages(GLuint vertex, GLuint tessControl, GLuint tessEvaluation,
                                                GLuint geometry, GLuint fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        if (shader != 0)
            gl.glAttachShader(program, shader);
    }
    return program;
}

// Links at once, unlike CreateProgramWithStages, so only CheckLink is left to the caller. The
// shader is attached without a test for 0.
GLuint GLInterfaceGLES::CreateComputeProgram(GLuint compute)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, compute);
    gl.glLinkProgram(program);
    return program;
}

void GLInterfaceGLES::CheckGLErrors(const char* context, const char* file, int line)
{
    // The table may hold no glGetError, for instance before it is loaded.
    if (gl.glGetError == nullptr)
        return;
    int reported = 0;
    // Each glGetError call takes one error off, so the loop runs until none is left. The limit
    // below keeps a driver that never answers GL_NO_ERROR from holding it forever.
    for (GLenum error = gl.glGetError(); error != GL_NO_ERROR; error = gl.glGetError())
    {
        std::string message;
        if (context != nullptr && context[0] != '\0')
        {
            message = context;
            message += ": ";
        }
        message += TextOfGLError(error);
        DebugLog(message.c_str(), 0, file != nullptr ? file : "", line, kLogModeAssert);
        // The count is tested after logging: the eleventh error is still logged, then the notice
        // is printed and any further errors stay queued.
        if (++reported > kMaxReportedGLErrors)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedGLErrors);
            return;
        }
    }
}
