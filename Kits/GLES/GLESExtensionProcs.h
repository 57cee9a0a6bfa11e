#pragma once

// Entry points that only an extension (or a desktop GL version) provides.
// Core OpenGL ES entry points are exported by the GLES library this kit
// links, so the back end finds them in the program's own symbols; the rest
// come through eglGetProcAddress. The Debian EGL loader (libglvnd) hands out
// a non-null dispatch stub for any name that starts with "gl", supported or
// not, and calling such a stub does nothing. So the kit answers a name only
// when the context current on the calling thread lists an extension that
// provides it; a name it does not know answers null.

// The entry point, or null (no current context, no providing extension
// listed, or a name the kit does not know).
void* GLESGetExtensionProcAddress(const char* name);

// Whether the current context lists the extension (null context: false).
// This is the driver's answer; the back end's own extension query also obeys
// the "no-extensions" option. The names are asked of GL once per context
// current on the thread (again when their count changes).
bool GLESCurrentContextHasExtension(const char* extension);

// The extensions that provide a name, separated by blanks, or null when the
// kit does not know the name.
const char* GLESGetProvidingExtensions(const char* name);
