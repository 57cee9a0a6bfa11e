// The scripting bridge the engine's lower layers reach managed code through
// (Runtime/Core/Scripting/ScriptingBridge.h): GC handles, a wrapper's link to
// its native object, the domain and thread attachment, class names and
// tests, type objects, strings, the values of script message arguments and
// the managed exceptions native code raises, answered by the runtime façade;
// wrappers and the managed class of an engine class, answered by the
// scripting manager; the core managed methods the engine calls statically,
// from the core class table. The members for script components and script
// assets keep the interface's answers until the script components add theirs
// here. The scripting manager's awake installs the process's bridge
// (GetMonoScriptingBridge).
#pragma once

#include "Runtime/Core/Scripting/ScriptingBridge.h"

class MonoScriptingBridge : public ScriptingBridgeInterface
{
public:
    ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr object) override;
    void ManagedGCHandleFree(ScriptingGCHandle handle) override;
    // Stores null in the wrapper's first field.
    void ClearManagedWrapperNativeObject(ScriptingObjectPtr wrapper) override;

    bool ManagedClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    const char* ManagedClassGetName(ScriptingClassPtr klass) override;
    const char* ManagedClassGetNamespace(ScriptingClassPtr klass) override;

    ScriptingDomainPtr ManagedDomainGet() override;
    // Attaches the calling thread (an attached thread stays attached once).
    void ManagedThreadAttach(ScriptingDomainPtr domain) override;
    // Detaches the calling thread; a thread not attached is left alone.
    void ManagedThreadDetach() override;

    // Raise the managed exception with the message (cut at 5119 characters);
    // they do not return.
    void RaiseNullReferenceException(const char* message) override;
    void RaiseQuarnException(const char* message) override;

    ScriptingClassPtr ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject) override;
    std::string ManagedStringToUTF8(ScriptingStringPtr string) override;

    // Values for script message arguments; null when the runtime cannot
    // make them (its exception is dropped: no script is there to catch it).
    ScriptingObjectPtr ManagedBoxInt32(int32_t value) override;
    ScriptingObjectPtr ManagedBoxFloat(float value) override;
    ScriptingObjectPtr ManagedStringFromUtf8Length(const char* text, size_t length) override;
    // A System.Object[] of that length.
    ScriptingObjectPtr ManagedObjectArrayNew(int32_t length) override;
    // An index outside the array is ignored.
    void ManagedArraySetReference(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value) override;

    // ManagedWrapperForObject (ManagedWrapper.h).
    ScriptingObjectPtr GetOrCreateManagedWrapper(Object* object) override;
    // The scripting manager's class table entry, without walking to bases.
    ScriptingClassPtr GetManagedClassForClassID(int32_t classID) override;
    // The core class table's MonoBehaviour.
    ScriptingClassPtr GetCoreMonoBehaviourClass() override;
    // The core class table's method with the integers as its arguments;
    // nothing when the table lacks the method. An exception is logged.
    void InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount) override;
};

// The process's bridge, which the scripting manager installs.
MonoScriptingBridge& GetMonoScriptingBridge();
