// The shell's plain native functions over streamed bundle downloads, which
// the sample's managed code calls by name: a GET over the URL transport whose
// archive bytes stream into a bundle load as they arrive (BundleDownload),
// converted into a local archive and, once the player loop has detached the
// finished record, handed to the preload manager, whose integration makes
// the bundle object; its assets are then loaded by name. Main thread only.
#pragma once

#include <cstdint>

struct ManagedObject;

// Registers the functions below in the managed runtime's internal-call
// registry; registering again changes nothing.
void RegisterShellStreamedBundleFunctions();
// Cancels and drops every download still held.
void ReleaseShellStreamedBundles();

extern "C"
{
// Starts the download; a handle above 0, or 0 when no request could be made.
int32_t _shellStreamBundle(const char* url);
// 0 while the download or its streamed load runs, the finished record waits
// for the player loop to detach it, or its load waits for the preload
// manager's integration; 1 once the bundle is loaded ("cached" or "not
// cached" in text); -1 when it failed (the error in text), the bytes were no
// archive or no bundle came of them. outBytesFed (may be null): the
// bytes fed to the load so far. text (capacity bytes, may be null) is always
// terminated.
int32_t _shellStreamedBundleState(int32_t handle, int64_t* outBytesFed, char* text, int32_t capacity);
// Cancels what still runs and drops the download; a loaded bundle is
// unloaded, the assets loaded from it stay.
void _shellStreamedBundleRelease(int32_t handle);
// The loaded bundle's asset of that name (its path's last part without the
// extension), loaded now; null before the bundle is loaded or without such
// an asset.
ManagedObject* _shellStreamedBundleLoadAsset(int32_t handle, const char* name);
}
