/*
 * Runs one parse of shader text from set-up to clean-up, and holds the helpers that the parser
 * calls meanwhile for messages, temporary strings and number conversion. They all work on a single
 * global context, which ParseShaderText fills before reading tokens and empties afterwards, so a
 * parse can't be started inside another. The scanner must begin before tokens are read and end
 * before the parts are cleaned up. The finished shader passes to the caller; on failure it is
 * destroyed and the caller gets null.
 */
#include "Runtime/Shaders/ShaderParser.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParserContext.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace Tintwork
{
namespace
{
ParseContext s_Context;
}

ParseContext& GetParseContext()
{
    return s_Context;
}

// Destroys the half-built pieces that a parse can leave behind. Each pointer is set to null
// afterwards, so running it again is harmless; ParseShaderText does so before and after each
// parse. The shader, the string allocator and the error set are not touched.
void ClearParseContextParts()
{
    ParseContext& ctx = s_Context;
    for (ParserProgram*& program : ctx.programs)
    {
        DestroyParserProgram(program);
        program = nullptr;
    }
    DestroyParserProgram(ctx.program);
    ctx.program = nullptr;
    DestroyParsedSubProgram(ctx.subProgram);
    ctx.subProgram = nullptr;
    if (ctx.property != nullptr)
        QUARN_DELETE(ctx.property, kMemShader);
    ctx.property = nullptr;
    if (ctx.subShader != nullptr)
        QUARN_DELETE(ctx.subShader, kMemShader);
    ctx.subShader = nullptr;
    if (ctx.pass != nullptr)
        QUARN_DELETE(ctx.pass, kMemShader);
    ctx.pass = nullptr;
    if (ctx.grabPass != nullptr)
        QUARN_DELETE(ctx.grabPass, kMemShader);
    ctx.grabPass = nullptr;
    if (ctx.stage != nullptr)
        QUARN_DELETE(ctx.stage, kMemShader);
    ctx.stage = nullptr;
    if (ctx.tags != nullptr)
        QUARN_DELETE(ctx.tags, kMemShader);
    ctx.tags = nullptr;
    ctx.skipSubProgram = false;
}

void ReportParseError(const char* report)
{
    // Outside a parse there is no error set, and the report is dropped.
    if (s_Context.errors == nullptr)
        return;
    ShaderString message("Parse error: ");
    message += report;
    s_Context.errors->AddParserError(message.c_str(), ScannerLine(), false, false);
}

void AddParseMessage(const char* message, int32_t line, bool warning)
{
    if (s_Context.errors != nullptr)
        s_Context.errors->AddParserError(message, line, warning, false);
}

// Takes memory from the parse's string allocator and falls back to the heap when there is none or
// it returns null. With length 0 the source isn't read, and the result is an empty string. Release
// it with FreeTempString, which finds out where it came from.
char* CopyTempString(const char* text, size_t length)
{
    char* copy = nullptr;
    if (s_Context.strings != nullptr)
        copy = static_cast<char*>(s_Context.strings->Allocate(length + 1, 1));
    if (copy == nullptr)
        copy = static_cast<char*>(MallocLabeled(length + 1, 1, kMemTempOverflow));
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void FreeTempString(char* text)
{
    if (text == nullptr)
        return;
    // The allocator is asked first whether the text is its own; only what it refuses goes back to
    // the heap. Its strings must therefore be released while it still exists.
    if (s_Context.strings != nullptr && s_Context.strings->TryDeallocate(text))
        return;
    FreeLabeled(text, kMemTempOverflow);
}

// Converting an out-of-range double or a NaN to an integer is undefined in C++, so these are
// caught first. 3e9 gives INT_MAX, NaN gives 0, and 2.9 is cut to 2.
int32_t ClampedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return (int32_t)value;
}

ParserShader* ParseShaderText(const char* text, size_t length, int32_t rendererKind, ShaderErrors& errors)
{
    // Skips a UTF-8 byte order mark. The length test comes first, so a text shorter than three
    // bytes is not read past its end.
    if (length > 2 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }

    ParseContext& ctx = s_Context;
    ctx.rendererKind = rendererKind;
    ClearParseContextParts();

    ParserStateStack* stack = GetParserStateStack();
    // Tested before anything is allocated, so this early return has nothing to free.
    if (stack == nullptr)
    {
        errors.AddParserError("Parse error: the shader runtime is not started", 0, false, false);
        return nullptr;
    }
    ParserShaderState* root = QUARN_NEW(ParserShaderState, kMemShader)();
    InitRootShaderState(*root);
    stack->Push(root);

    // Keeps the previous shader's name out of messages made before this one's name is read.
    SetCurrentShaderName("");
    ctx.errors = &errors;
    ctx.shader = QUARN_NEW(ParserShader, kMemShader)();
    ctx.strings = QUARN_NEW(StackAllocator, kMemShader)(0x8000, kMemTempOverflow, "ALLOC_TEMP_STRINGS");

    // Starts as a failure, so a scanner that can't begin gives null without any tokens being read.
    int result = 1;
    if (ScannerBegin(text, length))
        result = ParseTokens();
    ScannerEnd();

    // Parts go before the string allocator, because any temporary string freed after it would be
    // taken for heap memory.
    ClearParseContextParts();
    QUARN_DELETE(ctx.strings, kMemShader);
    ctx.strings = nullptr;

    ParserShader* shader = ctx.shader;
    ctx.shader = nullptr;
    ctx.errors = nullptr;
    // A parse that breaks off can leave nested states above the root. Clear drops records without
    // destroying them, so each is popped and freed first.
    while (stack->Count() > 1)
        PopAndFreeShaderState();
    PopAndFreeShaderState();
    stack->Clear();

    if (result != 0)
    {
        DestroyParserShader(shader);
        return nullptr;
    }
    return shader;
}

// Matches by substring, first platform and then hardware tier; either can cause the skip. With
// kind 2 on graphics tier 0, "d3d11 hw_tier01" is kept, while "d3d11 hw_tier02" and "d3d9" are
// skipped. Kinds without a platform rule are filtered by tier alone.
bool IsSubProgramSkipped(int32_t rendererKind, const char* name)
{
    if (name == nullptr)
        return false;
    const char* pattern = nullptr;
    switch (rendererKind)
    {
        case 0: pattern = "opengl"; break;
        case 1: pattern = "d3d9"; break;
        case 2: pattern = "d3d11"; break;
        case 3: pattern = "ps3"; break;
        case 6: pattern = "xbox360"; break;
        case 12: pattern = "psp2"; break;
        case 13: pattern = "ps4"; break;
        case 14: pattern = "xboxone"; break;
        default: break;
    }
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    bool skip = false;
    if (pattern != nullptr)
    {
        skip = std::strstr(name, pattern) == nullptr;
    }
    else if (rendererKind == 8 || rendererKind == 11 || rendererKind == 17)
    {
        // Here the accepted names come from the device: one match is enough to keep the program,
        // and an empty list skips it.
        skip = true;
        int count = caps.gles.shaderPlatformNameCount;
        if (count > 10)
            count = 10;
        for (int i = 0; i < count; ++i)
        {
            const char* accepted = caps.gles.shaderPlatformNames[i];
            if (accepted != nullptr && std::strstr(name, accepted) != nullptr)
                skip = false;
        }
    }
    static const char* const kTierNames[] = {"hw_tier01", "hw_tier02", "hw_tier03"};
    // Tiers count from 0 but their names from 01, so "hw_tier03" needs graphicsTier 2. A name
    // without a tier text passes on any tier.
    for (int tier = 0; tier < 3; ++tier)
        if (std::strstr(name, kTierNames[tier]) != nullptr && caps.graphicsTier != tier)
            skip = true;
    return skip;
}
}  // namespace Tintwork
