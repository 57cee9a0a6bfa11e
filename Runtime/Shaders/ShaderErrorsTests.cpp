/*
 * Checks the set of shader messages, the parser's stack of state records and the start-up and
 * shut-down of the shader runtime. The message tests fill a local set and compare its contents in
 * iteration order, so ordering and duplicate handling show up together. The stack test uses a
 * local stack as well. The last test works on the process-wide globals: it stops the runtime,
 * looks at what is gone, and leaves it started again for tests that expect the registries to
 * exist.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> ErrorTexts(const ShaderErrors& errors)
{
    std::vector<std::string> texts;
    for (const ShaderError& error : errors.GetErrors())
    {
        texts.push_back(std::string(error.warning ? "W " : "E ") + error.platform.c_str() + ":" +
                        std::to_string(error.line) + ":" + std::to_string(error.platformKind) + " " +
                        error.message.c_str());
    }
    return texts;
}

// Sets programError, unlike a plain parser message, and leaves details empty.
ShaderError MakeError(const char* message, const char* platform, int line, int kind, bool warning)
{
    ShaderError error;
    error.message = message;
    error.platform = platform;
    error.line = line;
    error.platformKind = kind;
    error.warning = warning;
    error.programError = true;
    return error;
}
}  // namespace

TEST(Shaders_ShaderErrors, OrderIsErrorsFirstThenPlatformLineKindAndText)
{
    // Nine insertions give seven entries, since two equal an earlier one. They are added out of
    // order on purpose, so the expected list can only come from the comparison. The empty platform
    // sorts before "gles", and "gles" before "gles3", as a shorter prefix comes first.
    ShaderErrors errors;
    errors.AddParserError("same text", 4, true, false);
    errors.AddParserError("same text", 4, false, false);
    errors.Add(MakeError("b", "gles3", 1, 0, false));
    errors.Add(MakeError("a", "gles", 9, 0, false));
    errors.Add(MakeError("a", "gles", 2, 5, false));
    errors.Add(MakeError("a", "gles", 2, 4, false));
    errors.Add(MakeError("ab", "gles", 2, 4, false));
    errors.Add(MakeError("a", "gles", 2, 4, false));  // equal: not added
    errors.AddParserError("same text", 4, false, false);  // equal: not added
    EXPECT_EQ(ErrorTexts(errors), (std::vector<std::string>{
                                      "E :4:-1 same text",
                                      "E gles:2:4 a",
                                      "E gles:2:4 ab",
                                      "E gles:2:5 a",
                                      "E gles:9:0 a",
                                      "E gles3:1:0 b",
                                      "W :4:-1 same text",
                                  }));
    // The program flag and details do not take part in the order.
    ShaderError detailed = MakeError("a", "gles", 9, 0, false);
    detailed.details = "other";
    detailed.programError = false;
    errors.Add(detailed);
    EXPECT_EQ(errors.Size(), 7u);
}

TEST(Shaders_ShaderErrors, RemovingParserMessagesKeepsProgramErrorsAndHasErrorsIgnoresWarnings)
{
    ShaderErrors errors;
    errors.AddParserError("parse one", 1, false, false);
    errors.AddParserError("parse two", 2, true, false);
    errors.AddParserError("compile", 3, true, true);
    // True because of "parse one" alone; the other two entries are warnings.
    EXPECT_TRUE(errors.HasErrors());
    // Removal goes by the program flag and not by severity: the parser error and the parser
    // warning both go, while the program warning stays.
    errors.RemoveNonProgramErrors();
    ASSERT_EQ(errors.Size(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "compile");
    EXPECT_FALSE(errors.HasErrors()) << "only a warning is left";
    errors.Clear();
    EXPECT_FALSE(errors.HasErrors());
}

TEST(Shaders_ShaderErrors, ParserStackKeepsSpareBlocksBeforeFreeingOne)
{
    Tintwork::ParserStateStack stack;
    // The stack stores pointers without looking behind them, so the addresses of plain ints serve
    // as distinct records. The vector keeps owning them, which is why Clear must not destroy what
    // it drops.
    std::vector<int> records(2000);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(), nullptr);
    for (int& record : records)
        stack.Push(reinterpret_cast<Tintwork::ParserState*>(&record));
    EXPECT_EQ(stack.Count(), 2000);
    // 2000 records need four blocks of 512, which is 2048 slots.
    EXPECT_EQ(stack.GetBlockCount(), 4);
    EXPECT_EQ(stack.Top(), reinterpret_cast<Tintwork::ParserState*>(&records[1999]));

    // 2048 slots: popping down to 1024 records leaves exactly 1024 unused.
    for (int i = 1999; i >= 1024; --i)
        ASSERT_EQ(stack.Pop(), reinterpret_cast<Tintwork::ParserState*>(&records[i]));
    EXPECT_EQ(stack.GetBlockCount(), 4);
    // Leaves 1023 records in 2048 slots, so 1025 are unused, one more than the spare limit.
    // Freeing a block leaves 1536 slots and 513 unused.
    EXPECT_EQ(stack.Pop(), reinterpret_cast<Tintwork::ParserState*>(&records[1023]));
    EXPECT_EQ(stack.GetBlockCount(), 3) << "1025 unused slots free the last block";
    EXPECT_EQ(stack.Top(), reinterpret_cast<Tintwork::ParserState*>(&records[1022]));
    stack.Clear();
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(stack.GetBlockCount(), 0);
}

TEST(Shaders_ShaderErrors, RuntimeStartUpMakesTheRegistriesAndShutDownResetsTheGlobals)
{
    // Begins from the stopped state whatever ran before. This also destroys the process-wide
    // keyword registry, so keyword name pointers taken from it earlier are no longer valid.
    StopShaderRuntime();
    EXPECT_EQ(Tintwork::GetParserStateStack(), nullptr);
    EXPECT_EQ(ShaderKeywordRegistry::Get(), nullptr);
    SetGlobalMaximumShaderLOD(300);
    // Overwrites the 300 because shut-down also reset the record of the first initialisation. The
    // second call below finds that record set and keeps the value.
    InitGlobalMaximumShaderLOD();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 2147483647) << "the first initialisation after shut-down sets it";
    SetGlobalMaximumShaderLOD(300);
    InitGlobalMaximumShaderLOD();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 300) << "later ones leave it";

    SetCurrentShaderName("Custom/Thing");
    // A second shut-down without a start-up in between: it has to cope with globals that are
    // already null, and still clears the shader name and the LOD set above.
    StopShaderRuntime();
    EXPECT_EQ(GetCurrentShaderName(), "");
    StartShaderRuntime();
    ASSERT_NE(Tintwork::GetParserStateStack(), nullptr);
    EXPECT_EQ(Tintwork::GetParserStateStack()->Count(), 0);
    ASSERT_NE(ShaderKeywordRegistry::Get(), nullptr);
    EXPECT_EQ(GetShaderKeywordIndex("SHADOWS_DEPTH"), kKeywordShadowsDepth);
    EXPECT_EQ(GetShaderTagCount(), kBuiltinShaderTagCount);
    EXPECT_EQ(GetShaderTagID("PassFlags"), kShaderTagPassFlags);
    // Start-up has already initialised the LOD, so this call changes nothing; the 300 from before
    // the shut-down must not reappear.
    InitGlobalMaximumShaderLOD();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 2147483647);
}
