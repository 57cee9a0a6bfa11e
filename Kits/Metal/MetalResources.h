// The Metal stand-in's descriptors, class table and resources: buffers and
// textures backed by CPU memory, sampler, depth-stencil and pipeline states
// made from descriptors, and libraries "compiled" from source text (the
// text must declare each function asked for by name).
//
// Values handed in are checked: a region outside a texture, a range past a
// buffer's length or a texture above 16384 pixels in a dimension fails the
// call (null, or nothing copied) with a kit error; nothing is ever written
// outside the CPU storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Kits/Metal/MetalObject.h"
#include "Kits/Metal/MetalPixelFormats.h"

namespace mtl
{
class Device;

enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType2D = 2,
    TextureType2DArray = 3,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureType3D = 7,
};

enum LoadAction : uint32_t
{
    LoadActionDontCare = 0,
    LoadActionLoad = 1,
    LoadActionClear = 2,
};

enum StoreAction : uint32_t
{
    StoreActionDontCare = 0,
    StoreActionStore = 1,
    StoreActionMultisampleResolve = 2,
};

struct Origin
{
    uint32_t x = 0, y = 0, z = 0;
};
struct Size
{
    uint32_t width = 0, height = 0, depth = 0;
};
struct Region
{
    Origin origin;
    Size size;
};
inline Region MakeRegion(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return Region{{x, y, 0}, {width, height, 1}};
}

struct ClearColor
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
};

// The largest texture side the stand-in accepts.
constexpr uint32_t kMaximumTextureSide = 16384;

// ---------------------------------------------------------------------------
// Descriptors

class TextureDescriptor : public Object
{
public:
    TextureDescriptor() : Object("MTLTextureDescriptor") {}
    uint32_t textureType = TextureType2D;
    uint32_t pixelFormat = PixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t usage = 1;
    uint32_t storageMode = 0;
};

class Texture;

class RenderPassAttachmentDescriptor : public Object
{
public:
    RenderPassAttachmentDescriptor() : Object("MTLRenderPassAttachmentDescriptor") {}
    ~RenderPassAttachmentDescriptor() override;
    Texture* texture() const { return m_Texture; }
    void setTexture(Texture* texture);
    Texture* resolveTexture() const { return m_ResolveTexture; }
    void setResolveTexture(Texture* texture);
    uint32_t level = 0;
    uint32_t slice = 0;
    uint32_t depthPlane = 0;
    uint32_t resolveLevel = 0;
    uint32_t resolveSlice = 0;
    uint32_t loadAction = LoadActionDontCare;
    uint32_t storeAction = StoreActionDontCare;

protected:
    explicit RenderPassAttachmentDescriptor(const char* className) : Object(className) {}

private:
    Texture* m_Texture = nullptr;
    Texture* m_ResolveTexture = nullptr;
};

class RenderPassColorAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    RenderPassColorAttachmentDescriptor() : RenderPassAttachmentDescriptor("MTLRenderPassColorAttachmentDescriptor") {}
    ClearColor clearColor;
};

class RenderPassDepthAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    RenderPassDepthAttachmentDescriptor() : RenderPassAttachmentDescriptor("MTLRenderPassDepthAttachmentDescriptor") {}
    double clearDepth = 1.0;
};

class RenderPassStencilAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    RenderPassStencilAttachmentDescriptor() : RenderPassAttachmentDescriptor("MTLRenderPassStencilAttachmentDescriptor")
    {
    }
    uint32_t clearStencil = 0;
};

constexpr int kMaximumColorAttachments = 8;

