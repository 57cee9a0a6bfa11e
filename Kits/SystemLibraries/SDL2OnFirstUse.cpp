// SDL2's functions the program calls, each forwarding to the function of
// libSDL2 opened at the first call (see LibraryOnFirstUse.h). Every
// definition has its declaration's signature from SDL's headers, so a
// mismatch does not compile.
#include <SDL.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

extern "C" {

// SDL keeps the filter together with userdata and calls it directly, possibly on the thread that
// pushes an event, so both must stay valid until SDL_DelEventWatch is called with the same pair.
void SDLCALL SDL_AddEventWatch(SDL_EventFilter filter, void* userdata)
{
    // The first call runs the lookup, which opens libSDL2 if no other SDL function has done so;
    // later calls only read the kept pointer. Each function keeps its own pointer, so a name
    // missing from the library ends the program when that function is first called and not
    // earlier.
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_AddEventWatch)(filter, userdata);
}

// The callback runs on SDL's timer thread, so whatever param points to needs protection if other
// threads use it. A result of 0 means no timer was added.
SDL_TimerID SDLCALL SDL_AddTimer(Uint32 interval, SDL_TimerCallback callback, void* param)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_AddTimer)(interval, callback, param);
}

void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID dev)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_CloseAudioDevice)(dev);
}

SDL_Renderer* SDLCALL SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_CreateRenderer)(window, index, flags);
}

SDL_Texture* SDLCALL SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_CreateTexture)(renderer, format, access, w, h);
}

SDL_Window* SDLCALL SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_CreateWindow)(title, x, y, w, h, flags);
}

// SDL finds the watch by filter and userdata together; the same filter with another userdata is a
// different watch.
void SDLCALL SDL_DelEventWatch(SDL_EventFilter filter, void* userdata)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_DelEventWatch)(filter, userdata);
}

void SDLCALL SDL_DestroyRenderer(SDL_Renderer* renderer)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_DestroyRenderer)(renderer);
}

void SDLCALL SDL_DestroyTexture(SDL_Texture* texture)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_DestroyTexture)(texture);
}

void SDLCALL SDL_DestroyWindow(SDL_Window* window)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_DestroyWindow)(window);
}

// In C++ an empty parameter list means the same as the (void) of SDL's C declaration, so this
// still defines the declared function.
void SDLCALL SDL_DisableScreenSaver()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_DisableScreenSaver)();
}

void SDLCALL SDL_EnableScreenSaver()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_EnableScreenSaver)();
}

void SDLCALL SDL_FlushEvents(Uint32 minType, Uint32 maxType)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_FlushEvents)(minType, maxType);
}

void SDLCALL SDL_GameControllerClose(SDL_GameController* gamecontroller)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GameControllerClose)(gamecontroller);
}

// The result is 0 both for a centred stick and for a failure, so the value alone cannot show an
// error.
Sint16 SDLCALL SDL_GameControllerGetAxis(SDL_GameController* gamecontroller, SDL_GameControllerAxis axis)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GameControllerGetAxis)(gamecontroller, axis);
}

Uint8 SDLCALL SDL_GameControllerGetButton(SDL_GameController* gamecontroller, SDL_GameControllerButton button)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GameControllerGetButton)(gamecontroller, button);
}

// Takes a device index, which can name another device after one is plugged in or removed. Code
// that must remember a device keeps its instance id instead.
SDL_GameController* SDLCALL SDL_GameControllerOpen(int joystick_index)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GameControllerOpen)(joystick_index);
}

void SDLCALL SDL_GameControllerUpdate()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GameControllerUpdate)();
}

// The string belongs to SDL and is passed on as a pointer, not as a copy, so the caller must not
// free it.
const char* SDLCALL SDL_GetAudioDeviceName(int index, int iscapture)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GetAudioDeviceName)(index, iscapture);
}

int SDLCALL SDL_GetAudioDeviceSpec(int index, int iscapture, SDL_AudioSpec* spec)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GetAudioDeviceSpec)(index, iscapture, spec);
}

const char* SDLCALL SDL_GetCurrentAudioDriver()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GetCurrentAudioDriver)();
}

// Returns SDL's own message buffer for the calling thread, which a later SDL error there can
// overwrite. A library or name that cannot be found is never reported here, because the lookup
// ends the program first.
const char* SDLCALL SDL_GetError()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GetError)();
}

int SDLCALL SDL_GetNumAudioDevices(int iscapture)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GetNumAudioDevices)(iscapture);
}

// The count is 32 bits of milliseconds and wraps after 4294967296 ms, about 49.7 days. Comparing
// differences of Uint32 values stays correct across the wrap; comparing the values themselves does
// not.
Uint32 SDLCALL SDL_GetTicks()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GetTicks)();
}

Uint32 SDLCALL SDL_GetWindowID(SDL_Window* window)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_GetWindowID)(window);
}

// Opening the library and initializing SDL are separate steps. A call such as SDL_SetHint may come
// before this one; it opens the library, and the hint is still there when SDL_Init reads it.
int SDLCALL SDL_Init(Uint32 flags)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_Init)(flags);
}

// SDL counts the initializations of each subsystem, so two successful calls with the same flag
// need two calls of SDL_QuitSubSystem before it shuts down.
int SDLCALL SDL_InitSubSystem(Uint32 flags)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_InitSubSystem)(flags);
}

SDL_bool SDLCALL SDL_IsGameController(int joystick_index)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_IsGameController)(joystick_index);
}

SDL_bool SDLCALL SDL_IsScreenSaverEnabled()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_IsScreenSaverEnabled)();
}

