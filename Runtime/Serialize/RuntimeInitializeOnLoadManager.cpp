/*
 * Reads and writes a table of script methods linked by indices, checks those indices after
 * reading, and calls the methods around scene loads. Reading only logs bad indices and keeps the
 * table as stored, so later accesses go through bounds-checked lookups that give null. Two
 * scene-load callbacks filter by load mode, fetch the manager from its context slot and pass the
 * phase on to RunStartupMethods. From there an order entry leads to a method, the method to its
 * class and the class to its names, which go to the scripting bridge.
 */
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// A hostile table could hold millions of bad indices; the first ones say
// enough.
constexpr size_t kMaxIndexErrorsLogged = 16;

// With three entries the indices 0 to 2 pass, while -1 and 3 do not; an empty vector admits no
// index.
template<class Vector>
bool InRange(const Vector& vector, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < vector.size();
}

// A class's methods are usable only as a whole: a range that leaves the
// method table means the class entry is damaged.
bool MethodRangeFits(const RuntimeInitializeOnLoadManager::ClassInfo& info, size_t methodCount)
{
    // A class without methods fits whatever its start index holds, so that unused index is never
    // reported.
    if (info.m_NumOfMethods == 0)
        return true;
    // 64-bit sum: both values come from the file and may be near INT32_MAX.
    const int64_t end = static_cast<int64_t>(info.m_MethodIndex) + info.m_NumOfMethods;
    // The end may equal the table size: with 3 methods stored, start 2 and count 1 end at 3 and
    // fit, while start 2 and count 2 end at 4 and do not. A negative count is refused as well.
    return info.m_NumOfMethods > 0 && info.m_MethodIndex >= 0 && end <= static_cast<int64_t>(methodCount);
}

// Counts the bad indices of one validation and logs the first of them.
class IndexErrorLog
{
public:
    explicit IndexErrorLog(InstanceID owner) : m_Owner(owner) {}
    // Runs when the validation's log object goes out of scope. Of 100 bad indices 16 were logged
    // one by one, and this line reports the other 84.
    ~IndexErrorLog()
    {
        if (m_Count > kMaxIndexErrorsLogged)
            LogFormat(kLogModeError, m_Owner,
                      "RuntimeInitializeOnLoadManager: %zu more references of the run-on-load table name no entry.",
                      m_Count - kMaxIndexErrorsLogged);
    }

    // An index held by entry ownerIndex of the owner list into a list of
    // count entries of kind what.
    void Check(int32_t index, size_t count, const char* owner, size_t ownerIndex, const char* what)
    {
        if (index >= 0 && static_cast<size_t>(index) < count)
            return;
        // The count rises before the comparison, so the 16th bad index still gets its own message
        // and later ones are merely counted.
        if (++m_Count <= kMaxIndexErrorsLogged)
            LogFormat(kLogModeError, m_Owner,
                      "RuntimeInitializeOnLoadManager: %s %zu refers to %s %d, outside the %zu stored; the "
                      "reference is ignored.",
                      owner, ownerIndex, what, index, count);
    }

    // A bad range counts as one error however many methods it lists, and it shares the message
    // limit with Check.
    void CheckMethodRange(const RuntimeInitializeOnLoadManager::ClassInfo& info, size_t classIndex, size_t count)
    {
        if (MethodRangeFits(info, count))
            return;
        if (++m_Count <= kMaxIndexErrorsLogged)
            LogFormat(kLogModeError, m_Owner,
                      "RuntimeInitializeOnLoadManager: class %zu lists %d methods from method %d, outside the %zu "
                      "stored; its methods are ignored.",
                      classIndex, info.m_NumOfMethods, info.m_MethodIndex, count);
    }

    size_t Count() const { return m_Count; }

private:
    InstanceID m_Owner;
    size_t m_Count = 0;
};

// Indexed by the value of ExecutionOrderList, so the names must stay in the order of that enum.
const char* const kExecutionOrderListNames[RuntimeInitializeOnLoadManager::kExecutionOrderListCount] = {
    "m_BeforeQuarnMethodExecutionOrders entry",
    "m_AfterQuarnMethodExecutionOrders entry",
    "m_BeforeMethodExecutionOrders entry",
    "m_AfterMethodExecutionOrders entry",
};
}  // namespace

// The sequence of fields and alignments is the stored format itself: moving, adding or dropping
// one shifts everything read after it.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    // A repeated alignment at an aligned position adds no bytes.
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    // The flag takes a single byte; the alignment after it pads it to four, so the next class
    // starts on a four-byte boundary.
    transfer.Transfer(m_IsQuarnClass, "m_IsQuarnClass");
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    // Pads a name of any length, so the order number starts on a four-byte boundary: "Before" has
    // 6 characters after its length and gets 2 padding bytes.
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(RuntimeInitializeOnLoadManager::ClassInfo)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(RuntimeInitializeOnLoadManager::ClassMethodInfo)

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() = default;

