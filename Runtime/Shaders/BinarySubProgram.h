#pragma once

// Parsed subprograms and their binary form. A compiled shader keeps every
// keyword variant of every program of every pass as one entry of its program
// blob; before a variant becomes a Tintwork::SubProgram it is brought into
// one in-memory record, the ParsedSubProgram, either by the shader text
// parser or by ReadBinarySubProgram from a blob entry.
//
// Binary entry (little-endian 32-bit words; a string is a byte length, the
// bytes, then zero to three padding bytes up to a multiple of 4):
//   version (kBinarySubProgramVersion), program type, three ignored words,
//   keyword count K and K keyword strings, code length N and N code bytes
//   (padded), extra channel mask, binding count B and B {channel, slot}
//   pairs, constant-buffer count C and C constant-buffer records, binding
//   record count T and T binding records.
//   Constant-buffer record: name string, size, parameter count P and P
//   parameter records {name string, type, rows, columns, matrix flag, array
//   size, index}. Record 0 is the pseudo-buffer of the loose uniforms: its
//   parameters go to the record's loose lists and no buffer is made for it.
//   Binding record: name string, kind, index, extra. Kind 0 a texture
//   (dimension = extra & 0xFF, sampler = extra >> 8, 0xFFFFFF meaning -1),
//   kind 1 a constant-buffer bind point, kind 2 a buffer; other kinds are
//   skipped.
//
// Blob entries arrive in downloaded bundles: the reader treats them as
// hostile. Every length and count is compared, unsigned, with the bytes that
// remain before anything is read or allocated from it; a slot outside 0-27
// (other than -1) or a channel outside 0-31 refuses the entry. A refused
// entry leaves nothing allocated. Main thread (keyword names are registered
// in the process-wide keyword registry, which must exist).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <cstdint>

namespace Tintwork
{
enum : uint32_t
{
    kBinarySubProgramVersion = 201510240u,  // 0x0C02CD60
};

enum
{
    kParsedInputSlotCount = 28,
    kParsedChannelCount = 32,
};

// A loose or constant-buffer value parameter: for a vector `dimension` is its
// column count, for a matrix its row count.
struct ParsedValueParameter
{
    ShaderString name;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t type = 0;
    int32_t dimension = 0;
};

struct ParsedTextureParameter
{
    ShaderString name;
    int32_t index = 0;
    int32_t samplerIndex = 0;
    int32_t dimension = 0;
};

struct ParsedBufferParameter
{
    ShaderString name;
    int32_t index = 0;
};

struct ParsedConstantBuffer
{
    ParsedConstantBuffer() : matrixParameters(kMemShader), vectorParameters(kMemShader) {}

    ShaderString name;
    dynamic_array<ParsedValueParameter> matrixParameters;
    dynamic_array<ParsedValueParameter> vectorParameters;
    int32_t sizeBytes = 0;
};

struct ParsedConstantBufferBinding
{
    ShaderString name;
    int32_t bindIndex = 0;
};

struct ParsedSubProgram
{
    // Type 0, no code, blob index -1, every slot unbound, no keywords, empty
    // lists with room for 8 vector, 4 matrix and 4 texture parameters.
    ParsedSubProgram();

    ParsedSubProgram(const ParsedSubProgram&) = delete;
    ParsedSubProgram& operator=(const ParsedSubProgram&) = delete;

    // Vertex-input slot `slot` reads shader channel `channel`: a slot of -1
    // only marks the channel as read. Slots outside 0-27 other than -1 and
    // channels outside 0-31 are refused (false, nothing changes).
    bool Bind(int32_t channel, int32_t slot);

    int32_t programType;
    dynamic_array<uint8_t> code;
    // -1: the record holds its data; otherwise the blob entry to read.
    int32_t blobIndex;
    int32_t inputChannels[kParsedInputSlotCount];
    uint32_t inputSlotMask;
    uint32_t channelMask;
    ShaderKeywordMask keywords;
    dynamic_array<ParsedValueParameter> vectorParameters;
    dynamic_array<ParsedValueParameter> matrixParameters;
    dynamic_array<ParsedTextureParameter> textureParameters;
    dynamic_array<ParsedBufferParameter> bufferParameters;
    dynamic_array<ParsedConstantBuffer> constantBuffers;
    dynamic_array<ParsedConstantBufferBinding> constantBufferBindings;
};

// A new record (memory label Shader; free it with DestroyParsedSubProgram)
// read from the entry in [data, dataEnd), or null when the entry is short,
// has another version or holds an out-of-range slot or channel. The data is
// read in place and may have any alignment.
ParsedSubProgram* ReadBinarySubProgram(const uint8_t* data, const uint8_t* dataEnd);
void DestroyParsedSubProgram(ParsedSubProgram* record);

// The entry's program type word; 0 when fewer than 8 bytes are given or the
// version differs.
int32_t PeekBinarySubProgramType(const uint8_t* data, const uint8_t* dataEnd);
}  // namespace Tintwork
