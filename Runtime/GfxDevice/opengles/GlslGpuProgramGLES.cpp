/*
 * Builds a GL program from one text of up to five shader stages, reflects its uniforms into
 * parameter lists, and later replays packed value streams into it. Construction first looks for a
 * linked program of equal key; on a miss it splits the text, compiles, binds attributes, links,
 * reflects and publishes the result. Sharers use one uniform value cache, as uniform values live
 * in the GL program. One mutex guards the map and user counts, and the last user deletes the GL
 * objects. A stream is walked in a fixed order, since each section starts where the previous one
 * ends.
 */
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/ShaderSourceSections.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

// Slot 3 belongs to no real attribute, so from the texture coordinates on the location is the slot
// less one: _glesMultiTexCoord0 has location 3 and slot 4. The tangent search in
// BindVertexAttributeLocationsGLES keeps the same offset.
const VertexAttributeNameGLES kVertexAttributeNamesGLES[kVertexAttributeNameCountGLES] = {
    {"_glesVertex", "in_POSITION0", 0, 0, "Vertex"},
    {"_glesColor", "in_COLOR0", 1, 1, "Color"},
    {"_glesNormal", "in_NORMAL0", 2, 2, "Normal"},
    {"_gles_unused__", "_gles_unused__", -1, 3, ""},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, 4, "TexCoord"},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, 5, "TexCoord1"},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, 6, "TexCoord2"},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, 7, "TexCoord3"},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, 8, "TexCoord4"},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, 9, "TexCoord5"},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, 10, "TexCoord6"},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, 11, "TexCoord7"},
};

namespace
{
// This order sets the indexes of `blocks` in Create, where DOMAIN is 3 and HULL is 4. It differs
// from the compile stage indexes below, so the two are not interchangeable.
const char* const kStageNames[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
// Stage indexes of the GL interface's CompileShader.
enum
{
    kCompileVertex = 0,
    kCompileTessControl = 1,
    kCompileTessEvaluation = 2,
    kCompileGeometry = 3,
    kCompileFragment = 4,
};
// Name buffers are one byte larger than this, so a terminator written at the reported length,
// clamped to 1024, still lands inside them.
const size_t kMaxUniformNameLength = 1024;
// Loose values longer than this many words are always uploaded.
const uint32_t kMaxCachedWords = 64;
// Packing and conversion space on the stack; larger runs use the
// temporary allocator.
const size_t kStackScratchBytes = 1999;

// Decides whether PrepareFragmentSourceGLES may add a default precision line; levels outside 1 to
// 4 get none.
bool IsESLevel(int level)
{
    return level >= 1 && level <= 4;
}

bool Contains(std::string_view text, const char* what)
{
    return text.find(what) != std::string_view::npos;
}

// Matches do not overlap, as the search resumes after the end of each one. `what` must not be
// empty, or the search would stay at one position forever. The attribute code asks for two or more
// matches, so that a name which appears just once does not count as used.
int CountOccurrences(std::string_view text, const char* what)
{
    int count = 0;
    const size_t length = std::strlen(what);
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + length))
        ++count;
    return count;
}

const char* ShaderNameOf(const GpuProgramOutput& output)
{
    const char* name = output.GetShaderName();
    return name != nullptr && name[0] != '\0' ? name : "<unknown>";
}

// Scratch bytes: on the stack up to kStackScratchBytes, else temporary
// memory.
class ScratchBytes
{
public:
    // The bytes start uninitialised on both paths, so callers fill or clear them before reading.
    // With 16-byte slots, 124 elements need 1984 bytes and stay on the stack, while 125 need 2000
    // and go to temporary memory. m_Data may point into the object itself, so a copy would point
    // at the storage of the original; use it as a plain local.
    explicit ScratchBytes(size_t bytes) : m_Heap(kMemTempAlloc)
    {
        if (bytes <= kStackScratchBytes)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(bytes);
            m_Data = m_Heap.data();
        }
    }
    template <typename T>
    T* As()
    {
        return reinterpret_cast<T*>(m_Data);
    }

private:
    alignas(16) uint8_t m_Stack[kStackScratchBytes + 1];
    dynamic_array<uint8_t> m_Heap;
    uint8_t* m_Data;
};

uint32_t ReadWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// The upload of one walk: the program's cache and the constant buffer the
// section writes into (kNotFound for loose values).
struct UploadContextGLES
{
    GLInterfaceGLES& gl;
    ConstantBufferSetGLES& constantBuffers;
    // The index in a stream record refers to this list, and the parameter found there gives the
    // type, shape and location for the write.
    const dynamic_array<ValueParameter>& list;
    uint32_t* cache;
    // Maps a parameter's index to its first word in `cache`. Both pointers are null for constant
    // buffer sections, whose setters do not touch the cache.
    const uint32_t* offsets;
    bool useCache;
    // Kept apart from bufferIndex: when a constant buffer was not found, this is still true while
    // the index is kNotFound, and the values are dropped instead of going out as loose uniforms.
    bool inConstantBuffer;
    uint32_t bufferIndex;
};

// Compares `count` words with the cache slot and copies them in; true when
// they were equal and the upload can be skipped.
bool CheckAndUpdateCache(UploadContextGLES& context, uint32_t slot, const void* words, uint32_t count)
{
    // The comparison is of raw bits, so 0.0 and -0.0 count as different. A run of 16 vec4 is 64
    // words and is still compared, while 17 vec4 are 68 words and go up each time. The copy is
    // made for long runs and with comparing turned off too, so the cache keeps the last values
    // sent.
    uint32_t* cached = context.cache + slot;
    if (context.useCache && count <= kMaxCachedWords && std::memcmp(cached, words, count * 4u) == 0)
        return true;
    std::memcpy(cached, words, count * 4u);
    return false;
}

uint32_t ElementCountOf(const ValueParameter& parameter)
{
    // Reflection stores 0 for a plain value and 1 for a one-element array; both count as one
    // element.
    return parameter.arraySize > 1 ? (uint32_t)parameter.arraySize : 1u;
}

