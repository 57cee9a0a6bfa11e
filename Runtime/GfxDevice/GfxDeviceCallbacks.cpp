/*
 * Keeps three file-local callback lists and hands each out by reference, so code that registers
 * and code that invokes work on the same object.
 */
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

namespace
{
// Constant-initialised: usable from any static initialiser.
GlobalCallbackList<> s_GfxDeviceCallbackList1;
GlobalCallbackList<> s_GfxDeviceCallbackList2;
GlobalCallbackList<> s_GfxDeviceCallbackList3;
}  // namespace

GlobalCallbackList<>& GetGfxDeviceCallbackList1()
{
    return s_GfxDeviceCallbackList1;
}

GlobalCallbackList<>& GetGfxDeviceCallbackList2()
{
    return s_GfxDeviceCallbackList2;
}

GlobalCallbackList<>& GetGfxDeviceCallbackList3()
{
    return s_GfxDeviceCallbackList3;
}
