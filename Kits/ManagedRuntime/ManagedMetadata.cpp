/*
 * Turns class definitions into the field, method and interface records that lookups, invocation
 * and reflection read, and answers questions about them. BuildClassMembers runs over the classes
 * of a new image: function tables come first, then the members of each class after those of its
 * base and interfaces; FreeClassMembers undoes it. ClassInflateGeneric makes further generic
 * instances over reference types by cloning an existing one, and attribute, type object and name
 * queries work from the finished records. Making type objects and inflating generics take the
 * registry lock, while static constructors run under a lock of their own.
 */
#include "Kits/ManagedRuntime/ManagedMetadata.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedObjectMethodsPrivate.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace mr
{
namespace
{
// Copies a finished list into a runtime block that the class record will own. The bytes are copied
// raw, so T must be trivially copyable; an empty list gives null, and the caller stores the count
// separately.
template<class T>
T* CopyToRuntime(const std::vector<T>& items)
{
    if (items.empty())
        return nullptr;
    T* copy = static_cast<T*>(RuntimeAllocate(sizeof(T) * items.size()));
    memcpy(static_cast<void*>(copy), items.data(), sizeof(T) * items.size());
    return copy;
}

// Adds to an array that lives in a runtime block, growing it 4, 8, 16 and so on: the fifth item
// moves the first four into a block of 8. Growing frees the old block, so a pointer to the array
// must not be kept across a call.
template<class T>
void Append(T*& items, uint32_t& count, uint32_t& capacity, T item)
{
    if (count == capacity)
    {
        const uint32_t grown = capacity == 0 ? 4 : capacity * 2;
        T* larger = static_cast<T*>(RuntimeAllocate(sizeof(T) * grown));
        if (items != nullptr)
            memcpy(static_cast<void*>(larger), items, sizeof(T) * count);
        RuntimeFree(items);
        items = larger;
        capacity = grown;
    }
    items[count++] = item;
}

// Frees a record with its parameter array, which each built record has to itself. The name is
// freed only when ownsName is set, as it is for the composed names of private interface
// implementations; a name taken from a definition is left alone.
void FreeMethodRecord(ManagedMethod* method)
{
    RuntimeFree(const_cast<ManagedType**>(method->parameterTypes));
    if (method->ownsName != 0)
        RuntimeFree(const_cast<char*>(method->name));
    RuntimeFree(method);
}

std::string FullName(const ManagedClass* klass)
{
    char name[512];
    ClassGetFullName(klass, name, sizeof(name));
    return name;
}

// The second pass of an image build, over the classes it created.
class MemberBuild
{
public:
    MemberBuild(ManagedImage* image, std::vector<ManagedClass*>& created) : m_Image(image), m_Created(created) {}

    bool Run()
    {
        // Function tables first, every base before its classes: array
        // classes made while members are built take System.Array's table.
        for (ManagedClass* klass : m_Created)
            BuildTableOnce(klass);
        // Build also pulls in classes that another one depends on, so a class may be complete by
        // its turn here, and Build then returns at once.
        for (ManagedClass* klass : m_Created)
        {
            Build(klass);
            if (m_Failed)
                return false;
        }
        return !m_Failed;
    }

private:
    // Only the first failure is logged. The flag is never cleared, and the build steps test it to
    // stop early.
    void Fail(const std::string& message)
    {
        if (!m_Failed)
            LogFormat(kLogModeError, 0, "%s", message.c_str());
        m_Failed = true;
    }

    // Asked for every class, base and interface of an image: a set over the
    // created list (which may grow while members are built) rather than a
    // walk of it, which made an image of n classes cost n * n.
    bool IsCreatedHere(const ManagedClass* klass)
    {
        // A list shorter than what was indexed has lost entries, so the set is rebuilt from the
        // start; otherwise only the new tail is added.
        if (m_CreatedIndexed > m_Created.size())
        {
            m_CreatedSet.clear();
            m_CreatedIndexed = 0;
        }
        for (; m_CreatedIndexed < m_Created.size(); ++m_CreatedIndexed)
            m_CreatedSet.insert(m_Created[m_CreatedIndexed]);
        return m_CreatedSet.count(klass) != 0;
    }

    // Classes of other images were built with their image.
    void Require(ManagedClass* klass)
    {
        // Builds a class on demand, out of list order. One whose members pointer is set is
        // finished or under way, which is what ends a cycle of classes that require each other.
        if (klass != nullptr && klass->members == nullptr && IsCreatedHere(klass))
            Build(klass);
    }

    // Resolves a reference to a class record, or null when it is not registered. Arrays resolve
    // from the inside out: for an array of int arrays, int comes first, then its array class, then
    // the array class of that.
    ManagedClass* ClassFromRef(const TypeRef* type)
    {
        if (type->kind == kManagedTypeSZArray)
        {
            ManagedClass* element = type->element != nullptr ? ClassFromRef(type->element) : nullptr;
            return element != nullptr ? ArrayClassOf(element) : nullptr;
        }
        return type->classSlot != nullptr ? *type->classSlot : nullptr;
    }

    const ManagedType* ResolveType(const TypeRef* type, const ManagedClass* owner, const char* what, const char* memberName)
    {
        ManagedClass* klass = type != nullptr ? ClassFromRef(type) : nullptr;
        if (klass == nullptr)
        {
            Fail("The type of " + std::string(what) + " '" + memberName + "' of managed class " + FullName(owner) + " is not registered.");
            return nullptr;
        }
        // Both forms are embedded in the class record, so the pointer lives as long as the class
        // and needs no freeing.
        return type->byRef ? &klass->byrefType : &klass->byvalType;
    }

    // Gives the class its full function table. Without a table of its own it shares the base's;
    // with one it gets a copy in which inherited slots left null are filled in. If the base has 4
    // slots and the class 6 with slot 1 null, slot 1 comes from the base, and slots 4 and 5 stay
    // as given.
    void BuildFunctionTable(ManagedClass* klass)
    {
        const ClassDefinition* definition = klass->definition;
        ManagedClass* parent = klass->parent;
        const void* const* parentTable = parent != nullptr ? static_cast<const void* const*>(parent->vtable) : nullptr;
        const uint32_t parentSize = parent != nullptr ? parent->vtableSize : 0;
        if (definition->vtable == nullptr)
        {
            klass->vtable = parentTable;
            klass->vtableSize = parentSize;
            return;
        }
        // A derived table is indexed with the base's slot numbers, so it must be at least as long.
        if (definition->vtableSize < parentSize)
        {
            Fail("The function table of managed class " + FullName(klass) + " is smaller than its base's.");
            return;
        }
        const void** table = static_cast<const void**>(RuntimeAllocate(definition->vtableSize));
        memcpy(table, definition->vtable, definition->vtableSize);
        for (uint32_t slot = 0; slot < parentSize / sizeof(void*); ++slot)
        {
            if (table[slot] == nullptr)
                table[slot] = parentTable[slot];
        }
        klass->vtable = table;
        klass->vtableSize = definition->vtableSize;
    }

    // Works up to the base first, since BuildFunctionTable reads the base's finished table and
    // size. A base from another image ends the recursion, as its table exists already.
    void BuildTableOnce(ManagedClass* klass)
    {
        if (m_Failed || klass == nullptr || m_TablesBuilt.count(klass) != 0 || !IsCreatedHere(klass))
            return;
        BuildTableOnce(klass->parent);
        BuildFunctionTable(klass);
        m_TablesBuilt.insert(klass);
    }

    // Makes a record from a definition. A type that does not resolve leaves a null in the record
    // and sets the failure flag; the record is returned all the same so that Build can free it.
    ManagedMethod* NewMethod(ManagedClass* klass, const MethodDefinition& definition)
    {
        // ownsName is not set below, yet FreeMethodRecord reads it, so the block must come zeroed.
        ManagedMethod* method = static_cast<ManagedMethod*>(RuntimeAllocate(sizeof(ManagedMethod)));
        method->name = definition.name;
        method->klass = klass;
        method->returnType = ResolveType(definition.returnType, klass, "the result of method", definition.name);
        if (definition.parameterCount != 0)
        {
            const ManagedType** parameters = static_cast<const ManagedType**>(RuntimeAllocate(sizeof(ManagedType*) * definition.parameterCount));
            for (uint16_t i = 0; i < definition.parameterCount; ++i)
                parameters[i] = ResolveType(definition.parameterTypes[i], klass, "a parameter of method", definition.name);
            method->parameterTypes = parameters;
        }
        method->parameterCount = definition.parameterCount;
        method->genericState = definition.genericState;
        method->attributes = definition.attributes;
        method->slot = definition.slot;
        method->invoker = definition.invoker;
        memcpy(method->function, definition.function, sizeof(method->function));
        method->entryPoint = definition.entryPoint;
        method->customAttributes = definition.customAttributes;
        return method;
    }

    // Copies a record for another class. The parameter array is duplicated because
    // FreeMethodRecord frees it with each record, and the attributes are dropped because they were
    // declared on the original method.
    static ManagedMethod* CloneMethod(const ManagedMethod* original, ManagedClass* klass)
    {
        ManagedMethod* method = static_cast<ManagedMethod*>(RuntimeAllocate(sizeof(ManagedMethod)));
        *method = *original;
        method->klass = klass;
        method->customAttributes = nullptr;
        if (original->parameterCount != 0)
        {
            const ManagedType** parameters = static_cast<const ManagedType**>(RuntimeAllocate(sizeof(ManagedType*) * original->parameterCount));
            memcpy(parameters, original->parameterTypes, sizeof(ManagedType*) * original->parameterCount);
            method->parameterTypes = parameters;
        }
        return method;
    }

    static void SetFunction(ManagedMethod* method, const void* function)
    {
        // Clears the whole field first, so no bytes of the previous function remain beyond the
        // pointer.
        memset(method->function, 0, sizeof(method->function));
        memcpy(method->function, &function, sizeof(function));
        method->entryPoint = function;
    }

    // The most derived record of a virtual slot, from the class up.
    static ManagedMethod* FindSlotMethod(const ManagedClass* klass, int32_t slot)
    {
        // Classes without members are passed over; null means that no class up the chain has a
        // record for this slot.
        for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
        {
            if (c->members == nullptr)
                continue;
            for (uint32_t i = 0; i < c->members->methodCount; ++i)
            {
                if (c->members->methods[i]->slot == slot)
                    return c->members->methods[i];
            }
        }
        return nullptr;
    }

    // Builds the members of one class: dependencies, table, fields, methods, implicit overrides,
    // interface implementations, nesting and generic links, in that order, and stores the results
    // at the end. A failure on the way returns early with the members block attached but its
    // fields and methods unset, a state FreeClassMembers can handle.
    void Build(ManagedClass* klass)
    {
        if (m_Failed || klass->members != nullptr)
            return;
        const ClassDefinition* definition = klass->definition;
        ManagedClassMembers* members = static_cast<ManagedClassMembers*>(RuntimeAllocate(sizeof(ManagedClassMembers)));
        // Set before the dependencies are built, so that a class reached again through them is not
        // built twice.
        klass->members = members;
        Require(klass->parent);
        for (uint32_t i = 0; i < klass->interfaceCount; ++i)
            Require(klass->interfaces[i]);
        if (m_Failed)
            return;

        BuildTableOnce(klass);
        if (m_Failed)
            return;
        const bool boxed = ClassIsValueType(klass);

        // Fields in declaration order.
        std::vector<ManagedField> fields;
        for (uint32_t i = 0; i < definition->fieldCount && !m_Failed; ++i)
        {
            const FieldDefinition& field = definition->fields[i];
            const bool isStatic = (field.attributes & kFieldAttrStatic) != 0;
            ManagedField record{};
            record.name = field.name;
            record.type = ResolveType(field.type, klass, "field", field.name);
            record.parent = klass;
            // Instance offsets of a value type are recorded as seen in its boxed form: with a
            // 16-byte header, a field at byte 4 gets offset 20. Static fields keep the offset they
            // were registered with.
            record.offset = field.offset + (boxed && !isStatic ? kManagedObjectHeaderSize : 0);
            record.attributes = field.attributes;
            record.customAttributes = field.customAttributes;
            record.constant = field.constant;
            fields.push_back(record);
        }

        // Methods in declaration order; virtual ones take their function
        // from the class's table.
        const uint32_t parentSize = klass->parent != nullptr ? klass->parent->vtableSize : 0;
        const void* const* table = static_cast<const void* const*>(klass->vtable);
        std::vector<ManagedMethod*> methods;
        // Records made before a refusal are freed with it; the class keeps
        // them only once it is complete.
        struct DiscardUnlessKept
        {
            std::vector<ManagedMethod*>& records;
            bool keep = false;
            ~DiscardUnlessKept()
            {
                if (!keep)
                {
                    for (ManagedMethod* record : records)
                        FreeMethodRecord(record);
                }
            }
        } discard{methods};
        for (uint32_t i = 0; i < definition->methodCount && !m_Failed; ++i)
        {
            const MethodDefinition& methodDefinition = definition->methods[i];
            ManagedMethod* method = NewMethod(klass, methodDefinition);
            methods.push_back(method);
            // A method with a negative slot is not virtual and keeps the function its definition
            // gave.
            if (method->slot < 0)
                continue;
            // An interface's slots index the interface tables of its implementers, not a class
            // table, so there is no function to take here.
            if (ClassIsInterface(klass))
            {
                method->attributes |= kMethodAttrAbstract | kMethodAttrNewSlot;
                continue;
            }
            // The slot must lie wholly inside the table: with 8-byte pointers, slot 5 needs 48
            // bytes.
            if ((static_cast<uint32_t>(method->slot) + 1) * sizeof(void*) > klass->vtableSize)
            {
                Fail("Method '" + std::string(method->name) + "' of managed class " + FullName(klass) + " names a slot outside its function table.");
                return;
            }
            SetFunction(method, table[method->slot]);
            if (method->entryPoint == nullptr)
                method->attributes |= kMethodAttrAbstract;
            // Slots inside the base's size belong to an inherited entry; those past it are
            // introduced by this class. With a base of 4 slots, slot 3 is an override and slot 4
            // is new.
            if (static_cast<uint32_t>(method->slot) * sizeof(void*) >= parentSize)
                method->attributes |= kMethodAttrNewSlot;
        }
        if (m_Failed)
            return;

        // Overrides the table makes without a registered record still get
        // one, so that lookups and invocation agree with the table.
        const void* const* parentTable = klass->parent != nullptr ? static_cast<const void* const*>(klass->parent->vtable) : nullptr;
        // Equal pointers mean the base's table is shared, so nothing can be overridden. Without a
        // base, parentSize is 0 and the loop does not run, so the null parentTable is not read.
        if (table != parentTable)
        {
            for (uint32_t slot = 0; slot < parentSize / sizeof(void*); ++slot)
            {
                if (table[slot] == parentTable[slot])
                    continue;
                // A declared method already covers the slot and keeps its own name and attributes;
                // only uncovered slots get a clone of the nearest base record.
                bool declared = false;
                for (ManagedMethod* method : methods)
                    declared = declared || method->slot == static_cast<int32_t>(slot);
                ManagedMethod* base = declared ? nullptr : FindSlotMethod(klass->parent, static_cast<int32_t>(slot));
                if (base == nullptr)
                    continue;
                ManagedMethod* method = CloneMethod(base, klass);
                SetFunction(method, table[slot]);
                // The clone fills an existing slot with a real function, so it is neither new nor
                // abstract, whatever the base method was.
                method->attributes &= ~uint32_t(kMethodAttrNewSlot | kMethodAttrAbstract);
                methods.push_back(method);
            }
        }

        // Reflection calls a value type's methods with the value's data; its
        // object-table entries take the value boxed.
        if (boxed)
        {
            // Runs after the overrides above were added, so the cloned records are switched to a
            // boxed target too.
            for (ManagedMethod* method : methods)
            {
                if (method->slot >= 0 && method->slot < kObjectVTableSlotCount)
                    InvokeWithBoxedTarget(method);
            }
        }

        // Interface implementations: the class's record whose function is the
        // table entry, or a private record named after the interface method.
        std::vector<ManagedInterfaceImplementation> implementations;
        for (uint32_t i = 0; i < definition->interfaceCount; ++i)
        {
            const void* const* interfaceTable = static_cast<const void* const*>(definition->interfaceTables != nullptr ? definition->interfaceTables[i] : nullptr);
            ManagedClass* interfaceClass = klass->interfaces[i];
            if (interfaceTable == nullptr || interfaceClass->members == nullptr)
                continue;
            for (uint32_t m = 0; m < interfaceClass->members->methodCount; ++m)
            {
                ManagedMethod* interfaceMethod = interfaceClass->members->methods[m];
                if (interfaceMethod->slot < 0 || interfaceTable[interfaceMethod->slot] == nullptr)
                    continue;
                const void* function = interfaceTable[interfaceMethod->slot];
                ManagedMethod* implementation = nullptr;
                // The parameter count is compared too, so a record with the same function but
                // another arity is not taken. The loop runs to the end, so of several matches the
                // last one is used.
                for (ManagedMethod* method : methods)
                {
                    if (method->entryPoint == function && method->parameterCount == interfaceMethod->parameterCount)
                        implementation = method;
                }
                if (implementation == nullptr)
                {
                    // Takes the signature from the interface method and a name made of both, such
                    // as IFoo.Bar for a method Bar of IFoo, so a lookup of plain Bar does not find
                    // it.
                    implementation = CloneMethod(interfaceMethod, klass);
                    const std::string name = FullName(interfaceClass) + "." + interfaceMethod->name;
                    implementation->name = RuntimeStringCopy(name.c_str());
                    implementation->ownsName = 1;
                    implementation->attributes = kMethodAttrPrivate | kMethodAttrFinal | kMethodAttrVirtual | kMethodAttrHideBySig | kMethodAttrNewSlot;
                    // No slot, so FindSlotMethod cannot mistake it for a virtual method of the
                    // class.
                    implementation->slot = -1;
                    SetFunction(implementation, function);
                    // Interface tables take the object, boxed for a value.
                    if (boxed)
                        InvokeWithBoxedTarget(implementation);
                    // Joins the class's own methods, so a later table entry with the same function
                    // and parameter count reuses this record.
                    methods.push_back(implementation);
                }
                implementations.push_back(ManagedInterfaceImplementation{interfaceMethod, implementation});
            }
        }

        // Nesting and generic links.
        if (definition->nestingSlot != nullptr)
        {
            ManagedClass* outer = *definition->nestingSlot;
            if (outer == nullptr)
            {
                Fail("The class enclosing managed class " + std::string(klass->name) + " is not registered.");
                return;
            }
            // The outer class needs its members block by now, since the list of nested classes
            // lives there.
            Require(outer);
            if (m_Failed)
                return;
            klass->nestingClass = outer;
            Append(outer->members->nested, outer->members->nestedCount, outer->members->nestedCapacity, klass);
        }
        if (definition->genericArgumentCount != 0)
        {
            klass->genericArguments = static_cast<ManagedClass**>(RuntimeAllocate(sizeof(ManagedClass*) * definition->genericArgumentCount));
            for (uint32_t i = 0; i < definition->genericArgumentCount; ++i)
            {
                klass->genericArguments[i] = ClassFromRef(definition->genericArguments[i]);
                if (klass->genericArguments[i] == nullptr)
                {
                    Fail("A type argument of managed class " + FullName(klass) + " is not registered.");
                    return;
                }
            }
            // Counted only once every argument has resolved; the arity check below relies on it.
            klass->genericArgumentCount = definition->genericArgumentCount;
        }
        if (definition->genericDefinitionSlot != nullptr)
        {
            ManagedClass* genericDefinition = *definition->genericDefinitionSlot;
            if (genericDefinition == nullptr || !ClassIsGenericDefinition(genericDefinition) ||
                genericDefinition->genericArgumentCount != klass->genericArgumentCount)
            {
                Fail("Managed class " + FullName(klass) + " names no registered generic definition of its arity.");
                return;
            }
            Require(genericDefinition);
            if (m_Failed)
                return;
            for (uint32_t i = 0; i < genericDefinition->members->instanceCount; ++i)
            {
                ManagedClass* other = genericDefinition->members->instances[i];
                // Two instances are the same when their argument class pointers are equal in
                // order; names play no part.
                if (memcmp(other->genericArguments, klass->genericArguments, sizeof(ManagedClass*) * klass->genericArgumentCount) == 0)
                {
                    Fail("The generic instance " + FullName(klass) + " is registered twice.");
                    return;
                }
            }
            klass->genericDefinition = genericDefinition;
            // An instance belongs to the image of its generic definition, even when another image
            // registered it.
            klass->image = genericDefinition->image;
            Append(genericDefinition->members->instances, genericDefinition->members->instanceCount,
                   genericDefinition->members->instanceCapacity, klass);
        }
        if (m_Failed)
            return;

        members->fields = CopyToRuntime(fields);
        members->fieldCount = static_cast<uint32_t>(fields.size());
        members->methods = CopyToRuntime(methods);
        members->methodCount = static_cast<uint32_t>(methods.size());
        // From here the class owns the records through members->methods, and FreeClassMembers
        // frees them.
        discard.keep = true;
        members->implementations = CopyToRuntime(implementations);
        members->implementationCount = static_cast<uint32_t>(implementations.size());
        members->customAttributes = definition->customAttributes;
        // Comes last because the discard path frees records without unregistering them, so a
        // failed class must not have put any into the entry point registry.
        for (ManagedMethod* method : methods)
            RegisterMethodEntryPoint(method);
    }

    ManagedImage* m_Image;
    std::vector<ManagedClass*>& m_Created;
    std::unordered_set<const ManagedClass*> m_CreatedSet;
    size_t m_CreatedIndexed = 0;
    std::unordered_set<const ManagedClass*> m_TablesBuilt;
    bool m_Failed = false;
};

// The type of a shared instance's member, seen from an instance over other
// reference arguments.
const ManagedType* SubstituteType(const ManagedType* type, const ManagedClass* shared, const ManagedClass* instance)
{
    if (type == nullptr)
        return nullptr;
    ManagedClass* klass = type->klass;
    ManagedClass* replaced = nullptr;
    // With a shared instance over Object and an instance over String, Object becomes String,
    // Object[] becomes String[], the shared class itself becomes the instance, and Int32 stays.
    // Arrays are looked into one level deep only.
    for (uint32_t i = 0; i < shared->genericArgumentCount; ++i)
    {
        if (klass == shared->genericArguments[i])
            replaced = instance->genericArguments[i];
        else if (ClassIsArray(klass) && klass->elementClass == shared->genericArguments[i])
            replaced = ArrayClassOf(instance->genericArguments[i], klass->rank);
        else if (klass == shared)
            replaced = const_cast<ManagedClass*>(instance);
    }
    if (replaced == nullptr)
        return type;
    return type->byRef ? &replaced->byrefType : &replaced->byvalType;
}

// The definition's own form of a member's type names the type parameter it
// stands for (a parameter class, or an array of one), where the shared
// instance only has the class it was closed over: two parameters closed over
// the same class, or a parameter and a plain object, look the same there.
// The instance's type for a member: from the definition's form when that
// names a parameter or the definition itself; otherwise the shared form.
const ManagedType* SubstituteFromDefinition(const ManagedType* definitionType, const ManagedType* sharedType,
                                            const ManagedClass* definition, const ManagedClass* shared,
                                            const ManagedClass* instance)
{
    if (definitionType == nullptr || sharedType == nullptr)
        return sharedType;
    const ManagedClass* klass = definitionType->klass;
    ManagedClass* replaced = nullptr;
    // Stops at the first parameter that matches. If a definition over T and U is shared as Object
    // and Object, a member of type U still names the parameter U here, so it becomes the
    // instance's second argument, although the shared form says only Object.
    for (uint32_t i = 0; i < definition->genericArgumentCount && replaced == nullptr; ++i)
    {
        const ManagedClass* parameter = definition->genericArguments[i];
        if (klass == parameter)
            replaced = instance->genericArguments[i];
        else if (ClassIsArray(klass) && klass->elementClass == parameter)
            replaced = ArrayClassOf(instance->genericArguments[i], klass->rank);
    }
    // A member of the generic class's own type, seen in either form, becomes the instance.
    if (replaced == nullptr && (klass == definition || sharedType->klass == shared))
        replaced = const_cast<ManagedClass*>(instance);
    if (replaced == nullptr)
        return sharedType;
    return sharedType->byRef ? &replaced->byrefType : &replaced->byvalType;
}

// Whether the definition lists the shared instance's members in the same
// order (one registration describes both), so that its types can be read
// member by member.
bool DefinitionMatchesMembers(const ManagedClass* definition, const ManagedClassMembers* sharedMembers)
{
    if (definition == nullptr || definition->members == nullptr || definition->genericArguments == nullptr ||
        definition->genericArgumentCount == 0)
        return false;
    const ManagedClassMembers* members = definition->members;
    // Counts first, then names and parameter counts in order: the shared types are later paired
    // with the definition's by index, so one extra or moved member would give wrong types.
    if (members->fieldCount != sharedMembers->fieldCount || members->methodCount != sharedMembers->methodCount)
        return false;
    for (uint32_t i = 0; i < members->fieldCount; ++i)
    {
        if (strcmp(members->fields[i].name, sharedMembers->fields[i].name) != 0)
            return false;
    }
    for (uint32_t i = 0; i < members->methodCount; ++i)
    {
        if (strcmp(members->methods[i]->name, sharedMembers->methods[i]->name) != 0 ||
            members->methods[i]->parameterCount != sharedMembers->methods[i]->parameterCount)
            return false;
    }
    return true;
}

// Makes a new instance record from one already built, for arguments that are all reference types.
// The record starts as a plain copy, so it keeps the shared function table, statics and method
// functions; what identifies the class is then replaced. ClassInflateGeneric calls it under the
// registry lock.
ManagedClass* CloneSharedInstance(ManagedClass* shared, ManagedClass* const* arguments)
{
    ManagedClass* klass = ClassRecordNew();
    *klass = *shared;
    klass->genericArguments = static_cast<ManagedClass**>(RuntimeAllocate(sizeof(ManagedClass*) * shared->genericArgumentCount));
    memcpy(klass->genericArguments, arguments, sizeof(ManagedClass*) * shared->genericArgumentCount);
    klass->supertypes = static_cast<ManagedClass**>(RuntimeAllocate(sizeof(ManagedClass*) * (shared->depth + 1)));
    // The bases are the same; only the last entry, at index depth, is the class itself. At depth
    // 2, entries 0 and 1 are copied and entry 2 is the clone.
    memcpy(klass->supertypes, shared->supertypes, sizeof(ManagedClass*) * shared->depth);
    klass->supertypes[klass->depth] = klass;
    // The copy still points at the shared class here; without this, a type of the instance would
    // lead back to that class.
    klass->byvalType.klass = klass;
    klass->byrefType.klass = klass;
    // Keeping the copied pointers would give the instance the shared class's type object and array
    // classes; null lets it get its own on demand.
    klass->typeObject = nullptr;
    klass->arrayClass = nullptr;
    klass->nextRankArrayClass = nullptr;
    // The statics block is the shared one; its constructor runs through the shared class.
    ClassEnsureInitialized(shared);
    // Marked as done with no constructor, since another run would go over the same statics block a
    // second time.
    klass->staticConstructor = nullptr;
    klass->initState = kClassInitDone;

    const ManagedClassMembers* sharedMembers = shared->members;
    const ManagedClass* definition = shared->genericDefinition;
    const bool byDefinition = DefinitionMatchesMembers(definition, sharedMembers);
    auto substitute = [&](const ManagedType* sharedType, const ManagedType* definitionType) {
        return byDefinition ? SubstituteFromDefinition(definitionType, sharedType, definition, shared, klass)
                            : SubstituteType(sharedType, shared, klass);
    };
    ManagedClassMembers* members = static_cast<ManagedClassMembers*>(RuntimeAllocate(sizeof(ManagedClassMembers)));
    members->customAttributes = sharedMembers->customAttributes;
    if (sharedMembers->fieldCount != 0)
    {
        members->fields = static_cast<ManagedField*>(RuntimeAllocate(sizeof(ManagedField) * sharedMembers->fieldCount));
        for (uint32_t i = 0; i < sharedMembers->fieldCount; ++i)
        {
            members->fields[i] = sharedMembers->fields[i];
            members->fields[i].parent = klass;
            members->fields[i].type =
                substitute(sharedMembers->fields[i].type, byDefinition ? definition->members->fields[i].type : nullptr);
        }
        members->fieldCount = sharedMembers->fieldCount;
    }
    if (sharedMembers->methodCount != 0)
    {
        members->methods = static_cast<ManagedMethod**>(RuntimeAllocate(sizeof(ManagedMethod*) * sharedMembers->methodCount));
        for (uint32_t i = 0; i < sharedMembers->methodCount; ++i)
        {
            const ManagedMethod* original = sharedMembers->methods[i];
            const ManagedMethod* declared = byDefinition ? definition->members->methods[i] : nullptr;
            ManagedMethod* method = static_cast<ManagedMethod*>(RuntimeAllocate(sizeof(ManagedMethod)));
            *method = *original;
            // The function stays the shared one; only the owner and the signature change.
            method->klass = klass;
            method->returnType = substitute(original->returnType, declared != nullptr ? declared->returnType : nullptr);
            if (original->parameterCount != 0)
            {
                const ManagedType** parameters = static_cast<const ManagedType**>(RuntimeAllocate(sizeof(ManagedType*) * original->parameterCount));
                for (uint16_t p = 0; p < original->parameterCount; ++p)
                    parameters[p] = substitute(original->parameterTypes[p], declared != nullptr ? declared->parameterTypes[p] : nullptr);
                method->parameterTypes = parameters;
            }
            members->methods[i] = method;
        }
        members->methodCount = sharedMembers->methodCount;
    }
    if (sharedMembers->implementationCount != 0)
    {
        members->implementations = static_cast<ManagedInterfaceImplementation*>(
            RuntimeAllocate(sizeof(ManagedInterfaceImplementation) * sharedMembers->implementationCount));
        for (uint32_t i = 0; i < sharedMembers->implementationCount; ++i)
        {
            members->implementations[i] = sharedMembers->implementations[i];
            for (uint32_t m = 0; m < sharedMembers->methodCount; ++m)
            {
                // Points the pair at the clone's own record of the same index, so that a lookup
                // through the interface gives a method whose class is the instance.
                if (sharedMembers->methods[m] == sharedMembers->implementations[i].implementation)
                    members->implementations[i].implementation = members->methods[m];
            }
        }
        members->implementationCount = sharedMembers->implementationCount;
    }
    klass->members = members;
    return klass;
}

// Instances over reference types can share code because each argument is a single pointer, which
// does not hold for value types in general. A type parameter stands for no actual class, so it
// does not count either.
bool IsReferenceArgument(const ManagedClass* klass)
{
    return klass != nullptr && !ClassIsValueType(klass) && (klass->flags & kClassGenericParameter) == 0;
}

Mutex& ClassInitMutex()
{
    // Allocated once and never freed, so it stays usable during static destruction at exit.
    static Mutex* mutex = new Mutex();
    return *mutex;
}

// Raised when a static constructor fails and again at later uses of the class; the stored
// initException supplies the same inner exception each time.
[[noreturn]] void RaiseTypeInitialization(ManagedClass* klass)
{
    const std::string name = FullName(klass);
    ManagedObject* exception = ExceptionNewByName("System", "TypeInitializationException",
                                                  ("The type initializer for '" + name + "' threw an exception.").c_str());
    if (System::TypeInitializationException* typed = As<System::TypeInitializationException>(exception))
    {
        typed->typeName = StringFromUtf8(name.c_str());
        typed->innerException = static_cast<System::Exception*>(klass->initException);
    }
    Raise(exception);
}

const AttributeDefinition* AttributesOf(const ManagedClass* klass)
{
    return klass != nullptr && klass->members != nullptr ? klass->members->customAttributes : nullptr;
}

bool ListHasAttribute(const AttributeDefinition* list, const ManagedClass* attributeClass)
{
    // A null class matches nothing here, while for CountMatching and FillMatching it matches every
    // registered attribute.
    if (attributeClass == nullptr)
        return false;
    for (const AttributeDefinition* attribute = list; attribute != nullptr; attribute = attribute->next)
    {
        const ManagedClass* klass = *attribute->classSlot;
        if (klass != nullptr && ClassIsSubclassOf(klass, attributeClass))
            return true;
    }
    return false;
}

// Turns a stored argument into the object a constructor call expects. Whole and real numbers are
// stored in their wide form and narrowed by kind, so an I4 argument is cut from the 64-bit integer
// to 32 bits. A kind not listed gives null.
ManagedObject* BoxAttributeArgument(const AttributeArgument& argument)
{
    switch (argument.kind)
    {
        case kManagedTypeString:
            return StringFromUtf8(argument.text);
        case kManagedTypeBoolean:
        {
            const Bool value = Bool::From(argument.integer != 0);
            return ValueBox(ClassOf<Bool>(), &value);
        }
        case kManagedTypeI4:
        {
            const int32_t value = static_cast<int32_t>(argument.integer);
            return ValueBox(ClassOf<int32_t>(), &value);
        }
        case kManagedTypeI8:
            return ValueBox(ClassOf<int64_t>(), &argument.integer);
        case kManagedTypeR4:
        {
            const float value = static_cast<float>(argument.real);
            return ValueBox(ClassOf<float>(), &value);
        }
        case kManagedTypeR8:
            return ValueBox(ClassOf<double>(), &argument.real);
        case kManagedTypeClass:
            return ClassGetTypeObject(argument.typeSlot != nullptr ? *argument.typeSlot : nullptr);
        default:
            return nullptr;
    }
}

ManagedObject* NewAttributeInstance(const AttributeDefinition& attribute)
{
    ManagedClass* klass = *attribute.classSlot;
    const int count = attribute.argumentCount;
    ManagedMethod* constructor = ClassFindMethodFiltered(klass, ".ctor", count, kMethodFilterThisClassOnly | kMethodFilterRejectStatic);
    // Without arguments a missing constructor record is accepted and the object from
    // ObjectNewConstructed is used as it is; with arguments there is nothing to pass them to, so
    // this raises.
    if (constructor == nullptr && count != 0)
        RaiseNamedFormat("System", "MissingMethodException", "Constructor on type '%s' not found.", FullName(klass).c_str());
    ManagedObject* instance = ObjectNewConstructed(klass);
    if (constructor != nullptr)
    {
        ManagedObject* arguments[kMaxAttributeArguments] = {};
        for (int i = 0; i < count; ++i)
            arguments[i] = BoxAttributeArgument(attribute.arguments[i]);
        RuntimeInvokeRaising(constructor, instance, reinterpret_cast<void**>(arguments), count, kInvokeConvertArguments);
    }
    return instance;
}

// Uses the same test as FillMatching. The two must stay in step, because this count fixes the size
// of the array that the other one fills.
int CountMatching(const AttributeDefinition* list, const ManagedClass* attributeClass)
{
    int count = 0;
    for (const AttributeDefinition* attribute = list; attribute != nullptr; attribute = attribute->next)
    {
        const ManagedClass* klass = *attribute->classSlot;
        if (klass != nullptr && (attributeClass == nullptr || ClassIsSubclassOf(klass, attributeClass)))
            ++count;
    }
    return count;
}

// Writes from index on and returns the next free index, so several lists can be chained into one
// array. Each match gets a newly made attribute object.
int FillMatching(const AttributeDefinition* list, const ManagedClass* attributeClass, ManagedArray* out, int index)
{
    for (const AttributeDefinition* attribute = list; attribute != nullptr; attribute = attribute->next)
    {
        const ManagedClass* klass = *attribute->classSlot;
        if (klass != nullptr && (attributeClass == nullptr || ClassIsSubclassOf(klass, attributeClass)))
            ArraySetReference(out, index++, NewAttributeInstance(*attribute));
    }
    return index;
}

// Counts first and fills second, because a managed array cannot grow. With two lists that hold 2
// and 1 matches, the array has 3 elements: the first list fills 0 and 1, the second starts at 2.
// Without a match the array is empty, not null.
ManagedArray* AttributeArray(const AttributeDefinition* const* lists, int listCount, ManagedClass* attributeClass)
{
    int count = 0;
    for (int i = 0; i < listCount; ++i)
        count += CountMatching(lists[i], attributeClass);
    ManagedArray* result = ArrayNew(attributeClass != nullptr ? attributeClass : ClassOf<System::Attribute>(), count);
    int index = 0;
    for (int i = 0; i < listCount; ++i)
        index = FillMatching(lists[i], attributeClass, result, index);
    return result;
}

// An array appends its brackets after the element's name with rank - 1 commas, so rank 1 gives []
// and rank 2 gives [,]. A generic instance appends its arguments in angle brackets, each written
// by this same function, so nested instances come out in full.
void AppendTypeName(const ManagedClass* klass, std::string& out)
{
    if (ClassIsArray(klass))
    {
        AppendTypeName(klass->elementClass, out);
        out.push_back('[');
        out.append(static_cast<size_t>(klass->rank - 1), ',');
        out.push_back(']');
        return;
    }
    out.append(FullName(klass));
    if (ClassIsGenericInstance(klass))
    {
        out.push_back('<');
        for (uint32_t i = 0; i < klass->genericArgumentCount; ++i)
        {
            if (i != 0)
                out.push_back(',');
            AppendTypeName(klass->genericArguments[i], out);
        }
        out.push_back('>');
    }
}
}

// Returns false after logging the first problem. Some classes may then be complete and others only
// begun; FreeClassMembers takes either.
bool BuildClassMembers(ManagedImage* image, std::vector<ManagedClass*>& created)
{
    MemberBuild build(image, created);
    return build.Run();
}

void FreeClassMembers(ManagedClass* klass)
{
    // Function tables are built for every class of an image before any
    // members, so a class refused before its members has one all the same.
    // A class registered with a table owns the copy built from it; one
    // without shares its base's. The base is not looked at: a refused
    // image's classes go in any order.
    if (klass->definition != nullptr && klass->definition->vtable != nullptr && klass->vtable != nullptr)
        RuntimeFree(const_cast<void*>(klass->vtable));
    klass->vtable = nullptr;
    klass->vtableSize = 0;
    ManagedClassMembers* members = klass->members;
    if (members == nullptr)
        return;
    ManagedClass* genericDefinition = klass->genericDefinition;
    // The definition may have lost its members already, as classes are freed in any order; then
    // there is no instance list left to leave.
    if (genericDefinition != nullptr && genericDefinition->members != nullptr)
    {
        ManagedClassMembers* definitionMembers = genericDefinition->members;
        for (uint32_t i = 0; i < definitionMembers->instanceCount; ++i)
        {
            if (definitionMembers->instances[i] == klass)
            {
                // The last instance moves into the gap, so the order of instances is not kept.
                definitionMembers->instances[i] = definitionMembers->instances[--definitionMembers->instanceCount];
                break;
            }
        }
    }
    for (uint32_t i = 0; i < members->methodCount; ++i)
    {
        // Unregistered first, while the record can still be read.
        UnregisterMethodEntryPoint(members->methods[i]);
        FreeMethodRecord(members->methods[i]);
    }
    RuntimeFree(members->methods);
    RuntimeFree(members->fields);
    RuntimeFree(members->nested);
    RuntimeFree(members->implementations);
    RuntimeFree(members->instances);
    RuntimeFree(members);
    RuntimeFree(klass->genericArguments);
    klass->members = nullptr;
}

// Counts only the fields the class itself declares; inherited ones are listed on its bases. A
// class whose members are not built gives 0.
int ClassGetFieldCount(const ManagedClass* klass)
{
    return klass->members != nullptr ? static_cast<int>(klass->members->fieldCount) : 0;
}

ManagedField* ClassGetFieldAt(const ManagedClass* klass, int index)
{
    if (klass->members == nullptr || index < 0 || index >= static_cast<int>(klass->members->fieldCount))
        return nullptr;
    return &klass->members->fields[index];
}

ManagedField* ClassGetFieldByName(const ManagedClass* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Starts at the class itself, so a field that hides an inherited one of the same name is found
    // first.
    for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
    {
        if (c->members == nullptr)
            continue;
        for (uint32_t i = 0; i < c->members->fieldCount; ++i)
        {
            if (strcmp(c->members->fields[i].name, name) == 0)
                return &c->members->fields[i];
        }
    }
    return nullptr;
}

// Besides the declared methods this includes the records Build added for implicit overrides and
// interface implementations.
int ClassGetMethodCount(const ManagedClass* klass)
{
    return klass->members != nullptr ? static_cast<int>(klass->members->methodCount) : 0;
}

ManagedMethod* ClassGetMethodAt(const ManagedClass* klass, int index)
{
    if (klass->members == nullptr || index < 0 || index >= static_cast<int>(klass->members->methodCount))
        return nullptr;
    return klass->members->methods[index];
}

int ClassGetNestedClassCount(const ManagedClass* klass)
{
    // A generic instance has no nested classes of its own.
    if (klass->members == nullptr || ClassIsGenericInstance(klass))
        return 0;
    return static_cast<int>(klass->members->nestedCount);
}

ManagedClass* ClassGetNestedClass(const ManagedClass* klass, int index)
{
    if (index < 0 || index >= ClassGetNestedClassCount(klass))
        return nullptr;
    return klass->members->nested[index];
}

ManagedMethod* ClassFindMethodFiltered(const ManagedClass* klass, const char* name, int parameterCount, int filterFlags)
{
    if (name == nullptr)
        return nullptr;
    for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
    {
        const ManagedClassMembers* members = c->members;
        for (uint32_t i = 0; members != nullptr && i < members->methodCount; ++i)
        {
            ManagedMethod* method = members->methods[i];
            if (strcmp(method->name, name) != 0 || method->genericState == kMethodGenericDefinition)
                continue;
            if (parameterCount != -1 && parameterCount != method->parameterCount)
                continue;
            const bool isStatic = !MethodIsInstance(method);
            if ((filterFlags & kMethodFilterRejectStatic) != 0 && isStatic)
                continue;
            if ((filterFlags & kMethodFilterRejectInstance) != 0 && !isStatic)
                continue;
            if ((filterFlags & kMethodFilterRejectParameters) != 0 && method->parameterCount != 0)
                continue;
            return method;
        }
        if ((filterFlags & kMethodFilterThisClassOnly) != 0)
            break;
    }
    return nullptr;
}

const ManagedType* MethodGetParameterType(const ManagedMethod* method, int index)
{
    if (index < 0 || index >= method->parameterCount)
        return nullptr;
    return method->parameterTypes[index];
}

ManagedClass* ClassFromType(const ManagedType* type)
{
    return type != nullptr ? type->klass : nullptr;
}

ManagedClass* TypeGetElementClass(const ManagedType* type)
{
    if (type == nullptr)
        return nullptr;
    // Any type that is not an array gives its own class.
    if (type->kind == kManagedTypeSZArray || type->kind == kManagedTypeArray)
        return type->klass->elementClass;
    return type->klass;
}

// The string is a runtime allocation that the caller owns and releases with MetadataFree. A
// by-reference type ends in &, as in System.Int32&.
char* TypeGetName(const ManagedType* type)
{
    if (type == nullptr)
        return nullptr;
    std::string name;
    AppendTypeName(type->klass, name);
    if (type->byRef)
        name.push_back('&');
    return RuntimeStringCopy(name.c_str());
}

void MetadataFree(void* block)
{
    RuntimeFree(block);
}

const ManagedType* EnumGetUnderlyingType(const ManagedClass* klass)
{
    if (klass == nullptr || klass->elementClass == klass || klass->elementClass == nullptr)
        return nullptr;
    return &klass->elementClass->byvalType;
}

// Gives the one type object of a class, made on first request, so type objects can be compared by
// pointer. The first load avoids the lock once the object exists.
ManagedObject* ClassGetTypeObject(ManagedClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    ManagedObject* existing = __atomic_load_n(&klass->typeObject, __ATOMIC_ACQUIRE);
    if (existing != nullptr)
        return existing;
    ManagedClass* typeClass = ClassOf<System::RuntimeType>();
    if (typeClass == nullptr)
        return nullptr;
    MutexLock lock(RegistryMutex());
    // Another thread may have made it between the load above and taking the lock.
    if (klass->typeObject != nullptr)
        return klass->typeObject;
    ManagedObject* made = nullptr;
    ManagedObject* exception = nullptr;
    // A raise during allocation is caught and ends in a null result; nothing is stored, so the
    // next request tries again.
    CatchInto(&exception, [&] { made = ObjectNew(typeClass); });
    if (made == nullptr)
        return nullptr;
    static_cast<System::Type*>(made)->impl = klass;
    // Stored only after impl is set, so a thread that gets the object through the acquire load
    // also sees its class.
    __atomic_store_n(&klass->typeObject, made, __ATOMIC_RELEASE);
    return made;
}

ManagedClass* TypeObjectGetClass(const ManagedObject* typeObject)
{
    ManagedClass* typeClass = ClassOf<System::Type>();
    // The check makes the cast below valid: an object whose class does not derive from System.Type
    // gives null.
    if (typeObject == nullptr || typeClass == nullptr || !ClassDerivesFrom(typeObject->klass, typeClass))
        return nullptr;
    return static_cast<ManagedClass*>(static_cast<const System::Type*>(typeObject)->impl);
}

bool ClassHasAttribute(const ManagedClass* klass, const ManagedClass* attributeClass)
{
    return ListHasAttribute(AttributesOf(klass), attributeClass);
}

bool FieldHasAttribute(const ManagedField* field, const ManagedClass* attributeClass)
{
    return field != nullptr && ListHasAttribute(field->customAttributes, attributeClass);
}

bool MethodHasAttribute(const ManagedMethod* method, const ManagedClass* attributeClass)
{
    return method != nullptr && ListHasAttribute(method->customAttributes, attributeClass);
}

ManagedArray* ClassGetCustomAttributes(ManagedClass* klass, ManagedClass* attributeClass, bool inherit)
{
    std::vector<const AttributeDefinition*> lists;
    // Without inherit the step yields null and the loop ends after the class itself; with it,
    // attributes of the class come before those of its bases.
    for (const ManagedClass* c = klass; c != nullptr; c = inherit ? c->parent : nullptr)
        lists.push_back(AttributesOf(c));
    return AttributeArray(lists.data(), static_cast<int>(lists.size()), attributeClass);
}

ManagedArray* FieldGetCustomAttributes(const ManagedField* field, ManagedClass* attributeClass)
{
    const AttributeDefinition* list = field->customAttributes;
    return AttributeArray(&list, 1, attributeClass);
}

ManagedArray* MethodGetCustomAttributes(const ManagedMethod* method, ManagedClass* attributeClass)
{
    const AttributeDefinition* list = method->customAttributes;
    return AttributeArray(&list, 1, attributeClass);
}

bool ClassIsGenericList(const ManagedClass* klass)
{
    // The name alone would accept a class of the same name from another image; the image check
    // rules that out. Inflated instances pass too, since they carry the name and image of the
    // instance they were cloned from.
    return klass != nullptr && strcmp(klass->name, "List`1") == 0 && klass->image == CoreLibraryImage();
}

ManagedField* GenericListItemsField(const ManagedClass* klass)
{
    if (!ClassIsGenericList(klass) || ClassGetFieldCount(klass) < 2)
        return nullptr;
    // Relies on declaration order: the field is taken by index, so the list's registered fields
    // must not be reordered.
    return ClassGetFieldAt(klass, 1);
}

// Finds or makes the instance of a generic definition for the given arguments. An exact match
// wins, whatever the arguments are. Otherwise an instance over reference types is cloned, so with
// only Object registered, String gives a clone but Int32 gives null, because a value type needs a
// registered instance of its own.
ManagedClass* ClassInflateGeneric(ManagedClass* definition, ManagedClass* const* arguments, int argumentCount)
{
    if (definition == nullptr || arguments == nullptr || !ClassIsGenericDefinition(definition) ||
        argumentCount != static_cast<int>(definition->genericArgumentCount) || definition->members == nullptr)
        return nullptr;
    // Held across search and append, so two threads asking for the same arguments get one class
    // and not two.
    MutexLock lock(RegistryMutex());
    ManagedClassMembers* members = definition->members;
    bool allReferences = true;
    for (int i = 0; i < argumentCount; ++i)
        allReferences = allReferences && IsReferenceArgument(arguments[i]);
    ManagedClass* shared = nullptr;
    for (uint32_t i = 0; i < members->instanceCount; ++i)
    {
        ManagedClass* instance = members->instances[i];
        if (memcmp(instance->genericArguments, arguments, sizeof(ManagedClass*) * argumentCount) == 0)
            return instance;
        bool instanceOverReferences = true;
        for (int a = 0; a < argumentCount; ++a)
            instanceOverReferences = instanceOverReferences && IsReferenceArgument(instance->genericArguments[a]);
        if (instanceOverReferences && shared == nullptr && instance->definition != nullptr)
            shared = instance;
    }
    if (!allReferences || shared == nullptr)
        return nullptr;
    ManagedClass* made = CloneSharedInstance(shared, arguments);
    Append(members->instances, members->instanceCount, members->instanceCapacity, made);
    return made;
}

ManagedClass* ClassFromName(const char* nameSpace, const char* name)
{
    ManagedImage* core = CoreLibraryImage();
    // The core library is searched first, so its class wins over one of the same name in another
    // image; the others follow in index order.
    if (ManagedClass* klass = ImageFindClass(core, nameSpace, name))
        return klass;
    for (int i = 0;; ++i)
    {
        ManagedImage* image = ImageAt(i);
        if (image == nullptr)
            return nullptr;
        if (image == core)
            continue;
        if (ManagedClass* klass = ImageFindClass(image, nameSpace, name))
            return klass;
    }
}

ManagedImage* ClassGetImage(const ManagedClass* klass)
{
    return klass->image;
}

// Runs a class's static constructor at most once. Done and failed are final: done returns at once,
// failed raises again without another attempt.
void ClassRunStaticConstructor(ManagedClass* klass)
{
    // One lock serves all classes, so a second thread that gets here waits until the running
    // constructor has finished.
    MutexLock lock(ClassInitMutex());
    switch (klass->initState)
    {
        case kClassInitDone:
        case kClassInitRunning: // the constructor itself uses its class
            return;
        case kClassInitFailed:
            RaiseTypeInitialization(klass);
        default:
            break;
    }
    // Set before the call, so that a use of the class from inside its own constructor returns
    // above and does not start it again.
    klass->initState = kClassInitRunning;
    try
    {
        if (klass->staticConstructor != nullptr)
            klass->staticConstructor();
    }
    catch (const RaisedException& raised)
    {
        // Kept on the class so that later raises can give the original cause.
        klass->initException = raised.Exception();
        klass->initState = kClassInitFailed;
        RaiseTypeInitialization(klass);
    }
    // The release order makes what the constructor wrote visible to a thread that reads this state
    // with acquire order and skips the lock.
    __atomic_store_n(&klass->initState, kClassInitDone, __ATOMIC_RELEASE);
}
}
