#pragma once

// PNG encoding of images (libpng): 8-bit RGB with alpha for images whose
// format has alpha, plain 8-bit RGB for the others; an image in any other
// layout is converted first. Rows are written last row first, since image
// rows are stored bottom-up and PNG rows go top-down. zlib level 1: the
// encoder serves screenshots, which favour speed over size.
//
// Any thread; the encoder keeps no shared state.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class ImageRef;

// Appends the PNG file's bytes to `out` (which reserves 4,096 bytes first and
// grows by half its capacity). False for an image without data, when libpng
// reports an error, or when nothing was written.
bool EncodeImageToPNG(const ImageRef& image, dynamic_array<uint8_t>& out);
// The same at another zlib level (0-9), for comparing speed and size.
bool EncodeImageToPNGAtLevel(const ImageRef& image, dynamic_array<uint8_t>& out, int zlibLevel);
