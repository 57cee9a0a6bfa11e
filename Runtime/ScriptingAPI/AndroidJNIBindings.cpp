/*
 * Answers the scripts' AndroidJNI calls without any Java side: arguments are ignored, handles and
 * references come back null, numbers zero and booleans false. No state is kept, so calls may come
 * in any order.
 */
#include "Runtime/ScriptingAPI/AndroidJNIBindings.h"

// Handles are returned through a reference parameter, so each body must write it; otherwise the
// caller would go on with whatever its variable held before.
void AndroidJNIHelperCreateJavaProxy(ManagedObject*, void*& handle) { handle = nullptr; }

void AndroidJNIFindClass(ManagedString*, void*& handle) { handle = nullptr; }
void AndroidJNIFromReflectedMethod(void*, void*& handle) { handle = nullptr; }
void AndroidJNIGetObjectClass(void*, void*& handle) { handle = nullptr; }
void AndroidJNIGetMethodID(void*, ManagedString*, ManagedString*, void*& handle) { handle = nullptr; }
void AndroidJNIGetStaticMethodID(void*, ManagedString*, ManagedString*, void*& handle) { handle = nullptr; }
// In JNI a null throwable means that no exception is pending, so scripts that check after a call
// see no Java error.
void AndroidJNIExceptionOccurred(void*& handle) { handle = nullptr; }
void AndroidJNIExceptionClear() {}
void AndroidJNINewGlobalRef(void*, void*& handle) { handle = nullptr; }
// The functions that create references give out only null, so there is nothing to delete.
void AndroidJNIDeleteGlobalRef(void*) {}
void AndroidJNIDeleteLocalRef(void*) {}

void AndroidJNINewStringUTF(ManagedString*, void*& handle) { handle = nullptr; }
// Gives a null string, not an empty one, so callers must be ready for null.
ManagedString* AndroidJNIGetStringUTFChars(void*) { return nullptr; }

ManagedString* AndroidJNICallStringMethod(void*, void*, ManagedArray*) { return nullptr; }
void AndroidJNICallObjectMethod(void*, void*, ManagedArray*, void*& handle) { handle = nullptr; }
// A zero or false from these calls cannot be told from a real Java result of the same value.
int32_t AndroidJNICallIntMethod(void*, void*, ManagedArray*) { return 0; }
Bool AndroidJNICallBooleanMethod(void*, void*, ManagedArray*) { return Bool::From(false); }
int16_t AndroidJNICallShortMethod(void*, void*, ManagedArray*) { return 0; }
uint8_t AndroidJNICallByteMethod(void*, void*, ManagedArray*) { return 0; }
char16_t AndroidJNICallCharMethod(void*, void*, ManagedArray*) { return 0; }
float AndroidJNICallFloatMethod(void*, void*, ManagedArray*) { return 0.0f; }
double AndroidJNICallDoubleMethod(void*, void*, ManagedArray*) { return 0.0; }
int64_t AndroidJNICallLongMethod(void*, void*, ManagedArray*) { return 0; }
void AndroidJNICallVoidMethod(void*, void*, ManagedArray*) {}

void AndroidJNIToArray(ManagedArray*, void*& handle) { handle = nullptr; }
void AndroidJNIToObjectArray(ManagedArray*, void*, void*& handle) { handle = nullptr; }
void AndroidJNINewObjectArray(int32_t, void*, void*, void*& handle) { handle = nullptr; }
// Gives null rather than an empty array, while the length below is 0, so a loop over the elements
// does not run.
ManagedArray* AndroidJNIFromArray(void*) { return nullptr; }
int32_t AndroidJNIGetArrayLength(void*) { return 0; }
void AndroidJNIGetObjectArrayElement(void*, int32_t, void*& handle) { handle = nullptr; }
void AndroidJNISetObjectArrayElement(void*, int32_t, void*) {}
