#pragma once

// Texture uploads of the OpenGL ES device: the engine format a texture will
// really have on the GPU (ARGB byte orders, compressed families the GPU
// lacks, alpha without swizzles are replaced), the conversion or
// decompression of every level into it through one buffer, storage creation
// and the level-by-level upload.
//
// The data of an upload is checked against the bytes all its levels and
// faces need before anything is uploaded: a short buffer is refused with an
// error and nothing is read past it.
//
// Threads: the thread that owns the GL context.

#include "Runtime/GfxDevice/opengles/EnumTranslationGLES.h"

#include <cstddef>
#include <cstdint>

class GLInterfaceGLES;
struct TextureRecordGLES;

// The engine format an engine-format texture is uploaded in on the device.
int PickUploadFormatGLES(const GLInterfaceGLES& gl, int format);

// Converts `sliceCount` slices of width x height from one engine format into
// another with the image converter, each pointer advancing by its format's
// slice size.
void ConvertImageSlicesGLES(int sourceFormat, int destinationFormat, int width, int height, int sliceCount,
                            const void* source, void* destination);

// Bytes the levels of an upload read: `faces` faces (6 for a cube, the slice
// count of a 2D array, else 1) `faceStride` bytes apart, each holding
// `mipCount` levels of width x height (x depth for a 3D texture, whose
// levels halve their depth too). 0 when a size is not positive or the sum
// does not fit.
size_t RequiredUploadBytesGLES(int format, int dimension, int faceStride, int width, int height, int depth,
                               int mipCount);

// Uploads every level and face of a texture whose record already holds the
// GL name and dimension; records the uploaded format row, size and mip
// count. `dataSize` is checked first (see above). Returns the bytes uploaded
// in the upload format; 0 when refused.
size_t UploadTextureLevelsGLES(GLInterfaceGLES& gl, TextureRecordGLES& record, int format, const void* data,
                               size_t dataSize, int faceStride, int width, int height, int depth, int mipCount,
                               bool sRGB);

// Uploads a width x height region at (x, y) of a 2D texture's mip level,
// converted when its format has to be. False (an error logged) when `dataSize`
// is shorter than the region.
bool PatchTexture2DRegionGLES(GLInterfaceGLES& gl, GLuint texture, int format, const void* data, size_t dataSize,
                              int x, int y, int mipLevel, int width, int height, bool sRGB);
