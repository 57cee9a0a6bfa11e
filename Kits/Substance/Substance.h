// The procedural engine kit: our own small, deterministic stand-in for the
// procedural package linker and engine the procedural materials call. It
// offers what the adapter uses and nothing more:
//
//   Linker: a context (API version 0x10001, engine identifier 27) with a
//   UID-collision callback in slot 4; a handle into which package
//   assemblies are pushed from memory; derived outputs made from channels of
//   the graphs' outputs (format code, mip count, channel assignment);
//   inputs made constant; outputs selected (mode 2 clears the selection,
//   mode 1 selects one); and the link, which writes the linked data.
//
//   Engine: a context (allocator, output callback); a handle opened on
//   linked data, with input and output descriptors; input values and hints
//   pushed; outputs pushed (flags 2, or 0x802 as hints); a synchronous start
//   that computes the pushed outputs and hands each to the output callback;
//   flush; hardware resources (processors and a memory budget); release.
//
// The package language is ours (PackageFormat below): per graph a list of
// inputs and a list of nodes (constant colour, gradient, checker, value
// noise seeded by "$randomseed", blend, levels, height to normal, image
// input) evaluated
// in order at the size "$outputsize" gives (base-2 logarithms, at most
// 2^10), and its outputs by UID and usage kind. Every value is computed in
// integers (or exactly rounded single-precision steps), so outputs are
// bit-identical for given inputs on any machine and for any processor
// count. Outputs are RGBA 8-bit (engine format byte 0) with their mip
// chain; other format codes are refused.
//
// Image inputs (engine input type 5) carry a 32-byte descriptor the caller
// pushes; the kit never reads it and hands it back unchanged to the
// engine's image callback, which fills the pixels the graph's image-input
// nodes read. Without a callback or without a pushed descriptor the node
// reads transparent black (0, 0, 0, 0); so does a callback that fails.
//
// Package and linked bytes are untrusted: every count, offset, index and UID
// is checked before use, and a bad block is refused with kErrorInvalidData,
// never read past its end.
//
// A handle is used by one thread at a time; contexts and handles of
// different threads are independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace substance
{
// --- Results ---
enum Error : int
{
    kOk = 0,
    kErrorArgument = 1,
    kErrorInvalidData = 2,
    kErrorUnknownUID = 3,
    kErrorUnsupported = 4,
    kErrorOutOfMemory = 5,
    kErrorState = 6,
};

enum : uint32_t
{
    kLinkerApiVersion = 0x10001,
    kLinkerEngineIdentifier = 27,
    kLinkerCallbackUIDCollision = 4,
    kSelectClear = 2,
    kSelectSelect = 1,
    kPushOutputsByUID = 2,
    kPushHint = 0x800,
    kMaxSizeLog2 = 10,
    kInputTypeImage = 5,
    kImageDescriptorSize = 32,
};

// --- The package language ---
namespace PackageFormat
{
enum : uint32_t
{
    kPackageMagic = 0x50425351,  // "QSBP"
    kLinkedMagic = 0x4C425351,   // "QSBL"
    kVersion = 1,
    kMaxGraphs = 64,
    kMaxInputs = 64,
    kMaxNodes = 256,
    kMaxOutputs = 64,
    kMaxNameLength = 256,
    kNoSource = 0xFFFFFFFF,
};

enum NodeKind : uint32_t
{
    kConstant = 0,        // p0 colour; p1 a Float4 input's UID (0: none) that replaces it
    kGradient = 1,        // p0 colour at the start, p1 at the end, p2 0 along x, 1 along y
    kChecker = 2,         // p0 colour of the lower-left square, p1 the other, p2 squares per side
    kNoise = 3,           // p0 cells per side, p1 salt; grey value noise seeded by "$randomseed"
    kBlend = 4,           // sources a, b (and c); p0 0 mix by p1 (0-255, or a Float1 input p2), 1 multiply, 2 mix by c's red
    kLevels = 5,          // source a; p0 low, p1 high (0-255, low below high): colour channels stretched
    kHeightToNormal = 6,  // source a's red as height; p0 strength 1-64
    // p0 the UID of an image input (type 5) of the graph; p1, p2 the width
    // and height asked of the image callback (1-1024; 0: the graph's size),
    // resampled to the graph's size by nearest texel.
    kImageInput = 7,
    kNodeKindCount = 8,
};

// A colour as stored: bytes R, G, B, A from the low byte up.
inline uint32_t PackColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

struct Input
{
    uint32_t uid = 0;
    uint32_t type = 0;  // engine input type: 0-3 floats, 4 and 8-10 integers, 5 an image
    std::string name;
    float defaults[4] = {0, 0, 0, 0};
    // Linked data only: made constant by the linker, with its value.
    bool constant = false;
    int32_t constantValue[4] = {0, 0, 0, 0};
};

struct Node
{
    uint32_t kind = kConstant;
    uint32_t params[8] = {};
    uint32_t sources[3] = {kNoSource, kNoSource, kNoSource};  // earlier nodes only
};

struct Output
{
    uint32_t uid = 0;
    uint32_t usage = 0;  // usage kind (3, 4: normal maps)
    uint32_t node = 0;
};

struct Graph
{
    std::string name;
    std::vector<Input> inputs;
    std::vector<Node> nodes;
    std::vector<Output> outputs;
};

// Stored package: magic, version, the graph count, then each graph: name
// (u32 length, bytes), input count, each input (uid, type, name, four f32
// defaults), node count, each node (kind, 8 params, 3 sources), output
// count, each output (uid, usage, node). Little-endian u32 throughout.
std::vector<uint8_t> WritePackage(const std::vector<Graph>& graphs);
// False (and nothing kept) for anything that is not a valid package.
bool ReadPackage(const uint8_t* bytes, size_t size, std::vector<Graph>& outGraphs);
}  // namespace PackageFormat

// One channel of a derived output: which output's channel (0 red, 1 green,
// 2 blue, 3 alpha) and the level pair it is remapped by.
struct ChannelEntry
{
    uint32_t sourceUID = 0;
    uint32_t sourceChannel = 0;
    float levelLow = 0.0f;
    float levelHigh = 1.0f;
};

// Four entries (destination red, green, blue, alpha; alpha, red, green,
// blue for ARGB32 destinations: the order is the caller's) and whether the
// levels are applied.
struct ChannelAssignment
{
    ChannelEntry entries[4];
    uint32_t levelsUsed = 0;
};

// --- Linker ---
struct LinkerContext;
struct LinkerHandle;
typedef void (*UIDCollisionCallback)(LinkerHandle* handle, uint32_t kind, uint32_t previousUID, uint32_t newUID);

int LinkerContextInit(LinkerContext** outContext, uint32_t apiVersion, uint32_t engineIdentifier);
int LinkerContextSetCallback(LinkerContext* context, uint32_t slot, UIDCollisionCallback callback);
void LinkerContextRelease(LinkerContext* context);
int LinkerHandleInit(LinkerHandle** outHandle, LinkerContext* context);
void LinkerHandleRelease(LinkerHandle* handle);
// Every graph of the package joins the handle; UIDs already present are
// given new ones (the callback is told: kind 0 an output, 1 an input).
int LinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, uint32_t size);
// A derived output of the channel assignment: format code 0 (RGBA 8-bit)
// only; mip count 0 for the full chain; mode 0-3.
int LinkerHandleCreateOutputCopy(LinkerHandle* handle, uint32_t* outUID, uint32_t formatCode, uint32_t mipCount,
                                 uint32_t mode, const ChannelAssignment& assignment);
