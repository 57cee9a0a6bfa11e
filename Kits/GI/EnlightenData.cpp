/*
 * Reads, writes, creates and frees the containers that hold the lighting data. Four kinds share
 * one stream form: magic, version, a raw header, then a run of typed blocks. One set of generic
 * routines handles them all, steered by a constant layout per kind, and the public functions
 * merely pair a type with its layout. Visibility data stands apart as a length and its bytes, held
 * in a single allocation. Whatever a read or create function returns belongs to the caller, who
 * gives it back through the release function of the same type.
 */
#include "Kits/GI/EnlightenData.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace Enlighten
{
namespace
{
// What tells one container kind from another.
struct ContainerLayout
{
    const char* readerName;   // the message prefix
    u32 version;
    // Counts the bytes copied raw between stream and object, and is also the offset of the first
    // block within the object.
    size_t headerSize;
    size_t objectSize;
    size_t alignment;
    int blockCount;
    // One entry per block in stream order; entries past blockCount are padding and never read.
    int maskBits[5];          // -1: always loaded
    // Also decides whether a failed block read posts the "corrupt data" message.
    bool checksStreamState;   // false: a file that ends early is accepted
    const char* description;
};

// BlocksOf finds the blocks by headerSize alone, so these offsets must equal the header sizes in
// the layouts below. Change a header struct and both numbers have to follow.
static_assert(offsetof(InputWorkspace, m_Points) == 16, "blocks follow the header");
static_assert(offsetof(RadSystemCore, m_FormFactors) == 48, "blocks follow the header");
static_assert(offsetof(RadProbeSetCore, m_EntryOffsets) == 128, "blocks follow the header");
static_assert(offsetof(ClusterAlbedoWorkspaceMaterialData, m_AlbedoLayout) == 16, "blocks follow the header");

// A mask of 10 has bits 1 and 3 set: the first block loads regardless, the second and third by
// their bits, and the fourth, on bit 4, is skipped.
const ContainerLayout kInputWorkspaceLayout = {
    "ReadInputWorkspace", kInputWorkspaceVersion, 16, sizeof(InputWorkspace), 8, 4, {-1, 1, 3, 4, 0}, true,
    "InputWorkspace inputWorkspace"};
const ContainerLayout kRadSystemCoreLayout = {
    "ReadRadSystemCore", kRadSystemCoreVersion, 48, sizeof(RadSystemCore), 8, 3, {-1, 2, 0, 0, 0}, true,
    "RadSystemCore system"};
// No block is unconditional here, so a mask of 0 reads the header and skips all five blocks.
const ContainerLayout kRadProbeSetCoreLayout = {
    "ReadRadProbeSetCore", kRadProbeSetCoreVersion, 128, sizeof(RadProbeSetCore), 16, 5, {0, 3, 1, 2, 4}, true,
    "RadProbeSetCore probeSet"};
// Both blocks load whatever the mask, and a block that does not fit gives null without a message.
const ContainerLayout kClusterAlbedoLayout = {
    "ReadClusterAlbedoWorkspaceMaterialData", kClusterAlbedoVersion, 16, sizeof(ClusterAlbedoWorkspaceMaterialData), 8,
    2, {-1, -1, 0, 0, 0}, false, "ClusterAlbedoWorkspaceMaterialData materialData"};

// Treats the blocks as an array, which needs them to lie back to back right after the header.
DataBlock* BlocksOf(void* object, const ContainerLayout& layout)
{
    return reinterpret_cast<DataBlock*>(static_cast<u8*>(object) + layout.headerSize);
}

const DataBlock* BlocksOf(const void* object, const ContainerLayout& layout)
{
    return reinterpret_cast<const DataBlock*>(static_cast<const u8*>(object) + layout.headerSize);
}

// The zero fill gives every block null data and length 0, so the container can be released at any
// point, even when reading stopped halfway.
void* CreateContainer(const ContainerLayout& layout)
{
    void* object = Geo::AlignedMalloc(layout.objectSize, layout.alignment, layout.description);
    if (object == nullptr)
        return nullptr;
    std::memset(object, 0, layout.objectSize);
    // The identifier starts as all ones.
    std::memset(object, 0xFF, 16);
    return object;
}

// The block records live inside the object, so their data is freed before the object itself. Null
// is accepted.
void ReleaseContainer(void* object, const ContainerLayout& layout)
{
    if (object == nullptr)
        return;
    DataBlock* blocks = BlocksOf(object, layout);
    for (int i = 0; i < layout.blockCount; ++i)
        FreeBlock(blocks[i]);
    Geo::AlignedFree(object, layout.description);
}

// Builds texts such as "ReadRadSystemCore failed : corrupt data"; snprintf cuts anything that
// would overrun the buffer.
void Report(const ContainerLayout& layout, const char* what)
{
    char message[160];
    std::snprintf(message, sizeof(message), "%s failed : %s", layout.readerName, what);
    Geo::PostMessage(Geo::kMessageError, message);
}

// Reads one block into `block` (or skips it); false when its length cannot
// be there or its data cannot be held.
bool ReadBlock(Geo::IGeoStream& stream, DataBlock& block, bool load)
{
    u16 type = 0;
    u16 solver = 0;
    s32 length = 0;
    // The results of these reads are not looked at here. ReadContainer asks the stream for its
    // state once, after the last block, where the layout wants that.
    stream.Read(&type, sizeof(type), 1);
    stream.Read(&solver, sizeof(solver), 1);
    stream.Read(&length, sizeof(length), 1);
    // Must come before the casts to unsigned, which would turn -1 into an enormous size.
    if (length < 0)
        return false;
    // A skipped block keeps the zeros from CreateContainer, its type and solver type included, so
    // it looks like an empty block of type 0.
    if (!load)
    {
        // Skipped by a seek: nothing is allocated, so nothing needs to fit.
        stream.Seek(stream.Tell() + static_cast<u64>(length));
        return true;
    }
    // Checked before allocating, so a damaged length cannot ask for up to 2 GB that the stream
    // does not hold.
    if (static_cast<u64>(length) > stream.GetBytesLeft())
        return false;
    block.m_BlockType = type;
    block.m_SolverType = solver;
    block.m_Length = length;
    block.m_DataStart = nullptr;
    // An empty block is valid: it keeps its type and solver type but has null data.
    if (length < 1)
        return true;
    // The views cast straight to u32 and float structs from byte 4 onward, which relies on this
    // alignment.
    block.m_DataStart = Geo::AlignedMalloc(static_cast<size_t>(length), 16, "block->m_DataStart");
    if (block.m_DataStart == nullptr)
    {
        // Keeps the rule that null data goes with length 0.
        block.m_Length = 0;
        return false;
    }
    stream.Read(block.m_DataStart, 1, static_cast<size_t>(length));
    return true;
}

// Returns a new container, or null with everything allocated so far released.
void* ReadContainer(Geo::IGeoStream& stream, u32 mask, const ContainerLayout& layout)
{
    u32 magic = 0;
    u32 version = 0;
    stream.Read(&magic, sizeof(magic), 1);
    stream.Read(&version, sizeof(version), 1);
    if (magic != kContainerMagic)
    {
        Report(layout, "invalid data format");
        return nullptr;
    }
    // Another version gives null without a message, unlike a wrong magic.
    if (version != layout.version)
        return nullptr;
    void* object = CreateContainer(layout);
    if (object == nullptr)
        return nullptr;
    // Replaces the all-ones identifier set by CreateContainer with the stored one.
    stream.Read(object, layout.headerSize, 1);
    DataBlock* blocks = BlocksOf(object, layout);
    bool fits = true;
    for (int i = 0; i < layout.blockCount && fits; ++i)
    {
        const int bit = layout.maskBits[i];
        // The sign test comes first because shifting by -1 is undefined.
        const bool load = bit < 0 || (mask & (1u << bit)) != 0;
        fits = ReadBlock(stream, blocks[i], load);
    }
    // Blocks that fit are not enough where the layout checks the stream: a short read in the
    // header or a block shows up in IsOk.
    if (fits && (!layout.checksStreamState || stream.IsOk()))
        return object;
    if (layout.checksStreamState)
        Report(layout, "corrupt data");
    ReleaseContainer(object, layout);
    return nullptr;
}

// Mirrors ReadContainer field by field, so a change to one needs the same change in the other. It
// stops at the first failed write, and what was written before stays in the stream.
bool WriteContainer(Geo::IGeoStream& stream, const void* object, const ContainerLayout& layout)
{
    bool ok = stream.Write(&kContainerMagic, sizeof(u32), 1) == 1;
    ok = ok && stream.Write(&layout.version, sizeof(u32), 1) == 1;
    ok = ok && stream.Write(object, layout.headerSize, 1) == 1;
    const DataBlock* blocks = BlocksOf(object, layout);
    for (int i = 0; i < layout.blockCount && ok; ++i)
    {
        const DataBlock& block = blocks[i];
        // Blocks without data are written with length 0. A container read with a narrow mask
        // therefore writes its skipped blocks as empty.
        const s32 length = block.m_DataStart != nullptr ? block.m_Length : 0;
        ok = stream.Write(&block.m_BlockType, sizeof(u16), 1) == 1 && stream.Write(&block.m_SolverType, sizeof(u16), 1) == 1 &&
             stream.Write(&length, sizeof(s32), 1) == 1;
        // The element size is 1, so the returned count is in bytes and can be compared with the
        // length.
        if (ok && length > 0)
            ok = stream.Write(block.m_DataStart, 1, static_cast<size_t>(length)) == static_cast<size_t>(length);
    }
    return ok;
}

// The first block speaks for the whole container. If the mask skipped it, the answer is the zero
// left by CreateContainer.
s32 SolverOfFirstBlock(const void* object, const ContainerLayout& layout)
{
    if (object == nullptr)
        return kSolverReference;
    return static_cast<s32>(BlocksOf(object, layout)[0].m_SolverType);
}
}  // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, u32 mask)
{
    return static_cast<InputWorkspace*>(ReadContainer(stream, mask, kInputWorkspaceLayout));
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, u32 mask)
{
    return static_cast<RadSystemCore*>(ReadContainer(stream, mask, kRadSystemCoreLayout));
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, u32 mask)
{
    return static_cast<RadProbeSetCore*>(ReadContainer(stream, mask, kRadProbeSetCoreLayout));
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    // Takes no mask, as both blocks of this layout load unconditionally.
    return static_cast<ClusterAlbedoWorkspaceMaterialData*>(ReadContainer(stream, kAllBlocks, kClusterAlbedoLayout));
}

// There is no magic or version to test, so the length check is the one guard before allocating.
// Struct and bytes share one allocation.
VisibilityData* ReadVisibilityData(Geo::IGeoStream& stream)
{
    s32 length = 0;
    stream.Read(&length, sizeof(length), 1);
    if (!stream.IsOk() || length < 0 || static_cast<u64>(length) > stream.GetBytesLeft())
        return nullptr;
    VisibilityData* data = static_cast<VisibilityData*>(
        Geo::AlignedMalloc(sizeof(VisibilityData) + static_cast<size_t>(length), 16, "visibilityData"));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, sizeof(VisibilityData));
    data->m_Length = length;
    if (length > 0)
        stream.Read(data->GetData(), 1, static_cast<size_t>(length));
    // A short read appears in the stream state; the half-filled data is then released and null
    // returned.
    if (stream.IsOk())
        return data;
    ReleaseVisibilityData(data);
    return nullptr;
}

bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& object)
{
    return WriteContainer(stream, &object, kInputWorkspaceLayout);
}

bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& object)
{
    return WriteContainer(stream, &object, kRadSystemCoreLayout);
}

bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& object)
{
    return WriteContainer(stream, &object, kRadProbeSetCoreLayout);
}

bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& object)
{
    return WriteContainer(stream, &object, kClusterAlbedoLayout);
}

// Takes bare bytes and stores just the length before them, the form ReadVisibilityData expects. A
// length of 0 is valid and leaves the data pointer unread.
bool WriteVisibilityData(Geo::IGeoStream& stream, const void* data, s32 length)
{
    if (length < 0)
        return false;
    bool ok = stream.Write(&length, sizeof(length), 1) == 1;
    if (ok && length > 0)
        ok = stream.Write(data, 1, static_cast<size_t>(length)) == static_cast<size_t>(length);
    return ok;
}

// Starts with an all-ones identifier and empty blocks; SetBlockData then fills the blocks one by
// one.
InputWorkspace* CreateInputWorkspace()
{
    return static_cast<InputWorkspace*>(CreateContainer(kInputWorkspaceLayout));
}

RadSystemCore* CreateRadSystemCore()
{
    return static_cast<RadSystemCore*>(CreateContainer(kRadSystemCoreLayout));
}

