// stb_image_resize (Debian's libstb-dev), compiled once for the engine. Its
// one scratch block per resize comes from the allocation context the caller
// passes (ImageResizeAllocContext: MallocLabeled / FreeLabeled under the
// context's label). Third-party code: built as shipped, without this
// project's warnings.
#include <cstddef>

#include "Runtime/Textures/ImageScaling.h"

#define STBIR_MALLOC(size, context) ImageResizeAllocate((size), (context))
#define STBIR_FREE(ptr, context) ImageResizeFree((ptr), (context))
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
