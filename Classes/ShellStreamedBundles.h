// The shell's plain native functions over streamed bundle downloads, which
// the sample's managed code calls by name: a GET over the URL transport whose
// archive bytes stream into a bundle load as they arrive (BundleDownload),
// converted into a local archive and, once the player loop has detached the
// finished record, reported done. (The player registers no AssetBundle
// class, so the load's integration into a bundle object is not run here.)
// Main thread only.
#pragma once

#include <cstdint>

// Registers the functions below in the managed runtime's internal-call
// registry; registering again changes nothing.
void RegisterShellStreamedBundleFunctions();
// Cancels and drops every download still held.
void ReleaseShellStreamedBundles();

extern "C"
{
// Starts the download; a handle above 0, or 0 when no request could be made.
int32_t _shellStreamBundle(const char* url);
// 0 while the download or its streamed load runs, or the finished record
// waits for the player loop to detach it; 1 once detached with its archive
// open ("cached" or "not cached" in text); -1 when it failed (the error in
// text) or the bytes were no archive. outBytesFed (may be null): the
// bytes fed to the load so far. text (capacity bytes, may be null) is always
// terminated.
int32_t _shellStreamedBundleState(int32_t handle, int64_t* outBytesFed, char* text, int32_t capacity);
// Cancels what still runs and drops the download.
void _shellStreamedBundleRelease(int32_t handle);
}