RadProbeSetCore* CreateRadProbeSetCore()
{
    return static_cast<RadProbeSetCore*>(CreateContainer(kRadProbeSetCoreLayout));
}

ClusterAlbedoWorkspaceMaterialData* CreateClusterAlbedoWorkspaceMaterialData()
{
    return static_cast<ClusterAlbedoWorkspaceMaterialData*>(CreateContainer(kClusterAlbedoLayout));
}

// Copies the bytes, so the caller keeps its own buffer. With length 0 the pointer is not read.
VisibilityData* CreateVisibilityData(const void* bytes, s32 length)
{
    if (length < 0)
        return nullptr;
    VisibilityData* data = static_cast<VisibilityData*>(
        Geo::AlignedMalloc(sizeof(VisibilityData) + static_cast<size_t>(length), 16, "visibilityData"));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, sizeof(VisibilityData));
    data->m_Length = length;
    if (length > 0)
        std::memcpy(data->GetData(), bytes, static_cast<size_t>(length));
    return data;
}

// The block owns a copy of the data. Its old data is freed first, so the source must not point
// into this same block.
bool SetBlockData(DataBlock& block, u16 blockType, u16 solverType, const void* data, s32 length)
{
    FreeBlock(block);
    block.m_BlockType = blockType;
    block.m_SolverType = solverType;
    // Length 0 succeeds and a negative length fails; both leave the block empty but with its new
    // types.
    if (length < 1)
        return length == 0;
    block.m_DataStart = Geo::AlignedMalloc(static_cast<size_t>(length), 16, "block->m_DataStart");
    // FreeBlock already set the length to 0, so a failed allocation also leaves an empty block.
    if (block.m_DataStart == nullptr)
        return false;
    std::memcpy(block.m_DataStart, data, static_cast<size_t>(length));
    block.m_Length = length;
    return true;
}

