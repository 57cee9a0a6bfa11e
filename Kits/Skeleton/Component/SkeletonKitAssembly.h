// "SkeletonKit.dll": the skeleton-animation kit's managed classes
// (SkeletonAnimation.h). Registering makes it loadable by name, once per
// process, before the runtime loads it; the player does it at start-up.
#pragma once

extern const char* const kSkeletonKitAssemblyFileName; // "SkeletonKit.dll"

void RegisterSkeletonKitAssembly();