// Takes one float per element. In a constant buffer a lone value fills 4 bytes and array elements
// are spread over 16 bytes each; loose values stay tightly packed and pass through the cache. For
// types other than 0 the floats are truncated to integers, so 2.7 becomes 2.
void SetScalarUniformGLES(UploadContextGLES& context, uint32_t index, const float* data, uint32_t count)
{
    const ValueParameter& parameter = context.list[index];
    if (count == 0)
        return;
    if (context.inConstantBuffer)
    {
        if (context.bufferIndex == ConstantBufferSetGLES::kNotFound)
            return;
        if (count < 2)
        {
            uint32_t word;
            if (parameter.type == 0)
                std::memcpy(&word, data, 4);
            else
                word = (uint32_t)(int32_t)data[0];
            context.constantBuffers.Write(context.bufferIndex, (uint32_t)parameter.location, &word, 4);
            return;
        }
        // Array elements in the std140 block layout are 16 bytes apart. Three elements make 48
        // bytes with the values at bytes 0, 16 and 32, and the other three words of each slot are
        // written as zero.
        ScratchBytes scratch(count * 16u);
        uint32_t* slots = scratch.As<uint32_t>();
        for (uint32_t i = 0; i < count; ++i)
        {
            if (parameter.type == 0)
                std::memcpy(&slots[i * 4], &data[i], 4);
            else
                slots[i * 4] = (uint32_t)(int32_t)data[i];
            slots[i * 4 + 1] = slots[i * 4 + 2] = slots[i * 4 + 3] = 0;
        }
        context.constantBuffers.Write(context.bufferIndex, (uint32_t)parameter.location, slots, count * 16u);
        return;
    }
    // The cache slot holds at most the parameter's element count.
    count = std::min(count, ElementCountOf(parameter));
    // The cache keeps the incoming floats here, even for integer parameters. Equal floats convert
    // to equal integers, so this is enough to skip an upload, and it saves the conversion as well.
    if (CheckAndUpdateCache(context, context.offsets[index], data, count))
        return;
    if (parameter.type == 0)
    {
        context.gl.gl.glUniform1fv(parameter.location, (GLsizei)count, data);
        return;
    }
    ScratchBytes scratch(count * 4u);
    int32_t* values = scratch.As<int32_t>();
    for (uint32_t i = 0; i < count; ++i)
        values[i] = (int32_t)data[i];
    context.gl.gl.glUniform1iv(parameter.location, (GLsizei)count, values);
}

// Elements arrive as four floats each, whatever the parameter's column count, so narrower vectors
// are either padded for a constant buffer or packed for a loose upload. The column count is
// clamped to 1 to 4, which keeps the reads inside an element.
void SetVectorUniformGLES(UploadContextGLES& context, uint32_t index, const float* data, uint32_t count)
{
    const ValueParameter& parameter = context.list[index];
    const uint32_t columns = std::min<uint32_t>(std::max<uint32_t>(parameter.columns, 1), 4);
    if (count == 0)
        return;
    if (context.inConstantBuffer)
    {
        if (context.bufferIndex == ConstantBufferSetGLES::kNotFound)
            return;
        // A lone vector writes just its own columns: a vec3 is 12 bytes, so a scalar that the
        // block layout puts into the remaining 4 bytes is left alone. Arrays take 16 bytes per
        // element, so two vec3 write 32 bytes.
        const uint32_t length = count == 1 ? columns * 4u : count * 16u;
        if (parameter.type == 0)
        {
            context.constantBuffers.Write(context.bufferIndex, (uint32_t)parameter.location, data, length);
            return;
        }
        ScratchBytes scratch(count * 16u);
        int32_t* slots = scratch.As<int32_t>();
        // Cleared first because the loop fills only `columns` of the four words per element, and
        // an array write sends the padding words too.
        std::memset(slots, 0, count * 16u);
        for (uint32_t i = 0; i < count; ++i)
        {
            for (uint32_t c = 0; c < columns; ++c)
                slots[i * 4 + c] = (int32_t)data[i * 4 + c];
        }
        context.constantBuffers.Write(context.bufferIndex, (uint32_t)parameter.location, slots, length);
        return;
    }
    count = std::min(count, ElementCountOf(parameter));
    const uint32_t slot = context.offsets[index];
    // Four float columns already lie the way GL wants them, so they are compared and uploaded
    // straight from the stream.
    if (parameter.type == 0 && columns == 4)
    {
        if (CheckAndUpdateCache(context, slot, data, count * 4u))
            return;
        context.gl.gl.glUniform4fv(parameter.location, (GLsizei)count, data);
        return;
    }
    // GL expects the elements of an array without gaps. Two vec3 arrive as 8 floats and are packed
    // to 6, taken from floats 0 to 2 and 4 to 6. The cache holds this packed form, so its run is
    // count * columns words long.
    ScratchBytes scratch(count * columns * 4u);
    if (parameter.type == 0)
    {
        float* packed = scratch.As<float>();
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(&packed[i * columns], &data[i * 4], columns * 4u);
        if (CheckAndUpdateCache(context, slot, packed, count * columns))
            return;
        if (columns == 2)
            context.gl.gl.glUniform2fv(parameter.location, (GLsizei)count, packed);
        else if (columns == 3)
            context.gl.gl.glUniform3fv(parameter.location, (GLsizei)count, packed);
        else
            context.gl.gl.glUniform1fv(parameter.location, (GLsizei)count, packed);
        return;
    }
    int32_t* packed = scratch.As<int32_t>();
    for (uint32_t i = 0; i < count; ++i)
    {
        for (uint32_t c = 0; c < columns; ++c)
            packed[i * columns + c] = (int32_t)data[i * 4 + c];
    }
    // Unlike in the scalar setter, the converted integers are what is cached. A change from 1.2 to
    // 1.4 gives 1 both times and causes no upload.
    if (CheckAndUpdateCache(context, slot, packed, count * columns))
        return;
    switch (columns)
    {
        case 2: context.gl.gl.glUniform2iv(parameter.location, (GLsizei)count, packed); break;
        case 3: context.gl.gl.glUniform3iv(parameter.location, (GLsizei)count, packed); break;
        case 4: context.gl.gl.glUniform4iv(parameter.location, (GLsizei)count, packed); break;
        default: context.gl.gl.glUniform1iv(parameter.location, (GLsizei)count, packed); break;
    }
}

// Elements arrive as 16 floats each, for a 3x3 matrix too. Loose matrices bypass the value cache
// and are uploaded on each apply. A shape other than 4x4 or 3x3 uploads nothing, while the caller
// still steps over its 64 bytes per element.
void SetMatrixUniformGLES(UploadContextGLES& context, uint32_t index, const float* data, uint32_t count)
{
    const ValueParameter& parameter = context.list[index];
    if (count == 0)
        return;
    // ReflectUniformsGLES sets this bit for names with the hlslcc_mtx prefix, whose matrices are
    // declared as arrays of vectors. GL rejects a matrix call on a vector uniform, so two such 4x4
    // matrices go up as 8 vec4.
    const bool vectorArray = (parameter.flags & 2) != 0;
    if (!context.inConstantBuffer)
        count = std::min(count, ElementCountOf(parameter));
    if (parameter.rows == 4 && parameter.columns == 4)
    {
        if (context.inConstantBuffer)
        {
            if (context.bufferIndex != ConstantBufferSetGLES::kNotFound)
                context.constantBuffers.Write(context.bufferIndex, (uint32_t)parameter.location, data, count * 64u);
        }
        else if (vectorArray)
            context.gl.gl.glUniform4fv(parameter.location, (GLsizei)(count * 4), data);
        else
            context.gl.gl.glUniformMatrix4fv(parameter.location, (GLsizei)count, GL_FALSE, data);
        return;
    }
    if (parameter.rows == 3 && parameter.columns == 3)
    {
        // Drops the fourth float of each column and the whole fourth column: floats 0 to 2, 4 to 6
        // and 8 to 10 of an element become its 9 packed floats.
        ScratchBytes scratch(count * 36u);
        float* reduced = scratch.As<float>();
        for (uint32_t i = 0; i < count; ++i)
        {
            for (int column = 0; column < 3; ++column)
                std::memcpy(&reduced[i * 9 + column * 3], &data[i * 16 + column * 4], 12);
        }
        if (context.inConstantBuffer)
        {
            if (context.bufferIndex != ConstantBufferSetGLES::kNotFound)
                context.constantBuffers.Write(context.bufferIndex, (uint32_t)parameter.location, reduced, count * 36u);
        }
        else if (vectorArray)
            context.gl.gl.glUniform3fv(parameter.location, (GLsizei)(count * 3), reduced);
        else
            context.gl.gl.glUniformMatrix3fv(parameter.location, (GLsizei)count, GL_FALSE, reduced);
    }
}

