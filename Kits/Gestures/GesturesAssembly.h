// "Gestures.dll": the touch-gesture kit's managed classes (TouchManager.h,
// Gesture.h). Registering makes it loadable by name, once per process,
// before the runtime loads it; the player does it at start-up.
#pragma once

extern const char* const kGesturesAssemblyFileName; // "Gestures.dll"

void RegisterGesturesAssembly();
