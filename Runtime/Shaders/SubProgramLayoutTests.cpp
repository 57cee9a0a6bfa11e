#include "Runtime/Shaders/SubProgramLayout.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/Testing/ShaderProgramTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace shadertest;
using Tintwork::ParsedSubProgram;
using Tintwork::SubProgram;

namespace
{
ParsedSubProgram* ReadDesc(const BinarySubProgramDesc& desc)
{
    const std::vector<uint8_t> bytes = WriteBinarySubProgram(desc);
    return Tintwork::ReadBinarySubProgram(bytes.data(), bytes.data() + bytes.size());
}

const ValueParameter* FindValue(const dynamic_array<ValueParameter>& list, const char* name)
{
    for (const ValueParameter& value : list)
    {
        if (value.nameID == Name(name).index)
            return &value;
    }
    return nullptr;
}
}  // namespace

TEST(Shaders_SubProgramLayout, ARecordBecomesBindingsAndAFinishedParameterDescription)
{
    ScopedProgramTestDevice scope(kGfxRendererNull);
    BinarySubProgramDesc desc;
    desc.programType = 5;
    desc.keywords = {"LAYOUT_KW"};
    desc.code = "code";
    desc.channelBindings = {{2, 1}, {7, -1}};
    BinarySubProgramDesc::ConstantBuffer loose{"$Globals", 0, {{"_LayoutColor", 0, 1, 4, false, 0, 0},
                                                               {"_LayoutMatrix", 0, 3, 4, true, 0, 16},
                                                               {"_LayoutScalar", 0, 1, 1, false, 0, 64}}};
    BinarySubProgramDesc::ConstantBuffer first{"LayoutBlock", 76, {{"_LayoutTint", 0, 1, 3, false, 0, 0}}};
    BinarySubProgramDesc::ConstantBuffer second{"LayoutUnbound", 1, {}};
    desc.constantBuffers = {loose, first, second};
    desc.bindingRecords = {{"LayoutBlock", 1, 2, 0}, {"_LayoutTex", 0, 3, 0x104u}, {"LayoutBlock", 1, 5, 0},
                           {"_LayoutData", 2, 6, 0}};
    ParsedSubProgram* parsed = ReadDesc(desc);
    ASSERT_NE(parsed, nullptr);
    dynamic_array<int32_t> used;
    scope.device.ClearCalls();

    SubProgram* subProgram = Tintwork::CreateSubProgramFromParsed(*parsed, &used, "Layout/Shader");
    ASSERT_NE(subProgram, nullptr);
    EXPECT_EQ(subProgram->GetProgramType(), 5);
    EXPECT_EQ(std::string(subProgram->GetCode().begin(), subProgram->GetCode().end()), "code");
    EXPECT_STREQ(subProgram->GetName(), "Layout/Shader");
    EXPECT_EQ(subProgram->GetKeywords().ToString(), "LAYOUT_KW");

    const ShaderChannelBindings& bindings = subProgram->GetChannelBindings();
    EXPECT_EQ(bindings.inputSlotMask, 1u << 1);
    EXPECT_EQ(bindings.channelMask, (1u << 2) | (1u << 7));
    EXPECT_EQ(bindings.slotChannels[1], 2);
    EXPECT_EQ(bindings.slotChannels[0], -1);

    const GpuProgramParameters& params = subProgram->GetParameters();
    const ValueParameter* color = FindValue(params.values, "_LayoutColor");
    const ValueParameter* matrix = FindValue(params.values, "_LayoutMatrix");
    ASSERT_TRUE(color != nullptr && matrix != nullptr);
    EXPECT_EQ(color->rows, 1);
    EXPECT_EQ(color->columns, 4);
    EXPECT_EQ(color->flags, 0);
    EXPECT_EQ(matrix->rows, 3);
    EXPECT_EQ(matrix->columns, 4);
    EXPECT_EQ(matrix->flags, kValueParameterMatrix);
    EXPECT_EQ(matrix->location, 16);
    EXPECT_EQ(params.scalarCount, 1) << "finished: one-column values first";
    EXPECT_EQ(params.values[0].nameID, Name("_LayoutScalar").index);

    ASSERT_EQ(params.constantBuffers.size(), 2u) << "the loose pseudo-buffer makes none";
    EXPECT_EQ(params.constantBuffers[0].nameID, Name("LayoutBlock").index);
    EXPECT_EQ(params.constantBuffers[0].sizeBytes, 80) << "76 rounded up to 16";
    EXPECT_EQ(params.constantBuffers[0].bindIndex, 5) << "the last binding of the name";
    ASSERT_EQ(params.constantBuffers[0].values.size(), 1u);
    EXPECT_EQ(params.constantBuffers[0].values[0].columns, 3);
    EXPECT_EQ(params.constantBuffers[1].sizeBytes, 16);
    EXPECT_EQ(params.constantBuffers[1].bindIndex, -1);
    EXPECT_EQ(scope.device.GetCallTexts(),
              (std::vector<std::string>{"WriteConstantBlock(" + std::to_string(Name("LayoutBlock").index) +
                                            ", 80, null)",
                                        "WriteConstantBlock(" + std::to_string(Name("LayoutUnbound").index) +
                                            ", 16, null)"}));

    ASSERT_EQ(params.textures.size(), 1u);
    EXPECT_EQ(params.textures[0].location, 3);
    EXPECT_EQ(params.textures[0].samplerLocation, 1);
    EXPECT_EQ(params.textures[0].dimension, 4);
    ASSERT_EQ(params.buffers.size(), 1u);
    EXPECT_EQ(params.buffers[0].location, 6);
    EXPECT_EQ(params.buffers[0].value1, -1);
    EXPECT_EQ(params.buffers[0].value2, -1);
    EXPECT_GT(params.preparedValuesSize, 0);

    for (const char* name : {"_LayoutColor", "_LayoutMatrix", "_LayoutTint", "_LayoutTex", "_LayoutData"})
    {
        bool found = false;
        for (int32_t handle : used)
            found = found || handle == Name(name).index;
        EXPECT_TRUE(found) << name << " is reported as used";
    }
    Tintwork::FreeSubProgramThroughDevice(subProgram);
    Tintwork::DestroyParsedSubProgram(parsed);
}