class RenderPassDescriptor : public Object
{
public:
    RenderPassDescriptor();
    ~RenderPassDescriptor() override;
    // Made on first use, like the framework's attachment arrays; null past
    // the last index.
    RenderPassColorAttachmentDescriptor* colorAttachment(int index);
    // setObject:atIndexedSubscript: (retained; null removes it).
    void setColorAttachment(int index, RenderPassColorAttachmentDescriptor* attachment);
    RenderPassDepthAttachmentDescriptor* depthAttachment();
    void setDepthAttachment(RenderPassDepthAttachmentDescriptor* attachment);
    RenderPassStencilAttachmentDescriptor* stencilAttachment();
    void setStencilAttachment(RenderPassStencilAttachmentDescriptor* attachment);
    // The attachments made so far (null where none was made).
    RenderPassColorAttachmentDescriptor* madeColorAttachment(int index) const
    {
        return index >= 0 && index < kMaximumColorAttachments ? m_Colors[index] : nullptr;
    }
    RenderPassDepthAttachmentDescriptor* madeDepthAttachment() const { return m_Depth; }
    RenderPassStencilAttachmentDescriptor* madeStencilAttachment() const { return m_Stencil; }

private:
    RenderPassColorAttachmentDescriptor* m_Colors[kMaximumColorAttachments] = {};
    RenderPassDepthAttachmentDescriptor* m_Depth = nullptr;
    RenderPassStencilAttachmentDescriptor* m_Stencil = nullptr;
};

class Function;

class RenderPipelineColorAttachmentDescriptor : public Object
{
public:
    RenderPipelineColorAttachmentDescriptor() : Object("MTLRenderPipelineColorAttachmentDescriptor") {}
    uint32_t pixelFormat = PixelFormatInvalid;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0, rgbBlendOperation = 0;
    uint32_t sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0, alphaBlendOperation = 0;
    uint32_t writeMask = 0xF;
};

class VertexAttributeDescriptor : public Object
{
public:
    VertexAttributeDescriptor() : Object("MTLVertexAttributeDescriptor") {}
    uint32_t format = 0;  // 0: the attribute is not used
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};

class VertexBufferLayoutDescriptor : public Object
{
public:
    VertexBufferLayoutDescriptor() : Object("MTLVertexBufferLayoutDescriptor") {}
    uint32_t stride = 0;  // 0: the layout is not used
    uint32_t stepFunction = 1;
    uint32_t stepRate = 1;
};

constexpr int kMaximumVertexAttributes = 31;
constexpr int kMaximumBufferIndices = 31;

class VertexDescriptor : public Object
{
public:
    VertexDescriptor() : Object("MTLVertexDescriptor") {}
    ~VertexDescriptor() override;
    // Made on first use; null past the last index.
    VertexAttributeDescriptor* attribute(int index);
    VertexBufferLayoutDescriptor* layout(int index);
    // The used layouts' buffer indices, ascending.
    std::vector<uint32_t> usedLayoutIndices() const;
    VertexDescriptor* copy() const;

private:
    VertexAttributeDescriptor* m_Attributes[kMaximumVertexAttributes] = {};
    VertexBufferLayoutDescriptor* m_Layouts[kMaximumBufferIndices] = {};
};

class RenderPipelineDescriptor : public Object
{
public:
    RenderPipelineDescriptor() : Object("MTLRenderPipelineDescriptor") {}
    ~RenderPipelineDescriptor() override;
    RenderPipelineColorAttachmentDescriptor* colorAttachment(int index);
    Function* vertexFunction() const { return m_Vertex; }
    void setVertexFunction(Function* function);
    Function* fragmentFunction() const { return m_Fragment; }
    void setFragmentFunction(Function* function);
    VertexDescriptor* vertexDescriptor() const { return m_VertexDescriptor; }
    void setVertexDescriptor(VertexDescriptor* descriptor);
    uint32_t depthAttachmentPixelFormat = PixelFormatInvalid;
    uint32_t stencilAttachmentPixelFormat = PixelFormatInvalid;
    uint32_t sampleCount = 1;

private:
    RenderPipelineColorAttachmentDescriptor* m_Colors[kMaximumColorAttachments] = {};
    Function* m_Vertex = nullptr;
    Function* m_Fragment = nullptr;
    VertexDescriptor* m_VertexDescriptor = nullptr;
};

class StencilDescriptor : public Object
{
public:
    StencilDescriptor() : Object("MTLStencilDescriptor") {}
    uint32_t stencilCompareFunction = 7;
    uint32_t stencilFailureOperation = 0, depthFailureOperation = 0, depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF, writeMask = 0xFF;
};