int LinkerHandleConstifyInput(LinkerHandle* handle, uint32_t inputUID, const int32_t value[4]);
// Mode 2 clears the selection; mode 1 selects a derived output, or every
// derived output that reads a graph output of that UID.
int LinkerHandleSelectOutputs(LinkerHandle* handle, uint32_t mode, uint32_t uid);
// The linked data of the selected derived outputs and the graphs they read
// (nothing selected: every graph, without outputs; nothing pushed:
// kErrorState); the bytes stay valid until the handle is released.
int LinkerHandleLink(LinkerHandle* handle, const uint8_t** outBytes, uint32_t* outSize);

// --- Engine ---
struct EngineContext;
struct EngineHandle;

struct OutputRecord
{
    uint8_t* pixels = nullptr;  // from the context's allocator
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;  // 0: RGBA 8-bit
    uint8_t formatExtra = 0;
    uint8_t mipCount = 0;
};

struct EngineCallbacks
{
    // Size, alignment; null on failure.
    void* (*allocate)(size_t size, size_t alignment) = nullptr;
    void (*free)(void* block) = nullptr;
    // One completed output (the receiver owns the pixels).
    void (*output)(EngineHandle* handle, uint32_t outputUID, const OutputRecord& record, void* user) = nullptr;
    // The pixels of an image input (its UID and the descriptor last pushed
    // for it) at width x height: RGBA 8-bit into `pixels` (width x height x
    // 4 bytes, zeroed), rows from the top. Called on the computing thread
    // before the work is split over processors, once per input and size in
    // a computation. False leaves the pixels transparent black.
    bool (*inputImage)(EngineHandle* handle, uint32_t inputUID, const uint8_t* descriptor, int width, int height,
                       uint8_t* pixels, void* user) = nullptr;
    void* user = nullptr;
};

struct InputDesc
{
    uint32_t uid = 0;
    uint32_t type = 0;
    const char* name = "";
};

struct OutputDesc
{
    uint32_t uid = 0;
    uint32_t format = 0;
    uint32_t mipCount = 0;
};

// Hardware resources (112 bytes): bytes 4-35 one per processor (9 use it,
// 1 do not), bytes 72-79 the memory budget (0 no limit).
struct HardResources
{
    uint8_t bytes[112] = {};
};

EngineContext* EngineContextCreate(const EngineCallbacks& callbacks);
void EngineContextRelease(EngineContext* context);
int HandleInit(EngineHandle** outHandle, EngineContext* context, const void* linked, uint32_t size, void* reserved);
int HandleGetInputDesc(EngineHandle* handle, uint32_t index, InputDesc* out);
int HandleGetOutputDesc(EngineHandle* handle, uint32_t index, OutputDesc* out);
// flags 0: value (1-4 floats for types 0-3, 1-4 int32 for 4 and 8-10, the
// 32-byte descriptor for 5);
// flags 0x800: a hint (value null).
int HandlePushSetInput(EngineHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value,
                       void* reserved);
int HandlePushOutputs(EngineHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, void* reserved);
// Mode 0: computes the pushed outputs on this thread and hands each to the
// output callback before returning.
int HandleStart(EngineHandle* handle, uint32_t mode);
void HandleFlush(EngineHandle* handle);
int HandleSetHardResources(EngineHandle* handle, uint32_t mode, const HardResources* resources, void* reserved,
                           uint32_t extra);
int HandleApplyHardResources(EngineHandle* handle, uint32_t mode);
// The processors and budget in force (after apply).
int HandleGetProcessorCount(EngineHandle* handle);
uint64_t HandleGetMemoryBudget(EngineHandle* handle);
void HandleRelease(EngineHandle* handle);

// Outputs computed by every handle of the process since start (tests).
uint64_t GetComputedOutputCount();
}  // namespace substance
