/*
 * Every device operation defined here goes through Run, which appends a log entry, runs the script
 * or the null device's behaviour, and then fills in the entry's result. Formatter turns arguments
 * and results into text, looking pointers up in the name table that Run updates as objects are
 * made and freed. An entry is appended before its behaviour runs, so nested operations follow
 * their caller in the log with a greater depth. The lock covers whole operations only: the query
 * methods read the log without it, so they belong after the code under test has finished.
 */
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace
{
// Without a format or precision, std::to_chars gives the shortest text that reads back as the same
// float, so 1.0f becomes "1" and 0.1f becomes "0.1". Expected strings in tests rely on this.
std::string FloatText(float value)
{
    char buffer[32];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // to_chars writes no terminator, so the end of the text has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

std::string HexText(uint32_t value)
{
    // The longest text is "0x" with eight digits and the terminator, 11 bytes.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%X", value);
    return buffer;
}

std::string Join(std::initializer_list<std::string> parts, const char* open, const char* close)
{
    std::string text = open;
    bool first = true;
    for (const std::string& part : parts)
    {
        if (!first)
            text += ", ";
        text += part;
        first = false;
    }
    text += close;
    return text;
}

std::string Field(const char* name, int value)
{
    return std::string(name) + " " + std::to_string(value);
}
}  // namespace

// Text has one overload for each structured type, and Describe picks the form for any argument at
// compile time. It keeps a reference to the device for name lookups, so it is built where needed
// and must not outlive the device.
struct RecordingGfxDevice::Formatter
{
    const RecordingGfxDevice& device;

    std::string PointerText(const void* pointer) const
    {
        if (pointer == nullptr)
            return "null";
        std::string name = device.GetObjectName(pointer);
        // An address without a name prints as a fixed word instead of its value, which keeps log
        // texts equal from run to run.
        return name.empty() ? "ptr" : name;
    }

    // Structured values.
    std::string Text(const Matrix4x4f& m) const
    {
        std::string text = "{";
        for (int i = 0; i < 16; ++i)
        {
            if (i != 0)
                text += ", ";
            text += FloatText(m.m_Data[i]);
        }
        return text + "}";
    }
    std::string Text(const ColorRGBAf& c) const
    {
        return Join({FloatText(c.r), FloatText(c.g), FloatText(c.b), FloatText(c.a)}, "(", ")");
    }
    std::string Text(const RectInt& r) const
    {
        return Join({std::to_string(r.x), std::to_string(r.y), std::to_string(r.width), std::to_string(r.height)}, "(", ")");
    }
    std::string Text(const GfxTileSize& size) const
    {
        return Join({std::to_string(size.width), std::to_string(size.height)}, "(", ")");
    }
    std::string Text(const GfxBlendStateDesc& d) const
    {
        return Join({Field("mask", (int)d.renderTargetWriteMask), Field("src", d.srcBlend), Field("dst", d.dstBlend),
                     Field("srcAlpha", d.srcBlendAlpha), Field("dstAlpha", d.dstBlendAlpha), Field("op", d.blendOp),
                     Field("opAlpha", d.blendOpAlpha), Field("alphaToMask", d.alphaToMask)},
                    "{", "}");
    }
    std::string Text(const GfxDepthStateDesc& d) const
    {
        return Join({Field("write", d.depthWrite), Field("func", d.depthFunc)}, "{", "}");
    }
    std::string Text(const GfxStencilStateDesc& d) const
    {
        return Join({Field("enable", d.stencilEnable), Field("readMask", d.readMask), Field("writeMask", d.writeMask),
                     Field("front", d.stencilFuncFront), Field("frontPass", d.stencilPassOpFront),
                     Field("frontFail", d.stencilFailOpFront), Field("frontZFail", d.stencilZFailOpFront),
                     Field("back", d.stencilFuncBack), Field("backPass", d.stencilPassOpBack),
                     Field("backFail", d.stencilFailOpBack), Field("backZFail", d.stencilZFailOpBack)},
                    "{", "}");
    }
    std::string Text(const GfxRasterStateDesc& d) const
    {
        return Join({Field("cull", d.cullMode), Field("bias", d.depthBias), "slope " + FloatText(d.slopeScaledDepthBias)},
                    "{", "}");
    }
    std::string Text(const RenderTargetSetup& s) const
    {
        std::string colors = "[";
        // Both limits are needed: colorCount says how many entries are in use, and the constant
        // keeps the loop inside the array whatever the count says.
        for (int i = 0; i < s.colorCount && i < kMaxColorRenderTargets; ++i)
        {
            if (i != 0)
                colors += ", ";
            colors += PointerText(s.color[i]);
        }
        colors += "]";
        return Join({"color " + colors, "depth " + PointerText(s.depth), Field("mip", s.mipLevel),
                     Field("face", s.cubemapFace), Field("slice", s.depthSlice), Field("flags", (int)s.flags)},
                    "{", "}");
    }
    // Only the two masks are printed. The slot-to-channel table is not part of the text, so a test
    // that cares about it has to look at the bindings themselves.
    std::string Text(const ShaderChannelBindings& b) const
    {
        return Join({"slots " + HexText(b.inputSlotMask), "channels " + HexText(b.channelMask)}, "{", "}");
    }
    std::string Text(const VertexChannelLayout& layout) const
    {
        // Present channels as channel:stream/offset/format/dimension.
        std::string text = "{";
        bool first = true;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& info = layout.channels[c];
            // A dimension of 0 marks a channel as absent. Skipped channels still count in c, so
            // the number before the colon is the real channel index: a layout with only channel 0
            // set to {0, 0, 0, 3} prints {0:0/0/0/3}.
            if (info.dimension == 0)
                continue;
            if (!first)
                text += ", ";
            text += std::to_string(c) + ":" + std::to_string(info.stream) + "/" + std::to_string(info.offset) + "/" +
                    std::to_string(info.format) + "/" + std::to_string(info.dimension);
            first = false;
        }
        return text + "}";
    }
    std::string Text(const JobFence& fence) const { return fence.IsScheduled() ? "fence" : "none"; }
    std::string Text(std::string_view text) const
    {
        // Long strings are cut to their first 32 bytes, so two texts that differ only after that
        // point print alike.
        if (text.size() > 32)
            return "\"" + std::string(text.substr(0, 32)) + "...\"";
        return "\"" + std::string(text) + "\"";
    }
    // Anything else passed by reference: an object named by the device, or "ref".
    template<class T>
    std::string Text(const T& object) const
    {
        std::string name = device.GetObjectName(&object);
        return name.empty() ? "ref" : name;
    }

    // The order of the branches matters. bool is also an integral type and would print as 1 or 0
    // if it came later, and character pointers must be caught before the general pointer branch to
    // print their contents. A type that fits no branch goes to the Text overloads, where an exact
    // non-template match wins over the catch-all template.
    template<class T>
    RecordedGfxArgument Describe(const T& value) const
    {
        RecordedGfxArgument argument;
        if constexpr (std::is_same_v<T, bool>)
        {
            argument.text = value ? "true" : "false";
        }
        else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
        {
            // The null test comes first because a string_view must not be built from a null
            // pointer.
            argument.text = value != nullptr ? Text(std::string_view(value)) : "null";
            argument.pointer = value;
        }
        else if constexpr (std::is_pointer_v<T>)
        {
            // A function pointer does not convert to const void* with static_cast, so it gets a
            // branch of its own and leaves argument.pointer null.
            if constexpr (std::is_function_v<std::remove_pointer_t<T>>)
            {
                argument.text = value != nullptr ? "fn" : "null";
            }
            else
            {
                argument.pointer = static_cast<const void*>(value);
                argument.text = PointerText(argument.pointer);
            }
        }
        else if constexpr (std::is_enum_v<T>)
        {
            argument.text = std::to_string((long long)value);
        }
        else if constexpr (std::is_floating_point_v<T>)
        {
            argument.text = FloatText((float)value);
        }
        else if constexpr (std::is_integral_v<T>)
        {
            argument.text = std::to_string(value);
        }
        else
        {
            argument.text = Text(value);
            // These three types count as plain values and keep a null pointer. For other objects
            // the caller's address is stored, which is good for comparing identity but may dangle
            // once the call has returned.
            if constexpr (!std::is_same_v<T, std::string_view> && !std::is_same_v<T, RectInt> &&
                          !std::is_same_v<T, GfxTileSize>)
                argument.pointer = &value;
        }
        return argument;
    }

    // Reads count elements from ranges, so the two must come from the same call. A null array
    // prints as "null", whereas a count of 0 with a valid pointer prints as "[]".
    std::string RangesText(const GfxDrawRange* ranges, int count) const
    {
        if (ranges == nullptr)
            return "null";
        std::string text = "[";
        for (int i = 0; i < count; ++i)
        {
            const GfxDrawRange& r = ranges[i];
            if (i != 0)
                text += ", ";
            text += Join({std::to_string(r.topology), std::to_string(r.firstIndexByte), std::to_string(r.indexCount),
                          std::to_string(r.baseVertex), std::to_string(r.firstVertex), std::to_string(r.vertexCount),
                          std::to_string(r.instanceCount)},
                         "(", ")");
        }
        return text + "]";
    }
    std::string StreamsText(const GfxVertexStream* streams, int count) const
    {
        if (streams == nullptr)
            return "null";
        std::string text = "[";
        for (int i = 0; i < count; ++i)
        {
            if (i != 0)
                text += ", ";
            text += Join({PointerText(streams[i].buffer), std::to_string(streams[i].stride)}, "(", ")");
        }
        return text + "]";
    }
    std::string BindingsText(const GfxTextureBinding* bindings, int count) const
    {
        if (bindings == nullptr)
            return "null";
        std::string text = "[";
        for (int i = 0; i < count; ++i)
        {
            if (i != 0)
                text += ", ";
            text += Join({std::to_string(bindings[i].unit), std::to_string(bindings[i].flags),
                          std::to_string(bindings[i].textureId)},
                         "(", ")");
        }
        return text + "]";
    }
};

