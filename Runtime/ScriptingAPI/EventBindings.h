// The native bodies of QuarnEngine.Event's internal calls over the GUI
// event record (InputEventRecord) and the immediate-mode GUI's display
// states.
//
//   Init (display)            a record of its own (type 11, every other field
//                             0) under the GUI's memory label; a record made
//                             before is freed first
//   Cleanup                   frees the record and clears the handle (also
//                             for none); off the main thread the record is
//                             given back on the main thread. A display state
//                             that had it as its current event gets a record
//                             of its own again
//   get_rawType, get_type     the stored type; the type filtered by the GUI
//                             state of the record's display (stored when the
//                             GUI module has not made its states)
//   Internal_GetMousePosition, get_modifiers, get_character, get_keyCode
//                             the fields as stored
//   get_commandName           a managed copy; "" when there is none
//   set_displayIndex          stores the display index
//   Internal_SetNativeEvent   makes the record the current event of its
//                             display's GUI state (nothing without states)
//   PopEvent (event)          the oldest queued GUI event copied into the
//                             event's record and removed; false with nothing
//                             copied when the queue is empty
//
// A missing event or record raises NullReferenceException "GetRef" before
// anything changes; a display index outside 0 to 7 (given, or read from the
// record where a state is selected) raises ArgumentException.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct ManagedObject;
struct ManagedString;
struct Vector2f;

void EventInit(ManagedObject* self, int32_t displayIndex);
void EventCleanup(ManagedObject* self);
int32_t EventGetRawType(ManagedObject* self);
int32_t EventGetType(ManagedObject* self);
void EventGetMousePosition(ManagedObject* self, Vector2f* out);
int32_t EventGetModifiers(ManagedObject* self);
char16_t EventGetCharacter(ManagedObject* self);
int32_t EventGetKeyCode(ManagedObject* self);
ManagedString* EventGetCommandName(ManagedObject* self);
void EventSetDisplayIndex(ManagedObject* self, int32_t displayIndex);
void EventInternalSetNativeEvent(void* record);
Bool EventPopEvent(ManagedObject* outEvent);
