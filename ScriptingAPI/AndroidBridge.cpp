#include "ScriptingAPI/AndroidBridge.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ScriptingAttributes.h"

namespace quarnapi
{
const char* const kAndroidNullClassMessage = "The Java class could not be found: ";
const char* const kAndroidNullObjectMessage = "The Java object could not be created: ";
const char* const kAndroidUnknownArgumentMessage = "JNI: unknown argument type: ";
const char* const kAndroidNullSignature = "Ljava/lang/Object;";
const char* const kAndroidNoProxyMethodMessage = "No such proxy method: ";
const char* const kAndroidRunnableInterface = "java.lang.Runnable";
}  // namespace quarnapi

namespace QuarnEngine
{
namespace androidbridge
{
// The classes and methods the exception check reads a Java exception with.
const char* const kThrowableClass = "java/lang/Throwable";
const char* const kLogClass = "android/util/Log";
const char* const kStackTraceMethod = "getStackTraceString";
const char* const kStackTraceSignature = "(Ljava/lang/Throwable;)Ljava/lang/String;";
const char* const kToStringSignature = "()Ljava/lang/String;";
// The lookup class that resolves classes by name, and its method.
const char* const kLookupClass = "java/lang/Class";
const char* const kForNameSignature = "(Ljava/lang/String;)Ljava/lang/Class;";

ManagedString* Text(const char* utf8)
{
    return mr::StringFromUtf8(utf8);
}

std::string ClassName(const ManagedClass* klass)
{
    char name[512];
    mr::ClassGetFullName(klass, name, sizeof(name));
    return name;
}

// The call, then the exception check, also when the call raised.
template<class F>
auto Guard(F&& call) -> decltype(call())
{
    if constexpr (std::is_void_v<decltype(call())>)
    {
        try
        {
            call();
        }
        catch (...)
        {
            AndroidJNIGuarded::CheckException();
            throw;
        }
        AndroidJNIGuarded::CheckException();
    }
    else
    {
        decltype(call()) result;
        try
        {
            result = call();
        }
        catch (...)
        {
            AndroidJNIGuarded::CheckException();
            throw;
        }
        AndroidJNIGuarded::CheckException();
        return result;
    }
}

// The lookup class and its static forName method, looked up once.
struct LookupClass
{
    void* klass;
    void* forName;
};
const LookupClass& GetLookupClass()
{
    static const LookupClass lookup = [] {
        LookupClass found{nullptr, nullptr};
        void* local = AndroidJNIGuarded::FindClass(Text(kLookupClass));
        found.klass = AndroidJNIGuarded::NewGlobalRef(local);
        AndroidJNIGuarded::DeleteLocalRef(local);
        found.forName = _AndroidJNIHelper::GetMethodID(found.klass, Text("forName"), Text(kForNameSignature), Bool::From(true));
        return found;
    }();
    return lookup;
}

// A global reference to the class of the name ('/' read as '.'), or null.
void* ResolveClass(ManagedString* className)
{
    std::string name = className != nullptr ? mr::StringToUtf8(className) : std::string();
    for (char& c : name)
        c = c == '/' ? '.' : c;
    const LookupClass& lookup = GetLookupClass();
    ManagedArrayOf<jvalue>* arguments = static_cast<ManagedArrayOf<jvalue>*>(mr::ArrayNew(mr::ClassOf<jvalue>(), 1));
    jvalue* values = static_cast<jvalue*>(arguments->Data());
    values[0].l = AndroidJNIGuarded::NewStringUTF(Text(name.c_str()));
    void* local = AndroidJNIGuarded::CallStaticObjectMethod(lookup.klass, lookup.forName, arguments);
    AndroidJNIGuarded::DeleteLocalRef(values[0].l);
    void* global = AndroidJNIGuarded::NewGlobalRef(local);
    AndroidJNIGuarded::DeleteLocalRef(local);
    return global;
}

template<class T>
bool Is(const ManagedObject* value)
{
    return value->klass == mr::ClassOf<T>();
}

std::string SignatureOfClass(const ManagedClass* klass);

// "L" the Java class's name with '/' ";", the null signature when it has none.
std::string ClassSignature(void* javaClass)
{
    void* getName = _AndroidJNIHelper::GetMethodID(GetLookupClass().klass, Text("getName"), Text(kToStringSignature), Bool::From(false));
    ManagedString* name = AndroidJNIGuarded::CallStringMethod(javaClass, getName, nullptr);
    if (name == nullptr)
        return quarnapi::kAndroidNullSignature;
    std::string text = mr::StringToUtf8(name);
    for (char& c : text)
        c = c == '.' ? '/' : c;
    return "L" + text + ";";
}

std::string SignatureOfValue(ManagedObject* value)
{
    if (value == nullptr)
        return quarnapi::kAndroidNullSignature;
    if (AndroidJavaProxy* proxy = mr::As<AndroidJavaProxy>(value))
        return proxy->javaInterface != nullptr ? ClassSignature(proxy->javaInterface->m_jclass) : quarnapi::kAndroidNullSignature;
    if (mr::As<AndroidClassHandle>(value) != nullptr)
        return "Ljava/lang/Class;";
    if (AndroidObjectHandle* object = mr::As<AndroidObjectHandle>(value))
        return ClassSignature(object->m_jclass);
    return SignatureOfClass(value->klass);
}

std::string SignatureOfClass(const ManagedClass* klass)
{
    if (klass->rank > 0 && klass->elementClass != nullptr)
        return "[" + SignatureOfClass(klass->elementClass);
    const struct
    {
        ManagedClass* klass;
        const char* signature;
    } kPrimitives[] = {
        {mr::ClassOf<Bool>(), "Z"},    {mr::ClassOf<int8_t>(), "B"},  {mr::ClassOf<uint8_t>(), "B"},
        {mr::ClassOf<int16_t>(), "S"}, {mr::ClassOf<char16_t>(), "C"}, {mr::ClassOf<int32_t>(), "I"},
        {mr::ClassOf<int64_t>(), "J"}, {mr::ClassOf<float>(), "F"},   {mr::ClassOf<double>(), "D"},
        {mr::ClassOf<ManagedString>(), "Ljava/lang/String;"},
        {mr::ClassOf<AndroidClassHandle>(), "Ljava/lang/Class;"},
        {mr::ClassOf<AndroidObjectHandle>(), "Ljava/lang/Object;"},
    };
    for (const auto& primitive : kPrimitives)
    {
        if (primitive.klass == klass)
            return primitive.signature;
    }
    mr::RaiseNamedFormat("System", "Exception", "%s%s", quarnapi::kAndroidUnknownArgumentMessage, ClassName(klass).c_str());
}

template<class E, class F>
void* ToJavaArray(ManagedArray* array, F convert)
{
    void* handle = nullptr;
    Guard([&] { convert(static_cast<ManagedArrayOf<E>*>(array), handle); });
    return handle;
}

// --- Typed calls ---

// What a typed call's result type needs: its signature, and the call of a
// method of that result kind (instance or static) made into it.
template<class T> struct TypedResult;

template<> struct TypedResult<void>
{
    static constexpr const char* kSignature = "V";
    static void Call(void* target, bool isStatic, void* method, ManagedArrayOf<jvalue>* values)
    {
        // The natives offer no static call without a result: a static
        // method goes through the static object call, its null dropped.
        if (isStatic)
            AndroidJNIGuarded::DeleteLocalRef(AndroidJNI::CallStaticObjectMethod(target, method, values));
        else
            AndroidJNI::CallVoidMethod(target, method, values);
    }
};

#define QUARN_ANDROID_SCALAR_RESULT(Type, Signature, Name)                                                 \
    template<> struct TypedResult<Type>                                                                   \
    {                                                                                                     \
        static constexpr const char* kSignature = Signature;                                              \
        static Type Call(void* target, bool isStatic, void* method, ManagedArrayOf<jvalue>* values)       \
        {                                                                                                 \
            return isStatic ? AndroidJNI::CallStatic##Name##Method(target, method, values)                \
                            : AndroidJNI::Call##Name##Method(target, method, values);                     \
        }                                                                                                 \
    };
QUARN_ANDROID_SCALAR_RESULT(Bool, "Z", Boolean)
QUARN_ANDROID_SCALAR_RESULT(uint8_t, "B", Byte)
QUARN_ANDROID_SCALAR_RESULT(char16_t, "C", Char)
QUARN_ANDROID_SCALAR_RESULT(int16_t, "S", Short)
QUARN_ANDROID_SCALAR_RESULT(int32_t, "I", Int)
QUARN_ANDROID_SCALAR_RESULT(int64_t, "J", Long)
QUARN_ANDROID_SCALAR_RESULT(float, "F", Float)
QUARN_ANDROID_SCALAR_RESULT(double, "D", Double)
QUARN_ANDROID_SCALAR_RESULT(ManagedString*, "Ljava/lang/String;", String)
#undef QUARN_ANDROID_SCALAR_RESULT

// A call whose result is a Java object handle (a local reference).
void* CallForObject(void* target, bool isStatic, void* method, ManagedArrayOf<jvalue>* values)
{
    return isStatic ? AndroidJNI::CallStaticObjectMethod(target, method, values)
                    : AndroidJNI::CallObjectMethod(target, method, values);
}

template<> struct TypedResult<AndroidObjectHandle*>
{
    static constexpr const char* kSignature = "Ljava/lang/Object;";
    static AndroidObjectHandle* Call(void* target, bool isStatic, void* method, ManagedArrayOf<jvalue>* values)
    {
        void* local = CallForObject(target, isStatic, method, values);
        AndroidObjectHandle* object = AndroidObjectHandle::FromRawObject(local);
        AndroidJNIGuarded::DeleteLocalRef(local);
        return object;
    }
};

// Java arrays read into managed ones.
#define QUARN_ANDROID_ARRAY_RESULT(Element, Signature, Name)                                                   \
    template<> struct TypedResult<ManagedArrayOf<Element>*>                                                   \
    {                                                                                                         \
        static constexpr const char* kSignature = Signature;                                                  \
        static ManagedArrayOf<Element>* Call(void* target, bool isStatic, void* method,                      \
                                             ManagedArrayOf<jvalue>* values)                                 \
        {                                                                                                     \
            void* local = CallForObject(target, isStatic, method, values);                                    \
            ManagedArrayOf<Element>* array = local != nullptr ? AndroidJNI::From##Name##Array(local) : nullptr; \
            AndroidJNIGuarded::DeleteLocalRef(local);                                                         \
            return array;                                                                                     \
        }                                                                                                     \
    };
QUARN_ANDROID_ARRAY_RESULT(Bool, "[Z", Boolean)
QUARN_ANDROID_ARRAY_RESULT(uint8_t, "[B", Byte)
QUARN_ANDROID_ARRAY_RESULT(char16_t, "[C", Char)
QUARN_ANDROID_ARRAY_RESULT(int16_t, "[S", Short)
QUARN_ANDROID_ARRAY_RESULT(int32_t, "[I", Int)
QUARN_ANDROID_ARRAY_RESULT(int64_t, "[J", Long)
QUARN_ANDROID_ARRAY_RESULT(float, "[F", Float)
QUARN_ANDROID_ARRAY_RESULT(double, "[D", Double)
#undef QUARN_ANDROID_ARRAY_RESULT

template<class T>
T TypedCall(void* target, void* klass, bool isStatic, ManagedString* methodName, ManagedArrayOf<ManagedObject*>* arguments)
{
    const std::string signature =
        mr::StringToUtf8(_AndroidJNIHelper::GetSignature(arguments)) + TypedResult<T>::kSignature;
    void* method = _AndroidJNIHelper::GetMethodID(klass, methodName, Text(signature.c_str()), Bool::From(isStatic));
    ManagedArrayOf<jvalue>* values = _AndroidJNIHelper::CreateJNIArgArray(arguments);
    struct Release
    {
        ManagedArrayOf<ManagedObject*>* arguments;
        ManagedArrayOf<jvalue>* values;
        ~Release() { _AndroidJNIHelper::DeleteJNIArgArray(arguments, values); }
    } release{arguments, values};
    return Guard([&] { return TypedResult<T>::Call(target, isStatic, method, values); });
}
}  // namespace androidbridge

template<class T>
T AndroidObjectHandle::Call(ManagedString* methodName, ManagedArrayOf<ManagedObject*>* arguments)
{
    return androidbridge::TypedCall<T>(m_jobject, m_jclass, false, methodName, arguments);
}

template<class T>
T AndroidObjectHandle::CallStatic(ManagedString* methodName, ManagedArrayOf<ManagedObject*>* arguments)
{
    return androidbridge::TypedCall<T>(m_jclass, m_jclass, true, methodName, arguments);
}

// The closed instances scripts call (and the runtime registers).
#define QUARN_ANDROID_CALL_INSTANCES(T)                                                                         \
    template T AndroidObjectHandle::Call<T>(ManagedString*, ManagedArrayOf<ManagedObject*>*);                  \
    template T AndroidObjectHandle::CallStatic<T>(ManagedString*, ManagedArrayOf<ManagedObject*>*);
QUARN_ANDROID_CALL_INSTANCES(void)
QUARN_ANDROID_CALL_INSTANCES(Bool)
QUARN_ANDROID_CALL_INSTANCES(uint8_t)
QUARN_ANDROID_CALL_INSTANCES(char16_t)
QUARN_ANDROID_CALL_INSTANCES(int16_t)
QUARN_ANDROID_CALL_INSTANCES(int32_t)
QUARN_ANDROID_CALL_INSTANCES(int64_t)
QUARN_ANDROID_CALL_INSTANCES(float)
QUARN_ANDROID_CALL_INSTANCES(double)
QUARN_ANDROID_CALL_INSTANCES(ManagedString*)
QUARN_ANDROID_CALL_INSTANCES(AndroidObjectHandle*)
QUARN_ANDROID_CALL_INSTANCES(ManagedArrayOf<int32_t>*)
QUARN_ANDROID_CALL_INSTANCES(ManagedArrayOf<float>*)
QUARN_ANDROID_CALL_INSTANCES(ManagedArrayOf<uint8_t>*)
#undef QUARN_ANDROID_CALL_INSTANCES

// --- AndroidJNI ---

void* AndroidJNI::FindClass(ManagedString* name)
{
    void* handle = nullptr;
    INTERNAL_CALL_FindClass(name, handle);
    return handle;
}
void* AndroidJNI::GetMethodID(void* klass, ManagedString* name, ManagedString* signature)
{
    void* handle = nullptr;
    INTERNAL_CALL_GetMethodID(klass, name, signature, handle);
    return handle;
}
void* AndroidJNI::GetStaticMethodID(void* klass, ManagedString* name, ManagedString* signature)
{
    void* handle = nullptr;
    INTERNAL_CALL_GetStaticMethodID(klass, name, signature, handle);
    return handle;
}
void* AndroidJNI::ExceptionOccurred()
{
    void* handle = nullptr;
    INTERNAL_CALL_ExceptionOccurred(handle);
    return handle;
}
void* AndroidJNI::NewGlobalRef(void* object)
{
    void* handle = nullptr;
    INTERNAL_CALL_NewGlobalRef(object, handle);
    return handle;
}
void* AndroidJNI::NewStringUTF(ManagedString* text)
{
    void* handle = nullptr;
    INTERNAL_CALL_NewStringUTF(text, handle);
    return handle;
}
void* AndroidJNI::CallObjectMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    void* handle = nullptr;
    INTERNAL_CALL_CallObjectMethod(object, method, arguments, handle);
    return handle;
}
void* AndroidJNI::CallStaticObjectMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments)
{
    void* handle = nullptr;
    INTERNAL_CALL_CallStaticObjectMethod(klass, method, arguments, handle);
    return handle;
}

