// ICU's character functions the program calls, each forwarding to the
// function of libicuuc opened at the first call (see LibraryOnFirstUse.h).
// ICU's header renames each function by macro to its versioned name, which
// is the name defined here and looked up in the library.
#include <unicode/uchar.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

extern "C" {

QUARN_FIRST_USE_FORWARD(IcuLibrary(), int8_t, u_charType, (UChar32 c), (c))
QUARN_FIRST_USE_FORWARD(IcuLibrary(), UChar32, u_tolower, (UChar32 c), (c))
QUARN_FIRST_USE_FORWARD(IcuLibrary(), UChar32, u_toupper, (UChar32 c), (c))

}  // extern "C"