// Walks one value section; the position after its end word, or null when a
// record names a parameter the list does not hold (the stream was not
// written for this list, so nothing after it can be trusted).
const uint8_t* ApplyValueParametersGLES(UploadContextGLES& context, const uint8_t* stream)
{
    for (;;)
    {
        const uint32_t header = ReadWord(stream);
        stream += 4;
        // The low half of the header is the parameter's index and the high half the element count:
        // 0x00030002 means three elements for parameter 2. Index 0xFFFF marks the end of the
        // section and so cannot name a parameter.
        const uint32_t index = header & 0xFFFFu;
        if (index == 0xFFFFu)
            return stream;
        const uint32_t count = header >> 16;
        if (index >= context.list.size())
            return nullptr;
        const ValueParameter& parameter = context.list[index];
        // Elements are read in place: the stream is 4-byte aligned.
        const float* data = reinterpret_cast<const float*>(stream);
        // The steps below use the stream's own count, while the setters clamp only their copy of
        // it. The next header is therefore found even when a record carries more elements than the
        // parameter holds. The sizes follow the stream layout and not the GL type: two vec3 take
        // 32 bytes.
        if (parameter.flags & kValueParameterMatrix)
        {
            SetMatrixUniformGLES(context, index, data, count);
            stream += 64u * count;
        }
        else if (parameter.columns == 1)
        {
            SetScalarUniformGLES(context, index, data, count);
            stream += 4u * count;
        }
        else
        {
            SetVectorUniformGLES(context, index, data, count);
            stream += 16u * count;
        }
    }
}

GLint GetProgramInteger(GLInterfaceGLES& gl, GLuint program, GLenum name)
{
    // Starts at 0, so a query that GL rejects reads as none.
    GLint value = 0;
    gl.gl.glGetProgramiv(program, name, &value);
    return value;
}
}  // namespace

// --- Text patches ---

void SplitShaderHeader(std::string_view text, std::string_view& outHeader, std::string_view& outRest)
{
    // Passes over white space and whole lines beginning with #ver or #ext, and stops at the first
    // other character. GLSL requires #version to come first and #extension ahead of other code, so
    // text can be inserted only after them. For "#version 300 es\nin vec4 a;" the header is the
    // first line with its newline. A comment also ends the header, even if an #extension line
    // follows it. Both results are views into `text` and live no longer than its storage.
    size_t at = 0;
    for (;;)
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                    text[at] == '\v' || text[at] == '\f'))
            ++at;
        if (at < text.size() && text[at] == '#' &&
            (text.compare(at + 1, 3, "ext") == 0 || text.compare(at + 1, 3, "ver") == 0))
        {
            while (at < text.size() && text[at] != '\n' && text[at] != '\r')
                ++at;
            continue;
        }
        break;
    }
    outHeader = text.substr(0, at);
    outRest = text.substr(at);
}

std::string InsertAdrenoDefine(std::string_view text)
{
    std::string_view header, rest;
    SplitShaderHeader(text, header, rest);
    std::string result(header);
    // In a text without a header the define becomes the first line.
    result += "#define QUARN_ADRENO_ES3 1\n";
    result += rest;
    return result;
}

std::string PrepareFragmentSourceGLES(const GraphicsCapsGLES& gles, int contextLevel, const std::string& fragment)
{
    // GLSL ES gives floats in fragment shaders no default precision, so a text that states none
    // would not compile there. The check looks for two exact spellings; with another one, such as
    // lowp, a line is still added above it, and the shader's own statement then takes over from
    // where it stands.
    std::string text = fragment;
    if (IsESLevel(contextLevel) && !Contains(text, "precision highp float") &&
        !Contains(text, "precision mediump float"))
    {
        // The split runs on `fragment` and not on `text`, because the views must stay valid while
        // `text` is overwritten.
        std::string_view header, rest;
        SplitShaderHeader(fragment, header, rest);
        text.assign(header);
        text += gles.hasHighpFragmentFloat ? "precision highp float" : "precision mediump float";
        text += ";\n";
        text += rest;
    }
    // This splits the text again and inserts at the end of the header, so the define ends up above
    // the precision line added before.
    if (gles.isAdreno)
        text = InsertAdrenoDefine(text);
    return text;
}

GLuint CompileFragmentShaderGLES(GLInterfaceGLES& gl, const std::string& fragment)
{
    const std::string text = PrepareFragmentSourceGLES(gl.GetCaps().gles, gl.GetContextLevel(), fragment);
    return gl.CompileShader(kCompileFragment, text.c_str());
}