TEST(Shaders_SubProgramLayout, ARecordBindingNoSlotReadsChannelZeroAtSlotZero)
{
    ScopedProgramTestDevice scope(kGfxRendererNull);
    BinarySubProgramDesc desc;
    desc.channelBindings = {{4, -1}};
    ParsedSubProgram* parsed = ReadDesc(desc);
    ASSERT_NE(parsed, nullptr);
    SubProgram* subProgram = Tintwork::CreateSubProgramFromParsed(*parsed, nullptr, "S");
    const ShaderChannelBindings& bindings = subProgram->GetChannelBindings();
    EXPECT_EQ(bindings.inputSlotMask, 1u);
    EXPECT_EQ(bindings.slotChannels[0], 0);
    EXPECT_EQ(bindings.channelMask, (1u << 4) | 1u);
    Tintwork::FreeSubProgramThroughDevice(subProgram);
    Tintwork::DestroyParsedSubProgram(parsed);
}

TEST(Shaders_SubProgramLayout, KnownBuffersOfTheirSizeAreFlaggedAndOtherSizesWarn)
{
    ScopedProgramTestDevice scope(kGfxRendererNull);
    struct Case
    {
        const char* name;
        int32_t declared;
        int32_t rounded;
        bool flagged;
        const char* warning;
    };
    const Case cases[] = {
        {"QuarnDrawCallInfo", 12, 16, true, nullptr},
        {"QuarnDrawCallInfo", 20, 32, false,
         "Expected size of QuarnDrawCallInfo constant buffer is 16, but found 32 in shader 'Known'. Stereo "
         "rendering may not work."},
        {"QuarnStereoGlobals", 1088, 1088, true, nullptr},
        {"QuarnStereoEyeIndex", 4, 16, true, nullptr},
        {"OtherBuffer", 16, 16, false, nullptr},
    };
    for (const Case& c : cases)
    {
        BinarySubProgramDesc desc;
        desc.constantBuffers = {{"$Globals", 0, {}}, {c.name, c.declared, {}}};
        ParsedSubProgram* parsed = ReadDesc(desc);
        ASSERT_NE(parsed, nullptr);
        LogCapture log;
        SubProgram* subProgram = Tintwork::CreateSubProgramFromParsed(*parsed, nullptr, "Known");
        const ConstantBufferParameters& buffer = subProgram->GetParameters().constantBuffers[0];
        EXPECT_EQ(buffer.sizeBytes, c.rounded) << c.name << " " << c.declared;
        EXPECT_EQ(buffer.skip, c.flagged) << c.name << " " << c.declared;
        if (c.warning != nullptr)
        {
            ASSERT_EQ(log.Size(), 1u);
            EXPECT_EQ(log.Messages()[0], c.warning);
        }
        else
            EXPECT_EQ(log.Size(), 0u) << c.name << " " << c.declared;
        Tintwork::FreeSubProgramThroughDevice(subProgram);
        Tintwork::DestroyParsedSubProgram(parsed);
    }
}

TEST(Shaders_SubProgramLayout, HostileSizesAreKeptFromTheDevice)
{
    ScopedProgramTestDevice scope(kGfxRendererNull);
    BinarySubProgramDesc desc;
    desc.constantBuffers = {{"$Globals", 0, {{"_HostileWide", 0, 1, 200, false, 0, 0},
                                             {"_HostileTall", 0, 0, 4, true, 0, 0},
                                             {"_Fine", 0, 1, 2, false, 0, 0}}},
                            {"HostileNegative", -5, {}},
                            {"HostileHuge", 0x7FFFFFFF, {}}};
    ParsedSubProgram* parsed = ReadDesc(desc);
    ASSERT_NE(parsed, nullptr);
    LogCapture log;
    SubProgram* subProgram = Tintwork::CreateSubProgramFromParsed(*parsed, nullptr, "Hostile");
    const GpuProgramParameters& params = subProgram->GetParameters();
    ASSERT_EQ(params.values.size(), 1u);
    EXPECT_EQ(params.values[0].nameID, Name("_Fine").index);
    EXPECT_EQ(log.Count("has an unsupported size"), 2);
    EXPECT_EQ(params.constantBuffers[0].sizeBytes, 0);
    EXPECT_EQ(params.constantBuffers[1].sizeBytes, 0x7FFFFFF0);
    Tintwork::FreeSubProgramThroughDevice(subProgram);
    Tintwork::DestroyParsedSubProgram(parsed);
}

TEST(Shaders_SubProgramLayout, ATypeTheDeviceCannotRunMakesNoSubProgram)
{
    ScopedProgramTestDevice scope(kGfxRendererMetal);
    BinarySubProgramDesc desc;
    desc.programType = 5;  // an OpenGL ES type
    ParsedSubProgram* parsed = ReadDesc(desc);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(Tintwork::CreateSubProgramFromParsed(*parsed, nullptr, "S"), nullptr);
    parsed->programType = 23;
    SubProgram* metal = Tintwork::CreateSubProgramFromParsed(*parsed, nullptr, "S");
    EXPECT_NE(metal, nullptr);
    Tintwork::FreeSubProgramThroughDevice(metal);
    Tintwork::DestroyParsedSubProgram(parsed);
}
