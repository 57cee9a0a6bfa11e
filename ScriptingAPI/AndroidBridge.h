// The managed bridge to a Java runtime through its native interface, as
// scripts written for another platform use it: the raw calls (AndroidJNI),
// the guarded calls that turn a pending Java exception into a managed one
// (AndroidJNIGuarded), argument conversion and signature building
// (_AndroidJNIHelper), the object and class wrappers, the proxy base and the
// exception type. This platform has no Java runtime: the natives answer
// empty, so a class lookup gives the null handle, constructing a wrapper
// raises, numbers come back 0 and strings null.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace QuarnEngine
{
// One Java call argument, 8 bytes.
struct jvalue
{
    union
    {
        Bool z;
        int8_t b;
        char16_t c;
        int16_t s;
        int32_t i;
        int64_t j;
        float f;
        double d;
        void* l;
    };
};
static_assert(sizeof(jvalue) == 8, "a Java argument is 8 bytes");

struct AndroidJNI : ManagedObject
{
    // Handle results of the INTERNAL_CALL_ forms, returned.
    static void* FindClass(ManagedString* name);
    static void* GetMethodID(void* klass, ManagedString* name, ManagedString* signature);
    static void* GetStaticMethodID(void* klass, ManagedString* name, ManagedString* signature);
    static void* ExceptionOccurred();
    static void* NewGlobalRef(void* object);
    static void* NewStringUTF(ManagedString* text);
    static void* CallObjectMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static void* CallStaticObjectMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments);

    // Internal calls.
    static void INTERNAL_CALL_FindClass(ManagedString* a0, void*& a1);
    static void INTERNAL_CALL_FromReflectedMethod(void* a0, void*& a1);
    static void INTERNAL_CALL_ExceptionOccurred(void*& a0);
    static void ExceptionClear();
    static void INTERNAL_CALL_NewGlobalRef(void* a0, void*& a1);
    static void DeleteGlobalRef(void* a0);
    static void DeleteLocalRef(void* a0);
    static void INTERNAL_CALL_GetObjectClass(void* a0, void*& a1);
    static void INTERNAL_CALL_GetMethodID(void* a0, ManagedString* a1, ManagedString* a2, void*& a3);
    static void INTERNAL_CALL_GetStaticMethodID(void* a0, ManagedString* a1, ManagedString* a2, void*& a3);
    static void INTERNAL_CALL_NewStringUTF(ManagedString* a0, void*& a1);
    static ManagedString* GetStringUTFChars(void* a0);
    static ManagedString* CallStringMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static void INTERNAL_CALL_CallObjectMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2, void*& a3);
    static int32_t CallIntMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static Bool CallBooleanMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static int16_t CallShortMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static uint8_t CallByteMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static char16_t CallCharMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static float CallFloatMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static double CallDoubleMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static int64_t CallLongMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static ManagedString* CallStaticStringMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static void INTERNAL_CALL_CallStaticObjectMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2, void*& a3);
    static int32_t CallStaticIntMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static Bool CallStaticBooleanMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static int16_t CallStaticShortMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static uint8_t CallStaticByteMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static char16_t CallStaticCharMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static float CallStaticFloatMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static double CallStaticDoubleMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static int64_t CallStaticLongMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static void CallVoidMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2);
    static void INTERNAL_CALL_ToBooleanArray(ManagedArrayOf<Bool>* a0, void*& a1);
    static ManagedArrayOf<Bool>* FromBooleanArray(void* a0);
    static void INTERNAL_CALL_ToByteArray(ManagedArrayOf<uint8_t>* a0, void*& a1);
    static ManagedArrayOf<uint8_t>* FromByteArray(void* a0);
    static void INTERNAL_CALL_ToCharArray(ManagedArrayOf<char16_t>* a0, void*& a1);
    static ManagedArrayOf<char16_t>* FromCharArray(void* a0);
    static void INTERNAL_CALL_ToShortArray(ManagedArrayOf<int16_t>* a0, void*& a1);
    static ManagedArrayOf<int16_t>* FromShortArray(void* a0);
    static void INTERNAL_CALL_ToIntArray(ManagedArrayOf<int32_t>* a0, void*& a1);
    static ManagedArrayOf<int32_t>* FromIntArray(void* a0);
    static void INTERNAL_CALL_ToLongArray(ManagedArrayOf<int64_t>* a0, void*& a1);
    static ManagedArrayOf<int64_t>* FromLongArray(void* a0);
    static void INTERNAL_CALL_ToFloatArray(ManagedArrayOf<float>* a0, void*& a1);
    static ManagedArrayOf<float>* FromFloatArray(void* a0);
    static void INTERNAL_CALL_ToDoubleArray(ManagedArrayOf<double>* a0, void*& a1);
    static ManagedArrayOf<double>* FromDoubleArray(void* a0);
    static void INTERNAL_CALL_ToObjectArray(ManagedArrayOf<void*>* a0, void* a1, void*& a2);
    static void INTERNAL_CALL_NewObjectArray(int32_t a0, void* a1, void* a2, void*& a3);
    static int32_t GetArrayLength(void* a0);
    static void INTERNAL_CALL_GetObjectArrayElement(void* a0, int32_t a1, void*& a2);
    static void SetObjectArrayElement(void* a0, int32_t a1, void* a2);
};

struct AndroidClassHandle;

// Base of script classes that implement a Java interface.
struct AndroidJavaProxy : ManagedObject
{
    AndroidClassHandle* javaInterface;
    // Raises on this platform: the interface class is not found.
    void Construct(ManagedString* interfaceName);
    // What the Java side calls: the proxy's own method of that name and
    // argument count (its class, then its bases), with the arguments
    // converted to its parameter types; its result, boxed (null for none).
    // Raises naming the method when the proxy has none.
    ManagedObject* Invoke(ManagedString* methodName, ManagedArrayOf<ManagedObject*>* arguments);
};