bool BindVertexAttributeLocationsGLES(GLInterfaceGLES& gl, const std::string& vertex, ShaderChannelBindings& bindings,
                                      GLuint program)
{
    // Runs between creating and linking the program, as GL applies attribute locations only at
    // link time. It also records in `bindings` which channel feeds which input slot. Names are
    // found by plain text search, so a mention in a comment counts too; GL accepts a location for
    // a name that is no active attribute. The result is false only when a location does not fit
    // the device.
    const int maxAttributes = gl.GetCaps().gles.maxVertexAttributes;
    for (const VertexAttributeNameGLES& row : kVertexAttributeNamesGLES)
    {
        for (const char* name : {row.legacyName, row.currentName})
        {
            if (!Contains(vertex, name))
                continue;
            // With a limit of 8 attributes, _glesMultiTexCoord4 at location 7 still fits, while
            // _glesMultiTexCoord5 at location 8 fails the whole program.
            if (row.location >= maxAttributes)
            {
                LogFormat(kLogModeError, 0, "Shader uses too many vertex attributes for this platform");
                return false;
            }
            gl.gl.glBindAttribLocation(program, (GLuint)row.location, name);
            const int channel = ShaderChannelFromName(row.channelName);
            if (channel != kShaderChannelNone)
                bindings.Bind(channel, row.inputSlot);
        }
    }
    // The tessellation position takes slot 0 and location 0, the same ones the table gives to the
    // plain vertex position.
    if (CountOccurrences(vertex, "INTERNALTESSPOS") >= 2)
    {
        bindings.Bind(kShaderChannelVertex, 0);
        gl.gl.glBindAttribLocation(program, 0,
                                   Contains(vertex, "in_INTERNALTESSPOS0") ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
    }
    if (CountOccurrences(vertex, "TANGENT") >= 2)
    {
        int slot = -1;
        // Must come after the table loop, since the tangent takes the first slot from 6 up that
        // the earlier bindings left free. If texture coordinates occupy slots 4 to 6, the tangent
        // gets slot 7 and location 6.
        for (int candidate = 6; candidate <= 26; ++candidate)
        {
            if ((bindings.inputSlotMask & (1u << candidate)) == 0)
            {
                slot = candidate;
                break;
            }
        }
        // With no free slot the tangent stays unbound, which does not count as a failure.
        if (slot < 0)
            return true;
        // A tangent location the device lacks counts like any other.
        if (slot - 1 >= maxAttributes)
        {
            LogFormat(kLogModeError, 0, "Shader uses too many vertex attributes for this platform");
            return false;
        }
        bindings.Bind(kShaderChannelTangent, slot);
        gl.gl.glBindAttribLocation(program, (GLuint)(slot - 1),
                                   Contains(vertex, "in_TANGENT0") ? "in_TANGENT0" : "_glesTANGENT");
    }
    return true;
}

// --- Reflection ---

const char* RemapUniformName(const char* name)
{
    // Null tells the caller to keep the name it has. A match in the table returns a static string,
    // while the prefix case returns a pointer into `name` itself, valid only as long as that
    // buffer is unchanged: "hlslcc_zcmp_ShadowMap" gives "_ShadowMap".
    static const char* const kNames[5][2] = {
        {"gl_ProjectionMatrix", "glstate_matrix_projection"},
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
        {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
        {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    };
    for (const auto& pair : kNames)
    {
        if (std::strcmp(name, pair[0]) == 0)
            return pair[1];
    }
    if (std::strncmp(name, "hlslcc_zcmp", 11) == 0)
        return name + 11;
    return nullptr;
}

namespace
{
struct PendingCounterGLES
{
    // Name of the storage block the counter belongs to, not of the counter. Counters turn up among
    // the uniforms and wait in this form until the storage blocks are read.
    int32_t nameID;
    int32_t binding;
    int32_t offset;
};

// Value classes of the GL uniform types: {type, columns} for values, the
// texture dimension for samplers; 0 columns and dimension 0 for others.
struct UniformClassGLES
{
    enum Kind
    {
        kIgnored,
        kValue,
        kMatrix3,
        kMatrix4,
        kTexture,
        kImage,
        kCounter,
    };
    Kind kind;
    // 0 is float, 1 int, 2 bool and 5 unsigned int. The value setters tell only 0 from the rest.
    int32_t type;
    int32_t columns;
    int32_t dimension;
};

// Maps a GL type to what reflection does with it. A type without a case, such as GL_FLOAT_MAT2,
// comes out as kIgnored and gets no parameter. For samplers the last number is the dimension: 2
// for 2D, 3 for 3D, 4 for cube and 5 for 2D arrays.
UniformClassGLES ClassifyUniform(GLenum type)
{
    if (IsImageUniformTypeGLES(type))
        return {UniformClassGLES::kImage, 0, 0, 0};
    switch (type)
    {
        case GL_FLOAT: return {UniformClassGLES::kValue, 0, 1, 0};
        case GL_FLOAT_VEC2: return {UniformClassGLES::kValue, 0, 2, 0};
        case GL_FLOAT_VEC3: return {UniformClassGLES::kValue, 0, 3, 0};
        case GL_FLOAT_VEC4: return {UniformClassGLES::kValue, 0, 4, 0};
        case GL_INT: return {UniformClassGLES::kValue, 1, 1, 0};
        case GL_INT_VEC2: return {UniformClassGLES::kValue, 1, 2, 0};
        case GL_INT_VEC3: return {UniformClassGLES::kValue, 1, 3, 0};
        case GL_INT_VEC4: return {UniformClassGLES::kValue, 1, 4, 0};
        case GL_BOOL: return {UniformClassGLES::kValue, 2, 1, 0};
        case GL_BOOL_VEC2: return {UniformClassGLES::kValue, 2, 2, 0};
        case GL_BOOL_VEC3: return {UniformClassGLES::kValue, 2, 3, 0};
        case GL_BOOL_VEC4: return {UniformClassGLES::kValue, 2, 4, 0};
        case GL_UNSIGNED_INT: return {UniformClassGLES::kValue, 5, 1, 0};
        case GL_UNSIGNED_INT_VEC2: return {UniformClassGLES::kValue, 5, 2, 0};
        case GL_UNSIGNED_INT_VEC3: return {UniformClassGLES::kValue, 5, 3, 0};
        case GL_UNSIGNED_INT_VEC4: return {UniformClassGLES::kValue, 5, 4, 0};
        case GL_FLOAT_MAT3: return {UniformClassGLES::kMatrix3, 0, 3, 0};
        case GL_FLOAT_MAT4: return {UniformClassGLES::kMatrix4, 0, 4, 0};
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D: return {UniformClassGLES::kTexture, 0, 0, 2};
        case GL_SAMPLER_3D:
        case GL_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_3D: return {UniformClassGLES::kTexture, 0, 0, 3};
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_CUBE: return {UniformClassGLES::kTexture, 0, 0, 4};
        case GL_SAMPLER_2D_ARRAY: return {UniformClassGLES::kTexture, 0, 0, 5};
        case GL_UNSIGNED_INT_ATOMIC_COUNTER: return {UniformClassGLES::kCounter, 0, 0, 0};
        default: return {UniformClassGLES::kIgnored, 0, 0, 0};
    }
}

GLint GetResourceInteger(GLInterfaceGLES& gl, GLuint program, GLenum interface, GLuint index, GLenum property)
{
    // Starts at -1, so a query that GL rejects reads as no index or binding.
    GLint value = -1;
    gl.gl.glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
    return value;
}
}  // namespace

bool IsImageUniformTypeGLES(uint32_t type)
{
    switch (type)
    {
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return true;
        default: return false;
    }
}

void ReflectUniformsGLES(GLInterfaceGLES& gl, GLuint program, GpuProgramParameters& parameters,
                         dynamic_array<int32_t>* usedNames)
{
    // The program must be current, because the sampler units are set with glUniform1i, which acts
    // on the current program. The steps depend on each other: the counter buffer bindings are
    // needed while reading uniforms, and the counters found there are needed when the storage
    // blocks are read.
    const GfxDeviceCaps& caps = gl.GetCaps();
    const bool uniformBuffers = caps.gles.hasUniformBuffers;
    const bool compute = caps.hasComputeShaders;
    // One buffer serves all the name queries, and `stored` below usually points into it, so a name
    // has to be handed on before the next query overwrites it.
    char name[kMaxUniformNameLength + 1];

    // 1. Uniform blocks: block i is bound at slot i.
    if (uniformBuffers)
    {
        const GLint blocks = std::max(GetProgramInteger(gl, program, GL_ACTIVE_UNIFORM_BLOCKS), 0);
        // Blocks are added in GL's index order, because member uniforms further down name their
        // block by that same index.
        parameters.constantBuffers.clear();
        parameters.constantBuffers.reserve((size_t)blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            name[0] = '\0';
            gl.gl.glGetActiveUniformBlockName(program, (GLuint)i, (GLsizei)kMaxUniformNameLength, &length, name);
            name[std::min<size_t>(std::max<GLsizei>(length, 0), kMaxUniformNameLength)] = '\0';
            GLint size = 0;
            gl.gl.glGetActiveUniformBlockiv(program, (GLuint)i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            AddConstantBuffer(parameters, name, size, i);
            gl.gl.glUniformBlockBinding(program, (GLuint)i, (GLuint)i);
        }
    }

    // 2. Atomic counter buffers.
    dynamic_array<int32_t> counterBindings(kMemTempAlloc);
    if (compute)
    {
        GLint buffers = 0;
        gl.gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &buffers);
        // The position in this list is the counter buffer's index, which is how a counter uniform
        // refers to its buffer in step 3.
        for (GLint i = 0; i < buffers; ++i)
            counterBindings.push_back(GetResourceInteger(gl, program, GL_ATOMIC_COUNTER_BUFFER, (GLuint)i,
                                                         GL_BUFFER_BINDING));
    }

    // 3. Uniforms.
    dynamic_array<PendingCounterGLES> pendingCounters(kMemTempAlloc);
    const GLint uniforms = std::max(GetProgramInteger(gl, program, GL_ACTIVE_UNIFORMS), 0);
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        name[0] = '\0';
        gl.gl.glGetActiveUniform(program, (GLuint)i, (GLsizei)kMaxUniformNameLength, &length, &arraySize, &type, name);
        size_t nameLength = std::min<size_t>(std::max<GLsizei>(length, 0), kMaxUniformNameLength);
        name[nameLength] = '\0';
        // Built-in uniforms are skipped before they can get a parameter.
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;

        GLint location = gl.gl.glGetUniformLocation(program, name);
        GLint bufferIndex = -1;
        const GLuint uniformIndex = (GLuint)i;
        // A member of a uniform block has no location of its own. Its byte offset in the block is
        // stored in place of the location, and the setters pass it to the constant buffer write.
        // An atomic counter comes through here too: it lies in no uniform block, so its index
        // stays negative and its counter buffer is asked for instead.
        if (location == -1 && uniformBuffers)
        {
            gl.gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_OFFSET, &location);
            gl.gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_BLOCK_INDEX, &bufferIndex);
            if (bufferIndex < 0 && compute)
                bufferIndex = GetResourceInteger(gl, program, GL_UNIFORM, uniformIndex, GL_ATOMIC_COUNTER_BUFFER_INDEX);
        }

        const char* stored = name;
        uint32_t matrixFlags = kValueParameterMatrix;
        // The prefix and one more character, 11 in all, are dropped. For "hlslcc_mtx4foo[0]" with
        // 4 vec4, the type becomes mat4, the size 4 / 4 = 1, and "foo[0]" loses its index, leaving
        // a plain matrix "foo". With 8 vec4 the size is 2, and the index stays for the array step
        // below.
        if (std::strncmp(name, "hlslcc_mtx", 10) == 0 && nameLength > 11)
        {
            if (type == GL_FLOAT_VEC4)
            {
                type = GL_FLOAT_MAT4;
                arraySize /= 4;
            }
            else if (type == GL_FLOAT_VEC3)
            {
                type = GL_FLOAT_MAT3;
                arraySize /= 3;
            }
            stored = name + 11;
            nameLength -= 11;
            if (arraySize == 1 && EndsWith(std::string_view(stored, nameLength), "[0]"))
            {
                nameLength -= 3;
                name[11 + nameLength] = '\0';
            }
            matrixFlags = kValueParameterMatrix | 2;
        }

        // GL reports an array under its first element, as "lights[0]", and the suffix is cut off
        // the stored name. GL gives size 1 both for a plain uniform and for a one-element array;
        // the plain one is set to 0 below, so the two stay distinct. Only plain names are
        // remapped.
        const bool endsWithIndexZero = EndsWith(std::string_view(stored, nameLength), "[0]");
        if (endsWithIndexZero || arraySize > 1)
        {
            if (!endsWithIndexZero)
            {
                LogFormat(kLogModeError, 0, "GLSL: unsupported array parameter '%s'", stored);
                continue;
            }
            name[(stored - name) + nameLength - 3] = '\0';
        }
        else
        {
            arraySize = 0;
            if (const char* remapped = RemapUniformName(stored))
                stored = remapped;
        }

        const UniformClassGLES uniformClass = ClassifyUniform(type);
        switch (uniformClass.kind)
        {
            case UniformClassGLES::kValue:
                AddVectorParameter(parameters, stored, location, arraySize, uniformClass.type, uniformClass.columns,
                                   bufferIndex, usedNames);
                break;
            case UniformClassGLES::kMatrix3:
            case UniformClassGLES::kMatrix4:
                AddValueParameter(parameters, stored, location, arraySize, 0, uniformClass.columns,
                                  uniformClass.columns, bufferIndex, matrixFlags, usedNames);
                break;
            case UniformClassGLES::kTexture:
            {
                // Units are handed out in the order in which GL lists the samplers, starting at 0.
                // The unit is written both to the GL program and to the parameter, and these must
                // agree for a texture to reach its sampler.
                const int unit = (int)parameters.textures.size();
                gl.gl.glUniform1i(location, unit);
                AddTextureParameter(parameters, stored, unit, -1, uniformClass.dimension, usedNames);
                break;
            }
            case UniformClassGLES::kImage:
                // Random-write images are bound by the compute path, which
                // reads their units from the program itself.
                break;
            case UniformClassGLES::kCounter:
            {
                const size_t storedLength = std::strlen(stored);
                // The suffix "_counter" has 8 characters, so a length of 9 leaves at least one for
                // the block's name: "items_counter" becomes "items". A counter named otherwise is
                // left out.
                if (!compute || storedLength < 9 || !EndsWith(std::string_view(stored, storedLength), "_counter"))
                    break;
                // The block's name: the counter's without its suffix.
                name[(stored - name) + storedLength - 8] = '\0';
                PendingCounterGLES pending;
                pending.nameID = GetShaderPropertyNameID(stored);
                // Turns the index among active counter buffers into the binding point collected in
                // step 2, or -1 when there is none.
                pending.binding = bufferIndex >= 0 && (size_t)bufferIndex < counterBindings.size()
                                      ? counterBindings[(size_t)bufferIndex]
                                      : -1;
                pending.offset = location;
                pendingCounters.push_back(pending);
                break;
            }
            default:
                break;
        }
    }

    // 4. Storage blocks, by binding, with placeholders for unused bindings.
    if (compute)
    {
        struct StorageBlockGLES
        {
            int32_t nameID;
            int32_t counterBinding;
            int32_t counterOffset;
            bool used;
        };
        // Indexed by binding point. Blocks at bindings 0 and 2 give three entries with entry 1
        // marked unused, so the entries are pushed in binding order with the gaps kept. If two
        // blocks report the same binding, the later one replaces the earlier.
        dynamic_array<StorageBlockGLES> table(kMemTempAlloc);
        GLint blocks = 0;
        gl.gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        const int maxBindings = std::max<int>(caps.gles.maxStorageBufferBindings, GLInterfaceGLES::kMaxStorageBufferSlots);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            name[0] = '\0';
            gl.gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, (GLuint)i, (GLsizei)kMaxUniformNameLength,
                                           &length, name);
            name[std::min<size_t>(std::max<GLsizei>(length, 0), kMaxUniformNameLength)] = '\0';
            const GLint binding = GetResourceInteger(gl, program, GL_SHADER_STORAGE_BLOCK, (GLuint)i, GL_BUFFER_BINDING);
            if (binding < 0 || binding >= maxBindings)
                continue;
            StorageBlockGLES block{GetShaderPropertyNameID(name), -1, 0, true};
            // A block claims the counter that carries its name and takes it off the list. Those
            // left over have no block and are added after the table with -1 as their binding.
            for (size_t p = 0; p < pendingCounters.size(); ++p)
            {
                if (pendingCounters[p].nameID == block.nameID)
                {
                    block.counterBinding = pendingCounters[p].binding;
                    block.counterOffset = pendingCounters[p].offset;
                    pendingCounters.erase(pendingCounters.begin() + p);
                    break;
                }
            }
            while (table.size() <= (size_t)binding)
                table.push_back(StorageBlockGLES{-1, -1, 0, false});
            table[(size_t)binding] = block;
        }
        auto noteName = [usedNames](int32_t nameID) {
            // The list is optional, and placeholders are not noted because they have no name.
            if (usedNames != nullptr && nameID >= 0 && (uint32_t)nameID < 0x40000000u)
                usedNames->push_back(nameID);
        };
        for (size_t binding = 0; binding < table.size(); ++binding)
        {
            const StorageBlockGLES& block = table[binding];
            if (block.used)
            {
                parameters.buffers.push_back(
                    BufferParameter{block.nameID, (int32_t)binding, block.counterBinding, block.counterOffset});
                noteName(block.nameID);
            }
            else
                parameters.buffers.push_back(BufferParameter{-1, -1, -1, 0});
        }
        for (const PendingCounterGLES& pending : pendingCounters)
        {
            parameters.buffers.push_back(BufferParameter{pending.nameID, -1, pending.binding, pending.offset});
            noteName(pending.nameID);
        }
    }

    // 5. Ordered and sized.
    MakeReady(parameters);
}