// Tests compare against this exact form, for example "IsValidState() -> false". An empty result
// leaves the arrow out, as with "CountPassSetup()".
std::string RecordedGfxCall::ToString() const
{
    std::string text = name;
    text += "(";
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (i != 0)
            text += ", ";
        text += arguments[i].text;
    }
    text += ")";
    if (!result.empty())
        text += " -> " + result;
    return text;
}

RecordingGfxDevice::RecordingGfxDevice() : m_Depth(0), m_Recording(true)
{
    // The qualified calls bypass virtual dispatch, so the two screen surfaces get their names
    // while the log stays empty.
    m_ObjectNames[GfxDevice::GetScreenColorSurface()] = "backColor";
    m_ObjectNames[GfxDevice::GetScreenDepthSurface()] = "backDepth";
}

RecordingGfxDevice::~RecordingGfxDevice()
{
}

// Returns an index and not a reference, because operations nested in this one append to m_Calls
// too and may move its storage.
size_t RecordingGfxDevice::BeginCall(int slot, const char* name)
{
    RecordedGfxCall call;
    call.slot = slot;
    call.name = name;
    call.depth = m_Depth;
    m_Calls.push_back(std::move(call));
    return m_Calls.size() - 1;
}

void RecordingGfxDevice::NameObject(const void* object, const char* kind)
{
    // The first name an address gets is kept. A state object that is handed out again for an equal
    // description therefore stays "blend1" and uses up no number.
    if (object == nullptr || m_ObjectNames.count(object) != 0)
        return;
    // A new kind starts at 0, so its first object gets number 1. The counter is not lowered when
    // an object is freed, so numbers are not reused: after vb1 is freed, the next vertex buffer is
    // vb2.
    int& count = m_ObjectCounts[kind];
    ++count;
    m_ObjectNames[object] = std::string(kind) + std::to_string(count);
}

