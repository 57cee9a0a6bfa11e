// Shader and program objects and the GL error report on a real OpenGL ES
// context (Mesa's llvmpipe): real compile and link failures print their
// framing lines around the driver's own log.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Its output v must agree in type with the fragment stage's input v, which is what the link
// checks.
const char* const kGoodVertexES3 = "#version 300 es\n"
                                   "out vec4 v;\n"
                                   "void main() { v = vec4(1.0); gl_Position = vec4(0.0); }\n";
// GLSL ES gives fragment shaders no default float precision, so the precision line is required.
const char* const kGoodFragmentES3 = "#version 300 es\n"
                                     "precision mediump float;\n"
                                     "in vec4 v;\n"
                                     "out vec4 colour;\n"
                                     "void main() { colour = v; }\n";
// Declares its input with another type than the vertex stage's output.
const char* const kMismatchedFragmentES3 = "#version 300 es\n"
                                           "precision mediump float;\n"
                                           "in vec2 v;\n"
                                           "out vec4 colour;\n"
                                           "void main() { colour = vec4(v, 0.0, 1.0); }\n";

// Asks the driver directly, so the answer can be compared with what the interface believes. The
// start value -1 keeps a failed query from passing as program 0.
GLint CurrentProgram()
{
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}
}

TEST(GfxDeviceGLES_RealShaders, CompileAndLinkFailuresReportTheDriversLog)
{
    glestest::DetectedContextGLES d(2);
    ASSERT_TRUE(d.ready);
    GLInterfaceGLES& gl = d.gl;

    // A compile failure: the framing lines, the source, the stage, the log.
    const std::string broken = "#version 300 es\n"
                               "precision mediump float;\n"
                               "out vec4 colour;\n"
                               "void main() { colour = undeclaredValue; }\n";
    GLuint shader = gl.CompileShader(4, broken.c_str());
    // CheckCompile overwrites the caller's variable on failure, so a copy is needed to ask the
    // driver about the old name.
    const GLuint compiled = shader;
    {
        glestest::ConsoleCaptureGLES console;
        LogCapture log(false);
        EXPECT_FALSE(gl.CheckCompile(shader));
        EXPECT_EQ(kInvalidGLName, shader);
        EXPECT_FALSE(glIsShader(compiled)) << "the shader is deleted";
        // The driver supplied a log, so everything went to the console and nothing to the log.
        EXPECT_EQ(0u, log.Size());
        const std::string printed = console.Get();
        const std::string head = "-------- Shader compilation failed\n" + broken;
        ASSERT_EQ(head, printed.substr(0, head.size())) << printed;
        // The text that GetShaderStageName gives for stage 4, compared as it stands.
        const std::string stage = "-------- failed compiling:\nfragment evaluation shader\n";
        // Searching from the end of the head keeps the printed source from matching.
        const size_t stageAt = printed.find(stage, head.size());
        ASSERT_NE(std::string::npos, stageAt) << printed;
        const std::string driverLog = printed.substr(stageAt + stage.size());
        EXPECT_NE(std::string::npos, driverLog.find("undeclaredValue")) << driverLog;
        EXPECT_EQ('\n', driverLog.back());
    }

    // Good stages compile and link.
    GLuint vertex = gl.CompileShader(0, kGoodVertexES3);
    GLuint fragment = gl.CompileShader(4, kGoodFragmentES3);
    ASSERT_TRUE(gl.CheckCompile(vertex));
    ASSERT_TRUE(gl.CheckCompile(fragment));
    GLuint program = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    gl.LinkProgram(program);
    ASSERT_TRUE(gl.CheckLink(program));
    // Made current on purpose: the failed link below then has to deal with a program that is in
    // use.
    gl.UseProgram(program, false);
    EXPECT_EQ(static_cast<GLint>(program), CurrentProgram());

    // The current program relinked with a mismatched stage fails: the log
    // entry carries the driver's text and program 0 is left bound.
    GLuint mismatched = gl.CompileShader(4, kMismatchedFragmentES3);
    ASSERT_TRUE(gl.CheckCompile(mismatched));
    // An OpenGL ES program takes one shader per stage, so the old fragment shader has to go before
    // the other is attached.
    glDetachShader(program, fragment);
    glAttachShader(program, mismatched);
    gl.LinkProgram(program);
    // Kept for glIsProgram below, because CheckLink resets program.
    const GLuint linked = program;
    {
        LogCapture log;
        EXPECT_FALSE(gl.CheckLink(program));
        EXPECT_EQ(kInvalidGLName, program);
        ASSERT_EQ(1u, log.Size());
        const std::string message = log.Messages()[0];
        EXPECT_EQ(0u, message.rfind("-------- GLSL link error: ", 0)) << message;
        // Longer than the framing alone, since the wording of the driver's log is not fixed.
        EXPECT_GT(message.size(), std::string("-------- GLSL link error: \n\n").size()) << "the driver's log is in it";
        EXPECT_EQ("\n\n", message.substr(message.size() - 2));
        EXPECT_EQ(LogType_Error, log.Types()[0]);
    }
    // The driver and the interface must both report 0. GL only marks a program for deletion while
    // it is current, so glIsProgram would still find it if it had stayed bound.
    EXPECT_EQ(0, CurrentProgram());
    EXPECT_EQ(0u, gl.GetCurrentProgram());
    EXPECT_FALSE(glIsProgram(linked));
    // Goes through pointers because DeleteShader is given the variables themselves, not copies of
    // them.
    for (GLuint* stage : {&vertex, &fragment, &mismatched})
        gl.DeleteShader(*stage);

    // A real GL error, reported with its context and drained.
    glBindTexture(0x1234, 0);
    {
        LogCapture log;
        gl.CheckGLErrors("Binding", __FILE__, __LINE__);
        ASSERT_EQ(1u, log.Size());
        EXPECT_EQ("Binding: GL_INVALID_ENUM: enum argument out of range", log.Messages()[0]);
        EXPECT_EQ(LogType_Assert, log.Types()[0]);
    }
    // Asked directly, past the interface, to prove that the queue was emptied.
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST(GfxDeviceGLES_RealShaders, OpenGLES20ProgramsAreGLSLES100)
{
    glestest::DetectedContextGLES d(1, {"-no-extensions"});
    ASSERT_TRUE(d.ready);
    GLInterfaceGLES& gl = d.gl;
    // Without a #version line the source counts as GLSL ES 1.00, which is why it uses attribute
    // and gl_FragColor.
    GLuint vertex = gl.CompileShader(0, "attribute vec4 position;\n"
                                        "void main() { gl_Position = position; }\n");
    GLuint fragment = gl.CompileShader(4, "precision mediump float;\n"
                                          "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_TRUE(gl.CheckCompile(vertex));
    ASSERT_TRUE(gl.CheckCompile(fragment));
    GLuint program = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    gl.LinkProgram(program);
    EXPECT_TRUE(gl.CheckLink(program));

    // GLSL ES 3.00 features are refused in a GLSL ES 1.00 shader.
    GLuint refused = gl.CompileShader(4, "precision mediump float;\n"
                                         "out vec4 colour;\n"
                                         "void main() { colour = vec4(1.0); }\n");
    // Starting the capture after CompileShader is early enough, as the printing is done by
    // CheckCompile.
    glestest::ConsoleCaptureGLES console;
    EXPECT_FALSE(gl.CheckCompile(refused));
    // A search limited to position 0 tests for a prefix; the driver's own wording after it is left
    // open.
    EXPECT_EQ(0u, console.Get().rfind("-------- Shader compilation failed\n", 0));
    // The refused shader is absent from this clean-up because CheckCompile has already deleted it.
    gl.DeleteProgram(program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}
