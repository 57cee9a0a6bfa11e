// The checks every playable script binding makes first. Each raises the
// managed exception that tells a script what is wrong with its handle and
// otherwise answers the node (never null).
#pragma once

#include "Runtime/Animation/Director/Playable.h"

// Version 0: InvalidOperationException (never created); null record:
// NullReferenceException; version mismatch: InvalidOperationException
// (deleted).
Playable* ValidateHandle(const PlayableHandle& handle);
// The same for a handle given as an argument (ArgumentException,
// ArgumentNullException, InvalidOperationException); with allowNull a null
// record is accepted and answers null.
Playable* ValidateArgumentHandle(const PlayableHandle& handle, bool allowNull);
// Whether the handle names a live node; never raises.
bool IsValidHandle(const PlayableHandle& handle);
// The handle an input or output without a node reads as: null record,
// version 10.
PlayableHandle NullPlayableHandle();