// The same field sequence serves writing, reading and building the type tree, which keeps the
// three in step.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeQuarnMethodExecutionOrders, "m_BeforeQuarnMethodExecutionOrders");
    transfer.Transfer(m_AfterQuarnMethodExecutionOrders, "m_AfterQuarnMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    transfer.Align();
    // Comes last because an index is checked against the size of another list, and all eight lists
    // must be filled for that. The returned count is dropped: bad entries do not fail the read.
    if (transfer.IsReading())
        ValidateIndices();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::RegisterClass()
{
    // The base class has to be in the registry first, since the record of this class refers to it.
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<RuntimeInitializeOnLoadManager>(false);
}

size_t RuntimeInitializeOnLoadManager::RunStartupMethods(int phase)
{
    // A phase other than kBeforeSceneAwake selects the two after lists. The engine's list stands
    // first and is finished before the game's list starts.
    const ExecutionOrderList lists[2] = {
        phase == kBeforeSceneAwake ? kBeforeQuarnMethods : kAfterQuarnMethods,
        phase == kBeforeSceneAwake ? kBeforeMethods : kAfterMethods,
    };
    size_t called = 0;
    for (ExecutionOrderList list : lists)
    {
        // A copy: a method may change the manager while the list runs.
        const std::vector<int32_t> orders = *ExecutionOrders(list);
        // The copy holds just indices. They are looked up in the live tables when their turn
        // comes, so a method renamed by an earlier call is called under its new name.
        for (int32_t index : orders)
        {
            // Fetched anew for each entry: if a called method removes the bridge, the run ends
            // here with the count reached so far.
            ScriptingBridgeInterface* bridge = GetScriptingBridge();
            if (bridge == nullptr)
                return called;
            const ClassMethodInfo* method = GetMethodInfo(index);
            const ClassInfo* klass = method != nullptr ? GetClassOfMethod(*method) : nullptr;
            if (klass == nullptr)
                continue;
            const char* assemblyName = GetClassAssemblyName(*klass);
            const char* nameSpace = GetClassNamespaceName(*klass);
            // An empty namespace is a valid name and passes this test; null means that the index
            // names no entry.
            if (assemblyName == nullptr || nameSpace == nullptr)
                continue;
            // Copies as well: the names must outlive a change of the tables.
            const std::string assembly(assemblyName), space(nameSpace), className(klass->m_ClassName),
                methodName(method->m_MethodName);
            // Counted only when the bridge answers true, so the result can be smaller than the
            // number of calls made.
            if (bridge->InvokeStartupMethod(assembly.c_str(), space.c_str(), className.c_str(), methodName.c_str()))
                ++called;
        }
    }
    return called;
}

namespace
{
bool RunsStartupMethods(int loadMode)
{
    return loadMode == 2 || loadMode == 4;
}

void RunStartupPhase(int loadMode, int phase)
{
    if (!RunsStartupMethods(loadMode))
        return;
    // The slot hands out a plain Object, so the class ID is compared before the static_cast. An
    // empty slot or an object of another class makes the phase do nothing.
    Object* manager = GetManagerContext().GetManager(ManagerContext::kRuntimeInitializeOnLoadManager);
    if (manager == nullptr || manager->GetClassID() != CLASS_RuntimeInitializeOnLoadManager)
        return;
    static_cast<RuntimeInitializeOnLoadManager*>(manager)->RunStartupMethods(phase);
}

// Has the signature of the scene-load event; scene and queue are not used, the load mode alone
// decides.
void RunStartupMethodsBeforeAwake(SceneHandle, AwakeQueue&, int loadMode)
{
    RunStartupPhase(loadMode, RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
}

void RunStartupMethodsAfterAwake(SceneHandle, AwakeQueue&, int loadMode)
{
    RunStartupPhase(loadMode, RuntimeInitializeOnLoadManager::kAfterSceneAwake);
}
}  // namespace

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.sceneLoadedBeforeAwake.Register(&RunStartupMethodsBeforeAwake);
    events.sceneLoadedAfterAwake.Register(&RunStartupMethodsAfterAwake);
}

// Passes the same two function pointers that InitializeClass registered, so the two methods must
// be changed together.
void RuntimeInitializeOnLoadManager::CleanupClass()
{
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.sceneLoadedBeforeAwake.Unregister(&RunStartupMethodsBeforeAwake);
    events.sceneLoadedAfterAwake.Unregister(&RunStartupMethodsAfterAwake);
}

// The result points into the stored string and goes stale when that string or the vector changes;
// RunStartupMethods copies it for that reason.
const char* RuntimeInitializeOnLoadManager::GetAssemblyName(int32_t index) const
{
    return InRange(m_AssemblyNames, index) ? m_AssemblyNames[static_cast<size_t>(index)].c_str() : nullptr;
}

const char* RuntimeInitializeOnLoadManager::GetNamespaceName(int32_t index) const
{
    return InRange(m_NamespaceNames, index) ? m_NamespaceNames[static_cast<size_t>(index)].c_str() : nullptr;
}

// Points into the vector, so adding or removing classes can invalidate the result.
const RuntimeInitializeOnLoadManager::ClassInfo* RuntimeInitializeOnLoadManager::GetClassInfo(int32_t index) const
{
    return InRange(m_ClassInfos, index) ? &m_ClassInfos[static_cast<size_t>(index)] : nullptr;
}

const RuntimeInitializeOnLoadManager::ClassMethodInfo* RuntimeInitializeOnLoadManager::GetMethodInfo(int32_t index) const
{
    return InRange(m_ClassMethodInfos, index) ? &m_ClassMethodInfos[static_cast<size_t>(index)] : nullptr;
}

const char* RuntimeInitializeOnLoadManager::GetClassAssemblyName(const ClassInfo& info) const
{
    return GetAssemblyName(info.m_AssemblyNameIndex);
}

const char* RuntimeInitializeOnLoadManager::GetClassNamespaceName(const ClassInfo& info) const
{
    return GetNamespaceName(info.m_NamespaceIndex);
}

// The whole range of the class is checked, not just entry n. With 3 methods stored, a class with
// start 2 and count 2 gives null even for n = 0, although method 2 exists.
const RuntimeInitializeOnLoadManager::ClassMethodInfo* RuntimeInitializeOnLoadManager::GetMethodOfClass(
    const ClassInfo& info, int32_t n) const
{
    if (n < 0 || n >= info.m_NumOfMethods || !MethodRangeFits(info, m_ClassMethodInfos.size()))
        return nullptr;
    // The checks above bound the sum by the table size, so it stays a valid index.
    return &m_ClassMethodInfos[static_cast<size_t>(info.m_MethodIndex) + static_cast<size_t>(n)];
}

const RuntimeInitializeOnLoadManager::ClassInfo* RuntimeInitializeOnLoadManager::GetClassOfMethod(
    const ClassMethodInfo& method) const
{
    return GetClassInfo(method.m_ClassIndex);
}

// Gives null for a value outside the four lists. The public accessors test for that;
// RunStartupMethods and ValidateIndices pass only valid values and dereference the result
// directly.
const std::vector<int32_t>* RuntimeInitializeOnLoadManager::ExecutionOrders(ExecutionOrderList list) const
{
    switch (list)
    {
        case kBeforeQuarnMethods:
            return &m_BeforeQuarnMethodExecutionOrders;
        case kAfterQuarnMethods:
            return &m_AfterQuarnMethodExecutionOrders;
        case kBeforeMethods:
            return &m_BeforeMethodExecutionOrders;
        case kAfterMethods:
            return &m_AfterMethodExecutionOrders;
        default:
            return nullptr;
    }
}

// An unknown list counts as empty.
size_t RuntimeInitializeOnLoadManager::GetExecutionOrderCount(ExecutionOrderList list) const
{
    const std::vector<int32_t>* orders = ExecutionOrders(list);
    return orders != nullptr ? orders->size() : 0;
}

const RuntimeInitializeOnLoadManager::ClassMethodInfo* RuntimeInitializeOnLoadManager::GetExecutionOrderMethod(
    ExecutionOrderList list, size_t position) const
{
    const std::vector<int32_t>* orders = ExecutionOrders(list);
    if (orders == nullptr || position >= orders->size())
        return nullptr;
    // The position was checked against the list; GetMethodInfo now checks the index stored there
    // against the method table.
    return GetMethodInfo((*orders)[position]);
}

// Counts bad references, not bad entries: a class whose assembly and namespace indices are both
// bad adds two. The table itself is not changed.
size_t RuntimeInitializeOnLoadManager::ValidateIndices() const
{
    IndexErrorLog log(GetInstanceID());
    for (size_t i = 0; i < m_ClassInfos.size(); ++i)
    {
        const ClassInfo& info = m_ClassInfos[i];
        log.Check(info.m_AssemblyNameIndex, m_AssemblyNames.size(), "class", i, "assembly name");
        log.Check(info.m_NamespaceIndex, m_NamespaceNames.size(), "class", i, "namespace");
        log.CheckMethodRange(info, i, m_ClassMethodInfos.size());
    }
    for (size_t i = 0; i < m_ClassMethodInfos.size(); ++i)
        log.Check(m_ClassMethodInfos[i].m_ClassIndex, m_ClassInfos.size(), "method", i, "class");
    for (int list = 0; list < kExecutionOrderListCount; ++list)
    {
        const std::vector<int32_t>& orders = *ExecutionOrders(static_cast<ExecutionOrderList>(list));
        for (size_t i = 0; i < orders.size(); ++i)
            log.Check(orders[i], m_ClassMethodInfos.size(), kExecutionOrderListNames[list], i, "method");
    }
    // The return value is taken before the destructor of log writes its summary line.
    return log.Count();
}

QUARN_IMPLEMENT_MANAGER_GETTERS(RuntimeInitializeOnLoadManager, ManagerContext::kRuntimeInitializeOnLoadManager)
