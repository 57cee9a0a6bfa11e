/*
 * Checks which program type numbers a device accepts, which back end builds them, and what gets
 * logged when none does. Fake devices report a chosen renderer, and fake back ends append each
 * creation call to s_ProgramCalls, so a test can tell both who built a program and that nobody was
 * asked. ScopedProgramBackends installs the fakes and empties that list, and has to exist before a
 * test builds anything. Capabilities are global state, so the tests set the fields they depend on
 * after installing their device.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Compared in full with the logged message, so a change of wording in the creation code has to be
// repeated here.
const char kUnrecognisedProgramType[] =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from "
    "an old Quarn version.";

// A device that reports the renderer it stands for.
class ProgramTestDevice : public NullGfxDevice
{
public:
    explicit ProgramTestDevice(GfxRendererType renderer) { SetRenderer(renderer); }
};

// A back end's program: records what it was made from.
class ProgramTestProgram : public GpuProgram
{
public:
    // The source is copied into a string, so the program does not depend on the caller's view
    // staying valid.
    ProgramTestProgram(int type, std::string_view source) : type(type), source(source) {}
    int type;
    std::string source;
};

struct ProgramTestCall
{
    const char* backend;
    int type;
};
// Shared by both fake back ends. Entries pile up until cleared, so a test that counts calls has to
// clear the list for each case.
std::vector<ProgramTestCall> s_ProgramCalls;

// The back end is a template parameter because a plain function pointer carries no state: each
// instantiation records its own name, "gles" for 0 and "metal" otherwise.
template<int Backend>
GpuProgram* CreateProgramTestProgram(int programType, std::string_view source, GpuProgramOutput& output)
{
    s_ProgramCalls.push_back({Backend == 0 ? "gles" : "metal", programType});
    // Gives the caller's output a parameters record, which the tests look for to prove that the
    // same output object reached the back end.
    output.CreateParameters();
    return QUARN_NEW(ProgramTestProgram, kMemGfxDevice)(programType, source);
}

const GfxBackend kProgramTestGLES = {nullptr, &CreateProgramTestProgram<0>};
const GfxBackend kProgramTestMetal = {nullptr, &CreateProgramTestProgram<1>};

// SetGfxBackend returns the entry it replaces. The previous entries are kept here and put back at
// scope end, also when a failed ASSERT leaves the test early or the test has itself replaced an
// entry.
class ScopedProgramBackends
{
public:
    ScopedProgramBackends()
        : m_GLES(SetGfxBackend(kGfxBackendOpenGLES, &kProgramTestGLES)),
          m_Metal(SetGfxBackend(kGfxBackendMetal, &kProgramTestMetal))
    {
        s_ProgramCalls.clear();
    }
    ~ScopedProgramBackends()
    {
        SetGfxBackend(kGfxBackendOpenGLES, m_GLES);
        SetGfxBackend(kGfxBackendMetal, m_Metal);
    }

private:
    const GfxBackend* m_GLES;
    const GfxBackend* m_Metal;
};
}  // namespace

// Types 0, 25 and 26 are kept in every row, although creation reports them as unrecognised:
// passing the filter does not mean that a program can be made.
TEST(GfxDevice_GpuProgram, TheLoaderFilterKeepsTheTypesTheDeviceRuns)
{
    struct Case
    {
        GfxRendererType renderer;
        int level;
        std::vector<int> kept;  // of types 0 to 26
    };
    // On OpenGL ES 3.x each level from 2 to 4 adds one type: 4, then 3, then 2. Levels 14 (core)
    // and 5 (ES 3.x) lie outside the ranges those renderers accept, which leaves just 0, 25 and
    // 26.
    const Case cases[] = {
        {kGfxRendererNull, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                               24, 25, 26}},
        {kGfxRendererMetal, 0, {0, 23, 24, 25, 26}},
        {kGfxRendererOpenGLES20, 1, {0, 5, 25, 26}},
        {kGfxRendererOpenGLES3x, 2, {0, 4, 5, 25, 26}},
        {kGfxRendererOpenGLES3x, 3, {0, 3, 4, 5, 25, 26}},
        {kGfxRendererOpenGLES3x, 4, {0, 2, 3, 4, 5, 25, 26}},
        {kGfxRendererOpenGLCore, 6, {0, 6, 25, 26}},
        {kGfxRendererOpenGLCore, 9, {0, 6, 7, 25, 26}},
        {kGfxRendererOpenGLCore, 13, {0, 6, 7, 8, 25, 26}},
        {kGfxRendererOpenGLCore, 14, {0, 25, 26}},
        {kGfxRendererOpenGLES3x, 5, {0, 25, 26}},
    };
    for (const Case& c : cases)
    {
        ProgramTestDevice device(c.renderer);
        ScopedGlobalGfxDevice global(device);
        GetGraphicsCapabilities().deviceLevel = c.level;
        // The compatibility capabilities are not consulted by the filter.
        GetGraphicsCapabilities().hasES31Compatibility = true;
        GetGraphicsCapabilities().hasES3Compatibility = true;
        // Walks the whole range rather than the kept list, so a type wrongly let through fails as
        // well as one wrongly refused.
        for (int type = 0; type <= 26; ++type)
        {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), type) != c.kept.end();
            EXPECT_EQ(IsGpuProgramTypeUnsupported(type), !kept)
                << "renderer " << c.renderer << " level " << c.level << " type " << type;
        }
    }
}

// Creation is wider than the loader filter: the filter refuses type 4 on OpenGL core even with
// both compatibility flags set, while here the ES 3.0 flag is enough to have it built.
TEST(GfxDevice_GpuProgram, ProgramsAreMadeByTheBackEndOfTheDeviceThatRunsThem)
{
    ScopedProgramBackends backends;
    LogCapture log;
    struct Case
    {
        GfxRendererType renderer;
        int level;
        bool es3Compatibility;
        bool es31Compatibility;
        int type;
        const char* backend;  // null: no program
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, false, false, 4, "gles"},
        {kGfxRendererOpenGLES3x, 2, false, false, 5, "gles"},
        {kGfxRendererOpenGLES3x, 2, false, false, 3, nullptr},
        {kGfxRendererOpenGLCore, 11, false, false, 8, "gles"},
        {kGfxRendererOpenGLCore, 11, false, false, 4, nullptr},
        {kGfxRendererOpenGLCore, 11, true, false, 4, "gles"},     // ES 3.0 compatibility
        {kGfxRendererOpenGLCore, 11, false, true, 2, "gles"},     // ES 3.1 compatibility
        {kGfxRendererOpenGLCore, 11, false, true, 3, "gles"},
        {kGfxRendererOpenGLCore, 11, true, true, 5, nullptr},     // ES 2.0 compatibility is never detected
        {kGfxRendererOpenGLCore, 6, true, true, 7, nullptr},      // no compatibility for desktop types
        {kGfxRendererOpenGLES3x, 4, false, false, 24, nullptr},
        {kGfxRendererOpenGLES3x, 4, false, false, 1, nullptr},
        {kGfxRendererOpenGLES3x, 4, false, false, 9, nullptr},
        {kGfxRendererOpenGLES3x, 4, false, false, 22, nullptr},
        {kGfxRendererMetal, 0, false, false, 23, "metal"},
        {kGfxRendererMetal, 0, false, false, 24, "metal"},
        {kGfxRendererMetal, 4, true, true, 5, nullptr},
        {kGfxRendererNull, 4, true, true, 4, nullptr},
    };
    for (const Case& c : cases)
    {
        ProgramTestDevice device(c.renderer);
        ScopedGlobalGfxDevice global(device);
        GetGraphicsCapabilities().deviceLevel = c.level;
        GetGraphicsCapabilities().hasES3Compatibility = c.es3Compatibility;
        GetGraphicsCapabilities().hasES31Compatibility = c.es31Compatibility;
        // False in every case, so the type 5 row on OpenGL core shows that the other two flags do
        // not let that type in.
        GetGraphicsCapabilities().hasES2Compatibility = false;
        s_ProgramCalls.clear();

        GpuProgramOutput output;
        GpuProgram* program = device.BuildGpuProgram(c.type, "source text", output);
        const std::string what = "renderer " + std::to_string(c.renderer) + " type " + std::to_string(c.type);
        if (c.backend == nullptr)
        {
            EXPECT_EQ(program, nullptr) << what;
            EXPECT_TRUE(s_ProgramCalls.empty()) << what;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the program and index the
        // call list.
        ASSERT_NE(program, nullptr) << what;
        ASSERT_EQ(s_ProgramCalls.size(), 1u) << what << ": exactly one program";
        EXPECT_STREQ(s_ProgramCalls[0].backend, c.backend) << what;
        // The cast holds because both installed back ends create nothing but ProgramTestProgram.
        EXPECT_EQ(static_cast<ProgramTestProgram*>(program)->type, c.type);
        EXPECT_EQ(static_cast<ProgramTestProgram*>(program)->source, "source text");
        EXPECT_NE(output.GetParameters(), nullptr);
        device.FreeGpuProgram(program);
    }
    // The log spans all the cases. A known type that the device cannot run gives null without a
    // message, unlike the unrecognised types tested next.
    EXPECT_EQ(log.Size(), 0u) << "unsupported types are silent";
}

TEST(GfxDevice_GpuProgram, UnrecognisedTypesAreReportedAndGiveNoProgram)
{
    ScopedProgramBackends backends;
    ProgramTestDevice device(kGfxRendererOpenGLES3x);
    ScopedGlobalGfxDevice global(device);
    GetGraphicsCapabilities().deviceLevel = 4;
    // Three types that the loader filter lets through, and two outside its range, one of them
    // negative.
    for (int type : {0, 25, 26, 1000, -1})
    {
        // A fresh capture for each type, so that exactly one message can be expected each time.
        LogCapture log;
        GpuProgramOutput output;
        EXPECT_EQ(CreateGpuProgram(type, "x", output), nullptr) << type;
        ASSERT_EQ(log.Size(), 1u) << type;
        EXPECT_EQ(log.Messages()[0], kUnrecognisedProgramType);
        EXPECT_EQ(log.Types()[0], LogType_Error);
    }
    // The types were turned down before any back end was called.
    EXPECT_TRUE(s_ProgramCalls.empty());
}

TEST(GfxDevice_GpuProgram, CreationAsksTheRenderThreadsDeviceAndNeedsItsBackEnd)
{
    ScopedProgramBackends backends;
    ProgramTestDevice client(kGfxRendererMetal);
    ScopedGlobalGfxDevice global(client);
    GetGraphicsCapabilities().deviceLevel = 2;

    // The render thread's device is an OpenGL ES device: its programs are made.
    ProgramTestDevice backend(kGfxRendererOpenGLES3x);
    // From here the registered device decides: type 4 is built although the client reports Metal,
    // and type 24 is refused although the client's renderer would run it.
    RegisterBackendGfxDevice(&backend);
    GpuProgramOutput output;
    GpuProgram* program = client.BuildGpuProgram(4, "es3", output);
    EXPECT_NE(program, nullptr);
    client.FreeGpuProgram(program);
    EXPECT_EQ(client.BuildGpuProgram(24, "metal", output), nullptr);
    // The registration has to end before the local device goes out of scope. The client's own
    // Metal renderer then decides again, so the null result below comes from the missing back end
    // and not from the type.
    RegisterBackendGfxDevice(nullptr);

    // Without the back end installed nothing is made.
    SetGfxBackend(kGfxBackendMetal, nullptr);
    EXPECT_EQ(client.BuildGpuProgram(24, "metal", output), nullptr);
}

TEST(GfxDevice_GpuProgram, TheOutputMakesItsRecordsOnceAndBindingsStartCleared)
{
    GpuProgramOutput output;
    EXPECT_EQ(output.GetParameters(), nullptr);
    EXPECT_EQ(output.GetChannelBindings(), nullptr);
    GpuProgramParameters& parameters = output.CreateParameters();
    // A second call has to return the same record, since a new one would lose what was already
    // stored in the first.
    EXPECT_EQ(&output.CreateParameters(), &parameters);
    EXPECT_EQ(output.GetParameters(), &parameters);

    ShaderChannelBindings& bindings = output.CreateChannelBindings();
    EXPECT_EQ(&output.CreateChannelBindings(), &bindings);
    EXPECT_EQ(bindings.inputSlotMask, 0u);
    EXPECT_EQ(bindings.channelMask, 0u);
    // Channel indices start at 0, so an unused slot needs -1 to be told apart from one fed by
    // channel 0.
    for (int slot = 0; slot < ShaderChannelBindings::kInputSlotCount; ++slot)
        EXPECT_EQ(bindings.slotChannels[slot], -1) << slot;

    GpuProgram base;
    EXPECT_EQ(base.GetImplementationKind(), -1);
    EXPECT_TRUE(base.IsSupported());
}
