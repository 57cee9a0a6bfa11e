// Shader and program objects and the GL error report on the GL fake.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glesfake::Call;

namespace
{
// Exercises shader compilation, program linking and GL error reporting against a fake that records
// GL calls and replays prepared answers. A test first loads the fake with names, status values,
// info logs or queued errors, then calls the interface. It then compares the recorded calls, the
// console text and the log entries with what it expects. The fixture hands each test an interface
// whose state has already been reset.
struct ShaderFixtureGLES : glestest::FakeGLInterface
{
    ShaderFixtureGLES() : glestest::FakeGLInterface(2)
    {
        // ResetState issues many GL calls of its own. Clearing the record afterwards lets tests
        // compare whole call lists and index them from zero.
        gl.ResetState();
        fake.ClearCalls();
    }
};
}

TEST(GfxDeviceGLES_Shaders, CompileAndProgramCreationCalls)
{
    ShaderFixtureGLES f;
    // The fake hands out names counting up from here: 20 for the shader, then 21 and 22 for the
    // two programs below.
    f.fake.nextName = 20;
    const char* source = "void main() {}";
    // Stage number 4 has to arrive at GL as GL_FRAGMENT_SHADER.
    EXPECT_EQ(20u, f.gl.CompileShader(4, source));
    ASSERT_EQ(3u, f.fake.calls.size());
    EXPECT_EQ((Call{"glCreateShader", glesfake::Args(GL_FRAGMENT_SHADER)}), f.fake.calls[0]);
    EXPECT_EQ("glShaderSource", f.fake.calls[1].name);
    EXPECT_EQ((Call{"glCompileShader", glesfake::Args(20)}), f.fake.calls[2]);

    f.fake.ClearCalls();
    // Zero stands for an absent stage, so five arguments give three attach calls, in argument
    // order. No link call is expected here, unlike the compute path below, which links by itself.
    EXPECT_EQ(21u, f.gl.CreateProgramWithStages(3, 0, 0, 5, 4));
    const std::vector<Call> attached = {Call{"glCreateProgram", {}}, Call{"glAttachShader", glesfake::Args(21, 3)},
                                        Call{"glAttachShader", glesfake::Args(21, 5)},
                                        Call{"glAttachShader", glesfake::Args(21, 4)}};
    EXPECT_EQ(attached, f.fake.calls);
    f.fake.ClearCalls();
    EXPECT_EQ(22u, f.gl.CreateComputeProgram(9));
    const std::vector<Call> compute = {Call{"glCreateProgram", {}}, Call{"glAttachShader", glesfake::Args(22, 9)},
                                       Call{"glLinkProgram", glesfake::Args(22)}};
    EXPECT_EQ(compute, f.fake.calls);

    // Success reads only the status.
    f.fake.shaderParameters[GL_COMPILE_STATUS] = 1;
    f.fake.programParameters[GL_LINK_STATUS] = 1;
    // Both checks take the name by reference because a failure overwrites it, so success has to be
    // shown to leave 20 and 21 untouched.
    GLuint shader = 20, program = 21;
    EXPECT_TRUE(f.gl.CheckCompile(shader));
    EXPECT_TRUE(f.gl.CheckLink(program));
    EXPECT_EQ(20u, shader);
    EXPECT_EQ(21u, program);
}

TEST(GfxDeviceGLES_Shaders, CompileFailuresPrintSourceStageAndLogThenDeleteTheShader)
{
    // One failure scenario: what the fake returns as log and source, and which of the two outputs,
    // console or log entries, has to carry the report.
    struct Case
    {
        const char* what;
        std::string log;
        std::string source;
        std::string console;
        std::vector<std::string> errors;
    };
    // The source is printed only together with an info log, and a missing log replaces the whole
    // printout with a single error entry, even when source text could be read.
    const Case cases[] = {
        {"log and source", "0:3: 'x' : undeclared identifier", "precision mediump float;\nvoid main() { x; }",
         "-------- Shader compilation failed\nprecision mediump float;\nvoid main() { x; }\n"
         "-------- failed compiling:\nfragment evaluation shader\n0:3: 'x' : undeclared identifier\n",
         {}},
        {"no source to read: the log alone", "0:1: syntax error", "", "0:1: syntax error\n", {}},
        {"no log: one error entry, nothing printed", "", "void main() {}", "",
         {"GLSL compilation failed, no infolog provided"}},
    };
    for (const Case& c : cases)
    {
        ShaderFixtureGLES f;
        f.fake.shaderParameters[GL_COMPILE_STATUS] = 0;
        // GL counts the terminating null in these lengths and reports 0 when there is no text. The
        // 17 characters of "0:1: syntax error" therefore become 18.
        f.fake.shaderParameters[GL_INFO_LOG_LENGTH] = c.log.empty() ? 0 : static_cast<GLint>(c.log.size() + 1);
        f.fake.shaderParameters[GL_SHADER_SOURCE_LENGTH] = c.source.empty() ? 0 : static_cast<GLint>(c.source.size() + 1);
        f.fake.shaderParameters[GL_SHADER_TYPE] = GL_FRAGMENT_SHADER;
        f.fake.shaderInfoLog = c.log;
        f.fake.shaderSource = c.source;
        // Printed text and log entries are captured separately, so a report that goes to the wrong
        // one of the two fails the test.
        glestest::ConsoleCaptureGLES console;
        LogCapture log(false);
        GLuint shader = 14;
        EXPECT_FALSE(f.gl.CheckCompile(shader)) << c.what;
        // The caller's variable must not keep the name 14 once the shader is deleted, as GL may
        // hand that name out again.
        EXPECT_EQ(kInvalidGLName, shader) << c.what;
        EXPECT_EQ(1, f.fake.Count("glDeleteShader")) << c.what;
        EXPECT_EQ(c.console, console.Get()) << c.what;
        EXPECT_EQ(c.errors, log.Messages()) << c.what;
        // Indexing the first type is valid only when an entry exists, which is so in the case
        // without a log.
        if (!c.errors.empty())
        {
            EXPECT_EQ(LogType_Error, log.Types()[0]);
        }
    }
}

