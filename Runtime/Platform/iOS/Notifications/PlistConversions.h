// Conversions between the platform's property-list values
// (Kits/Shell/ShellPropertyList.h) and managed objects, both ways, for the
// user-info dictionaries of notifications.
//
// Platform to managed: a dictionary becomes a Hashtable (keys of well-formed
// UTF-8 text without zero bytes only; entries whose value converts to null
// are left out), an array an ArrayList
// without nulls, a string a String, data an ArrayList of boxed Bytes, a date
// a universal DateTime (ticks = trunc(seconds x 10^7) + 631139040000000000),
// a number by its one-character encoding: "c" Boolean, "d" Double, "f"
// Single, "i" Int32, "q" Int64, any other encoding null.
//
// Managed to platform: an IDictionary (String keys only) becomes a
// dictionary, an IList whose element 0 is a Byte data (every element a
// Byte), any other IList an array (nulls left out, an empty list an empty
// array), then String, DateTime (made universal first), Int32, Int64,
// Single, Double and Boolean become their platform values.
//
// Anything else, a nesting deeper than kPlistConversionMaxDepth, data of more
// than kPlistConversionMaxDataBytes bytes or a date outside DateTime's range
// raises QuarnException "Invalid key/value type." into the calling script;
// nothing partly built is kept. Main thread, with the managed runtime
// started and the base class library installed.
#pragma once

#include <string>

#include "Kits/Shell/ShellPropertyList.h"

struct ManagedObject;
struct ManagedString;

enum
{
    kPlistConversionMaxDepth = 32,
    kPlistConversionMaxDataBytes = 1024 * 1024,
};

// The reference date, 2001-01-01 00:00:00 UTC, as DateTime ticks.
const long long kReferenceDateTicks = 631139040000000000LL;

ManagedObject* PlatformObjectToManaged(const ShellPlist* object);
// A new Hashtable; a null dictionary gives an empty one.
ManagedObject* PlatformDictionaryToHashtable(const ShellPlist* dictionary);
ShellPlistRef ManagedObjectToPlatform(ManagedObject* object);
// A new dictionary; a null object gives an empty one.
ShellPlistRef ManagedDictionaryToPlatform(ManagedObject* dictionary);
// Null for a null string.
ShellPlistRef ManagedStringToPlatformString(ManagedString* string);

// Utilities of other platform glue.
std::string PlatformStringToEngineString(const ShellPlist* string);
ShellPlistRef NewPlatformDictionaryWithCapacity(size_t capacity);
void SetPlatformDictionaryStringEntry(ShellPlist* dictionary, const char* key, const char* value);
