// The asset bundle the sample streams from its streaming assets folder:
// "Data/Raw/sample-stream.bundle", an LZ4-chunked archive (blocks info after
// the header, as a streamed download reads it) of one serialized file holding
// the text asset "greeting" ("Hello from the streamed bundle.") and the
// bundle's record, which names it "assets/greeting.txt".
#pragma once

#include <string>

extern const char* const kSampleStreamedBundleFileName;  // "sample-stream.bundle"

// Writes the archive to path; true when written.
bool WriteSampleStreamedBundle(const std::string& path);