// --- Linked programs shared by programs of the same text ---

// One linked GL program with what its reflection told, shared by every
// program built from the same text through the same interface.
struct LinkedProgramGLES
{
    // Empty while the record is not in the map. ReleaseLinkedProgram relies on this to erase only
    // an entry that is the record's own.
    std::string key;
    // Once the record is in the map, this is read and changed only under LinkedProgramLock.
    int users = 0;
    GLuint program = 0;
    GLuint shaders[GlslGpuProgramGLES::kShaderCount] = {};
    bool hasGeometry = false;
    bool hasHull = false;
    bool hasDomain = false;
    int32_t geometryInputPrimitive = 0;
    int32_t patchVertices = 0;
    ShaderChannelBindings bindings;
    GpuProgramParameters parameters;
    dynamic_array<int32_t> usedNames{kMemGfxDevice};
    // Mirrors the values last sent to this GL program, so it has to be shared along with it. With
    // a cache each, one program would skip an upload although another had changed the uniform in
    // between.
    GpuProgramValueCache valueCache;
};

namespace
{
std::mutex& LinkedProgramLock()
{
    // A function-local static is built on first use, so the lock is ready however early a program
    // is created.
    static std::mutex lock;
    return lock;
}

std::unordered_map<std::string, LinkedProgramGLES*>& LinkedPrograms()
{
    static std::unordered_map<std::string, LinkedProgramGLES*> programs;
    return programs;
}

// The interface, every capability the build reads, and the text: programs
// of equal keys compile, link and reflect alike.
std::string LinkedProgramKey(const GLInterfaceGLES& gl, std::string_view code)
{
    const GfxDeviceCaps& caps = gl.GetCaps();
    // The eleven words form a fixed prefix of 88 bytes, so differing capabilities cannot be made
    // up for by the text that follows. The bytes may include zeros, which is why lengths are given
    // explicitly. A capability that the build starts to read has to be added here, or programs
    // built under different values would be shared.
    const int64_t words[] = {
        (int64_t)gl.GetSerial(),
        gl.GetContextLevel(),
        caps.gles.hasHighpFragmentFloat,
        caps.gles.isAdreno,
        caps.gles.maxVertexAttributes,
        caps.gles.hasUniformBuffers,
        caps.hasComputeShaders,
        caps.gles.maxStorageBufferBindings,
        caps.gles.hasGeometryShaders,
        caps.gles.hasTessellationShaders,
        caps.gles.hasVertexTextures,
    };
    std::string key(reinterpret_cast<const char*>(words), sizeof(words));
    key.append(code.data(), code.size());
    return key;
}
}  // namespace

