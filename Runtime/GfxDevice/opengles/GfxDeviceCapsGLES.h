#pragma once

// Capability detection of the OpenGL ES back end. When the device starts,
// after the entry points are loaded, InitGfxDeviceCapsGLES fills the
// capabilities record for the context it got: the context level actually
// reached, the driver's strings, limits, the features the engine may use,
// the texture formats that work and the workaround flags chosen from the
// renderer's name; once the translation tables exist,
// InitRenderTextureFormatCapsGLES probes which render-texture formats the
// driver can render into. The rest of the back end reads the OpenGL ES block
// through GetGraphicsCapsGLES.
//
// Command-line options: "force-clamped" uses only what the context level
// guarantees (most extensions count as absent); "no-extensions" makes every
// extension absent (GLInterfaceGLES::HasExtension);
// "force-desktop-glcontext" asks for a desktop context.
//
// Detection prints the driver's description and extension list to the
// console. Runs once per device creation on the thread with the context
// current.

struct GfxDeviceCaps;
struct GraphicsCapsGLES;
class GLInterfaceGLES;

// Installs InitGfxDeviceCapsGLES and InitRenderTextureFormatCapsGLES as the
// detection GLInterfaceGLES::Initialise runs. The device calls it before it
// initialises its interface object; calling it again changes nothing.
void InstallCapabilityDetectionGLES();

// Fills both parts of the record and writes the level reached back (a
// request of 1 takes OpenGL ES 2.0 without asking GL).
void InitGfxDeviceCapsGLES(GLInterfaceGLES& gl, GfxDeviceCaps& caps, int& inOutLevel);
// Fills supportsRenderTextureFormat; needs the translation tables, since its
// probes create textures.
void InitRenderTextureFormatCapsGLES(GLInterfaceGLES& gl, GfxDeviceCaps& caps);

// The OpenGL ES block detection last filled (that of the process-wide record
// before any detection).
const GraphicsCapsGLES& GetGraphicsCapsGLES();

// --- Rules detection is made of (levels as in GraphicsCapsGLES.h) ---

// The highest context level the GL version allows for a request: above 5
// (desktop) major 4 gives 8 + minor, major 3 gives 7 above minor 2 else 6,
// anything else 13; up to 5 major 2 gives 1, 3.0 gives 2, anything else 13.
int MaxContextLevelForVersionGLES(int requestedLevel, int major, int minor);
// The smallest power of two not below the physical memory, divided by 4
// (integer division), in MB.
float VideoMemoryMBForPhysicalMemoryGLES(int physicalMemoryMB);
// 50, 41, 40 or 30 by context level.
int ShaderCapsLevelForContextLevelGLES(int level);

bool HasTextureRG(GLInterfaceGLES& gl, int level, bool clamped);
bool HasMultisampledRenderToTexture(GLInterfaceGLES& gl, bool clamped);
bool HasS3TC(GLInterfaceGLES& gl, bool clamped);
// Reads esVersionFromString of the interface's capabilities.
bool HasTextureStorage(GLInterfaceGLES& gl, int level, bool clamped);
bool HasDrawBuffers(GLInterfaceGLES& gl, int level);
// Reads the vendor flags of the interface's capabilities.
bool HasDisjointTimerQuery(GLInterfaceGLES& gl, bool clamped);
// Renders into a 16 x 16 texture of the format's GL form: whether the
// framebuffer is complete. Reports nothing; leaves the bindings as found.
bool ProbeRenderTextureFormat(GLInterfaceGLES& gl, int renderTextureFormat);