std::string RecordingGfxDevice::GetObjectName(const void* object) const
{
    auto found = m_ObjectNames.find(object);
    return found != m_ObjectNames.end() ? found->second : std::string();
}

// Depth counts from 0, so a maxDepth of 0 gives the top level only and 1 adds the operations
// called directly by top-level ones. Entries stay in the order in which the calls began.
std::vector<std::string> RecordingGfxDevice::GetCallTexts(int maxDepth) const
{
    std::vector<std::string> texts;
    for (const RecordedGfxCall& call : m_Calls)
    {
        if (call.depth <= maxDepth)
            texts.push_back(call.ToString());
    }
    return texts;
}

std::vector<std::string> RecordingGfxDevice::GetCallNames() const
{
    std::vector<std::string> names;
    for (const RecordedGfxCall& call : m_Calls)
    {
        if (call.depth == 0)
            names.push_back(call.name);
    }
    return names;
}

int RecordingGfxDevice::CountCalls(int slot) const
{
    int count = 0;
    for (const RecordedGfxCall& call : m_Calls)
    {
        if (call.depth == 0 && call.slot == slot)
            ++count;
    }
    return count;
}

// The pointers refer to entries inside m_Calls. They hold only until the next logged call, which
// may move the entries, or until ClearCalls.
std::vector<const RecordedGfxCall*> RecordingGfxDevice::GetCallsTo(int slot) const
{
    std::vector<const RecordedGfxCall*> calls;
    for (const RecordedGfxCall& call : m_Calls)
    {
        if (call.depth == 0 && call.slot == slot)
            calls.push_back(&call);
    }
    return calls;
}

