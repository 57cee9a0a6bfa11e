#pragma once

// Software decoding of compressed texture formats the device cannot sample.
// Uploads decode each mip level into RGBA32 pixels (4 bytes R, G, B, A;
// colour-only formats write alpha 255) and upload those; pixel reads of
// compressed textures and image conversion use the same decoders.
//
// Decoders: ETC1 (34) and ETC2 RGB (45) through the ETC2 colour decoder,
// ETC2 with punch-through alpha (46), ETC2 RGBA (47: EAC alpha block, then a
// colour block), PVRTC 2 and 4 bits per pixel (30-33) and ASTC LDR with
// square blocks (48-59, through the ASTC codec library). DXT, Crunch, ATC,
// EAC R/RG (41-44) and 60/61 have none.
//
// The decoders keep no state apart from the ASTC codec's contexts (one per
// block size, each built once on first use under a mutex; uses of one
// context are serialised). Any thread may decode; uploads do so on the main
// and the render thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

// True for formats 10-12, 28-36 and 41-59 that the device's texture-format
// table (GfxDeviceCaps::supportsTextureFormat) does not list.
bool NeedsSoftwareDecompression(TextureFormat format);

// Prints the console line "WARNING: <family> texture format is not supported,
// decompressing texture\n" for the format's family (DXT, PVRTC, ETC for 34,
// ATC, EAC for 41-44, ETC2 for 45-47, ASTC, Crunch), or "WARNING: Compressed
// texture format (%d) is not supported, decompressing texture\n". Uploads
// call it once per texture that needs decompression.
void PrintDecompressionWarning(TextureFormat format);

// Decodes a whole source image of width x height pixels into `destination`,
// whose rows are destinationWidth x 4 bytes apart and which holds
// destinationWidth x destinationHeight pixels. ETC blocks on the right and
// top edges write the block columns and rows that fit the destination; PVRTC
// and ASTC write exactly width x height pixels.
//
// Answers false, writing nothing, for a format without a decoder, a size of 0
// or less, a destination smaller than the source size, or a source of fewer
// than sourceSize bytes than the image's blocks need (ETC: ceil(w/4) x
// ceil(h/4) blocks of 8 bytes, 16 for format 47; PVRTC: its block grid of at
// least 2 x 2 blocks of 8 bytes up to the last twiddled index; ASTC: ceil(w/n)
// x ceil(h/n) blocks of 16 bytes). An ASTC codec failure reports through
// ReportAstcInternalError and also answers false.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source,
                                   size_t sourceSize, int destinationWidth, int destinationHeight, void* destination);
// The upload path's argument order, with the source size before the source.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, size_t sourceSize,
                                   const void* source, int destinationWidth, int destinationHeight, void* destination);

// The device uploads' decompression: DecompressNativeTextureFormat for the
// formats it decodes, and in addition S3TC DXT1, DXT3 and DXT5 (10-12) for
// devices without S3TC support (exactly width x height pixels written; the
// source must hold ceil(w/4) x ceil(h/4) blocks of 8 bytes, 16 for DXT3 and
// DXT5). Pixel reads and image conversion keep to the decoders above.
bool DecompressTextureImage(TextureFormat format, int width, int height, const void* source, size_t sourceSize,
                            int destinationWidth, int destinationHeight, void* destination);

// Bytes of source data the decoder of `format` reads for an image of that
// size; 0 for formats without a decoder and sizes of 0 or less.
size_t GetSoftwareDecodeSourceSize(TextureFormat format, int width, int height);

// Whether DecompressNativeTextureFormat has a decoder for the format.
bool HasSoftwareDecoder(TextureFormat format);

// The ASTC codec's error hook: prints "ASTCenc: Internal error: File=%s
// Line=%d\n" to the console.
void ReportAstcInternalError(const char* file, int line);

// Frees the ASTC codec contexts; the next ASTC decode builds them again. Only
// while no thread decodes (shut-down, tests).
void ReleaseAstcDecoderContexts();
// How many ASTC codec contexts have been built since start (tests check that
// concurrent first decodes build each one once).
int GetAstcDecoderContextBuildCount();
