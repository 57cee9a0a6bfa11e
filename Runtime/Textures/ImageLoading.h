// Encoded images into textures, and images back into PNG files.
//
// Loading picks the decoder by the first byte (0xFF JPEG into RGB24, 0x89
// PNG into ARGB32) and decodes bottom-up straight into the texture's level
// 0, re-creating the texture only when its size or format must change.
// Anything that does not decode becomes the 8 x 8 RGB24 question-mark
// placeholder (BadImagePlaceholder), with a warning saying why, and still
// answers true. No compressor exists: a load that asks for compression on
// a device that has DXT formats leaves the texture untouched and answers
// false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"

class ImageRef;
class Texture2D;

// The 8 x 8 RGB24 placeholder, rows bottom-up as a texture stores them.
extern const uint8_t BadImagePlaceholder[8 * 8 * 3];

// Decodes into the texture (see above). Make non-readable pins the
// texture and clears its readable flag. False only when the placeholder
// cannot be made or for the compression case above.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                          bool makeNonReadable);
// LoadImageIntoTexture, then on success UpdateImageData (UpdateImageDataKeepMips
// for DXT formats). Main thread.
bool LoadImageIntoTextureAndUpload(Texture2D& texture, const uint8_t* bytes, size_t length, bool compress,
                                   bool makeNonReadable);
// A new registered texture holding the image (or the placeholder), not yet
// uploaded; null, with no object left behind, when the load answered false.
// Main thread.
Texture2D* CreateTextureFromImageBytes(const uint8_t* bytes, size_t length, bool makeNonReadable);

// Decodes on the job queue's workers into a texture not yet registered,
// then (a main-thread job) registers it, uploads it and runs its awake step.
// `*outTexture` is written when the returned fence is done; the main thread
// waits with JobQueue::WaitForJobGroup(fence, true). The bytes must stay
// alive until then. Without the global job queue both steps run at once.
JobFence CreateTextureFromImageBytesAsync(const uint8_t* bytes, size_t length, bool makeNonReadable,
                                          Texture2D** outTexture);

// Writes `image` as a PNG file (EncodeImageToPNG) at `path`; false when the
// encoding or the write failed. The screenshot code logs "Failed to store
// screen shot" on false.
bool WriteImageAsPNGFile(const ImageRef& image, const char* path);
// The same for a file name that comes from outside the game (a script):
// only a plain relative name inside the persistent-data folder is written;
// absolute paths and ".." parts are refused with an error.
bool WriteImageAsPNGFileInPersistentData(const ImageRef& image, const std::string& fileName);
