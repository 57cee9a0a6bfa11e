// libpng's functions the program calls, each forwarding to the function of
// libpng opened at the first call (see LibraryOnFirstUse.h). The header's
// declarations are C declarations, so a definition whose signature differs
// from its declaration does not compile.
#include <png.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

// The program's calls to these functions link to the definitions here, since the executable does
// not name libpng. A libpng function the program starts to call therefore needs its own line
// below.
#define QUARN_PNG(result, name, parameters, arguments)                                                          \
    QUARN_FIRST_USE_FORWARD(PngLibrary(), result, name, parameters, arguments)

extern "C" {

// The two that never return (they jump out through the caller's jump
// buffer) say so to the compiler as their declarations do.
void png_error(png_const_structrp png_ptr, png_const_charp error_message)
{
    // Written out instead of using QUARN_PNG because a statement must follow the call. libpng
    // first calls the error handler given at creation, if there is one, and when that returns it
    // jumps through the stored buffer. The jump crosses this function's frame, which is allowed
    // because the frame holds no object with a destructor; adding one here would make the jump
    // undefined behaviour.
    QUARN_FIRST_USE_FUNCTION(PngLibrary(), png_error)(png_ptr, error_message);
    // A promise to the compiler, not a check: if control did come back from libpng, the behaviour
    // would be undefined.
    __builtin_unreachable();
}

// The buffer this jumps through is the one png_set_longjmp_fn, forwarded below, hands out; the
// header's png_jmpbuf macro expands to a call of it. The value becomes the result of the caller's
// setjmp, except that 0 arrives there as 1, so the caller can tell a jump from the first pass.
void png_longjmp(png_const_structrp png_ptr, int val)
{
    // As with png_error, the lookup is complete before the jump starts, so leaving through the
    // jump cannot interrupt the initialization of the kept pointer.
    QUARN_FIRST_USE_FUNCTION(PngLibrary(), png_longjmp)(png_ptr, val);
    __builtin_unreachable();
}

// The version string given to the two create functions is the one of the headers the caller was
// compiled with. libpng compares it with its own version and returns null if the two do not fit,
// which matters here because the library is found at run time. Arguments pass through unchanged,
// so the destroy functions set the caller's own pointers to null, and libpng calls the read,
// write, flush and error callbacks directly, not through these forwards. png_set_IHDR takes five
// ints in a row, from bit_depth to filter_method, whose order the compiler cannot check.
QUARN_PNG(png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))
QUARN_PNG(png_structp, png_create_read_struct, (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn), (user_png_ver, error_ptr, error_fn, warn_fn))
QUARN_PNG(png_structp, png_create_write_struct, (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn), (user_png_ver, error_ptr, error_fn, warn_fn))
QUARN_PNG(void, png_destroy_read_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr), (png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr))
QUARN_PNG(void, png_destroy_write_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr), (png_ptr_ptr, info_ptr_ptr))
QUARN_PNG(png_byte, png_get_bit_depth, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(png_byte, png_get_color_type, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(png_voidp, png_get_error_ptr, (png_const_structrp png_ptr), (png_ptr))
QUARN_PNG(png_uint_32, png_get_gAMA, (png_const_structrp png_ptr, png_const_inforp info_ptr, double *file_gamma), (png_ptr, info_ptr, file_gamma))
QUARN_PNG(png_uint_32, png_get_image_height, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(png_uint_32, png_get_image_width, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(png_voidp, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))
QUARN_PNG(size_t, png_get_rowbytes, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(png_uint_32, png_get_valid, (png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 flag), (png_ptr, info_ptr, flag))
QUARN_PNG(int, png_image_begin_read_from_memory, (png_imagep image, png_const_voidp memory, size_t size), (image, memory, size))
QUARN_PNG(int, png_image_finish_read, (png_imagep image, png_const_colorp background, void *buffer, png_int_32 row_stride, void *colormap), (image, background, buffer, row_stride, colormap))
QUARN_PNG(void, png_image_free, (png_imagep image), (image))
QUARN_PNG(int, png_image_write_to_stdio, (png_imagep image, FILE *file, int convert_to_8_bit, const void *buffer, png_int_32 row_stride, const void *colormap), (image, file, convert_to_8_bit, buffer, row_stride, colormap))
QUARN_PNG(void, png_read_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(void, png_read_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(void, png_read_rows, (png_structrp png_ptr, png_bytepp row, png_bytepp display_row, png_uint_32 num_rows), (png_ptr, row, display_row, num_rows))
QUARN_PNG(void, png_read_update_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(void, png_set_IHDR, (png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height, int bit_depth, int color_type, int interlace_method, int compression_method, int filter_method), (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method, filter_method))
QUARN_PNG(void, png_set_bgr, (png_structrp png_ptr), (png_ptr))
QUARN_PNG(void, png_set_compression_level, (png_structrp png_ptr, int level), (png_ptr, level))
QUARN_PNG(void, png_set_crc_action, (png_structrp png_ptr, int crit_action, int ancil_action), (png_ptr, crit_action, ancil_action))
QUARN_PNG(void, png_set_expand, (png_structrp png_ptr), (png_ptr))
QUARN_PNG(void, png_set_filler, (png_structrp png_ptr, png_uint_32 filler, int flags), (png_ptr, filler, flags))
QUARN_PNG(void, png_set_gamma, (png_structrp png_ptr, double screen_gamma, double override_file_gamma), (png_ptr, screen_gamma, override_file_gamma))
QUARN_PNG(void, png_set_gray_to_rgb, (png_structrp png_ptr), (png_ptr))
QUARN_PNG(int, png_set_interlace_handling, (png_structrp png_ptr), (png_ptr))
QUARN_PNG(jmp_buf*, png_set_longjmp_fn, (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size), (png_ptr, longjmp_fn, jmp_buf_size))
QUARN_PNG(void, png_set_packing, (png_structrp png_ptr), (png_ptr))
QUARN_PNG(void, png_set_read_fn, (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn), (png_ptr, io_ptr, read_data_fn))
QUARN_PNG(void, png_set_strip_16, (png_structrp png_ptr), (png_ptr))
QUARN_PNG(void, png_set_swap_alpha, (png_structrp png_ptr), (png_ptr))
QUARN_PNG(void, png_set_user_limits, (png_structrp png_ptr, png_uint_32 user_width_max, png_uint_32 user_height_max), (png_ptr, user_width_max, user_height_max))
QUARN_PNG(void, png_set_write_fn, (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn, png_flush_ptr output_flush_fn), (png_ptr, io_ptr, write_data_fn, output_flush_fn))
QUARN_PNG(void, png_write_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(void, png_write_info, (png_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
QUARN_PNG(void, png_write_row, (png_structrp png_ptr, png_const_bytep row), (png_ptr, row))

}  // extern "C"
