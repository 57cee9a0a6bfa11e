/*
 * Implements the reference-counted descriptors, the class table, function lookup in library text,
 * and the CPU-memory buffers and textures. Descriptors own their parts through one reference each,
 * taken and given up by Assign and Drop, and many parts are made lazily when first asked for.
 * Region copies in both directions follow one path: checkRegion tests the bounds, Plan turns the
 * region into rows of blocks, then a loop copies row by row. When the device records uploads,
 * writes also leave a line with a content hash there. Pipeline states copy what they need out of a
 * descriptor and keep no link to it.
 */
#include "Kits/Metal/MetalResources.h"

#include "Kits/Metal/MetalDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace mtl
{
namespace
{
// Stores a retained object in an owning slot. The retain comes before the release because both
// pointers may be the same object: releasing first could destroy it when the slot held the last
// reference. Null on either side is allowed, so assigning null just empties the slot.
template<class T>
void Assign(T*& slot, T* object)
{
    if (object != nullptr)
        object->retain();
    if (slot != nullptr)
        slot->release();
    slot = object;
}

// Gives up the slot's reference and nulls it, so a second Drop of the same slot does nothing and
// no stale pointer stays behind.
template<class T>
void Drop(T*& slot)
{
    if (slot != nullptr)
        slot->release();
    slot = nullptr;
}

// Gives every entry of kClasses the one signature Class::Maker needs. The object is not retained
// here: the reference it is born with passes to the caller of newObject().
template<class T>
Object* Make()
{
    return new T();
}

// Searched from the top by Bundle::classNamed, which hands out pointers into this array, so the
// entries must stay in place for the life of the process. A new entry needs a type derived from
// Object with a public default constructor.
const Class kClasses[] = {
    {"MTLDepthStencilDescriptor", &Make<DepthStencilDescriptor>},
    {"MTLStencilDescriptor", &Make<StencilDescriptor>},
    {"MTLRenderPipelineDescriptor", &Make<RenderPipelineDescriptor>},
    {"MTLRenderPipelineColorAttachmentDescriptor", &Make<RenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", &Make<RenderPassDescriptor>},
    {"MTLRenderPassAttachmentDescriptor", &Make<RenderPassAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", &Make<RenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", &Make<RenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", &Make<RenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", &Make<SamplerDescriptor>},
    {"MTLVertexDescriptor", &Make<VertexDescriptor>},
    {"MTLVertexAttributeDescriptor", &Make<VertexAttributeDescriptor>},
    {"MTLVertexBufferLayoutDescriptor", &Make<VertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", &Make<TextureDescriptor>},
    {"MTLCompileOptions", &Make<CompileOptions>},
};

bool IsNameCharacter(char c)
{
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes above 127 in source text.
    return std::isalnum((unsigned char)c) != 0 || c == '_';
}
}  // namespace

// ---------------------------------------------------------------------------
// Descriptors

RenderPassAttachmentDescriptor::~RenderPassAttachmentDescriptor()
{
    Drop(m_Texture);
    Drop(m_ResolveTexture);
}

// The texture is shared, not copied, and stays alive at least until it is replaced here or the
// descriptor is destroyed.
void RenderPassAttachmentDescriptor::setTexture(Texture* texture)
{
    Assign(m_Texture, texture);
}

void RenderPassAttachmentDescriptor::setResolveTexture(Texture* texture)
{
    Assign(m_ResolveTexture, texture);
}

RenderPassDescriptor::RenderPassDescriptor() : Object("MTLRenderPassDescriptor") {}

RenderPassDescriptor::~RenderPassDescriptor()
{
    for (RenderPassColorAttachmentDescriptor*& color : m_Colors)
        Drop(color);
    Drop(m_Depth);
    Drop(m_Stencil);
}

// The descriptor keeps the reference to what it returns, so a caller that wants the attachment to
// outlive it must retain it. Asking is enough to create the attachment; code that only wants to
// look should use madeColorAttachment, which leaves the slot as it is.
RenderPassColorAttachmentDescriptor* RenderPassDescriptor::colorAttachment(int index)
{
    if (index < 0 || index >= kMaximumColorAttachments)
        return nullptr;
    if (m_Colors[index] == nullptr)
        m_Colors[index] = new RenderPassColorAttachmentDescriptor();
    return m_Colors[index];
}

// Unlike the getter, a bad index is reported as a kit error, and the descriptor stays unchanged.
// After a null has cleared a slot, the next colorAttachment(index) makes a fresh one with default
// settings.
void RenderPassDescriptor::setColorAttachment(int index, RenderPassColorAttachmentDescriptor* attachment)
{
    if (index < 0 || index >= kMaximumColorAttachments)
    {
        MetalKitError("colour attachment %d of %s is outside 0-%d", index, name().c_str(), kMaximumColorAttachments - 1);
        return;
    }
    Assign(m_Colors[index], attachment);
}

RenderPassDepthAttachmentDescriptor* RenderPassDescriptor::depthAttachment()
{
    if (m_Depth == nullptr)
        m_Depth = new RenderPassDepthAttachmentDescriptor();
    return m_Depth;
}

// Replaces a lazily made attachment as well as one set earlier. A pointer obtained from
// depthAttachment() before this call may be dangling afterwards unless its holder retained it.
void RenderPassDescriptor::setDepthAttachment(RenderPassDepthAttachmentDescriptor* attachment)
{
    Assign(m_Depth, attachment);
}

RenderPassStencilAttachmentDescriptor* RenderPassDescriptor::stencilAttachment()
{
    if (m_Stencil == nullptr)
        m_Stencil = new RenderPassStencilAttachmentDescriptor();
    return m_Stencil;
}

void RenderPassDescriptor::setStencilAttachment(RenderPassStencilAttachmentDescriptor* attachment)
{
    Assign(m_Stencil, attachment);
}

VertexDescriptor::~VertexDescriptor()
{
    for (VertexAttributeDescriptor*& attribute : m_Attributes)
        Drop(attribute);
    for (VertexBufferLayoutDescriptor*& layout : m_Layouts)
        Drop(layout);
}

VertexAttributeDescriptor* VertexDescriptor::attribute(int index)
{
    if (index < 0 || index >= kMaximumVertexAttributes)
        return nullptr;
    if (m_Attributes[index] == nullptr)
        m_Attributes[index] = new VertexAttributeDescriptor();
    return m_Attributes[index];
}

VertexBufferLayoutDescriptor* VertexDescriptor::layout(int index)
{
    if (index < 0 || index >= kMaximumBufferIndices)
        return nullptr;
    if (m_Layouts[index] == nullptr)
        m_Layouts[index] = new VertexBufferLayoutDescriptor();
    return m_Layouts[index];
}

// An existing layout is not enough to count as used, since a mere call of layout(i) creates one
// with stride 0. With stride 16 at index 0, stride 0 at 1 and stride 8 at 3, the result is {0, 3}.
std::vector<uint32_t> VertexDescriptor::usedLayoutIndices() const
{
    std::vector<uint32_t> used;
    for (int i = 0; i < kMaximumBufferIndices; ++i)
    {
        if (m_Layouts[i] != nullptr && m_Layouts[i]->stride != 0)
            used.push_back((uint32_t)i);
    }
    return used;
}

// Makes a deep copy: the new descriptor gets its own attribute and layout objects, so later edits
// to either side do not reach the other. The caller owns the returned reference. A field added to
// the attribute or layout class must be added here too, or copies will silently carry its default.
VertexDescriptor* VertexDescriptor::copy() const
{
    VertexDescriptor* copied = new VertexDescriptor();
    for (int i = 0; i < kMaximumVertexAttributes; ++i)
    {
        if (m_Attributes[i] != nullptr)
        {
            // The accessor creates the object in the copy; i is within its range, so the result is
            // not null. Slots empty in the source stay empty in the copy.
            VertexAttributeDescriptor* to = copied->attribute(i);
            to->format = m_Attributes[i]->format;
            to->offset = m_Attributes[i]->offset;
            to->bufferIndex = m_Attributes[i]->bufferIndex;
        }
    }
    for (int i = 0; i < kMaximumBufferIndices; ++i)
    {
        if (m_Layouts[i] != nullptr)
        {
            VertexBufferLayoutDescriptor* to = copied->layout(i);
            to->stride = m_Layouts[i]->stride;
            to->stepFunction = m_Layouts[i]->stepFunction;
            to->stepRate = m_Layouts[i]->stepRate;
        }
    }
    return copied;
}

RenderPipelineDescriptor::~RenderPipelineDescriptor()
{
    for (RenderPipelineColorAttachmentDescriptor*& color : m_Colors)
        Drop(color);
    Drop(m_Vertex);
    Drop(m_Fragment);
    Drop(m_VertexDescriptor);
}

RenderPipelineColorAttachmentDescriptor* RenderPipelineDescriptor::colorAttachment(int index)
{
    if (index < 0 || index >= kMaximumColorAttachments)
        return nullptr;
    if (m_Colors[index] == nullptr)
        m_Colors[index] = new RenderPipelineColorAttachmentDescriptor();
    return m_Colors[index];
}

void RenderPipelineDescriptor::setVertexFunction(Function* function)
{
    Assign(m_Vertex, function);
}

void RenderPipelineDescriptor::setFragmentFunction(Function* function)
{
    Assign(m_Fragment, function);
}

// Takes a snapshot, unlike the function setters, which share the object: changing the caller's
// descriptor afterwards has no effect on this one.
void RenderPipelineDescriptor::setVertexDescriptor(VertexDescriptor* descriptor)
{
    // Copied before the old one is dropped, because the argument may be the very descriptor held
    // here, and dropping it first could destroy the source. The copy's initial reference becomes
    // the slot's own, so it is stored without another retain.
    VertexDescriptor* copied = descriptor != nullptr ? descriptor->copy() : nullptr;
    Drop(m_VertexDescriptor);
    m_VertexDescriptor = copied;
}

DepthStencilDescriptor::~DepthStencilDescriptor()
{
    Drop(m_Front);
    Drop(m_Back);
}

// Shares the stencil descriptor instead of copying it, so later edits to it show through
// frontFaceStencil(). The same object may serve both faces, as each slot holds its own reference.
void DepthStencilDescriptor::setFrontFaceStencil(StencilDescriptor* stencil)
{
    Assign(m_Front, stencil);
}

void DepthStencilDescriptor::setBackFaceStencil(StencilDescriptor* stencil)
{
    Assign(m_Back, stencil);
}

Bundle* Bundle::metalFramework()
{
    // Made on the first call and kept from then on by this pointer's reference. A caller that
    // releases the bundle without having retained it would take that reference away.
    static Bundle* bundle = new Bundle();
    return bundle;
}

const Class* Bundle::classNamed(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Class& klass : kClasses)
    {
        if (std::strcmp(klass.name(), name) == 0)
            return &klass;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Libraries

Function* Library::newFunctionWithName(const std::string& name)
{
    static const struct
    {
        const char* qualifier;
        uint32_t type;
    } kQualifiers[] = {{"vertex", 1}, {"fragment", 2}, {"kernel", 3}};
    // The name as a whole word followed by "(" after one of the qualifiers
    // on the same declaration.
    size_t at = 0;
    while (!name.empty() && (at = m_Source.find(name, at)) != std::string::npos)
    {
        const size_t end = at + name.size();
        // Rejects a match in the tail of a longer name: looking for "main" in "vs_main(" finds '_'
        // in front. The test for "(" below rejects the other end, such as "vs" in "vs_main(".
        const bool wordStart = at == 0 || !IsNameCharacter(m_Source[at - 1]);
        size_t after = end;
        while (after < m_Source.size() && std::isspace((unsigned char)m_Source[after]))
            ++after;
        if (wordStart && after < m_Source.size() && m_Source[after] == '(')
        {
            const size_t lineStart = m_Source.rfind(';', at);
            const size_t braceStart = m_Source.rfind('}', at);
            // The declaration is taken to start after the nearest ';' or '}' before the name,
            // whichever is later, or at the start of the text. For "struct V { float4 p; }; vertex
            // V vs_main(" that leaves " vertex V ", which yields type 1.
            size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
            if (braceStart != std::string::npos && braceStart + 1 > from)
                from = braceStart + 1;
            const std::string declaration = m_Source.substr(from, at - from);
            for (const auto& qualifier : kQualifiers)
            {
                const size_t q = declaration.find(qualifier.qualifier);
                // The qualifier must be a whole word too, so "vertex_t" does not count. Reading
                // the character after it is valid even when the qualifier ends the string, because
                // indexing a const std::string at its size gives a null character.
                if (q != std::string::npos && (q == 0 || !IsNameCharacter(declaration[q - 1])) &&
                    !IsNameCharacter(declaration[q + std::strlen(qualifier.qualifier)]))
                    return new Function(name, qualifier.type);
            }
        }
        at = end;
    }
    MetalKitError("%s declares no function \"%s\"", this->name().c_str(), name.c_str());
    return nullptr;
}

// ---------------------------------------------------------------------------
// Buffers and textures

uint64_t ContentHash(const void* bytes, size_t size, uint64_t hash)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string FormatContentHash(uint64_t hash)
{
    // Sixteen digits and the terminator. The zero padding keeps the width fixed, so 0xff becomes
    // "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", (unsigned long long)hash);
    return text;
}

Buffer::Buffer(Device* device, size_t length) : Object("MTLBuffer"), m_Device(device), m_Bytes(length, 0) {}

// The note pairs the label with name(), which the upload lines also carry, so a reader of the
// record can match them.
void Buffer::setLabel(const std::string& label)
{
    Object::setLabel(label);
    if (m_Device != nullptr)
        m_Device->noteUpload("label " + name() + ": " + label);
}

void Buffer::recordWrite(size_t offset, size_t size)
{
    // Leaves before the range check and the hash, so without a recording device this call neither
    // reads the bytes nor reports a bad range.
    if (m_Device == nullptr || !m_Device->recordsUploads())
        return;
    if (!holds(offset, size))
    {
        MetalKitError("recordWrite of %s: %zu bytes at %zu, past its %zu", name().c_str(), size, offset,
                      m_Bytes.size());
        return;
    }
    m_Device->noteUpload("upload contents: " + name() + " offset: " + std::to_string(offset) +
                         " bytes: " + std::to_string(size) + " hash: " +
                         FormatContentHash(ContentHash(m_Bytes.data() + offset, size)));
}

// Dimensions that the texture type does not use are forced to 1 whatever the descriptor says, so
// the size arithmetic below needs no special cases by type. A cube keeps array length 1 and gets
// its six faces from sliceCount().
Texture::Texture(Device* device, const TextureDescriptor& d, const PixelFormatInfo& format)
    : Object("MTLTexture"),
      m_Device(device),
      m_Type(d.textureType),
      m_Format(format),
      m_Width(d.width),
      m_Height(d.textureType == TextureType1D ? 1 : d.height),
      m_Depth(d.textureType == TextureType3D ? d.depth : 1),
      m_Levels(d.mipmapLevelCount),
      m_Samples(d.textureType == TextureType2DMultisample ? d.sampleCount : 1),
      m_ArrayLength(d.textureType == TextureType2DArray ? d.arrayLength : 1)
{
    m_Storage.resize(m_Levels);
    for (uint32_t level = 0; level < m_Levels; ++level)
    {
        // Each level is one zeroed block holding all its slices back to back. The size functions
        // read the members set above, so they must be initialised before this runs. At 4 bytes a
        // pixel, a 4 x 4 cube level takes 6 * 64 = 384 bytes.
        m_Storage[level].assign((size_t)sliceCount() * storageBytes(level), 0);
    }
}

uint32_t Texture::sliceCount() const
{
    if (m_Type == TextureTypeCube)
        return 6;
    return m_ArrayLength;
}

// Halves the side per level, rounding down, and stops at 1 where the shift would give 0: a 5 x 2
// texture has levels of 5 x 2, 2 x 1 and 1 x 1. The shift is only defined for levels below 32, so
// check the level first.
uint32_t Texture::levelWidth(uint32_t level) const
{
    return std::max(1u, m_Width >> level);
}

uint32_t Texture::levelHeight(uint32_t level) const
{
    return std::max(1u, m_Height >> level);
}

uint32_t Texture::levelDepth(uint32_t level) const
{
    return std::max(1u, m_Depth >> level);
}

// Bytes of one slice of the level, with all its depth slices and samples. This is also the
// distance between slices in storage().
size_t Texture::storageBytes(uint32_t level) const
{
    return PixelFormatLevelBytes(m_Format, levelWidth(level), levelHeight(level)) * levelDepth(level) * m_Samples;
}

uint8_t* Texture::storage(uint32_t level, uint32_t slice)
{
    if (level >= m_Levels || slice >= sliceCount())
        return nullptr;
    return m_Storage[level].data() + (size_t)slice * storageBytes(level);
}

const uint8_t* Texture::storage(uint32_t level, uint32_t slice) const
{
    // Shares the bounds check and offset of the other overload. The cast is harmless because that
    // overload only computes an address, and the result turns const again on return.
    return const_cast<Texture*>(this)->storage(level, slice);
}

// Null for a level or slice outside the texture and for compressed formats, whose pixels have no
// bytes of their own. The coordinates themselves are not checked, so the caller must keep them
// inside the level.
uint8_t* Texture::pixel(uint32_t level, uint32_t slice, uint32_t x, uint32_t y, uint32_t z, uint32_t sample)
{
    uint8_t* base = storage(level, slice);
    if (base == nullptr || m_Format.kind == PixelKind::kCompressed)
        return nullptr;
    const size_t w = levelWidth(level), h = levelHeight(level);
    // Samples of a pixel are adjacent, then pixels, rows and depth slices follow. In a 4 x 4 level
    // with 4 samples of 4 bytes, sample 3 of pixel (1, 2) lies at ((2 * 4 + 1) * 4 + 3) * 4 = 156.
    return base + (((z * h + y) * w + x) * m_Samples + sample) * m_Format.bytesPerBlock;
}

bool Texture::checkRegion(const Region& region, uint32_t level, uint32_t slice, const char* what) const
{
    // Comes first because the level sizes below are only meaningful for a level that exists.
    if (level >= m_Levels || slice >= sliceCount())
    {
        MetalKitError("%s of %s: level %u or slice %u outside its %u levels and %u slices", what, name().c_str(), level,
                      slice, m_Levels, sliceCount());
        return false;
    }
    const uint64_t w = levelWidth(level), h = levelHeight(level), d = levelDepth(level);
    const Region& r = region;
    // The sums are made in 64 bits: in 32 bits, an origin of 0xFFFFFFFF plus a width of 2 would
    // wrap to 1 and pass. Empty regions are refused as well, so the copy loops run at least once.
    if (r.size.width == 0 || r.size.height == 0 || r.size.depth == 0 || (uint64_t)r.origin.x + r.size.width > w ||
        (uint64_t)r.origin.y + r.size.height > h || (uint64_t)r.origin.z + r.size.depth > d)
    {
        MetalKitError("%s of %s: region (%u, %u, %u) size (%u, %u, %u) outside level %u of %llu x %llu x %llu", what,
                      name().c_str(), r.origin.x, r.origin.y, r.origin.z, r.size.width, r.size.height, r.size.depth, level,
                      (unsigned long long)w, (unsigned long long)h, (unsigned long long)d);
        return false;
    }
    // Only the origin must sit on a block boundary. The size may end inside a block, as small mip
    // levels need, and Plan rounds it up to whole blocks.
    if (m_Format.kind == PixelKind::kCompressed &&
        (r.origin.x % m_Format.blockWidth != 0 || r.origin.y % m_Format.blockHeight != 0))
    {
        MetalKitError("%s of %s: region (%u, %u) does not start on a %u x %u block", what, name().c_str(), r.origin.x,
                      r.origin.y, m_Format.blockWidth, m_Format.blockHeight);
        return false;
    }
    return true;
}

namespace
{
// The copy plan of a region: rows of blocks in the storage and in the
// caller's memory.
struct RowPlan
{
    size_t rowBytes;     // bytes of the region's row of blocks
    uint32_t rows;       // rows of blocks a depth slice
    size_t storageRow;   // bytes a row of the level's storage
    size_t storageImage; // bytes a depth slice of the level's storage
    size_t firstOffset;  // the region's first byte in its depth slice
};

// Expects a region that checkRegion has accepted; both callers ensure this by testing it first in
// the same condition. Fills the plan and checks the caller's strides against it. On false the plan
// may be partly filled and must not be used.
bool Plan(const Texture& texture, const Region& region, uint32_t level, size_t bytesPerRow, size_t bytesPerImage,
          RowPlan& plan, const char* what)
{
    const PixelFormatInfo& f = texture.formatInfo();
    // The plan's row sizes count one sample per pixel, while the storage interleaves all samples,
    // so the offsets would be wrong here.
    if (texture.sampleCount() > 1)
    {
        MetalKitError("%s of %s: a multisampled texture is not read or written by region", what, texture.name().c_str());
        return false;
    }
    const uint32_t w = texture.levelWidth(level), h = texture.levelHeight(level);
    plan.storageRow = PixelFormatRowBytes(f, w);
    plan.storageImage = PixelFormatLevelBytes(f, w, h);
    // Rounds up to whole blocks: 6 pixels across with blocks 4 wide give (6 + 3) / 4 = 2 columns.
    // The origin divides evenly, as checkRegion has required.
    const uint32_t blockColumns = (region.size.width + f.blockWidth - 1) / f.blockWidth;
    plan.rows = (region.size.height + f.blockHeight - 1) / f.blockHeight;
    plan.rowBytes = (size_t)blockColumns * f.bytesPerBlock;
    plan.firstOffset = (size_t)(region.origin.y / f.blockHeight) * plan.storageRow +
                       (size_t)(region.origin.x / f.blockWidth) * f.bytesPerBlock;
    if (bytesPerRow == 0)
    {
        // The whole level at once (PVRTC): the region must cover it.
        if (region.origin.x != 0 || region.origin.y != 0 || region.size.width != w || region.size.height != h)
        {
            MetalKitError("%s of %s: bytes per row 0 needs the whole level %u (%u x %u)", what, texture.name().c_str(),
                          level, w, h);
            return false;
        }
        // Row and count now come from the storage sizes instead of the rounded region, so the copy
        // spans the whole stored level.
        plan.rowBytes = plan.storageRow;
        plan.rows = (uint32_t)(plan.storageImage / plan.storageRow);
        return true;
    }
    if (bytesPerRow < plan.rowBytes)
    {
        MetalKitError("%s of %s: %zu bytes per row are fewer than the region's %zu", what, texture.name().c_str(),
                      bytesPerRow, plan.rowBytes);
        return false;
    }
    // With a single depth slice the image stride is only ever multiplied by 0, so any value is
    // accepted.
    if (region.size.depth > 1 && bytesPerImage < bytesPerRow * plan.rows)
    {
        MetalKitError("%s of %s: %zu bytes per image are fewer than the region's %zu", what, texture.name().c_str(),
                      bytesPerImage, bytesPerRow * plan.rows);
        return false;
    }
    return true;
}
}  // namespace

// All checks come before the first copy, so a refused call leaves the texture as it was. The
// caller's memory must cover the strides it names, since its real size is unknown here.
bool Texture::replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                            size_t bytesPerImage)
{
    RowPlan plan;
    if (bytes == nullptr)
    {
        MetalKitError("replaceRegion of %s: no bytes", name().c_str());
        return false;
    }
    if (!checkRegion(region, level, slice, "replaceRegion") ||
        !Plan(*this, region, level, bytesPerRow, bytesPerImage, plan, "replaceRegion"))
        return false;
    uint8_t* base = storage(level, slice);
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    const size_t sourceRow = bytesPerRow == 0 ? plan.rowBytes : bytesPerRow;
    // An image stride of 0 means tightly following slices: with 4 rows of 64 bytes, the second
    // depth slice is read from byte 256.
    const size_t sourceImage = bytesPerImage != 0 ? bytesPerImage : sourceRow * plan.rows;
    const bool recorded = m_Device != nullptr && m_Device->recordsUploads();
    // Hashing no bytes yields the default seed, from which the rows are chained.
    uint64_t hash = ContentHash(nullptr, 0);
    for (uint32_t z = 0; z < region.size.depth; ++z)
    {
        uint8_t* image = base + (size_t)(region.origin.z + z) * plan.storageImage + plan.firstOffset;
        for (uint32_t row = 0; row < plan.rows; ++row)
        {
            const uint8_t* source = from + z * sourceImage + row * sourceRow;
            std::memcpy(image + row * plan.storageRow, source, plan.rowBytes);
            // Only the region's own bytes are hashed, not the padding between the caller's rows,
            // so the same pixels give the same hash whatever row stride they arrive with.
            if (recorded)
                hash = ContentHash(source, plan.rowBytes, hash);
        }
    }
    if (recorded)
    {
        char line[256];
        std::snprintf(line, sizeof(line), " level: %u slice: %u region: (%u, %u, %u, %u, %u, %u) bytes: %zu hash: %s",
                      level, slice, region.origin.x, region.origin.y, region.origin.z, region.size.width,
                      region.size.height, region.size.depth, plan.rowBytes * plan.rows * region.size.depth,
                      FormatContentHash(hash).c_str());
        m_Device->noteUpload("upload replaceRegion: " + name() + line);
    }
    return true;
}

void Texture::setLabel(const std::string& label)
{
    Object::setLabel(label);
    if (m_Device != nullptr)
        m_Device->noteUpload("label " + name() + ": " + label);
}

// The mirror of replaceRegion, with the same plan and stride defaults. Bytes between rows in the
// caller's memory are left untouched when the stride exceeds the row.
bool Texture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, uint32_t level,
                       uint32_t slice) const
{
    RowPlan plan;
    if (bytes == nullptr)
    {
        MetalKitError("getBytes of %s: no memory", name().c_str());
        return false;
    }
    if (!checkRegion(region, level, slice, "getBytes") ||
        !Plan(*this, region, level, bytesPerRow, bytesPerImage, plan, "getBytes"))
        return false;
    const uint8_t* base = storage(level, slice);
    uint8_t* to = static_cast<uint8_t*>(bytes);
    const size_t targetRow = bytesPerRow == 0 ? plan.rowBytes : bytesPerRow;
    const size_t targetImage = bytesPerImage != 0 ? bytesPerImage : targetRow * plan.rows;
    for (uint32_t z = 0; z < region.size.depth; ++z)
    {
        const uint8_t* image = base + (size_t)(region.origin.z + z) * plan.storageImage + plan.firstOffset;
        for (uint32_t row = 0; row < plan.rows; ++row)
            std::memcpy(to + z * targetImage + row * targetRow, image + row * plan.storageRow, plan.rowBytes);
    }
    return true;
}

RenderPipelineState::RenderPipelineState(const RenderPipelineDescriptor& descriptor)
    : Object("MTLRenderPipelineState"),
      m_DepthFormat(descriptor.depthAttachmentPixelFormat),
      m_StencilFormat(descriptor.stencilAttachmentPixelFormat),
      m_SampleCount(descriptor.sampleCount)
{
    // The cast is needed because colorAttachment() creates what is missing. As a side effect, the
    // caller's descriptor has all its colour attachments made afterwards; the new ones carry
    // PixelFormatInvalid, which is then stored for unused slots.
    RenderPipelineDescriptor& d = const_cast<RenderPipelineDescriptor&>(descriptor);
    for (int i = 0; i < kMaximumColorAttachments; ++i)
        m_ColorFormats[i] = d.colorAttachment(i)->pixelFormat;
    // Without a vertex descriptor the list stays empty. It is a copy, so later changes to the
    // descriptor's layouts do not reach the state.
    if (VertexDescriptor* vertex = descriptor.vertexDescriptor())
        m_VertexBuffers = vertex->usedLayoutIndices();
}

RenderPipelineState::~RenderPipelineState() = default;
}  // namespace mtl
