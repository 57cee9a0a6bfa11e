// libjpeg's functions the program calls, each forwarding to the function of
// libjpeg opened at the first call (see LibraryOnFirstUse.h).
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

#define QUARN_JPEG(result, name, parameters, arguments)                                                         \
    QUARN_FIRST_USE_FORWARD(JpegLibrary(), result, name, parameters, arguments)

extern "C" {

QUARN_JPEG(struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * err), (err))
QUARN_JPEG(void, jpeg_CreateDecompress, (j_decompress_ptr cinfo, int version, size_t structsize),
           (cinfo, version, structsize))
QUARN_JPEG(void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))
QUARN_JPEG(int, jpeg_read_header, (j_decompress_ptr cinfo, boolean require_image), (cinfo, require_image))
QUARN_JPEG(boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))
QUARN_JPEG(JDIMENSION, jpeg_read_scanlines, (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines),
           (cinfo, scanlines, max_lines))
QUARN_JPEG(boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))
QUARN_JPEG(boolean, jpeg_resync_to_restart, (j_decompress_ptr cinfo, int desired), (cinfo, desired))

}  // extern "C"
