/*
 * Hands the runtime a callback that describes the kit's enum, delegates, gestures and touch
 * classes to an assembly builder, under the file name the assembly is loaded by.
 */
#include "Kits/Gestures/GesturesAssembly.h"

#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

const char* const kGesturesAssemblyFileName = "Gestures.dll";

namespace
{
// A managed type added to the kit needs its own line here to be part of the assembly.
void RegisterGesturesClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Gestures::GestureState>();
    assembly.Add<Gestures::GestureEventHandler>();
    assembly.Add<Gestures::Gesture>();
    assembly.Add<Gestures::TapGesture>();
    assembly.Add<Gestures::PressGesture>();
    assembly.Add<Gestures::LongPressGesture>();
    assembly.Add<Gestures::TouchPoint>();
    assembly.Add<Gestures::TouchEventArgs>();
    assembly.Add<Gestures::TouchEventHandler>();
    assembly.Add<Gestures::TouchManager>();
}
}  // namespace

void RegisterGesturesAssembly()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the call, so a repeated call returns early.
    registered = true;
    mr::RegisterAssembly(kGesturesAssemblyFileName, &RegisterGesturesClasses);
}
