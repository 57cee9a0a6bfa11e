#pragma once

// Mesh vertex formats: one MeshVertexFormat per distinct channel layout (the
// eight ChannelInfo records of a vertex store, compared as 32 raw bytes),
// numbered 1, 2, ... in order of first use, each caching the device vertex
// declarations drawing needs, one per requested channel set and optional
// extra layout (a renderer's additional vertex streams). Channels a shader
// asks for and the layout lacks are filled from a lower UV set of the mesh,
// or for normals, colours and tangents from the device's constant default
// streams (group 1: normal (0, 0, 1) and tangent (1, 0, 0, 0); group 0:
// white and zero), read as Color x 4.
//
// Engine code that draws its own geometry registers static format slots by
// channel mask during static initialisation; they resolve together when
// graphics start. Main thread; nothing here locks.

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

class VertexDeclaration;
struct GfxVertexStream;

// The device can supply these channels from its default streams when the
// capabilities say nothing else (normals, colours, tangents).
constexpr uint32_t kDefaultSuppliedChannelMask = 134;
// The four UV channels.
constexpr uint32_t kUVChannelMask = 120;

class MeshVertexFormat
{
public:
    MeshVertexFormat(uint32_t number, const VertexChannelLayout& layout);

    uint32_t GetNumber() const { return m_Number; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelLayout& GetLayout() const { return m_Layout; }

    // The declaration for drawing this layout (and the extra one's streams)
    // with the requested channels, cut to what the layout has, what the
    // device can supply and the UV channels; cached by (cut set, extra
    // format number).
    VertexDeclaration* GetVertexDeclaration(uint32_t requestedChannels, const MeshVertexFormat* extra = nullptr);
    // Appends the default streams the declaration of this request numbered
    // (stride 8, at least vertexCount vertices) to the draw's streams.
    void AddDefaultStreams(GfxVertexStream* streams, int& inOutStreamCount, int vertexCount,
                           uint32_t requestedChannels, uint32_t availableChannels,
                           const MeshVertexFormat* extra = nullptr) const;

    // The channel table a declaration of this request is built from.
    VertexChannelLayout BuildChannelTable(uint32_t cutChannels, const MeshVertexFormat* extra) const;
    size_t GetCachedDeclarationCount() const { return m_Declarations.size(); }

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };

    uint32_t m_Number;
    uint32_t m_ChannelMask;
    VertexChannelLayout m_Layout;
    // Sorted by key.
    dynamic_array<CachedDeclaration> m_Declarations;
};

// The requested channels a format keeps: present ones, device-supplied ones
// and the UV channels.
uint32_t CutRequestedChannels(uint32_t requestedChannels, uint32_t presentChannels);

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();

    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // The format of exactly this layout, made on first use. Never fails.
    MeshVertexFormat* GetVertexFormat(const VertexChannelLayout& layout);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    struct LayoutLess
    {
        bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const;
    };

    std::map<VertexChannelLayout, MeshVertexFormat*, LayoutLess> m_Formats;
    uint32_t m_LastNumber;
};

// The global manager (made on first use, destroyed by
// DestroyMeshVertexFormatManager at shut-down).
MeshVertexFormatManager& GetMeshVertexFormatManager();
void DestroyMeshVertexFormatManager();

// A format for engine geometry, by channel mask; null until graphics start.
struct StaticVertexFormatSlot
{
    uint32_t channelMask;
    MeshVertexFormat* format;

    enum { kMaxSlots = 32 };
    // Enters the slot in the global list (static initialisation). Past
    // kMaxSlots the registration asserts and the slot stays unresolved.
    static bool Register(StaticVertexFormatSlot& slot, uint32_t channelMask);
};

// Graphics start: every slot's mask becomes a layout (default formats,
// stream 0, running offsets) and its format.
void ResolveStaticVertexFormats();
// The registered slots; tests drop the ones they added.
int GetStaticVertexFormatSlotCount();
void TruncateStaticVertexFormatSlots(int count);
