// Serialized copies: an object's fields written to bytes and read back
// through the in-memory binary format (references carried as instance IDs),
// and the copy of every serialized field of one object onto another of the
// same class.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferFlags.h"

class Object;

// Empties the array (freeing its buffer) and writes the object's fields into
// it. Logs "Error while writing serialized data." when the writing fails.
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, TransferOptions options);
// Reads the object's fields from the bytes. Logs "Error while reading
// serialized data." when the data ends before the object does.
void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, TransferOptions options);

// Copies every serialized field of source onto destination (options 0x4000:
// class routines skip what must not be copied; references keep their
// instance IDs), then runs the destination's CheckConsistency and
// AwakeFromLoad with the default mode. Objects of different classes, or of a
// class whose layout differs between instances (script components) with
// layouts that differ, are refused with "Source and Destination Types do not
// match" and the destination is left alone.
void CopySerialized(Object& source, Object& destination);
