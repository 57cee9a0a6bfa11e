#pragma once

// The small value types of the graphics device interface: texture IDs,
// renderer kinds, shader stages, topologies, the render-state descriptions
// and the records that draws, texture binds and render-target binds pass.
// Kept apart from GfxDevice.h so that code which only holds or passes these
// values does not pull in the device class. Everything here is plain data.

#include <cstddef>
#include <cstdint>

// The device's name for a texture: handed out by GfxDevice::CreateTextureId
// from a process-wide counter (the first ID is 11), never reused; 0 = none.
typedef uint32_t GfxTextureId;

// Texture dimensions: what textures answer GetDimension, what surfaces and
// texture bindings carry and what shader texture properties accept. A
// requested or accepted dimension of kTexDimMatchAll matches every texture.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimMatchAll = 6,
};

// Kind of the active device.
enum GfxRendererType : int32_t
{
    kGfxRendererNone = 0,
    kGfxRendererNull = 4,        // no back end: the null device
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,  // a context level the OpenGL ES back end can report
};

// Shader stages: one program per stage. Stages 4 and 5 are the hull and
// domain stages.
enum ShaderStage : int32_t
{
    kShaderStageVertex = 0,
    kShaderStageFragment = 1,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
    kShaderStageCount = 6,
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// ClearTarget's flags.
enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Buffer kinds (GfxBuffer::GetKind).
enum GfxBufferKind : int32_t
{
    kGfxBufferVertex = 0,
    kGfxBufferIndex = 1,
};

// Render-state descriptions. State objects are made once per description and
// descriptions are compared as raw bytes, so every byte (padding included)
// must be set: construct them value-initialised.
struct GfxBlendStateDesc
{
    uint32_t renderTargetWriteMask;
    uint8_t srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    uint8_t blendOp, blendOpAlpha;
    uint8_t alphaToMask;  // non-zero: alpha to coverage
    uint8_t padding;
};
static_assert(sizeof(GfxBlendStateDesc) == 12, "blend descriptions are 12 bytes");

struct GfxDepthStateDesc
{
    uint8_t depthWrite;
    uint8_t depthFunc;
};
static_assert(sizeof(GfxDepthStateDesc) == 2, "depth descriptions are 2 bytes");

struct GfxStencilStateDesc
{
    uint8_t stencilEnable, readMask, writeMask;
    uint8_t stencilFuncFront, stencilPassOpFront, stencilFailOpFront, stencilZFailOpFront;
    uint8_t stencilFuncBack, stencilPassOpBack, stencilFailOpBack, stencilZFailOpBack;
    uint8_t padding;
};
static_assert(sizeof(GfxStencilStateDesc) == 12, "stencil descriptions are 12 bytes");

struct GfxRasterStateDesc
{
    int32_t cullMode;  // 0 off, 1 front, 2 back
    int32_t depthBias;
    float slopeScaledDepthBias;
};
static_assert(sizeof(GfxRasterStateDesc) == 12, "raster descriptions are 12 bytes");

// State objects: owned by the device that made them, alive as long as it is,
// and compared by address. Each begins with a copy of its description; an
// implementation may derive and append its own data.
struct DeviceBlendState { GfxBlendStateDesc sourceState; };
struct DeviceDepthState { GfxDepthStateDesc sourceState; };
struct DeviceStencilState { GfxStencilStateDesc sourceState; };
struct DeviceRasterState { GfxRasterStateDesc sourceState; };

// One draw of DrawFromBuffers (32 bytes). Indices are 16-bit; an instance
// count of 0 counts as 1.
struct GfxDrawRange
{
    int32_t topology;        // GfxPrimitiveType
    uint32_t firstIndexByte;
    int32_t indexCount;
    int32_t baseVertex;
    int32_t firstVertex;
    int32_t vertexCount;
    int32_t instanceCount;
    uint32_t padding;
};
static_assert(sizeof(GfxDrawRange) == 32, "draw ranges are 32 bytes");

class VertexBuffer;
class IndexBuffer;

// A vertex stream of a draw: the buffer (null = no stream) and its stride.
struct GfxVertexStream
{
    VertexBuffer* buffer;
    uint32_t stride;
    uint32_t padding;
};

// One texture bound at a unit (12 bytes).
struct GfxTextureBinding
{
    int32_t unit;
    uint32_t flags;
    GfxTextureId textureId;
};
static_assert(sizeof(GfxTextureBinding) == 12, "texture bindings are 12 bytes");

// Surface flags of GfxRenderSurface.
enum GfxSurfaceFlags : uint32_t
{
    kGfxSurfaceMipmapped = 0x02,
    kGfxSurfaceSRGB = 0x04,
    kGfxSurfaceShadowMap = 0x08,       // depth sampled with depth comparison
    kGfxSurfaceRandomWrite = 0x10,
    kGfxSurfaceExtraDepthFlag = 0x20,  // set by the temporary render-texture pool
    kGfxSurfaceCreationFailed = 0x40,  // the back end failed to create the API surface
    kGfxSurfaceNoStorage = 0x40,       // also asked for by render textures: a surface without storage
    kGfxSurfaceAutoGenerateMips = 0x80,
    kGfxSurfaceVRUsage = 0x400,
};

// Load actions of a surface (GfxRenderSurface::pendingLoadAction and the
// setup's actions): 0 load the previous contents, 2 they are not needed.
enum : uint8_t
{
    kGfxLoadActionLoad = 0,
    kGfxLoadActionDontCare = 2,
};

// The device-side record of a colour or depth surface (of a render texture
// or of the back buffer). Implementations append their own data after these
// fields; GfxDevice::GetSurfaceRecordSize gives the whole size, and records
// are made, copied and freed only through the device.
//
// Render textures create their surfaces with their dimension (2 2D, 3 3D,
// 4 cube, 5 2D array) as the create flags of NewColorTargetSurface and
// NewDepthTargetSurface. The pending load and store actions are what the
// next activation of the surface hands to BindRenderTargets (a device that
// marks dropped contents there sets the load action to 2); activation
// copies them into the setup and resets both to 0.
struct GfxRenderSurface
{
    GfxTextureId textureID;
    int32_t width;
    int32_t height;
    int32_t depth;       // depth or slice count
    int32_t samples;
    uint32_t flags;      // GfxSurfaceFlags
    int32_t format;
    uint8_t colorSurface;  // 1 colour, 0 depth
    uint8_t backBuffer;    // 1: one of the device's two back-buffer records, never freed
    uint8_t pendingLoadAction;
    uint8_t pendingStoreAction;
};
static_assert(sizeof(GfxRenderSurface) == 32, "the common surface record is 32 bytes");

enum { kMaxColorRenderTargets = 8 };

// What BindRenderTargets binds. colorLoadAction is 2 only when every colour
// surface's load action is 2; the per-surface actions follow at the end.
struct RenderTargetSetup
{
    GfxRenderSurface* color[kMaxColorRenderTargets];
    GfxRenderSurface* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t flags;
    uint8_t colorLoadAction, colorStoreAction;
    uint8_t depthLoadAction, depthStoreAction;
    uint8_t colorLoadActions[kMaxColorRenderTargets];
    uint8_t colorStoreActions[kMaxColorRenderTargets];
};

// NewSparseTexture's answer.
struct GfxTileSize
{
    int32_t width;
    int32_t height;
};

// Handle of a compute buffer or constant block (0 = none).
typedef uint32_t ComputeBufferID;
