// libastcenc's functions the ASTC block decoder calls, each forwarding to the
// function of libastcenc opened at the first call (see LibraryOnFirstUse.h).
#include <astcenc.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

// Defines the ASTC decoding entry points under the library's own names, so callers use the
// ordinary header while QUARN_ASTC sends each call through AstcLibrary().
#define QUARN_ASTC(result, name, parameters, arguments)                                                         \
    QUARN_FIRST_USE_FORWARD(AstcLibrary(), result, name, parameters, arguments)

extern "C" {

// Parameters and arguments are each wrapped in parentheses so that their commas stay inside one
// macro argument. The second list must repeat the names of the first in the same order; two
// swapped names of the same type, such as block_x and block_y, would still compile.
QUARN_ASTC(astcenc_error, astcenc_config_init,
           (astcenc_profile profile, unsigned int block_x, unsigned int block_y, unsigned int block_z, float quality,
            unsigned int flags, astcenc_config* config),
           (profile, block_x, block_y, block_z, quality, flags, config))
QUARN_ASTC(astcenc_error, astcenc_context_alloc,
           (const astcenc_config* config, unsigned int thread_count, astcenc_context** context),
           (config, thread_count, context))
QUARN_ASTC(astcenc_error, astcenc_decompress_image,
           (astcenc_context * context, const uint8_t* data, size_t data_len, astcenc_image* image_out,
            const astcenc_swizzle* swizzle, unsigned int thread_index),
           (context, data, data_len, image_out, swizzle, thread_index))
QUARN_ASTC(astcenc_error, astcenc_decompress_reset, (astcenc_context * context), (context))
QUARN_ASTC(void, astcenc_context_free, (astcenc_context * context), (context))

}  // extern "C"
