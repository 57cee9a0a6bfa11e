// The scripting bridge the engine's lower layers reach managed code through
// (Runtime/Core/Scripting/ScriptingBridge.h): GC handles, a wrapper's link to
// its native object, the domain and thread attachment, class names and
// tests, type objects, strings, the values of script message arguments and
// the managed exceptions native code raises, answered by the runtime façade;
// wrappers and the managed class of an engine class, answered by the
// scripting manager; the core managed methods the engine calls statically,
// from the core class table; script components (MonoBehaviour.h) and script
// assets (MonoScript.h). Objects that are no script component or script
// asset get the interface's answers. The scripting manager's awake installs
// the process's bridge (GetMonoScriptingBridge).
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
    ScriptingClassPtr ManagedObjectGetClass(ScriptingObjectPtr object) override;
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
    // ManagedClassFromName, then the first method of the name in the class
    // and its bases; called through a scripting invocation (which logs an
    // exception) only when static and without parameters.
    bool InvokeStartupMethod(const char* assemblyName, const char* nameSpace, const char* className,
                             const char* methodName) override;

    // Script components.
    int32_t GetScriptExecutionOrder(Object* scriptComponent) override;
    ScriptingClassPtr GetScriptComponentClass(Object* scriptComponent) override;
    // The texts live until the calling thread's next call of either.
    const char* GetScriptClassName(Object* scriptComponent) override;
    const char* GetScriptFullClassName(Object* scriptComponent) override;
    bool IsScriptComponentDestroying(Object* scriptComponent) override;
    // The script asset when given (MonoBehaviour::SetScript), else the class
    // (MonoBehaviour::SetScriptClass).
    void BindScriptComponent(Object* scriptComponent, Object* scriptAsset, ScriptingClassPtr klass) override;
    void BindScriptComponentAtLoad(Object* scriptComponent, InstanceIDValue scriptID, ScriptingClassPtr klass,
                                   Object* scriptAsset, ScriptingObjectPtr managedInstance) override;
    // MonoBehaviour::WillUnloadScriptableObject.
    void CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue id, void* userData), void* userData) override;
    bool NotifyScriptUnload(Object* scriptComponent) override;

    // Script assets, through the scripting manager's script set.
    Object* GetScriptAssetForClass(ScriptingClassPtr klass) override;
    // 0 for a script component class; its script type when that is -1, -4,
    // -5 or -6; -2 otherwise.
    int32_t GetScriptClassCheckCode(Object* scriptAsset) override;
    bool IsEditorScript(Object* scriptAsset) override;
    // The class name the script names.
    const char* GetScriptAssetName(Object* scriptAsset) override;
    Object* FindScriptAssetByClassName(const char* className) override;
    ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset) override;
    void ResolveReferencesAfterLoad() override;
    Object* CreateScriptAssetForClass(ScriptingClassPtr klass) override;
    // The classes of the types GetRequiredComponentsOfClass answers.
    size_t GetRequiredComponentTypes(ScriptingClassPtr klass, ScriptingClassPtr* out, size_t max) override;
    // The class GetDisallowMultipleClassOf answers.
    ScriptingClassPtr GetDisallowMultipleClass(ScriptingClassPtr klass) override;
};

// The process's bridge, which the scripting manager installs.
MonoScriptingBridge& GetMonoScriptingBridge();