class DepthStencilDescriptor : public Object
{
public:
    DepthStencilDescriptor() : Object("MTLDepthStencilDescriptor") {}
    ~DepthStencilDescriptor() override;
    uint32_t depthCompareFunction = 7;
    bool depthWriteEnabled = false;
    StencilDescriptor* frontFaceStencil() const { return m_Front; }
    void setFrontFaceStencil(StencilDescriptor* stencil);
    StencilDescriptor* backFaceStencil() const { return m_Back; }
    void setBackFaceStencil(StencilDescriptor* stencil);

private:
    StencilDescriptor* m_Front = nullptr;
    StencilDescriptor* m_Back = nullptr;
};

class SamplerDescriptor : public Object
{
public:
    SamplerDescriptor() : Object("MTLSamplerDescriptor") {}
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t maxAnisotropy = 1;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
};

class CompileOptions : public Object
{
public:
    CompileOptions() : Object("MTLCompileOptions") {}
    bool fastMathEnabled = true;
};

// A class of the framework's bundle: makes a fresh object of its kind.
class Class
{
public:
    typedef Object* (*Maker)();
    Class(const char* name, Maker maker) : m_Name(name), m_Maker(maker) {}
    const char* name() const { return m_Name; }
    // alloc + init (or new): a new object, holding the caller's reference.
    Object* newObject() const { return m_Maker(); }

private:
    const char* m_Name;
    Maker m_Maker;
};

// The framework's bundle: its 15 descriptor classes by name.
class Bundle : public Object
{
public:
    // The one bundle of the process (not retained for the caller).
    static Bundle* metalFramework();
    // Null for a name the stand-in does not offer.
    const Class* classNamed(const char* name) const;

private:
    Bundle() : Object("NSBundle") {}
};

// ---------------------------------------------------------------------------
// Errors and libraries

class Error : public Object
{
public:
    explicit Error(std::string description) : Object("NSError"), m_Description(std::move(description)) {}
    const std::string& localizedDescription() const { return m_Description; }

private:
    std::string m_Description;
};

class Function : public Object
{
public:
    Function(std::string name, uint32_t functionType) : Object("MTLFunction"), m_Name(std::move(name)), m_Type(functionType) {}
    const std::string& functionName() const { return m_Name; }
    // 1 vertex, 2 fragment, 3 kernel (from the text's qualifier).
    uint32_t functionType() const { return m_Type; }

private:
    std::string m_Name;
    uint32_t m_Type;
};

class Library : public Object
{
public:
    explicit Library(std::string source) : Object("MTLLibrary"), m_Source(std::move(source)) {}
    // A function the text declares ("vertex ... name(", "fragment ...
    // name(" or "kernel ... name("); null, with a kit error, when it does
    // not.
    Function* newFunctionWithName(const std::string& name);
    const std::string& source() const { return m_Source; }

private:
    std::string m_Source;
};

// ---------------------------------------------------------------------------
// Resources

// The content hash of the upload record: 64-bit FNV-1a over the bytes, in
// order (16 hexadecimal digits in the record).
uint64_t ContentHash(const void* bytes, size_t size, uint64_t hash = 0xcbf29ce484222325ull);
std::string FormatContentHash(uint64_t hash);

class Buffer : public Object
{
public:
    Buffer(Device* device, size_t length);
    void* contents() { return m_Bytes.data(); }
    size_t length() const { return m_Bytes.size(); }
    Device* device() const { return m_Device; }
    // Whether [offset, offset + size) lies inside the buffer.
    bool holds(size_t offset, size_t size) const { return offset <= m_Bytes.size() && size <= m_Bytes.size() - offset; }
    void setLabel(const std::string& label) override;

    // Not a Metal call (a buffer in shared storage needs none): the back end
    // names the bytes it has written through contents(), and the device's
    // upload record (MetalDevice.h) notes them with their hash. A range
    // outside the buffer is a kit error and notes nothing.
    void recordWrite(size_t offset, size_t size);

private:
    Device* m_Device;
    std::vector<uint8_t> m_Bytes;
};

class Texture : public Object
{
public:
    // Use Device::newTextureWithDescriptor (it checks the descriptor).
    Texture(Device* device, const TextureDescriptor& descriptor, const PixelFormatInfo& format);