template<int Slot, class Result, class Invoke, class... Arguments>
Result RecordingGfxDevice::Run(const char* name, Invoke&& invoke, const Arguments&... arguments)
{
    // The lock is held while the behaviour runs, and that behaviour may call further operations on
    // this device from the same thread. A non-recursive mutex would deadlock there.
    const std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // SIZE_MAX stands for "not logged". The flag is read once per call, so the later steps agree
    // with this decision even if recording is switched in between.
    const size_t call = m_Recording ? BeginCall(Slot, name) : SIZE_MAX;
    if (call != SIZE_MAX)
    {
        // Arguments are described before the behaviour runs, while the objects still exist and
        // have their names. FreeBuffer(vb1) could not show its name afterwards. The reference to
        // the argument list is used only in this block, since nested calls may move the entries.
        const Formatter formatter{*this};
        std::vector<RecordedGfxArgument>& described = m_Calls[call].arguments;
        (described.push_back(formatter.Describe(arguments)), ...);
        // Arrays print in full where their count is an argument too.
        if constexpr (Slot == kGfxOp_DrawFromBuffers)
        {
            auto args = std::tie(arguments...);
            // Describe has already stored the array's address, and only the text is replaced here.
            // The indices follow the parameter order: streams at 1 with their count at 2, ranges
            // at 3 with their count at 4.
            described[1].text = formatter.StreamsText(std::get<1>(args), std::get<2>(args));
            described[3].text = formatter.RangesText(std::get<3>(args), std::get<4>(args));
        }
        else if constexpr (Slot == kGfxOp_BindTextureUnits)
        {
            auto args = std::tie(arguments...);
            // Here the count, at 1, comes before the array, at 2.
            described[2].text = formatter.BindingsText(std::get<2>(args), std::get<1>(args));
        }
    }

    // Raised whether or not this call is logged, so operations called by the behaviour or by a
    // script get the next depth, and lowered again once it returns.
    ++m_Depth;
    if constexpr (std::is_void_v<Result>)
    {
        invoke();
        --m_Depth;
        // A freed object's address may come back for a new one.
        if constexpr (Slot == kGfxOp_FreeBuffer || Slot == kGfxOp_FreeSurfaceRecord)
            m_ObjectNames.erase(static_cast<const void*>(std::get<0>(std::tie(arguments...))));
    }
    else
    {
        // The value is held back so that a new object can be named before its result is described.
        // Naming also happens while recording is off, so numbering does not depend on when logging
        // was paused.
        Result value = invoke();
        --m_Depth;
        if constexpr (Slot == kGfxOp_NewVertexBuffer)
            NameObject(value, "vb");
        else if constexpr (Slot == kGfxOp_NewIndexBuffer)
            NameObject(value, "ib");
        else if constexpr (Slot == kGfxOp_MakeBlendStateObject)
            NameObject(value, "blend");
        else if constexpr (Slot == kGfxOp_MakeDepthStateObject)
            NameObject(value, "depth");
        else if constexpr (Slot == kGfxOp_MakeStencilStateObject)
            NameObject(value, "stencil");
        else if constexpr (Slot == kGfxOp_MakeRasterStateObject)
            NameObject(value, "raster");
        else if constexpr (Slot == kGfxOp_NewSurfaceRecord || Slot == kGfxOp_NewColorTargetSurface ||
                           Slot == kGfxOp_NewDepthTargetSurface)
            NameObject(value, "surface");
        else if constexpr (Slot == kGfxOp_LookupVertexLayout)
            NameObject(value, "decl");
        else if constexpr (Slot == kGfxOp_NewSkinMatrixBuffer)
            NameObject(value, "skin");
        // The entry is looked up again by index because nested calls may have moved it. The index
        // stays right as long as entries are only appended while the call runs. Describe finds the
        // name given just above, which is how "-> vb1" appears on the creating call itself.
        if (call != SIZE_MAX)
            m_Calls[call].result = Formatter{*this}.Describe(value).text;
        return value;
    }
}

// The operations: log, then the script when one is set, else the null
// device's behaviour.
#define QUARN_GFX_COMMA_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
// parameters and arguments arrive as parenthesised lists. Placing QUARN_GFX_COMMA_ARGUMENTS before
// arguments strips the parentheses and adds a leading comma, so (a, b) becomes ", a, b" and ()
// becomes nothing. The script is tested on each call, so setting or clearing one takes effect at
// the next call. The NullGfxDevice:: qualifier is essential: an unqualified call would come back
// to this override and recurse without end.
#define QUARN_RECORDING_DEFINE(kind, result, name, parameters, arguments)                \
    result RecordingGfxDevice::name parameters                                           \
    {                                                                                    \
        return Run<kGfxOp_##name, result>(                                               \
            #name,                                                                       \
            [&]() -> result {                                                            \
                if (scripts.name)                                                        \
                    return scripts.name arguments;                                       \
                return NullGfxDevice::name arguments;                                    \
            } QUARN_GFX_COMMA_ARGUMENTS arguments);                                      \
    }
// The header builds the declarations and the script members from the same list, so an operation
// added there gets all three together.
QUARN_GFX_DEVICE_OPERATIONS(QUARN_RECORDING_DEFINE)
#undef QUARN_RECORDING_DEFINE
#undef QUARN_GFX_COMMA_ARGUMENTS
