// The engine: handles on linked data, input values, pushed outputs, and the
// computation of graph nodes in integer arithmetic, rows split over the
// processors the resources grant (each row's result depends on nothing but
// the inputs, so any split gives the same bytes).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "Kits/Substance/SubstanceInternal.h"

namespace substance
{
namespace
{
// Raised once for each output whose pixels and mips are complete, just before delivery. Relaxed
// order is enough because the number is a tally and guards no other data.
std::atomic<uint64_t> gComputedOutputs{0};

uint8_t ClampByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// A unit float as a byte: exactly rounded single-precision steps.
uint8_t UnitToByte(float value)
{
    // The negated test sends NaN to 0 along with zero and negative values, so the cast below never
    // sees one.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Adding 0.5 before the truncating cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 =
    // 128.
    return ClampByte(static_cast<int>(value * 255.0f + 0.5f));
}

// Unsigned products wrap modulo 2^32, so the same four numbers give the same hash on any machine.
// The shifts carry high bits down because the caller keeps just the low byte.
uint32_t Hash(uint32_t seed, uint32_t salt, uint32_t x, uint32_t y)
{
    uint32_t h = seed * 0x9E3779B1u ^ salt * 0x85EBCA77u ^ x * 0xC2B2AE3Du ^ y * 0x27D4EB2Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Floor of the square root, found one binary digit at a time with no floating point, which could
// round differently between machines. For 10: bit 4 leaves 6 with result 4, then bit 1 (6 >= 5)
// makes the result 2 + 1 = 3.
uint64_t IntegerSqrt(uint64_t value)
{
    uint64_t result = 0;
    uint64_t bit = uint64_t(1) << 62;
    // The bit steps through powers of four down to the largest one not above the value; for 0 it
    // runs down to 0 and the main loop is skipped.
    while (bit > value)
        bit >>= 2;
    while (bit != 0)
    {
        if (value >= result + bit)
        {
            value -= result + bit;
            result = (result >> 1) + bit;
        }
        else
            result >>= 1;
        bit >>= 2;
    }
    return result;
}

// Calls row(y) once for each row, in blocks of neighbouring rows, and returns when all are done.
// The row function may run on several threads at once, so it must write nothing outside its own
// row.
template<class RowFunction>
void ForRows(int height, int threads, RowFunction&& row)
{
    // No more threads than rows, and at least one whatever the caller passes.
    threads = std::max(1, std::min(threads, height));
    if (threads == 1)
    {
        for (int y = 0; y < height; ++y)
            row(y);
        return;
    }
    std::vector<std::thread> workers;
    // Rounded up so that the blocks cover every row. Height 5 on 4 threads gives blocks of 2: rows
    // 0-1, 2-3 and 4; the last block would begin at 6 and gets no thread.
    const int per = (height + threads - 1) / threads;
    for (int t = 1; t < threads; ++t)
    {
        const int begin = t * per, end = std::min(height, begin + per);
        if (begin < end)
            workers.emplace_back([&row, begin, end] {
                for (int y = begin; y < end; ++y)
                    row(y);
            });
    }
    // The calling thread takes the first block itself, so a split in n starts at most n - 1
    // threads.
    for (int y = 0; y < std::min(height, per); ++y)
        row(y);
    // The workers hold a reference to row and, through it, to the caller's locals, so they must
    // end before this returns.
    for (std::thread& worker : workers)
        worker.join();
}

// The inverse of PackColor: 0xFF804020 becomes 0x20, 0x40, 0x80, 0xFF.
void ColorBytes(uint32_t packed, uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(packed >> (8 * i));
}

// Null for an unknown UID or a value that is not four floats long, so a caller that gets a pointer
// may read all four.
const float* FindValue(const detail::InputValues& values, uint32_t uid)
{
    auto found = values.find(uid);
    return found != values.end() && found->second.size() == 4 ? found->second.data() : nullptr;
}

// Casting a float outside the range of int is undefined in C++, so values are limited first: too
// low gives INT32_MIN, too high INT32_MAX and NaN 0.
int32_t TruncateToInt(float value)
{
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT32_MIN;
    // The limit is 2^31 because INT32_MAX has no exact float; the largest float below it,
    // 2147483520, converts without loss.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}
}  // namespace

namespace detail
{
namespace
{
// An image input's pixels at the asked size (rows from the bottom), asked
// of the callback once per computation; empty without a callback or
// descriptor, or when the callback fails.
const std::vector<uint8_t>* AskedImage(ImageInputs* images, uint32_t uid, int width, int height)
{
    if (images == nullptr || images->callbacks == nullptr || images->callbacks->inputImage == nullptr ||
        images->descriptors == nullptr)
        return nullptr;
    auto descriptor = images->descriptors->find(uid);
    if (descriptor == images->descriptors->end())
        return nullptr;
    // The size is part of the key: two nodes that ask for one input at different sizes cause two
    // calls, at the same size one.
    const std::array<uint32_t, 3> key = {uid, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    auto found = images->asked.find(key);
    if (found == images->asked.end())
    {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        std::vector<uint8_t> top(rowBytes * height, 0);
        std::vector<uint8_t> bottom;
        if (images->callbacks->inputImage(images->handle, uid, descriptor->second.data(), width, height, top.data(),
                                          images->callbacks->user))
        {
            // The callback writes its rows from the top while node images start at the bottom, so
            // the rows are copied in reverse: with height 4, row 0 comes from row 3.
            bottom.resize(top.size());
            for (int y = 0; y < height; ++y)
                std::memcpy(bottom.data() + rowBytes * y, top.data() + rowBytes * (height - 1 - y), rowBytes);
        }
        // A failed call is stored too, as an empty vector, so the callback is not asked again for
        // that key in the same computation.
        found = images->asked.emplace(key, std::move(bottom)).first;
    }
    return found->second.empty() ? nullptr : &found->second;
}
}  // namespace

// Computes one node of the graph, and whatever it depends on, as a width x height RGBA image with
// row 0 at the bottom. nodeIndex must be a valid index. False when memory runs out or a node's
// kind is unknown; outPixels is then left as it was.
bool EvaluateGraphOutput(const PackageFormat::Graph& graph, uint32_t nodeIndex, int width, int height,
                         const InputValues& values, int threads, std::vector<uint8_t>& outPixels, ImageInputs* imageInputs)
{
    using namespace PackageFormat;
    // Stays 0 when the graph has no such input. A negative value wraps: -1 becomes 0xFFFFFFFF.
    uint32_t seed = 0;
    for (const Input& input : graph.inputs)
    {
        if (input.name == "$randomseed")
        {
            if (const float* value = FindValue(values, input.uid))
                seed = static_cast<uint32_t>(TruncateToInt(value[0]));
        }
    }
    // The nodes the output reads, then each in order.
    std::vector<bool> needed(graph.nodes.size(), false);
    needed[nodeIndex] = true;
    // Sources are always earlier nodes, so one walk backwards finds every dependency. If node 3
    // blends 0 and 1, asking for 3 marks 0, 1 and 3, and node 2 is never computed. The condition
    // lowers i before the body, which keeps the unsigned index from passing below 0.
    for (size_t i = nodeIndex + 1; i-- > 0;)
    {
        if (!needed[i])
            continue;
        for (uint32_t source : graph.nodes[i].sources)
        {
            if (source != kNoSource)
                needed[source] = true;
        }
    }
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    // Sized once so that references to its elements stay valid in the loop; nodes that are not
    // needed keep an empty image.
    std::vector<std::vector<uint8_t>> images(graph.nodes.size());
    try
    {
        // Ascending order means a node's sources are complete before it reads them.
        for (size_t i = 0; i <= nodeIndex; ++i)
        {
            if (!needed[i])
                continue;
            const Node& node = graph.nodes[i];
            std::vector<uint8_t>& image = images[i];
            image.resize(bytes);
            // Valid only for a source the node really has; kNoSource would index far outside the
            // images.
            auto in = [&](int s) -> const uint8_t* { return images[node.sources[s]].data(); };
            uint8_t a[4], b[4];
            switch (node.kind)
            {
                case kConstant:
                {
                    ColorBytes(node.params[0], a);
                    // A UID of 0 means no input. When the input has no value, the stored colour
                    // stays.
                    if (const float* value = node.params[1] != 0 ? FindValue(values, node.params[1]) : nullptr)
                        for (int c = 0; c < 4; ++c)
                            a[c] = UnitToByte(value[c]);
                    ForRows(height, threads, [&](int y) {
                        uint8_t* p = image.data() + static_cast<size_t>(y) * width * 4;
                        for (int x = 0; x < width; ++x)
                            std::memcpy(p + x * 4, a, 4);
                    });
                    break;
                }
                case kGradient:
                {
                    ColorBytes(node.params[0], a);
                    ColorBytes(node.params[1], b);
                    const bool alongY = node.params[2] == 1;
                    // The last texel has t equal to span and so gets exactly the end colour. At
                    // least 1, or an image one texel wide would divide by zero.
                    const int span = std::max(1, (alongY ? height : width) - 1);
                    ForRows(height, threads, [&](int y) {
                        uint8_t* p = image.data() + static_cast<size_t>(y) * width * 4;
                        for (int x = 0; x < width; ++x)
                        {
                            const int t = alongY ? y : x;
                            // Integer division drops the fraction towards the start colour, rising
                            // or falling: with span 255 and t 100, 0 to 90 gives 35 and 90 to 0
                            // gives 55.
                            for (int c = 0; c < 4; ++c)
                                p[x * 4 + c] = ClampByte(a[c] + ((b[c] - a[c]) * t) / span);
                        }
                    });
                    break;
                }
                case kChecker:
                {
                    ColorBytes(node.params[0], a);
                    ColorBytes(node.params[1], b);
                    // 64 bits wide so that the coordinate times the cell count cannot overflow.
                    const uint64_t cells = node.params[2];
                    ForRows(height, threads, [&](int y) {
                        uint8_t* p = image.data() + static_cast<size_t>(y) * width * 4;
                        const uint64_t cy = static_cast<uint64_t>(y) * cells / height;
                        for (int x = 0; x < width; ++x)
                        {
                            // Squares may differ by a texel when the count does not divide the
                            // size: with width 256 and 3 squares, x = 85 is in square 0 (255 /
                            // 256) and x = 86 in square 1 (258 / 256).
                            const uint64_t cx = static_cast<uint64_t>(x) * cells / width;
                            std::memcpy(p + x * 4, ((cx + cy) & 1) == 0 ? a : b, 4);
                        }
                    });
                    break;
                }
                case kNoise:
                {
                    const uint32_t cells = node.params[0];
                    const uint32_t salt = node.params[1];
                    // The remainder joins the last cell to lattice point 0, so the noise repeats
                    // without a seam. It needs a cell count above 0.
                    auto lattice = [&](uint32_t ix, uint32_t iy) {
                        return static_cast<int>(Hash(seed, salt, ix % cells, iy % cells) & 255);
                    };
                    // The curve 3u^2 - 2u^3 in 1/256 steps, flat at both ends to hide the cell
                    // borders: 0 gives 0, 128 gives 128, 255 gives 255.
                    auto smooth = [](int t) { return (t * t * (768 - 2 * t)) >> 16; };
                    auto lerp = [](int p, int q, int s) { return p + ((q - p) * s) / 256; };
                    ForRows(height, threads, [&](int y) {
                        uint8_t* p = image.data() + static_cast<size_t>(y) * width * 4;
                        // The texel's centre in lattice units with 8 fraction bits. With height
                        // 256 and 16 cells, y = 0 gives 8 (cell 0, fraction 8) and y = 16 gives
                        // 264 (cell 1, fraction 8).
                        const uint64_t fy = (static_cast<uint64_t>(y) * cells * 256 + cells * 128) / height;
                        const uint32_t iy = static_cast<uint32_t>(fy >> 8);
                        const int sy = smooth(static_cast<int>(fy & 255));
                        for (int x = 0; x < width; ++x)
                        {
                            const uint64_t fx = (static_cast<uint64_t>(x) * cells * 256 + cells * 128) / width;
                            const uint32_t ix = static_cast<uint32_t>(fx >> 8);
                            const int sx = smooth(static_cast<int>(fx & 255));
                            // Mixed along x on the two lattice rows around the texel, then along y
                            // between the two results.
                            const int bottom = lerp(lattice(ix, iy), lattice(ix + 1, iy), sx);
                            const int top = lerp(lattice(ix, iy + 1), lattice(ix + 1, iy + 1), sx);
                            const uint8_t v = ClampByte(lerp(bottom, top, sy));
                            p[x * 4 + 0] = p[x * 4 + 1] = p[x * 4 + 2] = v;
                            p[x * 4 + 3] = 255;
                        }
                    });
                    break;
                }
                case kBlend:
                {
                    const uint32_t mode = node.params[0];
                    int factor = static_cast<int>(node.params[1]);
                    // Only mode 0 reads p2; the input's first float, turned into a byte, then
                    // replaces the stored factor.
                    if (mode == 0 && node.params[2] != 0)
                        if (const float* value = FindValue(values, node.params[2]))
                            factor = UnitToByte(value[0]);
                    const uint8_t* pa = in(0);
                    const uint8_t* pb = in(1);
                    // Source c is fetched only in mode 2, since the other modes may leave it
                    // unset.
                    const uint8_t* pc = mode == 2 ? in(2) : nullptr;
                    ForRows(height, threads, [&](int y) {
                        const size_t row = static_cast<size_t>(y) * width * 4;
                        for (int x = 0; x < width; ++x)
                        {
                            const size_t at = row + x * 4;
                            const int f = mode == 2 ? pc[at] : factor;
                            for (int c = 0; c < 4; ++c)
                            {
                                const int va = pa[at + c], vb = pb[at + c];
                                // Adding 127 before dividing by 255 rounds to nearest: mixing 0
                                // and 255 with factor 128 gives 32767 / 255 = 128. With a factor
                                // in 0-255 the result fits a byte, so there is no clamp.
                                image[at + c] = static_cast<uint8_t>(mode == 1 ? (va * vb + 127) / 255
                                                                               : (va * (255 - f) + vb * f + 127) / 255);
                            }
                        }
                    });
                    break;
                }
                case kLevels:
                {
                    const int low = static_cast<int>(node.params[0]);
                    // Must be positive, since it is the divisor below; that holds while low is
                    // below high.
                    const int range = static_cast<int>(node.params[1]) - low;
                    const uint8_t* pa = in(0);
                    ForRows(height, threads, [&](int y) {
                        const size_t row = static_cast<size_t>(y) * width * 4;
                        // Runs over bytes, not texels; each fourth one is alpha and is copied.
                        // With low 50 and high 150, a value of 100 becomes 127, and 40 becomes
                        // -25, clamped to 0.
                        for (int x = 0; x < width * 4; ++x)
                            image[row + x] = (x & 3) == 3 ? pa[row + x]
                                                          : ClampByte(((pa[row + x] - low) * 255) / range);
                    });
                    break;
                }
                case kHeightToNormal:
                {
                    const int64_t strength = node.params[0];
                    const uint8_t* pa = in(0);
                    auto h = [&](int x, int y) {
                        // Neighbours wrap round the edges so that the normal map tiles as the
                        // height does. Adding the size first keeps x = -1 from giving a negative
                        // remainder.
                        x = (x + width) % width;
                        y = (y + height) % height;
                        return static_cast<int64_t>(pa[(static_cast<size_t>(y) * width + x) * 4]);
                    };
                    ForRows(height, threads, [&](int y) {
                        uint8_t* p = image.data() + static_cast<size_t>(y) * width * 4;
                        for (int x = 0; x < width; ++x)
                        {
                            // The slope is the difference of the two neighbours, negated so that
                            // the normal leans away from rising height.
                            const int64_t nx = -(h(x + 1, y) - h(x - 1, y)) * strength;
                            const int64_t ny = -(h(x, y + 1) - h(x, y - 1)) * strength;
                            // A fixed z sets how steep a given strength looks and keeps the length
                            // at 512 or more, so the divisions below never meet zero. Flat ground
                            // gives (128, 128, 255); a difference of 128 at strength 4 gives nx
                            // -512, length 724, red 39 and blue 217.
                            const int64_t nz = 512;
                            const int64_t length =
                                static_cast<int64_t>(IntegerSqrt(static_cast<uint64_t>(nx * nx + ny * ny + nz * nz)));
                            p[x * 4 + 0] = ClampByte(static_cast<int>(128 + (127 * nx) / length));
                            p[x * 4 + 1] = ClampByte(static_cast<int>(128 + (127 * ny) / length));
                            p[x * 4 + 2] = ClampByte(static_cast<int>(128 + (127 * nz) / length));
                            p[x * 4 + 3] = 255;
                        }
                    });
                    break;
                }
                case kImageInput:
                {
                    // The callback runs here, on the computing thread, before
                    // the rows are split.
                    const int askedW = node.params[1] != 0 ? static_cast<int>(node.params[1]) : width;
                    const int askedH = node.params[2] != 0 ? static_cast<int>(node.params[2]) : height;
                    const std::vector<uint8_t>* asked = AskedImage(imageInputs, node.params[0], askedW, askedH);
                    if (asked == nullptr)
                    {
                        std::fill(image.begin(), image.end(), uint8_t(0));
                        break;
                    }
                    const uint8_t* source = asked->data();
                    ForRows(height, threads, [&](int y) {
                        uint8_t* p = image.data() + static_cast<size_t>(y) * width * 4;
                        // Scaling by floor division stays below askedH: 4 source rows on 8 rows
                        // are read as 0, 0, 1, 1, 2, 2, 3, 3.
                        const size_t sy = static_cast<size_t>(y) * askedH / height;
                        const uint8_t* row = source + sy * askedW * 4;
                        for (int x = 0; x < width; ++x)
                            std::memcpy(p + x * 4, row + (static_cast<size_t>(x) * askedW / width) * 4, 4);
                    });
                    break;
                }
                default:
                    return false;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Swapped in only after every node succeeded, and without copying the image.
    outPixels.swap(images[nodeIndex]);
    return true;
}
}  // namespace detail

// Handles keep a pointer to this object and call through it in HandleStart, so it must outlive
// their last start. The callbacks are copied in; what their user pointer refers to stays the
// caller's.
struct EngineContext
{
    EngineCallbacks callbacks;
};

// All state of one opened package. HandleInit fills it; input values, descriptors and resources
// then last from start to start, while the list of pushed outputs is used up by each start.
struct EngineHandle
{
    EngineContext* context = nullptr;
    detail::LinkedData linked;
    struct InputSlot
    {
        // Points into linked.graphs, so those vectors must not change once HandleInit has filled
        // the slots.
        const PackageFormat::Input* input;
    };
    std::vector<InputSlot> inputs;  // the descriptors: inputs not made constant
    // Four floats per input UID, constant inputs included; integer inputs are converted to float.
    detail::InputValues values;
    std::map<uint32_t, std::array<uint8_t, kImageDescriptorSize>> descriptors;  // image inputs by UID
    // UIDs waiting for the next start, without duplicates, in the order first pushed.
    std::vector<uint32_t> pushed;
    // Resources as last set; they take effect only when HandleApplyHardResources copies them into
    // processors and budget.
    HardResources pending;
    bool pendingSet = false;
    int processors = 1;
    uint64_t budget = 0;
};

// Null without an allocator pair, which each computed output needs; the output and image callbacks
// may be absent.
EngineContext* EngineContextCreate(const EngineCallbacks& callbacks)
{
    if (callbacks.allocate == nullptr || callbacks.free == nullptr)
        return nullptr;
    EngineContext* context = new EngineContext();
    context->callbacks = callbacks;
    return context;
}

void EngineContextRelease(EngineContext* context)
{
    delete context;
}

int HandleInit(EngineHandle** outHandle, EngineContext* context, const void* linked, uint32_t size, void* reserved)
{
    if (outHandle == nullptr)
        return kErrorArgument;
    *outHandle = nullptr;
    // The linked bytes must start on an 8-byte boundary, so a caller holding them elsewhere has to
    // make an aligned copy first.
    if (context == nullptr || linked == nullptr || reinterpret_cast<uintptr_t>(linked) % 8 != 0)
        return kErrorArgument;
    EngineHandle* handle = new EngineHandle();
    handle->context = context;
    if (!detail::ReadLinked(static_cast<const uint8_t*>(linked), size, handle->linked))
    {
        delete handle;
        return kErrorInvalidData;
    }
    for (const PackageFormat::Graph& graph : handle->linked.graphs)
    {
        for (const PackageFormat::Input& input : graph.inputs)
        {
            // Every input starts with a value, so a start works even if the caller sets none. A
            // constant input takes the linker's value over its default and gets no slot, which
            // keeps HandlePushSetInput from changing it.
            std::vector<float> value(input.defaults, input.defaults + 4);
            if (input.constant)
                for (int c = 0; c < 4; ++c)
                    value[c] = static_cast<float>(input.constantValue[c]);
            else
                handle->inputs.push_back(EngineHandle::InputSlot{&input});
            handle->values[input.uid] = value;
        }
    }
    *outHandle = handle;
    return kOk;
}

// The index counts only inputs not made constant, graph after graph, and is the same index
// HandlePushSetInput takes. A caller can count up from 0 until it gets kErrorArgument.
int HandleGetInputDesc(EngineHandle* handle, uint32_t index, InputDesc* out)
{
    if (handle == nullptr || out == nullptr)
        return kErrorArgument;
    if (index >= handle->inputs.size())
        return kErrorArgument;
    const PackageFormat::Input& input = *handle->inputs[index].input;
    out->uid = input.uid;
    out->type = input.type;
    // Borrowed from the handle and valid until HandleRelease.
    out->name = input.name.c_str();
    return kOk;
}

int HandleGetOutputDesc(EngineHandle* handle, uint32_t index, OutputDesc* out)
{
    if (handle == nullptr || out == nullptr || index >= handle->linked.outputs.size())
        return kErrorArgument;
    const detail::DerivedOutput& output = handle->linked.outputs[index];
    out->uid = output.uid;
    out->format = output.format;
    // The count as linked, where 0 stands for the full chain; the real number of levels is known
    // only once HandleStart has the size.
    out->mipCount = output.mipCount;
    return kOk;
}

int HandlePushSetInput(EngineHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value,
                       void* reserved)
{
    if (handle == nullptr || index >= handle->inputs.size())
        return kErrorArgument;
    const PackageFormat::Input& input = *handle->inputs[index].input;
    if (type != input.type)
        return kErrorArgument;
    // A hint is checked for index and type but changes nothing; passing a value with it is
    // refused.
    if ((flags & kPushHint) != 0)
        return value == nullptr ? kOk : kErrorArgument;
    if (flags != 0 || value == nullptr)
        return kErrorArgument;
    if (type == kInputTypeImage)
    {
        // The indexing creates the entry on the first push, and an entry is what lets AskedImage
        // call the callback for this input.
        std::memcpy(handle->descriptors[input.uid].data(), value, kImageDescriptorSize);
        return kOk;
    }
    // Already four floats long since HandleInit, so only the components of the type are
    // overwritten and the rest keep their values.
    std::vector<float>& stored = handle->values[input.uid];
    const int n = detail::InputComponents(type);
    for (int c = 0; c < n; ++c)
    {
        if (detail::IsIntegerInput(type))
            stored[c] = static_cast<float>(static_cast<const int32_t*>(value)[c]);
        else
            stored[c] = static_cast<const float*>(value)[c];
    }
    return kOk;
}

int HandlePushOutputs(EngineHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, void* reserved)
{
    // The by-UID flag is required and the hint flag may join it: 2 and 0x802 pass, 0x800 alone
    // does not.
    if (handle == nullptr || (uids == nullptr && count != 0) || (flags & kPushOutputsByUID) == 0 ||
        (flags & ~(kPushOutputsByUID | kPushHint)) != 0)
        return kErrorArgument;
    // All UIDs are checked before any is added, so a call with one unknown UID leaves the list
    // unchanged. HandleStart relies on this: it looks the UIDs up without testing for a miss.
    for (uint32_t i = 0; i < count; ++i)
    {
        bool known = false;
        for (const detail::DerivedOutput& output : handle->linked.outputs)
            known = known || output.uid == uids[i];
        if (!known)
            return kErrorUnknownUID;
    }
    if ((flags & kPushHint) != 0)
        return kOk;
    for (uint32_t i = 0; i < count; ++i)
    {
        // An output pushed twice before a start is computed and delivered once.
        if (std::find(handle->pushed.begin(), handle->pushed.end(), uids[i]) == handle->pushed.end())
            handle->pushed.push_back(uids[i]);
    }
    return kOk;
}

namespace
{
// Base-2 logarithms of the output size the graph's "$outputsize" gives (8
// without one), clamped into 0..10.
void OutputSize(const EngineHandle& handle, const PackageFormat::Graph& graph, int& width, int& height)
{
    // The default of 8 gives 256 x 256.
    int logW = 8, logH = 8;
    for (const PackageFormat::Input& input : graph.inputs)
    {
        if (input.name != "$outputsize")
            continue;
        auto found = handle.values.find(input.uid);
        if (found == handle.values.end())
            continue;
        logW = TruncateToInt(found->second[0]);
        // An input with a single component gives a square image.
        logH = detail::InputComponents(input.type) >= 2 ? TruncateToInt(found->second[1]) : logW;
    }
    // Clamping also keeps the shifts below defined: 12 becomes 10, or 1024 texels, and -3 becomes
    // 0, or 1 texel.
    logW = std::max(0, std::min(logW, static_cast<int>(kMaxSizeLog2)));
    logH = std::max(0, std::min(logH, static_cast<int>(kMaxSizeLog2)));
    width = 1 << logW;
    height = 1 << logH;
}

// Levels down to 1 x 1, with the shorter side held at 1 once it gets there: 256 x 64 has 9, the
// last three being 4 x 1, 2 x 1 and 1 x 1.
int FullChain(int width, int height)
{
    int levels = 1;
    while ((width > 1 || height > 1))
    {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++levels;
    }
    return levels;
}
}  // namespace

// For each pushed output: find its size, check the budget, evaluate the graph outputs it reads,
// assemble the channels, build the mips and hand over the block. One that fails is skipped and the
// rest still run, so an error can come back although some outputs were delivered.
int HandleStart(EngineHandle* handle, uint32_t mode)
{
    if (handle == nullptr || mode != 0)
        return kErrorArgument;
    std::vector<uint32_t> pushed;
    // The list is emptied before any callback runs: an output pushed from inside a callback waits
    // for the next start, and a failed one must be pushed again.
    pushed.swap(handle->pushed);
    int result = kOk;
    // Image inputs asked for in this computation, kept for its outputs.
    detail::ImageInputs images;
    for (uint32_t uid : pushed)
    {
        const detail::DerivedOutput* output = nullptr;
        for (const detail::DerivedOutput& candidate : handle->linked.outputs)
            if (candidate.uid == uid)
                output = &candidate;
        const PackageFormat::Graph* firstGraph = nullptr;
        // The graph behind the first entry sets the size for all four channels, even when other
        // entries read other graphs.
        handle->linked.FindGraphOutput(output->assignment.entries[0].sourceUID, &firstGraph, nullptr);
        int width = 0, height = 0;
        OutputSize(*handle, *firstGraph, width, height);
        // A request for more levels than the size allows is cut to the full chain.
        const int levels = output->mipCount == 0 ? FullChain(width, height)
                                                 : std::min(static_cast<int>(output->mipCount), FullChain(width, height));
        size_t total = 0;
        // Bytes of all levels together; a full chain from 256 x 256 takes 349524.
        for (int level = 0, w = width, h = height; level < levels; ++level, w = std::max(1, w / 2), h = std::max(1, h / 2))
            total += static_cast<size_t>(w) * h * 4;
        // A rough estimate made before anything is allocated: three times the chain plus eight
        // images of the base size. For 256 x 256 with all mips that is 1048572 + 2097152 = 3145724
        // bytes.
        const uint64_t estimate = static_cast<uint64_t>(total) * 3 + static_cast<uint64_t>(width) * height * 4 * 8;
        if (handle->budget != 0 && estimate > handle->budget)
        {
            result = kErrorOutOfMemory;
            continue;
        }
        // Each distinct source output once.
        std::map<uint32_t, std::vector<uint8_t>> sources;
        bool failed = false;
        images.handle = handle;
        images.callbacks = &handle->context->callbacks;
        images.descriptors = &handle->descriptors;
        for (const ChannelEntry& entry : output->assignment.entries)
        {
            if (sources.count(entry.sourceUID) != 0)
                continue;
            const PackageFormat::Graph* graph = nullptr;
            const PackageFormat::Output* graphOutput = nullptr;
            handle->linked.FindGraphOutput(entry.sourceUID, &graph, &graphOutput);
            if (!detail::EvaluateGraphOutput(*graph, graphOutput->node, width, height, handle->values,
                                             handle->processors, sources[entry.sourceUID], &images))
                failed = true;
        }
        // One block holds the whole chain. A failed evaluation and a null from the allocator end
        // the same way, as kErrorOutOfMemory with no callback for this output.
        uint8_t* pixels = failed ? nullptr : static_cast<uint8_t*>(handle->context->callbacks.allocate(total, 16));
        if (pixels == nullptr)
        {
            result = kErrorOutOfMemory;
            continue;
        }
        const ChannelAssignment& assignment = output->assignment;
        ForRows(height, handle->processors, [&](int y) {
            for (int x = 0; x < width; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                for (int c = 0; c < 4; ++c)
                {
                    const ChannelEntry& entry = assignment.entries[c];
                    // The loop above made an entry for every source UID, so this lookup inserts
                    // nothing while other rows run.
                    const uint8_t v = sources[entry.sourceUID][at + entry.sourceChannel];
                    if (assignment.levelsUsed != 0)
                    {
                        const float t = static_cast<float>(v) / 255.0f;
                        // Low 0 and high 1 keep the value; low 1 and high 0 invert it, so 64
                        // becomes 191. Results outside 0 to 1 are clamped by UnitToByte.
                        const float mapped = entry.levelLow + (entry.levelHigh - entry.levelLow) * t;
                        pixels[at + c] = UnitToByte(mapped);
                    }
                    else
                        pixels[at + c] = v;
                }
            }
        });
        // The mip chain: each texel the rounded mean of the 2 x 2 above.
        size_t offset = 0;
        // Levels lie one after another with no gaps, and each is made from the one just written,
        // so they must be built in order.
        for (int level = 1, w = width, h = height; level < levels; ++level)
        {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            const uint8_t* above = pixels + offset;
            uint8_t* below = pixels + offset + static_cast<size_t>(w) * h * 4;
            for (int y = 0; y < nh; ++y)
            {
                for (int x = 0; x < nw; ++x)
                {
                    // When a side is already 1 texel long, the clamp reads the same texel twice
                    // instead of going past the edge.
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                    for (int c = 0; c < 4; ++c)
                    {
                        const int sum = above[(static_cast<size_t>(y0) * w + x0) * 4 + c] +
                                        above[(static_cast<size_t>(y0) * w + x1) * 4 + c] +
                                        above[(static_cast<size_t>(y1) * w + x0) * 4 + c] +
                                        above[(static_cast<size_t>(y1) * w + x1) * 4 + c];
                        // Adding 2 rounds the mean: 10, 11, 11 and 11 sum to 43, and 45 / 4 gives
                        // 11.
                        below[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                    }
                }
            }
            offset += static_cast<size_t>(w) * h * 4;
            w = nw;
            h = nh;
        }
        OutputRecord record;
        record.pixels = pixels;
        // The size limit of 1024 fits 16 bits, and its full chain has 11 levels.
        record.width = static_cast<uint16_t>(width);
        record.height = static_cast<uint16_t>(height);
        record.format = 0;
        record.mipCount = static_cast<uint8_t>(levels);
        gComputedOutputs.fetch_add(1, std::memory_order_relaxed);
        // With a callback the block passes to the receiver, who must free it; without one it goes
        // back to the allocator here.
        if (handle->context->callbacks.output != nullptr)
            handle->context->callbacks.output(handle, uid, record, handle->context->callbacks.user);
        else
            handle->context->callbacks.free(pixels);
    }
    return result;
}

// Drops outputs pushed but not yet started; input values, descriptors and resources stay.
void HandleFlush(EngineHandle* handle)
{
    if (handle != nullptr)
        handle->pushed.clear();
}

// Only stores a copy. The bytes are checked on apply, and the processors and budget in force do
// not change until then.
int HandleSetHardResources(EngineHandle* handle, uint32_t mode, const HardResources* resources, void* reserved,
                           uint32_t extra)
{
    if (handle == nullptr || resources == nullptr || mode != 0)
        return kErrorArgument;
    handle->pending = *resources;
    handle->pendingSet = true;
    return kOk;
}

int HandleApplyHardResources(EngineHandle* handle, uint32_t mode)
{
    if (handle == nullptr || mode != 0)
        return kErrorArgument;
    if (!handle->pendingSet)
        return kErrorState;
    // Counted in a local first, so a byte other than 0, 1 or 9 returns an error with the former
    // processors and budget still in force.
    int processors = 0;
    for (int i = 4; i < 36; ++i)
    {
        const uint8_t use = handle->pending.bytes[i];
        if (use != 1 && use != 9 && use != 0)
            return kErrorArgument;
        processors += use == 9 ? 1 : 0;
    }
    uint64_t budget = 0;
    // Copied byte by byte because the array has no alignment for a 64-bit read; the bytes are
    // taken in the machine's own order.
    std::memcpy(&budget, handle->pending.bytes + 72, 8);
    // With no processor marked for use, the calling thread still does the work.
    handle->processors = std::max(1, processors);
    handle->budget = budget;
    return kOk;
}

// Before the first apply a handle reports 1 processor and a budget of 0; a null handle gives 0 for
// both.
int HandleGetProcessorCount(EngineHandle* handle)
{
    return handle != nullptr ? handle->processors : 0;
}

uint64_t HandleGetMemoryBudget(EngineHandle* handle)
{
    return handle != nullptr ? handle->budget : 0;
}

// Ends the life of the input names handed out by HandleGetInputDesc; pixels already delivered
// belong to their receiver and are not touched.
void HandleRelease(EngineHandle* handle)
{
    delete handle;
}

// Includes outputs computed without an output callback, but not those skipped for budget or
// memory.
uint64_t GetComputedOutputCount()
{
    return gComputedOutputs.load(std::memory_order_relaxed);
}
}  // namespace substance
