/*
 * Gives the managed runtime, under the DLL's file name, a callback that adds the kit's managed
 * classes to an assembly builder.
 */
#include "Kits/Skeleton/Component/SkeletonKitAssembly.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"

const char* const kSkeletonKitAssemblyFileName = "SkeletonKit.dll";

namespace
{
void RegisterSkeletonKitClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SkeletonKit::Event>();
    assembly.Add<SkeletonKit::TrackEntry>();
    assembly.Add<SkeletonKit::StartEndDelegate>();
    assembly.Add<SkeletonKit::CompleteDelegate>();
    assembly.Add<SkeletonKit::EventDelegate>();
    assembly.Add<SkeletonKit::AnimationState>();
    assembly.Add<SkeletonKit::SkeletonAnimation>();
}
}  // namespace

void RegisterSkeletonKitAssembly()
{
    // Static, so it lasts for the whole process: the first call registers the name, later ones
    // return without doing anything.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mr::RegisterAssembly(kSkeletonKitAssemblyFileName, &RegisterSkeletonKitClasses);
}