int GlslGpuProgramGLES::GetLinkedProgramUsers() const
{
    if (m_Linked == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(LinkedProgramLock());
    return m_Linked->users;
}

bool GlslGpuProgramGLES::ShareLinkedProgram(GLInterfaceGLES& gl, std::string_view code, GpuProgramOutput& output)
{
    LinkedProgramGLES* linked = nullptr;
    {
        // The user count is raised under the same lock as the lookup, so a release on another
        // thread cannot delete the record in between. The fields copied below are read without the
        // lock, as they are filled in before the record enters the map.
        std::lock_guard<std::mutex> guard(LinkedProgramLock());
        auto found = LinkedPrograms().find(LinkedProgramKey(gl, code));
        if (found == LinkedPrograms().end())
            return false;
        linked = found->second;
        ++linked->users;
    }
    m_Linked = linked;
    // From here on, uploads are compared with what any sharer last sent to the GL program.
    m_ValueCache = &linked->valueCache;
    m_GLProgram = linked->program;
    for (int stage = 0; stage < kShaderCount; ++stage)
        m_Shaders[stage] = linked->shaders[stage];
    m_HasGeometry = linked->hasGeometry;
    m_HasHull = linked->hasHull;
    m_HasDomain = linked->hasDomain;
    m_GeometryInputPrimitive = linked->geometryInputPrimitive;
    m_PatchVertices = linked->patchVertices;

    // What a build and reflection of the text would have given the record,
    // with the same calls on the GL state and the device.
    ShaderChannelBindings& bindings = output.CreateChannelBindings();
    bindings = linked->bindings;
    GpuProgramParameters& parameters = output.CreateParameters();
    parameters = linked->parameters;
    if (dynamic_array<int32_t>* usedNames = output.GetUsedNameList())
    {
        for (int32_t name : linked->usedNames)
            usedNames->push_back(name);
    }
    // A fresh build leaves the program current through ReflectParameters, and sharing ends in the
    // same state.
    gl.MakeProgramCurrent(m_GLProgram, false, 0);
    if (GfxDeviceGLES* device = GetCurrentGfxDeviceGLES())
    {
        for (const ConstantBufferParameters& buffer : parameters.constantBuffers)
            device->WriteConstantBlock(buffer.nameID, (uint32_t)buffer.sizeBytes, nullptr);
    }
    return true;
}

void GlslGpuProgramGLES::ReleaseLinkedProgram()
{
    // Gives up one use of the linked program, which must not be null. The value cache pointer goes
    // back to the program's own cache, because the shared one may be deleted below. When this was
    // the last use, m_Shaders and m_GLProgram keep their names, and the destructor then deletes
    // the GL objects.
    LinkedProgramGLES* linked = m_Linked;
    m_Linked = nullptr;
    m_ValueCache = &m_OwnValueCache;
    {
        std::lock_guard<std::mutex> guard(LinkedProgramLock());
        if (--linked->users > 0)
        {
            // The GL objects stay with the programs still sharing them.
            for (GLuint& shader : m_Shaders)
                shader = 0;
            m_GLProgram = 0;
            return;
        }
        // The entry goes under the same lock that saw the count reach zero, so no lookup can find
        // the record between that point and its deletion.
        if (!linked->key.empty())
            LinkedPrograms().erase(linked->key);
    }
    QUARN_DELETE(linked, kMemGfxDevice);
}

// --- The program ---

GlslGpuProgramGLES::GlslGpuProgramGLES(int programType, std::string_view code, GpuProgramOutput& output)
    : m_ValueCache(&m_OwnValueCache),
      m_Linked(nullptr),
      m_HasGeometry(false),
      m_HasHull(false),
      m_HasDomain(false),
      m_ValueCacheEnabled(true),
      m_GLProgram(0),
      m_GeometryInputPrimitive(0),
      m_PatchVertices(0)
{
    m_ImplementationKind = kGpuProgramKindOpenGLES;
    for (GLuint& shader : m_Shaders)
        shader = 0;
    // Cleared only at the very end, so each early return leaves the program unsupported.
    m_NotSupported = true;
    if (code.empty())
        return;
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr)
        return;

    if (!ShareLinkedProgram(*gl, code, output))
    {
        ShaderChannelBindings& bindings = output.CreateChannelBindings();
        bindings.Clear();
        if (!Create(code, bindings))
        {
            // Stages compiled before the failure stay in m_Shaders, and the destructor deletes
            // them.
            PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", ShaderNameOf(output));
            return;
        }

        LinkedProgramGLES* linked = QUARN_NEW(LinkedProgramGLES, kMemGfxDevice)();
        GpuProgramParameters& parameters = output.CreateParameters();
        // Reflection comes first because the cache layout is computed from the finished parameter
        // lists. The names go into the linked record, so that later sharers can report them
        // without reflecting again.
        ReflectParameters(m_GLProgram, parameters, &linked->usedNames);
        ComputeValueLocations(parameters, linked->valueCache);
        if (dynamic_array<int32_t>* usedNames = output.GetUsedNameList())
        {
            for (int32_t name : linked->usedNames)
                usedNames->push_back(name);
        }
        // A build that left the vertex stage out said so; such a text is
        // built (and reported) anew each time.
        const bool complete = !m_VertexStageLeftOut;
        linked->program = m_GLProgram;
        for (int stage = 0; stage < kShaderCount; ++stage)
            linked->shaders[stage] = m_Shaders[stage];
        linked->hasGeometry = m_HasGeometry;
        linked->hasHull = m_HasHull;
        linked->hasDomain = m_HasDomain;
        linked->geometryInputPrimitive = m_GeometryInputPrimitive;
        linked->patchVertices = m_PatchVertices;
        linked->bindings = *output.GetChannelBindings();
        linked->parameters = parameters;
        linked->users = 1;
        m_Linked = linked;
        m_ValueCache = &linked->valueCache;
        if (complete)
        {
            // The key and all other fields are set before the record enters the map, since another
            // thread may use it as soon as the lock is released.
            linked->key = LinkedProgramKey(*gl, code);
            std::lock_guard<std::mutex> guard(LinkedProgramLock());
            // Another program of the same key may have been entered since the lookup missed. This
            // record then stays private, and its key is cleared, as its release would otherwise
            // erase the other record's entry.
            if (!LinkedPrograms().emplace(linked->key, linked).second)
                linked->key.clear();
        }
    }

    const GpuProgramParameters& parameters = *output.GetParameters();

    // Applies to shared and freshly built programs alike; exactly as many textures as units is
    // still accepted. The linked program is kept despite the early return, and the destructor
    // releases it.
    if ((int)parameters.textures.size() > gl->GetCaps().maxTextureImageUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                     ShaderNameOf(output));
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // Has to come before the deletes: if other programs still use the GL objects, it zeroes the
    // names here, and nothing of theirs is deleted below.
    if (m_Linked != nullptr)
        ReleaseLinkedProgram();
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr)
        return;
    for (GLuint& shader : m_Shaders)
        gl->DeleteShader(shader);
    gl->DeleteProgram(m_GLProgram);
    m_GLProgram = 0;
}