void AndroidJNI::INTERNAL_CALL_FindClass(ManagedString* a0, void*& a1)
{
    typedef void Fn(ManagedString*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_FindClass(System.String,System.IntPtr&)", Fn>()(a0, a1);
}

void AndroidJNI::INTERNAL_CALL_FromReflectedMethod(void* a0, void*& a1)
{
    typedef void Fn(void*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_FromReflectedMethod(System.IntPtr,System.IntPtr&)", Fn>()(a0, a1);
}

void AndroidJNI::INTERNAL_CALL_ExceptionOccurred(void*& a0)
{
    typedef void Fn(void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ExceptionOccurred(System.IntPtr&)", Fn>()(a0);
}

void AndroidJNI::ExceptionClear()
{
    typedef void Fn();
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::ExceptionClear()", Fn>()();
}

void AndroidJNI::INTERNAL_CALL_NewGlobalRef(void* a0, void*& a1)
{
    typedef void Fn(void*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_NewGlobalRef(System.IntPtr,System.IntPtr&)", Fn>()(a0, a1);
}

void AndroidJNI::DeleteGlobalRef(void* a0)
{
    typedef void Fn(void*);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::DeleteGlobalRef(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::DeleteLocalRef(void* a0)
{
    typedef void Fn(void*);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::DeleteLocalRef(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_GetObjectClass(void* a0, void*& a1)
{
    typedef void Fn(void*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetObjectClass(System.IntPtr,System.IntPtr&)", Fn>()(a0, a1);
}

void AndroidJNI::INTERNAL_CALL_GetMethodID(void* a0, ManagedString* a1, ManagedString* a2, void*& a3)
{
    typedef void Fn(void*, ManagedString*, ManagedString*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetMethodID(System.IntPtr,System.String,System.String,System.IntPtr&)", Fn>()(a0, a1, a2, a3);
}

void AndroidJNI::INTERNAL_CALL_GetStaticMethodID(void* a0, ManagedString* a1, ManagedString* a2, void*& a3)
{
    typedef void Fn(void*, ManagedString*, ManagedString*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetStaticMethodID(System.IntPtr,System.String,System.String,System.IntPtr&)", Fn>()(a0, a1, a2, a3);
}

void AndroidJNI::INTERNAL_CALL_NewStringUTF(ManagedString* a0, void*& a1)
{
    typedef void Fn(ManagedString*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_NewStringUTF(System.String,System.IntPtr&)", Fn>()(a0, a1);
}

ManagedString* AndroidJNI::GetStringUTFChars(void* a0)
{
    typedef ManagedString* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::GetStringUTFChars(System.IntPtr)", Fn>()(a0);
}

ManagedString* AndroidJNI::CallStringMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef ManagedString* Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStringMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

void AndroidJNI::INTERNAL_CALL_CallObjectMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2, void*& a3)
{
    typedef void Fn(void*, void*, ManagedArrayOf<jvalue>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_CallObjectMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[],System.IntPtr&)", Fn>()(a0, a1, a2, a3);
}

int32_t AndroidJNI::CallIntMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef int32_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallIntMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

Bool AndroidJNI::CallBooleanMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef Bool Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallBooleanMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

int16_t AndroidJNI::CallShortMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef int16_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallShortMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

uint8_t AndroidJNI::CallByteMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef uint8_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallByteMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

char16_t AndroidJNI::CallCharMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef char16_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallCharMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

float AndroidJNI::CallFloatMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef float Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallFloatMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

double AndroidJNI::CallDoubleMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef double Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallDoubleMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

int64_t AndroidJNI::CallLongMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef int64_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallLongMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

ManagedString* AndroidJNI::CallStaticStringMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef ManagedString* Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticStringMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

void AndroidJNI::INTERNAL_CALL_CallStaticObjectMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2, void*& a3)
{
    typedef void Fn(void*, void*, ManagedArrayOf<jvalue>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_CallStaticObjectMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[],System.IntPtr&)", Fn>()(a0, a1, a2, a3);
}

int32_t AndroidJNI::CallStaticIntMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef int32_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticIntMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

Bool AndroidJNI::CallStaticBooleanMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef Bool Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticBooleanMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

int16_t AndroidJNI::CallStaticShortMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef int16_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticShortMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

uint8_t AndroidJNI::CallStaticByteMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef uint8_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticByteMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

char16_t AndroidJNI::CallStaticCharMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef char16_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticCharMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

float AndroidJNI::CallStaticFloatMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef float Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticFloatMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

double AndroidJNI::CallStaticDoubleMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef double Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticDoubleMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

int64_t AndroidJNI::CallStaticLongMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef int64_t Fn(void*, void*, ManagedArrayOf<jvalue>*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallStaticLongMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

void AndroidJNI::CallVoidMethod(void* a0, void* a1, ManagedArrayOf<jvalue>* a2)
{
    typedef void Fn(void*, void*, ManagedArrayOf<jvalue>*);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::CallVoidMethod(System.IntPtr,System.IntPtr,QuarnEngine.jvalue[])", Fn>()(a0, a1, a2);
}

void AndroidJNI::INTERNAL_CALL_ToBooleanArray(ManagedArrayOf<Bool>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<Bool>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToBooleanArray(System.Boolean[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<Bool>* AndroidJNI::FromBooleanArray(void* a0)
{
    typedef ManagedArrayOf<Bool>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromBooleanArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToByteArray(ManagedArrayOf<uint8_t>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<uint8_t>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToByteArray(System.Byte[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<uint8_t>* AndroidJNI::FromByteArray(void* a0)
{
    typedef ManagedArrayOf<uint8_t>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromByteArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToCharArray(ManagedArrayOf<char16_t>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<char16_t>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToCharArray(System.Char[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<char16_t>* AndroidJNI::FromCharArray(void* a0)
{
    typedef ManagedArrayOf<char16_t>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromCharArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToShortArray(ManagedArrayOf<int16_t>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<int16_t>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToShortArray(System.Int16[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<int16_t>* AndroidJNI::FromShortArray(void* a0)
{
    typedef ManagedArrayOf<int16_t>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromShortArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToIntArray(ManagedArrayOf<int32_t>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<int32_t>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToIntArray(System.Int32[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<int32_t>* AndroidJNI::FromIntArray(void* a0)
{
    typedef ManagedArrayOf<int32_t>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromIntArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToLongArray(ManagedArrayOf<int64_t>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<int64_t>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToLongArray(System.Int64[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<int64_t>* AndroidJNI::FromLongArray(void* a0)
{
    typedef ManagedArrayOf<int64_t>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromLongArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToFloatArray(ManagedArrayOf<float>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<float>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToFloatArray(System.Single[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<float>* AndroidJNI::FromFloatArray(void* a0)
{
    typedef ManagedArrayOf<float>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromFloatArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToDoubleArray(ManagedArrayOf<double>* a0, void*& a1)
{
    typedef void Fn(ManagedArrayOf<double>*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToDoubleArray(System.Double[],System.IntPtr&)", Fn>()(a0, a1);
}

ManagedArrayOf<double>* AndroidJNI::FromDoubleArray(void* a0)
{
    typedef ManagedArrayOf<double>* Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::FromDoubleArray(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_ToObjectArray(ManagedArrayOf<void*>* a0, void* a1, void*& a2)
{
    typedef void Fn(ManagedArrayOf<void*>*, void*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToObjectArray(System.IntPtr[],System.IntPtr,System.IntPtr&)", Fn>()(a0, a1, a2);
}

void AndroidJNI::INTERNAL_CALL_NewObjectArray(int32_t a0, void* a1, void* a2, void*& a3)
{
    typedef void Fn(int32_t, void*, void*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_NewObjectArray(System.Int32,System.IntPtr,System.IntPtr,System.IntPtr&)", Fn>()(a0, a1, a2, a3);
}

int32_t AndroidJNI::GetArrayLength(void* a0)
{
    typedef int32_t Fn(void*);
    return quarnapi::InternalCall<"QuarnEngine.AndroidJNI::GetArrayLength(System.IntPtr)", Fn>()(a0);
}

void AndroidJNI::INTERNAL_CALL_GetObjectArrayElement(void* a0, int32_t a1, void*& a2)
{
    typedef void Fn(void*, int32_t, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetObjectArrayElement(System.IntPtr,System.Int32,System.IntPtr&)", Fn>()(a0, a1, a2);
}

void AndroidJNI::SetObjectArrayElement(void* a0, int32_t a1, void* a2)
{
    typedef void Fn(void*, int32_t, void*);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNI::SetObjectArrayElement(System.IntPtr,System.Int32,System.IntPtr)", Fn>()(a0, a1, a2);
}

// --- AndroidJNIGuarded ---

void AndroidJNIGuarded::CheckException()
{
    void* exception = AndroidJNI::ExceptionOccurred();
    if (exception == nullptr)
        return;
    AndroidJNI::ExceptionClear();
    void* throwable = AndroidJNI::FindClass(androidbridge::Text(androidbridge::kThrowableClass));
    void* log = AndroidJNI::FindClass(androidbridge::Text(androidbridge::kLogClass));
    void* toString = AndroidJNI::GetMethodID(throwable, androidbridge::Text("toString"), androidbridge::Text(androidbridge::kToStringSignature));
    void* stackTrace = AndroidJNI::GetStaticMethodID(log, androidbridge::Text(androidbridge::kStackTraceMethod), androidbridge::Text(androidbridge::kStackTraceSignature));
    ManagedString* message = AndroidJNI::CallStringMethod(exception, toString, nullptr);
    ManagedArrayOf<jvalue>* arguments = static_cast<ManagedArrayOf<jvalue>*>(mr::ArrayNew(mr::ClassOf<jvalue>(), 1));
    static_cast<jvalue*>(arguments->Data())[0].l = exception;
    ManagedString* trace = AndroidJNI::CallStaticStringMethod(log, stackTrace, arguments);
    AndroidJNI::DeleteLocalRef(exception);
    AndroidJNI::DeleteLocalRef(throwable);
    AndroidJNI::DeleteLocalRef(log);
    AndroidBridgeException* raised = mr::New<AndroidBridgeException>();
    raised->Construct(message, trace);
    mr::Raise(raised);
}

void* AndroidJNIGuarded::FindClass(ManagedString* name) { return androidbridge::Guard([&] { return AndroidJNI::FindClass(name); }); }
void* AndroidJNIGuarded::GetMethodID(void* klass, ManagedString* name, ManagedString* signature)
{
    return androidbridge::Guard([&] { return AndroidJNI::GetMethodID(klass, name, signature); });
}
void* AndroidJNIGuarded::GetStaticMethodID(void* klass, ManagedString* name, ManagedString* signature)
{
    return androidbridge::Guard([&] { return AndroidJNI::GetStaticMethodID(klass, name, signature); });
}
void* AndroidJNIGuarded::FromReflectedMethod(void* method)
{
    return androidbridge::Guard([&] {
        void* handle = nullptr;
        AndroidJNI::INTERNAL_CALL_FromReflectedMethod(method, handle);
        return handle;
    });
}
void* AndroidJNIGuarded::NewGlobalRef(void* object) { return androidbridge::Guard([&] { return AndroidJNI::NewGlobalRef(object); }); }
void AndroidJNIGuarded::DeleteGlobalRef(void* object) { androidbridge::Guard([&] { AndroidJNI::DeleteGlobalRef(object); }); }
void AndroidJNIGuarded::DeleteLocalRef(void* object) { androidbridge::Guard([&] { AndroidJNI::DeleteLocalRef(object); }); }
void* AndroidJNIGuarded::NewStringUTF(ManagedString* text) { return androidbridge::Guard([&] { return AndroidJNI::NewStringUTF(text); }); }
ManagedString* AndroidJNIGuarded::GetStringUTFChars(void* string) { return androidbridge::Guard([&] { return AndroidJNI::GetStringUTFChars(string); }); }
ManagedString* AndroidJNIGuarded::CallStringMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallStringMethod(object, method, arguments); });
}
void* AndroidJNIGuarded::CallObjectMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallObjectMethod(object, method, arguments); });
}
int32_t AndroidJNIGuarded::CallIntMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallIntMethod(object, method, arguments); });
}
Bool AndroidJNIGuarded::CallBooleanMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallBooleanMethod(object, method, arguments); });
}
int64_t AndroidJNIGuarded::CallLongMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallLongMethod(object, method, arguments); });
}
float AndroidJNIGuarded::CallFloatMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallFloatMethod(object, method, arguments); });
}
double AndroidJNIGuarded::CallDoubleMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallDoubleMethod(object, method, arguments); });
}
void AndroidJNIGuarded::CallVoidMethod(void* object, void* method, ManagedArrayOf<jvalue>* arguments)
{
    androidbridge::Guard([&] { AndroidJNI::CallVoidMethod(object, method, arguments); });
}
ManagedString* AndroidJNIGuarded::CallStaticStringMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallStaticStringMethod(klass, method, arguments); });
}
void* AndroidJNIGuarded::CallStaticObjectMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallStaticObjectMethod(klass, method, arguments); });
}
int32_t AndroidJNIGuarded::CallStaticIntMethod(void* klass, void* method, ManagedArrayOf<jvalue>* arguments)
{
    return androidbridge::Guard([&] { return AndroidJNI::CallStaticIntMethod(klass, method, arguments); });
}
int32_t AndroidJNIGuarded::GetArrayLength(void* array) { return androidbridge::Guard([&] { return AndroidJNI::GetArrayLength(array); }); }

// --- _AndroidJNIHelper ---

void* _AndroidJNIHelper::ConvertToJNIArray(ManagedArray* array)
{
    const ManagedClass* element = array->klass->elementClass;
    if (element == mr::ClassOf<Bool>())
        return androidbridge::ToJavaArray<Bool>(array, &AndroidJNI::INTERNAL_CALL_ToBooleanArray);
    if (element == mr::ClassOf<uint8_t>())
        return androidbridge::ToJavaArray<uint8_t>(array, &AndroidJNI::INTERNAL_CALL_ToByteArray);
    if (element == mr::ClassOf<char16_t>())
        return androidbridge::ToJavaArray<char16_t>(array, &AndroidJNI::INTERNAL_CALL_ToCharArray);
    if (element == mr::ClassOf<int16_t>())
        return androidbridge::ToJavaArray<int16_t>(array, &AndroidJNI::INTERNAL_CALL_ToShortArray);
    if (element == mr::ClassOf<int32_t>())
        return androidbridge::ToJavaArray<int32_t>(array, &AndroidJNI::INTERNAL_CALL_ToIntArray);
    if (element == mr::ClassOf<int64_t>())
        return androidbridge::ToJavaArray<int64_t>(array, &AndroidJNI::INTERNAL_CALL_ToLongArray);
    if (element == mr::ClassOf<float>())
        return androidbridge::ToJavaArray<float>(array, &AndroidJNI::INTERNAL_CALL_ToFloatArray);
    if (element == mr::ClassOf<double>())
        return androidbridge::ToJavaArray<double>(array, &AndroidJNI::INTERNAL_CALL_ToDoubleArray);
    // Strings and wrappers: an array of handles of the element's Java class.
    const bool strings = element == mr::ClassOf<ManagedString>();
    if (!strings && !mr::ClassDerivesFrom(element, mr::ClassOf<AndroidObjectHandle>()))
        mr::RaiseNamedFormat("System", "Exception", "%s%s", quarnapi::kAndroidUnknownArgumentMessage, androidbridge::ClassName(array->klass).c_str());
    const int32_t length = array->Length();
    ManagedArrayOf<void*>* handles = static_cast<ManagedArrayOf<void*>*>(mr::ArrayNew(mr::ClassOf<void*>(), length));
    void** out = static_cast<void**>(handles->Data());
    for (int32_t i = 0; i < length; ++i)
    {
        ManagedObject* item = mr::ArrayGetReference(array, i);
        if (strings)
            out[i] = AndroidJNIGuarded::NewStringUTF(static_cast<ManagedString*>(item));
        else
            out[i] = item != nullptr ? static_cast<AndroidObjectHandle*>(item)->m_jobject : nullptr;
    }
    void* elementClass = AndroidJNIGuarded::FindClass(androidbridge::Text(strings ? "java/lang/String" : "java/lang/Object"));
    void* handle = nullptr;
    androidbridge::Guard([&] { AndroidJNI::INTERNAL_CALL_ToObjectArray(handles, elementClass, handle); });
    for (int32_t i = 0; strings && i < length; ++i)
        AndroidJNIGuarded::DeleteLocalRef(out[i]);
    AndroidJNIGuarded::DeleteLocalRef(elementClass);
    return handle;
}

ManagedArrayOf<jvalue>* _AndroidJNIHelper::CreateJNIArgArray(ManagedArrayOf<ManagedObject*>* arguments)
{
    const int32_t length = arguments != nullptr ? arguments->Length() : 0;
    ManagedArrayOf<jvalue>* values = static_cast<ManagedArrayOf<jvalue>*>(mr::ArrayNew(mr::ClassOf<jvalue>(), length));
    jvalue* out = static_cast<jvalue*>(values->Data());
    for (int32_t i = 0; i < length; ++i)
    {
        ManagedObject* argument = mr::ArrayGetReference(arguments, i);
        jvalue& value = out[i];
        if (argument == nullptr)
            value.l = nullptr;
        else if (androidbridge::Is<Bool>(argument))
            value.z = *static_cast<Bool*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<int8_t>(argument))
            value.b = *static_cast<int8_t*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<uint8_t>(argument))
            value.b = static_cast<int8_t>(*static_cast<uint8_t*>(mr::ObjectUnbox(argument)));
        else if (androidbridge::Is<int16_t>(argument))
            value.s = *static_cast<int16_t*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<char16_t>(argument))
            value.c = *static_cast<char16_t*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<int32_t>(argument))
            value.i = *static_cast<int32_t*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<int64_t>(argument))
            value.j = *static_cast<int64_t*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<float>(argument))
            value.f = *static_cast<float*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<double>(argument))
            value.d = *static_cast<double*>(mr::ObjectUnbox(argument));
        else if (androidbridge::Is<ManagedString>(argument))
            value.l = AndroidJNIGuarded::NewStringUTF(static_cast<ManagedString*>(argument));
        else if (AndroidObjectHandle* object = mr::As<AndroidObjectHandle>(argument))
            value.l = object->m_jobject;
        else if (AndroidJavaProxy* proxy = mr::As<AndroidJavaProxy>(argument))
            value.l = AndroidJNIHelper::CreateJavaProxy(proxy);
        else if (AndroidRunnableCallback* runnable = mr::As<AndroidRunnableCallback>(argument))
            value.l = AndroidJNIHelper::CreateJavaRunnable(runnable);
        else if (argument->klass->rank > 0)
            value.l = ConvertToJNIArray(static_cast<ManagedArray*>(argument));
        else
            mr::RaiseNamedFormat("System", "Exception", "%s%s", quarnapi::kAndroidUnknownArgumentMessage, androidbridge::ClassName(argument->klass).c_str());
    }
    return values;
}

void _AndroidJNIHelper::DeleteJNIArgArray(ManagedArrayOf<ManagedObject*>* arguments, ManagedArrayOf<jvalue>* jniArguments)
{
    const int32_t length = arguments != nullptr && jniArguments != nullptr ? std::min(arguments->Length(), jniArguments->Length()) : 0;
    const jvalue* values = length > 0 ? static_cast<const jvalue*>(jniArguments->Data()) : nullptr;
    for (int32_t i = 0; i < length; ++i)
    {
        ManagedObject* argument = mr::ArrayGetReference(arguments, i);
        if (argument != nullptr && (androidbridge::Is<ManagedString>(argument) || mr::As<AndroidJavaProxy>(argument) != nullptr ||
                                    mr::As<AndroidRunnableCallback>(argument) != nullptr || argument->klass->rank > 0))
            AndroidJNIGuarded::DeleteLocalRef(values[i].l);
    }
}

ManagedString* _AndroidJNIHelper::GetSignature(ManagedObject* value)
{
    return androidbridge::Text(androidbridge::SignatureOfValue(value).c_str());
}

ManagedString* _AndroidJNIHelper::GetSignature(ManagedArrayOf<ManagedObject*>* arguments)
{
    std::string signature = "(";
    for (int32_t i = 0; arguments != nullptr && i < arguments->Length(); ++i)
        signature += androidbridge::SignatureOfValue(mr::ArrayGetReference(arguments, i));
    return androidbridge::Text((signature + ")").c_str());
}

void* _AndroidJNIHelper::GetMethodID(void* klass, ManagedString* name, ManagedString* signature, Bool isStatic)
{
    try
    {
        return isStatic ? AndroidJNIGuarded::GetStaticMethodID(klass, name, signature) : AndroidJNIGuarded::GetMethodID(klass, name, signature);
    }
    catch (const mr::RaisedException&)
    {
        return nullptr;
    }
}

// --- AndroidJNIHelper ---

void* AndroidJNIHelper::CreateJavaProxy(AndroidJavaProxy* proxy)
{
    void* handle = nullptr;
    INTERNAL_CALL_CreateJavaProxy(proxy, handle);
    return handle;
}

void* AndroidJNIHelper::CreateJavaRunnable(AndroidRunnableCallback* runnable)
{
    AndroidJavaRunnableProxy* proxy = mr::New<AndroidJavaRunnableProxy>();
    proxy->Construct(runnable);
    return CreateJavaProxy(proxy);
}

void AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy(AndroidJavaProxy* proxy, void*& handle)
{
    typedef void Fn(AndroidJavaProxy*, void*&);
    quarnapi::InternalCall<"QuarnEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy(QuarnEngine.AndroidJavaProxy,System.IntPtr&)", Fn>()(
        proxy, handle);
}

// --- Wrappers ---

void AndroidObjectHandle::Construct(ManagedString* className, ManagedArrayOf<ManagedObject*>* arguments)
{
    const std::string name = className != nullptr ? mr::StringToUtf8(className) : std::string();
    void* klass = androidbridge::ResolveClass(className);
    if (klass == nullptr)
        mr::RaiseNamedFormat("System", "Exception", "%s%s", quarnapi::kAndroidNullClassMessage, name.c_str());
    // The bridge's natives offer no object creation, so an object handle
    // never comes about: the class reference is given back before raising.
    (void)arguments;
    AndroidJNIGuarded::DeleteGlobalRef(klass);
    mr::RaiseNamedFormat("System", "Exception", "%s%s", quarnapi::kAndroidNullObjectMessage, name.c_str());
}

AndroidObjectHandle* AndroidObjectHandle::FromRawObject(void* handle)
{
    if (handle == nullptr)
        return nullptr;
    AndroidObjectHandle* object = mr::New<AndroidObjectHandle>();
    object->m_jobject = AndroidJNIGuarded::NewGlobalRef(handle);
    void* klass = nullptr;
    androidbridge::Guard([&] { AndroidJNI::INTERNAL_CALL_GetObjectClass(handle, klass); });
    object->m_jclass = AndroidJNIGuarded::NewGlobalRef(klass);
    AndroidJNIGuarded::DeleteLocalRef(klass);
    return object;
}

void AndroidObjectHandle::Dispose()
{
    if (m_disposed.IsTrue())
        return;
    m_disposed = Bool::From(true);
    AndroidJNIGuarded::DeleteGlobalRef(m_jobject);
    AndroidJNIGuarded::DeleteGlobalRef(m_jclass);
    m_jobject = nullptr;
    m_jclass = nullptr;
}

void AndroidClassHandle::Construct(ManagedString* className)
{
    void* klass = androidbridge::ResolveClass(className);
    if (klass == nullptr)
        mr::RaiseNamedFormat("System", "Exception", "%s%s", quarnapi::kAndroidNullClassMessage,
                             className != nullptr ? mr::StringToUtf8(className).c_str() : "");
    m_jclass = klass;
    m_jobject = AndroidJNIGuarded::NewGlobalRef(klass);
}

void AndroidJavaProxy::Construct(ManagedString* interfaceName)
{
    AndroidClassHandle* handle = mr::New<AndroidClassHandle>();
    handle->Construct(interfaceName);
    javaInterface = handle;
}

ManagedObject* AndroidJavaProxy::Invoke(ManagedString* methodName, ManagedArrayOf<ManagedObject*>* arguments)
{
    const std::string name = methodName != nullptr ? mr::StringToUtf8(methodName) : std::string();
    const int32_t count = arguments != nullptr ? arguments->Length() : 0;
    ManagedMethod* method = mr::ClassFindMethodFiltered(klass, name.c_str(), count, 0);
    if (method == nullptr || !mr::MethodIsInstance(method))
        mr::RaiseNamedFormat("System", "Exception", "%s%s.%s", quarnapi::kAndroidNoProxyMethodMessage,
                             androidbridge::ClassName(klass).c_str(), name.c_str());
    void* values[mr::kInvokeMaxArguments] = {};
    if (count > mr::kInvokeMaxArguments)
        mr::RaiseNamedFormat("System", "Exception", "%s%s.%s", quarnapi::kAndroidNoProxyMethodMessage,
                             androidbridge::ClassName(klass).c_str(), name.c_str());
    for (int32_t i = 0; i < count; ++i)
        values[i] = mr::ArrayGetReference(arguments, i);
    return mr::RuntimeInvokeRaising(method, this, values, count, mr::kInvokeConvertArguments);
}

void AndroidJavaRunnableProxy::Construct(AndroidRunnableCallback* runnable)
{
    AndroidJavaProxy::Construct(androidbridge::Text(quarnapi::kAndroidRunnableInterface));
    mRunnable = runnable;
}

void AndroidJavaRunnableProxy::run()
{
    if (mRunnable != nullptr)
        mRunnable->Invoke();
}

void AndroidBridgeException::Construct(ManagedString* text, ManagedString* javaStackTrace)
{
    if (ManagedObjectFunction base = mr::ClassOf<System::Exception>()->constructor)
        base(this);
    mr::ExceptionSetMessage(this, text);
    mJavaStackTrace = javaStackTrace;
}

ManagedString* AndroidBridgeException::get_StackTrace()
{
    std::string trace = mJavaStackTrace != nullptr ? mr::StringToUtf8(mJavaStackTrace) : std::string();
    if (stackTrace != nullptr)
        trace += mr::StringToUtf8(stackTrace);
    return androidbridge::Text(trace.c_str());
}
}  // namespace QuarnEngine

namespace
{
const uint32_t kAndroidStaticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed;
const uint32_t kAndroidPublicClass = kTypeAttrPublic;
const uint32_t kAndroidCtor = kMethodAttrPublic | kMethodAttrSpecialName;
}  // namespace


QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::jvalue)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "jvalue").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("z", &jvalue::z, kFieldAttrPublic).Field("b", &jvalue::b, kFieldAttrPublic).Field("c", &jvalue::c, kFieldAttrPublic);
    builder.Field("s", &jvalue::s, kFieldAttrPublic).Field("i", &jvalue::i, kFieldAttrPublic).Field("j", &jvalue::j, kFieldAttrPublic);
    builder.Field("f", &jvalue::f, kFieldAttrPublic).Field("d", &jvalue::d, kFieldAttrPublic).Field("l", &jvalue::l, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidJNI)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "AndroidJNI").Attributes(kAndroidStaticClass);
    builder.Method("FindClass", &AndroidJNI::FindClass).Method("GetMethodID", &AndroidJNI::GetMethodID);
    builder.Method("GetStaticMethodID", &AndroidJNI::GetStaticMethodID).Method("ExceptionOccurred", &AndroidJNI::ExceptionOccurred);
    builder.Method("NewGlobalRef", &AndroidJNI::NewGlobalRef).Method("NewStringUTF", &AndroidJNI::NewStringUTF);
    builder.Method("CallObjectMethod", &AndroidJNI::CallObjectMethod).Method("CallStaticObjectMethod", &AndroidJNI::CallStaticObjectMethod);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_FindClass", &AndroidJNI::INTERNAL_CALL_FindClass, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_FromReflectedMethod", &AndroidJNI::INTERNAL_CALL_FromReflectedMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ExceptionOccurred", &AndroidJNI::INTERNAL_CALL_ExceptionOccurred, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("ExceptionClear", &AndroidJNI::ExceptionClear, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_NewGlobalRef", &AndroidJNI::INTERNAL_CALL_NewGlobalRef, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("DeleteGlobalRef", &AndroidJNI::DeleteGlobalRef, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("DeleteLocalRef", &AndroidJNI::DeleteLocalRef, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetObjectClass", &AndroidJNI::INTERNAL_CALL_GetObjectClass, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetMethodID", &AndroidJNI::INTERNAL_CALL_GetMethodID, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetStaticMethodID", &AndroidJNI::INTERNAL_CALL_GetStaticMethodID, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_NewStringUTF", &AndroidJNI::INTERNAL_CALL_NewStringUTF, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("GetStringUTFChars", &AndroidJNI::GetStringUTFChars, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStringMethod", &AndroidJNI::CallStringMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_CallObjectMethod", &AndroidJNI::INTERNAL_CALL_CallObjectMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallIntMethod", &AndroidJNI::CallIntMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallBooleanMethod", &AndroidJNI::CallBooleanMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallShortMethod", &AndroidJNI::CallShortMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallByteMethod", &AndroidJNI::CallByteMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallCharMethod", &AndroidJNI::CallCharMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallFloatMethod", &AndroidJNI::CallFloatMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallDoubleMethod", &AndroidJNI::CallDoubleMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallLongMethod", &AndroidJNI::CallLongMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticStringMethod", &AndroidJNI::CallStaticStringMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_CallStaticObjectMethod", &AndroidJNI::INTERNAL_CALL_CallStaticObjectMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticIntMethod", &AndroidJNI::CallStaticIntMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticBooleanMethod", &AndroidJNI::CallStaticBooleanMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticShortMethod", &AndroidJNI::CallStaticShortMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticByteMethod", &AndroidJNI::CallStaticByteMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticCharMethod", &AndroidJNI::CallStaticCharMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticFloatMethod", &AndroidJNI::CallStaticFloatMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticDoubleMethod", &AndroidJNI::CallStaticDoubleMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallStaticLongMethod", &AndroidJNI::CallStaticLongMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("CallVoidMethod", &AndroidJNI::CallVoidMethod, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToBooleanArray", &AndroidJNI::INTERNAL_CALL_ToBooleanArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromBooleanArray", &AndroidJNI::FromBooleanArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToByteArray", &AndroidJNI::INTERNAL_CALL_ToByteArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromByteArray", &AndroidJNI::FromByteArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToCharArray", &AndroidJNI::INTERNAL_CALL_ToCharArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromCharArray", &AndroidJNI::FromCharArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToShortArray", &AndroidJNI::INTERNAL_CALL_ToShortArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromShortArray", &AndroidJNI::FromShortArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToIntArray", &AndroidJNI::INTERNAL_CALL_ToIntArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromIntArray", &AndroidJNI::FromIntArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToLongArray", &AndroidJNI::INTERNAL_CALL_ToLongArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromLongArray", &AndroidJNI::FromLongArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToFloatArray", &AndroidJNI::INTERNAL_CALL_ToFloatArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromFloatArray", &AndroidJNI::FromFloatArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToDoubleArray", &AndroidJNI::INTERNAL_CALL_ToDoubleArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("FromDoubleArray", &AndroidJNI::FromDoubleArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ToObjectArray", &AndroidJNI::INTERNAL_CALL_ToObjectArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_NewObjectArray", &AndroidJNI::INTERNAL_CALL_NewObjectArray, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("GetArrayLength", &AndroidJNI::GetArrayLength, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetObjectArrayElement", &AndroidJNI::INTERNAL_CALL_GetObjectArrayElement, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("SetObjectArrayElement", &AndroidJNI::SetObjectArrayElement, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidJavaProxy)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "AndroidJavaProxy").Attributes(kAndroidPublicClass);
    builder.Field("javaInterface", &AndroidJavaProxy::javaInterface, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Method(".ctor", &AndroidJavaProxy::Construct, kAndroidCtor);
    builder.Method("Invoke", &AndroidJavaProxy::Invoke);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidRunnableCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "AndroidRunnableCallback");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidJavaRunnableProxy)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "AndroidJavaRunnableProxy").Base<AndroidJavaProxy>().Attributes(kAndroidPublicClass);
    builder.Field("mRunnable", &AndroidJavaRunnableProxy::mRunnable);
    builder.Method(".ctor", &AndroidJavaRunnableProxy::Construct, kAndroidCtor);
    builder.Method("run", &AndroidJavaRunnableProxy::run);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidObjectHandle)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "AndroidObjectHandle").Attributes(kAndroidPublicClass);
    builder.Field("m_disposed", &AndroidObjectHandle::m_disposed).Field("m_jobject", &AndroidObjectHandle::m_jobject);
    builder.Field("m_jclass", &AndroidObjectHandle::m_jclass);
    builder.Method(".ctor", &AndroidObjectHandle::Construct, kAndroidCtor);
    builder.Method("GetRawObject", &AndroidObjectHandle::GetRawObject).Method("GetRawClass", &AndroidObjectHandle::GetRawClass);
    builder.Method("Dispose", &AndroidObjectHandle::Dispose);
    builder.Method("FromRawObject", &AndroidObjectHandle::FromRawObject);
#define QUARN_ANDROID_REGISTER_CALLS(T)                                                                  \
    builder.Method("Call", &AndroidObjectHandle::Call<T>).GenericMethodInstance();                    \
    builder.Method("CallStatic", &AndroidObjectHandle::CallStatic<T>).GenericMethodInstance();
    QUARN_ANDROID_REGISTER_CALLS(void)
    QUARN_ANDROID_REGISTER_CALLS(Bool)
    QUARN_ANDROID_REGISTER_CALLS(uint8_t)
    QUARN_ANDROID_REGISTER_CALLS(char16_t)
    QUARN_ANDROID_REGISTER_CALLS(int16_t)
    QUARN_ANDROID_REGISTER_CALLS(int32_t)
    QUARN_ANDROID_REGISTER_CALLS(int64_t)
    QUARN_ANDROID_REGISTER_CALLS(float)
    QUARN_ANDROID_REGISTER_CALLS(double)
    QUARN_ANDROID_REGISTER_CALLS(ManagedString*)
    QUARN_ANDROID_REGISTER_CALLS(AndroidObjectHandle*)
    QUARN_ANDROID_REGISTER_CALLS(ManagedArrayOf<int32_t>*)
    QUARN_ANDROID_REGISTER_CALLS(ManagedArrayOf<float>*)
    QUARN_ANDROID_REGISTER_CALLS(ManagedArrayOf<uint8_t>*)
#undef QUARN_ANDROID_REGISTER_CALLS
    // The finalizer disposes too, and never raises.
    builder.Finalizer(+[](ManagedObject* self) {
        try
        {
            static_cast<AndroidObjectHandle*>(self)->Dispose();
        }
        catch (const mr::RaisedException&)
        {
        }
    });
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidClassHandle)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "AndroidClassHandle").Base<AndroidObjectHandle>().Attributes(kAndroidPublicClass);
    builder.Method(".ctor", &AndroidClassHandle::Construct, kAndroidCtor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidBridgeException)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "AndroidBridgeException").Base<System::Exception>().Attributes(kAndroidPublicClass | kTypeAttrSealed);
    builder.Field("mJavaStackTrace", &AndroidBridgeException::mJavaStackTrace);
    builder.Method(".ctor", &AndroidBridgeException::Construct, kAndroidCtor);
    builder.Method("get_StackTrace", &AndroidBridgeException::get_StackTrace);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidJNIGuarded)
{
    using namespace QuarnEngine;
    typedef AndroidJNIGuarded G;
    builder.Name("QuarnEngine", "AndroidJNIGuarded").Attributes(kAndroidStaticClass);
    builder.Method("CheckException", &G::CheckException).Method("FindClass", &G::FindClass).Method("GetMethodID", &G::GetMethodID);
    builder.Method("GetStaticMethodID", &G::GetStaticMethodID).Method("FromReflectedMethod", &G::FromReflectedMethod);
    builder.Method("NewGlobalRef", &G::NewGlobalRef).Method("DeleteGlobalRef", &G::DeleteGlobalRef).Method("DeleteLocalRef", &G::DeleteLocalRef);
    builder.Method("NewStringUTF", &G::NewStringUTF).Method("GetStringUTFChars", &G::GetStringUTFChars);
    builder.Method("CallStringMethod", &G::CallStringMethod).Method("CallObjectMethod", &G::CallObjectMethod);
    builder.Method("CallIntMethod", &G::CallIntMethod).Method("CallBooleanMethod", &G::CallBooleanMethod);
    builder.Method("CallLongMethod", &G::CallLongMethod).Method("CallFloatMethod", &G::CallFloatMethod);
    builder.Method("CallDoubleMethod", &G::CallDoubleMethod).Method("CallVoidMethod", &G::CallVoidMethod);
    builder.Method("CallStaticStringMethod", &G::CallStaticStringMethod).Method("CallStaticObjectMethod", &G::CallStaticObjectMethod);
    builder.Method("CallStaticIntMethod", &G::CallStaticIntMethod).Method("GetArrayLength", &G::GetArrayLength);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::_AndroidJNIHelper)
{
    using namespace QuarnEngine;
    typedef _AndroidJNIHelper H;
    builder.Name("QuarnEngine", "_AndroidJNIHelper").Attributes(kAndroidStaticClass);
    builder.Method("CreateJNIArgArray", &H::CreateJNIArgArray).Method("DeleteJNIArgArray", &H::DeleteJNIArgArray);
    builder.Method("ConvertToJNIArray", &H::ConvertToJNIArray);
    builder.Method("GetSignature", static_cast<ManagedString* (*)(ManagedObject*)>(&H::GetSignature));
    builder.Method("GetSignature", static_cast<ManagedString* (*)(ManagedArrayOf<ManagedObject*>*)>(&H::GetSignature));
    builder.Method("GetMethodID", &H::GetMethodID);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AndroidJNIHelper)
{
    using namespace QuarnEngine;
    builder.Name("QuarnEngine", "AndroidJNIHelper").Attributes(kAndroidStaticClass);
    builder.Method("CreateJavaProxy", &AndroidJNIHelper::CreateJavaProxy);
    builder.Method("CreateJavaRunnable", &AndroidJNIHelper::CreateJavaRunnable);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_CreateJavaProxy", &AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddAndroidBridgeClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::jvalue>();
    assembly.Add<QuarnEngine::AndroidJNI>();
    assembly.Add<QuarnEngine::AndroidObjectHandle>();
    assembly.Add<QuarnEngine::AndroidClassHandle>();
    assembly.Add<QuarnEngine::AndroidJavaProxy>();
    assembly.Add<QuarnEngine::AndroidRunnableCallback>();
    assembly.Add<QuarnEngine::AndroidJavaRunnableProxy>();
    assembly.Add<QuarnEngine::AndroidBridgeException>();
    assembly.Add<QuarnEngine::AndroidJNIGuarded>();
    assembly.Add<QuarnEngine::_AndroidJNIHelper>();
    assembly.Add<QuarnEngine::AndroidJNIHelper>();
}
}  // namespace quarnapi