SDL_bool SDLCALL SDL_IsTextInputActive()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_IsTextInputActive)();
}

int SDLCALL SDL_JoystickAttachVirtualEx(const SDL_VirtualJoystickDesc* desc)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_JoystickAttachVirtualEx)(desc);
}

int SDLCALL SDL_JoystickDetachVirtual(int device_index)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_JoystickDetachVirtual)(device_index);
}

// Goes from an instance id back to an opened joystick, and gives null if none with that id is
// open. SDL_JoystickGetDeviceInstanceID starts from a device index and SDL_JoystickInstanceID from
// an opened joystick; both ids are the same kind, but an index must not be passed as an id.
SDL_Joystick* SDLCALL SDL_JoystickFromInstanceID(SDL_JoystickID instance_id)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_JoystickFromInstanceID)(instance_id);
}

SDL_JoystickID SDLCALL SDL_JoystickGetDeviceInstanceID(int device_index)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_JoystickGetDeviceInstanceID)(device_index);
}

SDL_JoystickID SDLCALL SDL_JoystickInstanceID(SDL_Joystick* joystick)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_JoystickInstanceID)(joystick);
}

int SDLCALL SDL_JoystickSetVirtualAxis(SDL_Joystick* joystick, int axis, Sint16 value)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_JoystickSetVirtualAxis)(joystick, axis, value);
}

int SDLCALL SDL_JoystickSetVirtualButton(SDL_Joystick* joystick, int button, Uint8 value)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_JoystickSetVirtualButton)(joystick, button, value);
}

int SDLCALL SDL_NumJoysticks()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_NumJoysticks)();
}

// A result of 0 means failure. A device opens paused, so no sound is heard until
// SDL_PauseAudioDevice is called with 0. If desired names a callback, SDL calls it on its audio
// thread.
SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int allowed_changes)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_OpenAudioDevice)(device, iscapture, desired, obtained, allowed_changes);
}

int SDLCALL SDL_OpenURL(const char* url)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_OpenURL)(url);
}

void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_PauseAudioDevice)(dev, pause_on);
}

// Both ends of the type range are included, so passing one type as minType and maxType selects
// just that type. The call looks only at the queue as it stands and does not gather new events;
// SDL_PumpEvents does that.
int SDLCALL SDL_PeepEvents(SDL_Event* events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_PeepEvents)(events, numevents, action, minType, maxType);
}

int SDLCALL SDL_PollEvent(SDL_Event* event)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_PollEvent)(event);
}

void SDLCALL SDL_PumpEvents()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_PumpEvents)();
}

int SDLCALL SDL_PushEvent(SDL_Event* event)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_PushEvent)(event);
}

// Shuts down SDL's subsystems whatever their counts, but the library stays open and the pointers
// kept by these forwards remain valid, so SDL_Init can be called again afterwards.
void SDLCALL SDL_Quit()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_Quit)();
}

void SDLCALL SDL_QuitSubSystem(Uint32 flags)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_QuitSubSystem)(flags);
}

// Returns the first of numevents consecutive types, or the largest Uint32 value when not enough
// are left; callers must test for that value before using the result.
Uint32 SDLCALL SDL_RegisterEvents(int numevents)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_RegisterEvents)(numevents);
}

SDL_bool SDLCALL SDL_RemoveTimer(SDL_TimerID id)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_RemoveTimer)(id);
}

int SDLCALL SDL_RenderClear(SDL_Renderer* renderer)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_RenderClear)(renderer);
}

// A null srcrect means the whole texture and a null dstrect the whole target, and the copy is
// stretched to fit if their sizes differ.
int SDLCALL SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_RenderCopy)(renderer, texture, srcrect, dstrect);
}

void SDLCALL SDL_RenderPresent(SDL_Renderer* renderer)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_RenderPresent)(renderer);
}

int SDLCALL SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_RenderReadPixels)(renderer, rect, format, pixels, pitch);
}

SDL_bool SDLCALL SDL_ResetHint(const char* name)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_ResetHint)(name);
}

// Sets the hint at normal priority, so an environment variable of the same name wins and the
// result is SDL_FALSE. SDL_SetHintWithPriority can override it.
SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_SetHint)(name, value);
}

SDL_bool SDLCALL SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_SetHintWithPriority)(name, value, priority);
}

int SDLCALL SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_SetRenderDrawColor)(renderer, r, g, b, a);
}

void SDLCALL SDL_StartTextInput()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_StartTextInput)();
}

void SDLCALL SDL_StopTextInput()
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_StopTextInput)();
}

// The pitch is the length of a source row in bytes, not pixels: rows of 100 pixels at 4 bytes each
// have a pitch of 400, or more if they are padded.
int SDLCALL SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_UpdateTexture)(texture, rect, pixels, pitch);
}

// The timeout is in milliseconds. A result of 0 covers both a timeout and an error, so it only
// says that no event was delivered.
int SDLCALL SDL_WaitEventTimeout(SDL_Event* event, int timeout)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_WaitEventTimeout)(event, timeout);
}

Uint32 SDLCALL SDL_WasInit(Uint32 flags)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_WasInit)(flags);
}

// Returns the length of src, not the number of bytes copied, so a result of maxlen or more means
// the copy was cut. With maxlen 4 and "abcdef", dst receives "abc" and its terminator, and the
// result is 6.
size_t SDLCALL SDL_strlcpy(SDL_OUT_Z_CAP(maxlen) char* dst, const char* src, size_t maxlen)
{
    return QUARN_FIRST_USE_FUNCTION(SDL2Library(), SDL_strlcpy)(dst, src, maxlen);
}

}  // extern "C"