bool GlslGpuProgramGLES::Create(std::string_view code, ShaderChannelBindings& bindings)
{
    std::string blocks[5];
    std::string remainder(code);
    // Each pass cuts one stage's section out and hands the rest to the next. What remains after
    // five passes belongs to no stage and is the common text placed ahead of the stages' own code.
    for (int stage = 0; stage < 5; ++stage)
    {
        std::string rest;
        blocks[stage] = ExtractShaderSection(kStageNames[stage], remainder, &rest);
        remainder.swap(rest);
    }
    const std::string& common = remainder;
    const std::string vertex = Trim(common + blocks[0], " \n\t");
    const std::string fragment = Trim(common + blocks[1], " \n\t");
    // A section of at most two characters counts as absent and gets no common text; a lone line
    // break is trimmed to an empty string, which CompileAndLink takes as no such stage. Otherwise
    // the common text alone would pass for a geometry or tessellation stage.
    auto optional = [&common](const std::string& block) { return Trim(block.size() > 2 ? common + block : block, " \n\t"); };
    const std::string geometry = optional(blocks[2]);
    const std::string domain = optional(blocks[3]);
    const std::string hull = optional(blocks[4]);
    // Hull goes before domain here, although the sections are cut in the opposite order. All the
    // stages are strings, so the compiler would not notice a swap.
    return CompileAndLink(vertex, fragment, geometry, hull, domain, bindings);
}

