// RuntimeInitializeOnLoadManager (class 300): the global manager holding the
// table of script methods that the scripting side runs by itself around the
// first scene load, read from the global managers file. Names are stored
// once and referenced by index: classes name their assembly and namespace,
// methods name their class, and four order lists give the methods to run
// (engine methods and game methods, before and after the scene loads) by
// method index. Reached through manager-context index 19.
//
// Around every scene load in load mode 2 (the first scene) or 4, the manager
// runs its methods through the scripting bridge: the engine's then the game's
// "before" methods once the scene's objects are read and before any of them
// wakes, the "after" methods once all woke. Without a bridge nothing runs.
//
// Every index comes from a file, so the accessors check it and give null for
// one that does not name an entry; reading the table logs each bad index.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/SerializeMacros.h"

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, CLASS_RuntimeInitializeOnLoadManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    // A class that owns run-on-load methods; its methods are the entries
    // [m_MethodIndex, m_MethodIndex + m_NumOfMethods) of the method table.
    struct ClassInfo
    {
        QUARN_DECLARE_SERIALIZE(ClassInfo)
        static constexpr bool kMightContainPPtr = false;

        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        std::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        // An engine class rather than one of the game's.
        bool m_IsQuarnClass = false;
    };

    struct ClassMethodInfo
    {
        QUARN_DECLARE_SERIALIZE(ClassMethodInfo)
        static constexpr bool kMightContainPPtr = false;

        int32_t m_ClassIndex = 0;
        std::string m_MethodName;
        int32_t m_OrderNumber = 0;
    };

    enum ExecutionOrderList : int
    {
        kBeforeQuarnMethods = 0,
        kAfterQuarnMethods = 1,
        kBeforeMethods = 2,
        kAfterMethods = 3,
        kExecutionOrderListCount = 4,
    };

    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeInitializeOnLoadManager() override;

    // Checked lookups: null for an index that names no entry.
    const char* GetAssemblyName(int32_t index) const;
    const char* GetNamespaceName(int32_t index) const;
    const ClassInfo* GetClassInfo(int32_t index) const;
    const ClassMethodInfo* GetMethodInfo(int32_t index) const;
    // The class's assembly and namespace names; null when its index is bad.
    const char* GetClassAssemblyName(const ClassInfo& info) const;
    const char* GetClassNamespaceName(const ClassInfo& info) const;
    // The n-th method of the class; null when n is outside its method count
    // or its method range leaves the method table.
    const ClassMethodInfo* GetMethodOfClass(const ClassInfo& info, int32_t n) const;
    // The class a method belongs to; null when its class index is bad.
    const ClassInfo* GetClassOfMethod(const ClassMethodInfo& method) const;

    // The order lists: how many entries a list has, and the method at a
    // position of it (null when the position or the stored index is bad).
    size_t GetExecutionOrderCount(ExecutionOrderList list) const;
    const ClassMethodInfo* GetExecutionOrderMethod(ExecutionOrderList list, size_t position) const;

    // Phases of RunStartupMethods.
    enum StartupPhase : int
    {
        kAfterSceneAwake = 0,
        kBeforeSceneAwake = 1,
    };
    // Phase 1 runs m_BeforeQuarnMethodExecutionOrders then
    // m_BeforeMethodExecutionOrders, phase 0 the two after lists, each copied
    // before it runs, through the bridge's InvokeStartupMethod. Indices that
    // name no entry are skipped (reading logged them). Returns how many
    // methods were called.
    size_t RunStartupMethods(int phase);

    // The scene-load event entries of the manager in manager slot 19; they
    // act only for load modes 2 and 4.
    static void InitializeClass();
    static void CleanupClass();

    // Logs every index that names no entry; returns how many there are.
    // Reading runs it.
    size_t ValidateIndices() const;

    // The stored fields, for the code that builds a table.
    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeQuarnMethodExecutionOrders;
    std::vector<int32_t> m_AfterQuarnMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;

    static void RegisterClass();

private:
    const std::vector<int32_t>* ExecutionOrders(ExecutionOrderList list) const;
};

QUARN_DECLARE_MANAGER_GETTERS(RuntimeInitializeOnLoadManager)