    uint32_t textureType() const { return m_Type; }
    uint32_t pixelFormat() const { return m_Format.format; }
    const PixelFormatInfo& formatInfo() const { return m_Format; }
    uint32_t width() const { return m_Width; }
    uint32_t height() const { return m_Height; }
    uint32_t depth() const { return m_Depth; }
    uint32_t mipmapLevelCount() const { return m_Levels; }
    uint32_t sampleCount() const { return m_Samples; }
    uint32_t arrayLength() const { return m_ArrayLength; }
    // Slices: 6 a cube, the array length of an array, else 1.
    uint32_t sliceCount() const;
    Device* device() const { return m_Device; }

    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t levelDepth(uint32_t level) const;

    // replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:;
    // bytesPerRow 0 (PVRTC) takes the whole level, which the region must
    // cover. False, with a kit error and nothing written, for a level,
    // slice or region outside the texture or a row shorter than the region.
    bool replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);
    bool replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    {
        return replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    // getBytes:bytesPerRow:bytesPerImage:fromRegion:mipmapLevel:slice:, the
    // same checks.
    bool getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, uint32_t level,
                  uint32_t slice) const;

    // The CPU storage of a level and slice: depth slices one after the
    // other, rows of blocks; multisampled textures keep each pixel's samples
    // together. Null outside the texture.
    uint8_t* storage(uint32_t level, uint32_t slice);
    const uint8_t* storage(uint32_t level, uint32_t slice) const;
    size_t storageBytes(uint32_t level) const;
    // One pixel's bytes (plain formats): sample s of (x, y) in depth slice z.
    uint8_t* pixel(uint32_t level, uint32_t slice, uint32_t x, uint32_t y, uint32_t z = 0, uint32_t sample = 0);

    // Whether the region lies inside the level (kit error otherwise; what
    // names the call).
    bool checkRegion(const Region& region, uint32_t level, uint32_t slice, const char* what) const;
    void setLabel(const std::string& label) override;

private:
    Device* m_Device;
    uint32_t m_Type;
    PixelFormatInfo m_Format;
    uint32_t m_Width, m_Height, m_Depth, m_Levels, m_Samples, m_ArrayLength;
    // By level, then slice.
    std::vector<std::vector<uint8_t>> m_Storage;
};

class SamplerState : public Object
{
public:
    explicit SamplerState(const SamplerDescriptor& d)
        : Object("MTLSamplerState"),
          minFilter(d.minFilter),
          magFilter(d.magFilter),
          mipFilter(d.mipFilter),
          maxAnisotropy(d.maxAnisotropy),
          sAddressMode(d.sAddressMode),
          tAddressMode(d.tAddressMode),
          rAddressMode(d.rAddressMode)
    {
    }
    // The descriptor's settings when the state was made.
    const uint32_t minFilter, magFilter, mipFilter, maxAnisotropy, sAddressMode, tAddressMode, rAddressMode;
};

class DepthStencilState : public Object
{
public:
    explicit DepthStencilState(const DepthStencilDescriptor& d)
        : Object("MTLDepthStencilState"), depthCompareFunction(d.depthCompareFunction), depthWriteEnabled(d.depthWriteEnabled)
    {
    }
    const uint32_t depthCompareFunction;
    const bool depthWriteEnabled;
};

class RenderPipelineState : public Object
{
public:
    explicit RenderPipelineState(const RenderPipelineDescriptor& descriptor);
    ~RenderPipelineState() override;
    uint32_t colorPixelFormat(int index) const { return m_ColorFormats[index]; }
    uint32_t depthPixelFormat() const { return m_DepthFormat; }
    uint32_t stencilPixelFormat() const { return m_StencilFormat; }
    uint32_t sampleCount() const { return m_SampleCount; }
    // The buffer indices the vertex layout reads, ascending.
    const std::vector<uint32_t>& vertexBufferIndices() const { return m_VertexBuffers; }

private:
    uint32_t m_ColorFormats[kMaximumColorAttachments];
    uint32_t m_DepthFormat, m_StencilFormat, m_SampleCount;
    std::vector<uint32_t> m_VertexBuffers;
};
}  // namespace mtl