TEST(GfxDeviceGLES_Shaders, LinkFailuresLogAndLeaveProgramZeroBound)
{
    for (const std::string& infoLog : {std::string("error: vertex output 'v' not read"), std::string()})
    {
        ShaderFixtureGLES f;
        // Making 31 current first forces the failing link check to deal with a bound program. The
        // bind itself is then removed from the record.
        f.gl.UseProgram(31, false);
        f.fake.ClearCalls();
        f.fake.programParameters[GL_LINK_STATUS] = 0;
        f.fake.programParameters[GL_INFO_LOG_LENGTH] = infoLog.empty() ? 0 : static_cast<GLint>(infoLog.size() + 1);
        f.fake.programInfoLog = infoLog;
        LogCapture log;
        GLuint program = 31;
        EXPECT_FALSE(f.gl.CheckLink(program));
        EXPECT_EQ(kInvalidGLName, program);
        EXPECT_EQ(0u, f.gl.GetCurrentProgram());
        // The order matters: GL keeps a deleted program alive while it is current, so program 0
        // has to be bound before the delete.
        const std::vector<Call> expected = {Call{"glUseProgram", glesfake::Args(0)},
                                            Call{"glDeleteProgram", glesfake::Args(31)}};
        EXPECT_EQ(expected, f.fake.StateCalls());
        // Both variants are one error entry. The driver's log is followed by two line breaks, and
        // the variant without a log has none.
        const std::string message = infoLog.empty() ? "-------- GLSL link failed, no info log provided."
                                                    : "-------- GLSL link error: " + infoLog + "\n\n";
        EXPECT_EQ(std::vector<std::string>{message}, log.Messages());
        EXPECT_EQ(std::vector<LogType>{LogType_Error}, log.Types());
    }
}

TEST(GfxDeviceGLES_Shaders, ErrorReportsStopAfterElevenAndLeaveTheRestQueued)
{
    ShaderFixtureGLES f;
    // Twelve errors are queued, one more than a single call reports. The first eight are distinct,
    // and 0x1234 matches no known code, so it exercises the fallback text.
    f.fake.errors = {GL_INVALID_ENUM,     GL_INVALID_VALUE,     GL_INVALID_OPERATION, GL_STACK_OVERFLOW_KHR,
                     GL_STACK_UNDERFLOW_KHR, GL_OUT_OF_MEMORY, GL_INVALID_FRAMEBUFFER_OPERATION, 0x1234,
                     GL_INVALID_ENUM,     GL_INVALID_ENUM,      GL_INVALID_ENUM,      GL_INVALID_VALUE};
    glestest::ConsoleCaptureGLES console;
    LogCapture log(false);
    f.gl.CheckGLErrors("Draw", "Device.cpp", 12);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(11u, messages.size());
    EXPECT_EQ("Draw: GL_INVALID_ENUM: enum argument out of range", messages[0]);
    EXPECT_EQ("Draw: GL_INVALID_VALUE: Numeric argument out of range", messages[1]);
    EXPECT_EQ("Draw: GL_INVALID_OPERATION: Operation illegal in current state", messages[2]);
    EXPECT_EQ("Draw: GL_STACK_OVERFLOW_KHR: OpenGL stack overflow", messages[3]);
    EXPECT_EQ("Draw: GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow", messages[4]);
    EXPECT_EQ("Draw: GL_OUT_OF_MEMORY: Not enough memory left to execute command", messages[5]);
    EXPECT_EQ("Draw: GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command",
              messages[6]);
    EXPECT_EQ("Draw: Unknown error", messages[7]);
    for (LogType type : log.Types())
        EXPECT_EQ(LogType_Assert, type);
    // The notice about stopping is printed to the console rather than logged, which is why the log
    // holds exactly eleven entries.
    EXPECT_EQ("GLES: error count exceeds 10, stop reporting errors\n", console.Get());
    // The twelfth error was never fetched, so it is still there for the next call to report.
    EXPECT_EQ(std::vector<GLenum>{GL_INVALID_VALUE}, f.fake.errors);

    // Without a context message the text stands alone; an empty queue
    // reports nothing; without the entry point nothing is asked.
    log.Clear();
    // This call drains the leftover GL_INVALID_VALUE. The next one finds the queue empty, so the
    // log size stays at 1.
    f.gl.CheckGLErrors(nullptr, nullptr, 0);
    EXPECT_EQ(std::vector<std::string>{"GL_INVALID_VALUE: Numeric argument out of range"}, log.Messages());
    f.gl.CheckGLErrors("Draw", "Device.cpp", 13);
    EXPECT_EQ(1u, log.Size());
    f.fake.errors = {GL_INVALID_ENUM};
    // With the entry point gone the queued error cannot be fetched, so it has to remain in the
    // fake after the call.
    f.gl.gl.glGetError = nullptr;
    f.gl.CheckGLErrors("Draw", "Device.cpp", 14);
    EXPECT_EQ(1u, f.fake.errors.size());
}