bool GlslGpuProgramGLES::CompileAndLink(const std::string& vertex, const std::string& fragment,
                                        const std::string& geometry, const std::string& hull,
                                        const std::string& domain, ShaderChannelBindings& bindings)
{
    GLInterfaceGLES* glPointer = GetCurrentGLInterfaceGLES();
    if (glPointer == nullptr)
        return false;
    GLInterfaceGLES& gl = *glPointer;
    const GfxDeviceCaps& caps = gl.GetCaps();

    // 1. Stages the device cannot run fail at once.
    if (!geometry.empty() && !caps.gles.hasGeometryShaders)
        return false;
    // Either tessellation stage on its own is enough to need the capability.
    if ((!hull.empty() || !domain.empty()) && !caps.gles.hasTessellationShaders)
        return false;

    // 2.-4. Compile.
    if (!vertex.empty())
    {
        // The build goes on without a vertex shader in this case. The flag set here keeps the
        // constructor from putting the result into the shared map.
        if (!caps.gles.hasVertexTextures && (Contains(vertex, "texture2D") || Contains(vertex, "tex2D")))
        {
            LogFormat(kLogModeError, 0, "GLES20: vprog textures are used, but not supported.\n");
            m_VertexStageLeftOut = true;
        }
        else if (caps.gles.isAdreno)
            m_Shaders[kVertexShader] = gl.CompileShader(kCompileVertex, InsertAdrenoDefine(vertex).c_str());
        else
            m_Shaders[kVertexShader] = gl.CompileShader(kCompileVertex, vertex.c_str());
    }
    if (!fragment.empty())
        m_Shaders[kFragmentShader] = CompileFragmentShaderGLES(gl, fragment);
    if (!geometry.empty())
        m_Shaders[kGeometryShader] = gl.CompileShader(kCompileGeometry, geometry.c_str());
    if (!hull.empty())
        m_Shaders[kHullShader] = gl.CompileShader(kCompileTessControl, hull.c_str());
    if (!domain.empty())
        m_Shaders[kDomainShader] = gl.CompileShader(kCompileTessEvaluation, domain.c_str());

    // 5. Every status is read, so every failing stage reports its log.
    bool compiled = true;
    for (GLuint& shader : m_Shaders)
    {
        if (shader != 0 && !gl.CheckCompile(shader))
            compiled = false;
    }
    if (!compiled)
        return false;

    // 6.-8. Program, attribute locations, link.
    m_GLProgram = gl.CreateProgramWithStages(m_Shaders[kVertexShader], m_Shaders[kHullShader],
                                             m_Shaders[kDomainShader], m_Shaders[kGeometryShader],
                                             m_Shaders[kFragmentShader]);
    if (!BindVertexAttributeLocationsGLES(gl, vertex, bindings, m_GLProgram))
    {
        // More attributes than the device has: not linked on.
        gl.DeleteProgram(m_GLProgram);
        m_GLProgram = 0;
        return false;
    }
    gl.LinkProgram(m_GLProgram);
    if (!gl.CheckLink(m_GLProgram))
    {
        m_GLProgram = 0;
        return false;
    }

    // 9.-11. What the linked program tells of its stages.
    m_HasHull = !hull.empty();
    // The flags are set only after a successful link; ApplyGpuProgram uses the hull and domain
    // ones to make the program current as a tessellating one.
    m_HasDomain = !domain.empty();
    m_HasGeometry = !geometry.empty();
    // Read from the linked program and handed to MakeProgramCurrent on each apply. With a domain
    // stage but no hull stage the count stays 0.
    if (m_HasHull)
        m_PatchVertices = GetProgramInteger(gl, m_GLProgram, GL_TESS_CONTROL_OUTPUT_VERTICES);
    if (m_HasGeometry)
    {
        // The GL input type is translated to the device's own primitive kinds. Inputs with
        // adjacency have no case here, so they fail the program even though it linked.
        switch (GetProgramInteger(gl, m_GLProgram, GL_GEOMETRY_INPUT_TYPE))
        {
            case GL_POINTS: m_GeometryInputPrimitive = kPrimitivePoints; break;
            case GL_LINES: m_GeometryInputPrimitive = kPrimitiveLines; break;
            case GL_LINE_STRIP: m_GeometryInputPrimitive = kPrimitiveLineStrip; break;
            case GL_TRIANGLES: m_GeometryInputPrimitive = kPrimitiveTriangles; break;
            case GL_TRIANGLE_STRIP: m_GeometryInputPrimitive = kPrimitiveTriangleStrip; break;
            default:
                LogFormat(kLogModeError, 0,
                          "GLSL shader program has a geometry shader with unsupported primitive input type");
                gl.DeleteProgram(m_GLProgram);
                m_GLProgram = 0;
                return false;
        }
    }
    return true;
}

void GlslGpuProgramGLES::ReflectParameters(GLuint program, GpuProgramParameters& parameters,
                                           dynamic_array<int32_t>* usedNames)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr)
        return;
    // Reflection assigns the sampler units through glUniform1i, so the program has to be current
    // before it runs.
    gl->MakeProgramCurrent(program, false, 0);
    ReflectUniformsGLES(*gl, program, parameters, usedNames);
    if (GfxDeviceGLES* device = GetCurrentGfxDeviceGLES())
    {
        for (const ConstantBufferParameters& buffer : parameters.constantBuffers)
            device->WriteConstantBlock(buffer.nameID, (uint32_t)buffer.sizeBytes, nullptr);
    }
}

void GlslGpuProgramGLES::ApplyGpuProgram(GfxDeviceGLES& device, const GpuProgramParameters& parameters,
                                         const uint8_t* values)
{
    // 1.-2.
    if (m_GLProgram == 0)
        return;
    GLInterfaceGLES& gl = device.GetInterface();
    // Done before the null check, so a call without values still selects the program and leaves
    // its uniforms as they were.
    gl.MakeProgramCurrent(m_GLProgram, m_HasHull || m_HasDomain, m_PatchVertices);
    if (values == nullptr)
        return;

    // 3. Every buffer's binding slot cleared.
    ConstantBufferSetGLES& buffers = device.GetState().constantBuffers;
    buffers.ResetBindings();

    // 4. Loose values.
    UploadContextGLES loose{gl,
                            buffers,
                            parameters.values,
                            m_ValueCache->values.data(),
                            m_ValueCache->offsets.data(),
                            m_ValueCacheEnabled,
                            false,
                            ConstantBufferSetGLES::kNotFound};
    // The stream must come from a list of the program's own shape: a list
    // longer than the cache was computed for is refused as a whole.
    size_t expected = parameters.values.size();
    // Loose values and those of each constant buffer are counted together. As the total may not
    // exceed the number of offsets, an index below the loose list's size is also a valid index
    // into `offsets`.
    for (const ConstantBufferParameters& buffer : parameters.constantBuffers)
        expected += buffer.values.size();
    if (expected > m_ValueCache->offsets.size())
        return;
    const uint8_t* position = ApplyValueParametersGLES(loose, values);

    // 5. One section per constant buffer.
    for (const ConstantBufferParameters& buffer : parameters.constantBuffers)
    {
        if (position == nullptr)
            return;
        // When the buffer is not found, the section is still walked with its values dropped,
        // because the next section starts where this one ends. Cache and offsets are null here, as
        // constant buffer writes do not use them.
        const uint32_t index = buffers.Find(buffer.nameID, buffer.bindIndex, (uint32_t)buffer.sizeBytes);
        UploadContextGLES section{gl, buffers, buffer.values, nullptr, nullptr, false, true, index};
        position = ApplyValueParametersGLES(section, position);
    }
    if (position == nullptr)
        return;

    // 6. Textures.
    const uint32_t textureCount = ReadWord(position);
    if (textureCount != 0)
        device.BindTextureUnits(kShaderStageFragment, (int)textureCount,
                                reinterpret_cast<const GfxTextureBinding*>(position + 4));
    // One count word and 12 bytes per binding: three textures take 4 + 36 = 40 bytes. With no
    // textures, only the count word is passed over.
    position += 4 + 12u * textureCount;

    // 7. Storage buffers: compute buffers are not part of this device's
    // build, so the records are only walked.
    for (;;)
    {
        // The records are 8 bytes long and start with an index. An index beyond the buffer list
        // stops the walk just as the end word does.
        const uint32_t index = ReadWord(position);
        if (index == 0xFFFFFFFFu || index >= parameters.buffers.size())
            break;
        position += 8;
    }
}