// A callback the bridge hands to Java as a runnable.
struct AndroidRunnableCallback : mr::DelegateOf<void>
{
};

// The proxy of java.lang.Runnable that runs a callback.
struct AndroidJavaRunnableProxy : AndroidJavaProxy
{
    AndroidRunnableCallback* mRunnable;
    void Construct(AndroidRunnableCallback* runnable);
    void run();
};

// A Java object: global references to it and to its class.
struct AndroidObjectHandle : ManagedObject
{
    Bool m_disposed;
    void* m_jobject;
    void* m_jclass;

    // "a/b/C" or "a.b.C" with constructor arguments (null: none). Raises
    // when the class or the object handle is null, leaving no reference.
    void Construct(ManagedString* className, ManagedArrayOf<ManagedObject*>* arguments);
    void* GetRawObject() { return m_jobject; }
    void* GetRawClass() { return m_jclass; }
    // Deletes both global references, once.
    void Dispose();

    // A wrapper over a Java object handle: global references to the object
    // and its class (the caller keeps its own handle); null for null.
    static AndroidObjectHandle* FromRawObject(void* handle);

    // The typed calls of an instance method (Call) and a static method of
    // the wrapper's class (CallStatic): the method is looked up by name and
    // by the signature of the arguments' runtime types and of T, the
    // arguments are converted and released around the call, and the result
    // is T: void, bool, the Java integer and floating types, a string, a
    // wrapper, or a Java array read into a managed one. A pending Java
    // exception is raised as AndroidBridgeException.
    template<class T> T Call(ManagedString* methodName, ManagedArrayOf<ManagedObject*>* arguments);
    template<class T> T CallStatic(ManagedString* methodName, ManagedArrayOf<ManagedObject*>* arguments);
};

// A Java class: its object reference is the class itself.
struct AndroidClassHandle : AndroidObjectHandle
{
    void Construct(ManagedString* className);
};

// A Java exception raised as a managed one: its message is the exception's
// text; the Java stack trace stands before the managed one.
struct AndroidBridgeException : System::Exception
{
    ManagedString* mJavaStackTrace;
    void Construct(ManagedString* message, ManagedString* javaStackTrace);
    ManagedString* get_StackTrace();
};

struct AndroidJNIGuarded : ManagedObject
{
    // Raises AndroidBridgeException when a Java exception is pending, after
    // clearing it; nothing otherwise.
    static void CheckException();
    static void* FindClass(ManagedString* name);
    static void* GetMethodID(void* klass, ManagedString* name, ManagedString* signature);
    static void* GetStaticMethodID(void* klass, ManagedString* name, ManagedString* signature);
    static void* FromReflectedMethod(void* method);
    static void* NewGlobalRef(void* object);
    static void DeleteGlobalRef(void* object);
    static void DeleteLocalRef(void* object);
    static void* NewStringUTF(ManagedString* text);
    static ManagedString* GetStringUTFChars(void* string);
    static ManagedString* CallStringMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static void* CallObjectMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static int32_t CallIntMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static Bool CallBooleanMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static int64_t CallLongMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static float CallFloatMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static double CallDoubleMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static void CallVoidMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments);
    static ManagedString* CallStaticStringMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments);
    static void* CallStaticObjectMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments);
    static int32_t CallStaticIntMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments);
    static int32_t GetArrayLength(void* array);
};

struct _AndroidJNIHelper : ManagedObject
{
    // One jvalue per argument by its runtime type; an unsupported type
    // raises System.Exception naming it.
    static ManagedArrayOf<jvalue>* CreateJNIArgArray(ManagedArrayOf<ManagedObject*>* arguments);
    // Deletes the local references made for strings, arrays and proxies.
    static void DeleteJNIArgArray(ManagedArrayOf<ManagedObject*>* arguments, ManagedArrayOf<jvalue>* jniArguments);
    // A Java array made from a managed one.
    static void* ConvertToJNIArray(ManagedArray* array);
    static ManagedString* GetSignature(ManagedObject* value);
    // "(" the arguments' signatures ")".
    static ManagedString* GetSignature(ManagedArrayOf<ManagedObject*>* arguments);
    // Null when the lookup raises.
    static void* GetMethodID(void* klass, ManagedString* name, ManagedString* signature, Bool isStatic);
};

struct AndroidJNIHelper : ManagedObject
{
    static void* CreateJavaProxy(AndroidJavaProxy* proxy);
    // A proxy of java.lang.Runnable over the callback, as a Java handle.
    static void* CreateJavaRunnable(AndroidRunnableCallback* runnable);
    static void INTERNAL_CALL_CreateJavaProxy(AndroidJavaProxy* proxy, void*& handle);
};
}  // namespace QuarnEngine

namespace quarnapi
{
// The texts of the bridge's own errors, in one place.
extern const char* const kAndroidNullClassMessage;   // + the class name
extern const char* const kAndroidNullObjectMessage;  // + the class name
extern const char* const kAndroidUnknownArgumentMessage;  // + the type name
extern const char* const kAndroidNullSignature;
extern const char* const kAndroidNoProxyMethodMessage;  // + the class and method name
extern const char* const kAndroidRunnableInterface;
void AddAndroidBridgeClasses(mr::AssemblyBuilder& assembly);
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::jvalue);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidJNI);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidJavaProxy);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidRunnableCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidJavaRunnableProxy);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidObjectHandle);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidClassHandle);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidBridgeException);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidJNIGuarded);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::_AndroidJNIHelper);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AndroidJNIHelper);
