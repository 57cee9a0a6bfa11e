// The native bodies of QuarnEngine.WWW's internal calls: the managed object
// holds one reference to a download object (iPhoneWWW) in its first field
// until DestroyWWW takes it. Every call but DestroyWWW on an object without
// one raises NullReferenceException "WWW class has already been disposed.".
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

// (url, body or null: no body, header names and values in turn or null).
void WWWInitWWW(ManagedObject* self, ManagedString* url, ManagedArray* body, ManagedArray* headers);
// With cancel, the download is cancelled and released by one job of the
// engine's job queue; without, only released.
void WWWDestroyWWW(ManagedObject* self, Bool cancel);
ManagedString* WWWGetResponseHeadersString(ManagedObject* self);
// A copy of the bytes once done or failed; an empty array before.
ManagedArray* WWWGetBytes(ManagedObject* self);
// Null without an error.
ManagedString* WWWGetError(ManagedObject* self);
Bool WWWGetIsDone(ManagedObject* self);
