// Native bodies of the QuarnEngine.AndroidJNI and AndroidJNIHelper internal
// calls. This platform has no Java runtime, so every body is inert: a handle
// result (through the out parameter) is the null handle, a number is 0 or
// false, a string or array result is null and a call without a result does
// nothing. They are registered like every other binding so that managed code
// written against the Java bridge resolves and reads these empty answers.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

// QuarnEngine.AndroidJNIHelper
void AndroidJNIHelperCreateJavaProxy(ManagedObject* proxy, void*& handle);

// QuarnEngine.AndroidJNI: lookups, exceptions and references.
void AndroidJNIFindClass(ManagedString* name, void*& handle);
void AndroidJNIFromReflectedMethod(void* method, void*& handle);
void AndroidJNIGetObjectClass(void* object, void*& handle);
void AndroidJNIGetMethodID(void* klass, ManagedString* name, ManagedString* signature, void*& handle);
void AndroidJNIGetStaticMethodID(void* klass, ManagedString* name, ManagedString* signature, void*& handle);
void AndroidJNIExceptionOccurred(void*& handle);
void AndroidJNIExceptionClear();
void AndroidJNINewGlobalRef(void* object, void*& handle);
void AndroidJNIDeleteGlobalRef(void* object);
void AndroidJNIDeleteLocalRef(void* object);

// Strings.
void AndroidJNINewStringUTF(ManagedString* text, void*& handle);
ManagedString* AndroidJNIGetStringUTFChars(void* string);

// Instance and static calls (object, method ID, jvalue[] arguments).
ManagedString* AndroidJNICallStringMethod(void* object, void* method, ManagedArray* arguments);
void AndroidJNICallObjectMethod(void* object, void* method, ManagedArray* arguments, void*& handle);
int32_t AndroidJNICallIntMethod(void* object, void* method, ManagedArray* arguments);
Bool AndroidJNICallBooleanMethod(void* object, void* method, ManagedArray* arguments);
int16_t AndroidJNICallShortMethod(void* object, void* method, ManagedArray* arguments);
uint8_t AndroidJNICallByteMethod(void* object, void* method, ManagedArray* arguments);
char16_t AndroidJNICallCharMethod(void* object, void* method, ManagedArray* arguments);
float AndroidJNICallFloatMethod(void* object, void* method, ManagedArray* arguments);
double AndroidJNICallDoubleMethod(void* object, void* method, ManagedArray* arguments);
int64_t AndroidJNICallLongMethod(void* object, void* method, ManagedArray* arguments);
void AndroidJNICallVoidMethod(void* object, void* method, ManagedArray* arguments);
// The static forms take the class handle first; the bodies are the same.

// Arrays to Java (null handle) and from Java (null array, length 0).
void AndroidJNIToArray(ManagedArray* array, void*& handle);
void AndroidJNIToObjectArray(ManagedArray* array, void* elementClass, void*& handle);
void AndroidJNINewObjectArray(int32_t size, void* elementClass, void* initial, void*& handle);
ManagedArray* AndroidJNIFromArray(void* array);
int32_t AndroidJNIGetArrayLength(void* array);
void AndroidJNIGetObjectArrayElement(void* array, int32_t index, void*& handle);
void AndroidJNISetObjectArrayElement(void* array, int32_t index, void* value);