// Clearing pointer and length lets the block be filled or freed again. Its type and solver type
// are left alone.
void FreeBlock(DataBlock& block)
{
    Geo::AlignedFree(block.m_DataStart, "block->m_DataStart");
    block.m_DataStart = nullptr;
    block.m_Length = 0;
}

void ReleaseInputWorkspace(InputWorkspace* object)
{
    ReleaseContainer(object, kInputWorkspaceLayout);
}

void ReleaseRadSystemCore(RadSystemCore* object)
{
    ReleaseContainer(object, kRadSystemCoreLayout);
}

void ReleaseRadProbeSetCore(RadProbeSetCore* object)
{
    ReleaseContainer(object, kRadProbeSetCoreLayout);
}

void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* object)
{
    ReleaseContainer(object, kClusterAlbedoLayout);
}

void ReleaseVisibilityData(VisibilityData* data)
{
    // One call is enough, since the bytes are part of the struct's own allocation.
    Geo::AlignedFree(data, "visibilityData");
}

// A null object gives kSolverReference, so callers need not test for it first.
s32 GetSolverType(const InputWorkspace* object)
{
    return SolverOfFirstBlock(object, kInputWorkspaceLayout);
}

s32 GetSolverType(const RadSystemCore* object)
{
    return SolverOfFirstBlock(object, kRadSystemCoreLayout);
}

s32 GetSolverType(const RadProbeSetCore* object)
{
    return SolverOfFirstBlock(object, kRadProbeSetCoreLayout);
}
}  // namespace Enlighten
