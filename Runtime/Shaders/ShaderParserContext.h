#pragma once

// The parse-wide context that the Tintwork scanner, grammar and parse entry
// share for the length of one parse (process-wide; one parse at a time), and
// the scanner and grammar entry points. Internal to the shader text parser.

#include "Runtime/Shaders/ShaderParserTree.h"

#include <cstddef>
#include <cstdint>

class ShaderErrors;
class StackAllocator;

namespace Tintwork
{
struct ParseContext
{
    ParserShader* shader = nullptr;
    ShaderErrors* errors = nullptr;
    int32_t rendererKind = 0;
    StackAllocator* strings = nullptr;  // "ALLOC_TEMP_STRINGS"
    ParserProgram* programs[kParserProgramSlotCount] = {};
    bool skipSubProgram = false;

    // Parts under construction (none of them nests); whatever a stopped parse
    // leaves here is freed when the context is torn down.
    ParserProperty* property = nullptr;
    ParserSubShader* subShader = nullptr;
    ParserPass* pass = nullptr;
    ParserGrabPass* grabPass = nullptr;
    ParserTextureStage* stage = nullptr;
    ParserTagMap* tags = nullptr;
    ParserProgram* program = nullptr;
    ParsedSubProgram* subProgram = nullptr;
};

ParseContext& GetParseContext();
// Frees the parts under construction and empties the program slots.
void ClearParseContextParts();

// Adds "Parse error: <report>" as an error at the scanner's current line.
void ReportParseError(const char* report);
// Adds a message of a parse action at the given line.
void AddParseMessage(const char* message, int32_t line, bool warning);

// A copy of `length` bytes and a terminating zero from the temporary-string
// allocator; FreeTempString gives it back.
char* CopyTempString(const char* text, size_t length);
void FreeTempString(char* text);

// A number as an integer: truncated toward zero after clamping to the
// 32-bit range (not-a-number gives 0).
int32_t ClampedInt(double value);

// Scanner. ScannerBegin returns false (after a parse error) when its
// bookkeeping cannot be allocated.
bool ScannerBegin(const char* text, size_t length);
int ScannerNextToken();
void ScannerEnd();
int32_t ScannerLine();
// The semantic value of the last token (which member holds it depends on
// the kind), and the grammar's name of a named token kind ("IDENTIFIER";
// "END" for 0; null for a single character).
struct ScannerTokenValue
{
    int32_t integer;
    float number;
    const char* text;
};
ScannerTokenValue ScannerLastValue();
const char* GrammarTokenName(int kind);

// Grammar: 0 accepted, 1 syntax error (or a scanner failure), 2 stack
// exhausted.
int ParseTokens();
}  // namespace Tintwork
