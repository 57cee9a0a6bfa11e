/*
 * Turns registration functions into managed images full of class records. ImageLoad finds the
 * provider for a name and runs its function while s_PendingDefinitions collects what the builders
 * describe, then passes that list to ImageBuild. ImageBuild creates the records, resolves parents
 * and layouts, has the members built, and undoes its work when a step fails. Classes refer to each
 * other through slots, addresses of class pointers that are filled when records are created, so a
 * definition can name a class that is registered later. RegistryMutex is held for the whole load
 * and while the provider and extension lists change.
 */
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

#include <cstring>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace mr
{
namespace
{
// fileName is the full key, extension included; FindProviderLocked tries the extensions when a
// caller leaves them off.
struct AssemblyProvider
{
    std::string fileName;
    AssemblyRegistrationFunction registerClasses;
};

std::vector<AssemblyRegistrationFunction>& CoreLibraryExtensions()
{
    // Built on first use, so static initializers in other source files can already add to it, and
    // never deleted, so it outlives static destructors.
    static std::vector<AssemblyRegistrationFunction>* extensions = new std::vector<AssemblyRegistrationFunction>();
    return *extensions;
}

void RegisterCoreLibraryWithExtensions(AssemblyBuilder& assembly)
{
    // The core classes go first because an extension looks up the definition it adds to with
    // FindDefinition, which searches what this run has defined so far.
    RegisterCoreLibraryClasses(assembly);
    for (AssemblyRegistrationFunction extension : CoreLibraryExtensions())
        extension(assembly);
}

std::vector<AssemblyProvider>& Providers()
{
    // The core library is listed from the first access on, so it can be loaded without a
    // RegisterAssembly call.
    static std::vector<AssemblyProvider>* providers = new std::vector<AssemblyProvider>{
        {"mscorlib.dll", &RegisterCoreLibraryWithExtensions},
    };
    return *providers;
}

// Definitions made by the registration function being run, in order.
std::vector<ClassDefinition*>* s_PendingDefinitions = nullptr;

// Makes room for one more item and must be called before each append. Capacity goes 0, 4, 8, 16:
// with count 3 and capacity 4 the same array comes back, with count 4 it moves to a block of 8.
// After a move the old block is freed, so pointers and references into it are dead.
template<class T>
T* GrowArray(T* items, uint32_t count, uint32_t* capacity)
{
    if (count < *capacity)
        return items;
    const uint32_t newCapacity = *capacity == 0 ? 4 : *capacity * 2;
    T* grown = static_cast<T*>(RuntimeAllocate(sizeof(T) * newCapacity));
    if (items != nullptr)
    {
        // Items are moved as raw bytes, so T has to be trivially copyable.
        memcpy(grown, items, sizeof(T) * count);
        RuntimeFree(items);
    }
    *capacity = newCapacity;
    return grown;
}

// Decides by the kind alone. Generic instances are absent because their kind is the same for
// classes and value types; IsReferenceType settles those.
bool IsReferenceKind(uint8_t kind)
{
    switch (kind)
    {
        case kManagedTypeString:
        case kManagedTypeClass:
        case kManagedTypeObject:
        case kManagedTypeSZArray:
        case kManagedTypeArray:
            return true;
        default:
            return false;
    }
}

// A field of a generic instance type holds a reference unless the instance
// is a value type.
bool IsReferenceType(const TypeRef* type)
{
    if (IsReferenceKind(type->kind))
        return true;
    // Reads the value-type flag of the instance's record, so records must exist before layouts are
    // computed. An empty slot gives false here, and CollectReferences then reports the field type
    // as unregistered.
    return type->kind == kManagedTypeGenericInst && type->classSlot != nullptr && *type->classSlot != nullptr &&
           !ClassIsValueType(*type->classSlot);
}

// Turns the definitions of one registration run into class records.
class ImageBuild
{
public:
    // Keeps a reference to the caller's list, which must outlive this object.
    ImageBuild(ManagedImage* image, std::vector<ClassDefinition*>& definitions)
        : m_Image(image), m_Definitions(definitions), m_Failed(false) {}

    bool Run()
    {
        // All records are created before the first one is resolved. That fills the slots, so
        // bases, field types and interfaces may be registered in any order.
        for (ClassDefinition* definition : m_Definitions)
            CreateRecord(definition);
        if (!m_Failed)
        {
            for (ManagedClass* klass : m_Created)
                Resolve(klass);
        }
        // Members are built last, when each class already has its parent, sizes and reference
        // offsets.
        if (!m_Failed && !BuildClassMembers(m_Image, m_Created))
            m_Failed = true;
        if (m_Failed)
            RollBack();
        return !m_Failed;
    }

private:
    // Logs the first failure of a build and only sets the flag for later ones, which are often
    // consequences of the first.
    void Fail(const char* format, const char* a, const char* b = "", const char* c = "")
    {
        if (!m_Failed)
            LogFormat(kLogModeError, 0, format, a, b, c);
        m_Failed = true;
    }

    void CreateRecord(ClassDefinition* definition)
    {
        if (definition->name == nullptr)
        {
            Fail("Managed class registration in '%s' has no name.", m_Image->fileName);
            return;
        }
        if (definition->failed)
        {
            m_Failed = true; // the builder logged why
            return;
        }
        // Nested classes and generic instances are not looked up by namespace and name, so two
        // outer classes may each have a nested class of the same simple name.
        const bool findable = definition->nestingSlot == nullptr && definition->genericDefinitionSlot == nullptr;
        // A slot holds one class for the whole process, across images. Failing before the slot is
        // written leaves the earlier class in place, and RollBack does not touch it either, since
        // no record was added to m_Created.
        if (*definition->slot != nullptr)
        {
            Fail("Managed class %s.%s is registered twice (its C++ type already stands for another class).",
                 definition->nameSpace, definition->name);
            return;
        }
        if (findable && ImageFindClass(m_Image, definition->nameSpace, definition->name) != nullptr)
        {
            Fail("Managed class %s.%s is registered twice in '%s'.", definition->nameSpace, definition->name, m_Image->fileName);
            return;
        }
        ManagedClass* klass = ClassRecordNew();
        klass->name = definition->name;
        klass->nameSpace = definition->nameSpace;
        klass->image = m_Image;
        klass->definition = definition;
        // A class is its own element class by default; ResolveLayout replaces this with the
        // underlying type for enums.
        klass->elementClass = klass;
        klass->typeAttributes = definition->typeAttributes;
        klass->constructor = definition->constructor;
        klass->finalizer = definition->finalizer;
        // Interfaces are marked here rather than during resolving, because ResolveParent and
        // ResolveLayout test other classes for being interfaces before those may have been
        // resolved.
        if (definition->isInterface)
            klass->typeAttributes |= kTypeAttrInterface | kTypeAttrAbstract;
        if (definition->shape != kClassShapeReference)
        {
            klass->flags |= kClassValueType;
            klass->typeAttributes |= kTypeAttrSealed;
        }
        if (definition->shape == kClassShapeEnum)
            klass->flags |= kClassEnum;
        if (definition->primitiveKind == kManagedTypeVar)
        {
            // Assigns instead of adding, which drops the value-type and enum bits set above; the
            // sealed attribute is removed to match. The flags below are added afterwards, so this
            // has to stay ahead of them.
            klass->flags = kClassGenericParameter;
            klass->typeAttributes &= ~uint32_t(kTypeAttrSealed);
        }
        else if (definition->primitiveKind != kManagedTypeEnd)
            klass->flags |= kClassPrimitive;
        if (definition->isGenericDefinition)
            klass->flags |= kClassGenericDefinition;
        if (definition->genericDefinitionSlot != nullptr)
            klass->flags |= kClassGenericInstance;
        if (definition->nestingSlot != nullptr)
        {
            // The namespace is emptied before the record is added to the image. The definition
            // keeps the one it was given.
            klass->flags |= kClassNested;
            klass->nameSpace = "";
        }
        klass->staticConstructor = definition->staticConstructor;
        // A class without a static constructor starts out as initialized, so there is nothing to
        // run for it later.
        klass->initState = definition->staticConstructor != nullptr ? kClassInitNotRun : kClassInitDone;
        *definition->slot = klass;
        // From here on RollBack owns the cleanup: it clears the slot and frees the record.
        m_Created.push_back(klass);
        // Generic instances are not added to the image and are reached through their slots. Nested
        // classes are added, but as not findable by name.
        if (definition->genericDefinitionSlot == nullptr)
            ImageAddClassLocked(m_Image, klass, findable);
    }

    void RollBack()
    {
        // Handles records at any stage, since a failure can come before a class was resolved.
        // Pointers not yet set are passed on as they are in a new record.
        for (ManagedClass* klass : m_Created)
        {
            // The slot is reached through the definition, so definitions must still be alive here;
            // ImageLoad frees them after Run. Emptying the slot lets a later load register the
            // class without being refused as a duplicate.
            FreeClassMembers(klass);
            *klass->definition->slot = nullptr;
            RuntimeFree(klass->supertypes);
            RuntimeFree(const_cast<uint32_t*>(klass->referenceOffsets));
            RuntimeFree(const_cast<uint32_t*>(klass->staticReferenceOffsets));
            RuntimeFree(klass->interfaces);
            if (klass->staticData != nullptr)
                HeapFreeUncollectable(klass->staticData);
            ClassRecordFree(klass);
        }
        m_Created.clear();
    }

    // A linear search is enough, as the stack is just the chain of classes currently waiting for
    // each other.
    bool IsBeingResolved(const ManagedClass* klass) const
    {
        for (const ManagedClass* c : m_ResolveStack)
        {
            if (c == klass)
                return true;
        }
        return false;
    }

    // Parent first, then value-type field classes; a class is done once its
    // supertypes table exists.
    void Resolve(ManagedClass* klass)
    {
        if (m_Failed || klass->supertypes != nullptr)
            return;
        // Catches a base chain that loops. If A derives from B and B from A, resolving A resolves
        // B, which asks for A again while A has no supertypes table yet but is on the stack.
        if (IsBeingResolved(klass))
        {
            Fail("Managed class %s.%s contains itself.", klass->nameSpace, klass->name);
            return;
        }
        m_ResolveStack.push_back(klass);
        // The parent has to be complete first, because ResolveLayout starts from the parent's
        // reference offsets.
        ResolveParent(klass);
        if (!m_Failed)
            ResolveLayout(klass);
        m_ResolveStack.pop_back();
    }

    void ResolveParent(ManagedClass* klass)
    {
        const ClassDefinition* definition = klass->definition;
        ManagedClass* parent = nullptr;
        if (definition->hasBase)
        {
            // The slot is read now, not when SetBase was called, so null means that no loaded
            // class and no class of this run has filled it.
            parent = *definition->baseSlot;
            if (parent == nullptr)
            {
                Fail("The base class of managed class %s.%s is not registered.", klass->nameSpace, klass->name);
                return;
            }
        }
        else if (definition->slot == &ManagedTypeInfo<ManagedObject>::klass || definition->isInterface)
            parent = nullptr;
        else if (definition->primitiveKind == kManagedTypeVar)
            parent = ClassOf<ManagedObject>();
        else
        {
            // Without an explicit base, the shape picks the parent. While the core library itself
            // loads these lookups work too, since its records were all created before resolving
            // began.
            if (definition->shape == kClassShapeReference)
                parent = ClassOf<ManagedObject>();
            else if (definition->shape == kClassShapeValue)
                parent = ClassOf<System::ValueType>();
            else
                parent = ClassOf<System::Enum>();
            if (parent == nullptr)
            {
                Fail("Managed class %s.%s needs the core library, which is not loaded.", klass->nameSpace, klass->name);
                return;
            }
        }

        if (parent != nullptr)
        {
            // A parent from another image was resolved by that image's own load; one from this
            // image may still be waiting its turn.
            if (parent->image == m_Image)
                Resolve(parent);
            if (m_Failed)
                return;
            // Implied parents are tested as well, so System::ValueType and System::Enum must not
            // be value types themselves.
            if (ClassIsValueType(parent) || ClassIsInterface(parent))
            {
                Fail("Managed class %s.%s cannot derive from %s.", klass->nameSpace, klass->name, parent->name);
                return;
            }
        }

        klass->parent = parent;
        // A class without a finalizer of its own inherits its base's.
        if (klass->finalizer == nullptr && parent != nullptr)
            klass->finalizer = parent->finalizer;
        klass->depth = parent != nullptr ? static_cast<uint16_t>(parent->depth + 1) : 0;
        // The table lists the chain from the root down to the class, so each ancestor sits at the
        // index equal to its own depth. For Object, A and B, where B derives from A, B has depth 2
        // and the table {Object, A, B}: two entries copied from A, then B itself.
        klass->supertypes = static_cast<ManagedClass**>(RuntimeAllocate(sizeof(ManagedClass*) * (klass->depth + 1)));
        if (parent != nullptr)
            memcpy(klass->supertypes, parent->supertypes, sizeof(ManagedClass*) * klass->depth);
        klass->supertypes[klass->depth] = klass;
    }

    // Appends the reference offsets that a field of this type at this offset adds.
    bool CollectReferences(ManagedClass* owner, const FieldDefinition& field, uint32_t offset, std::vector<uint32_t>& out)
    {
        const TypeRef* type = field.type;
        if ((field.attributes & kFieldAttrLiteral) != 0)
            return true; // constants have no storage
        // Comes before the slot check on purpose: a reference takes one pointer whatever it points
        // to, so a field may refer to a class that is not registered. Types stored inline need
        // their class.
        if (IsReferenceType(type))
        {
            out.push_back(offset);
            return true;
        }
        if (type->classSlot == nullptr || *type->classSlot == nullptr)
        {
            Fail("The type of field '%s' of managed class %s is not registered.", field.name, owner->name);
            return false;
        }
        // Primitive kinds hold no references, so they add nothing.
        if (type->kind != kManagedTypeValueType && type->kind != kManagedTypeGenericInst)
            return true;
        ManagedClass* valueClass = *type->classSlot;
        // The nested value's own offsets must be known before they can be copied out.
        if (valueClass->image == m_Image)
            Resolve(valueClass);
        if (m_Failed)
            return false;
        // A value class records its offsets as if boxed, header included, but inside another
        // object it has no header. If the header were 16 bytes, a reference at 8 within the value
        // would be recorded as 24; for a field at offset 32 it lands at 32 + 24 - 16 = 40.
        for (uint32_t i = 0; i < valueClass->referenceCount; ++i)
            out.push_back(offset + valueClass->referenceOffsets[i] - kManagedObjectHeaderSize);
        return true;
    }

    static const uint32_t* CopyOffsets(const std::vector<uint32_t>& offsets)
    {
        // No references is stored as a null pointer with a count of zero, so readers must go by
        // the count.
        if (offsets.empty())
            return nullptr;
        uint32_t* copy = static_cast<uint32_t*>(RuntimeAllocate(sizeof(uint32_t) * offsets.size()));
        memcpy(copy, offsets.data(), sizeof(uint32_t) * offsets.size());
        return copy;
    }

    void ResolveLayout(ManagedClass* klass)
    {
        const ClassDefinition* definition = klass->definition;
        // True for value types and enums. Their C++ size and field offsets leave out the object
        // header, which is added below; for reference classes cppSize already covers the whole
        // object.
        const bool boxed = definition->shape != kClassShapeReference;

        // Sizes and the type record.
        if (definition->shape == kClassShapeEnum)
        {
            ManagedClass* underlying = definition->underlyingSlot != nullptr ? *definition->underlyingSlot : nullptr;
            if (underlying == nullptr)
            {
                Fail("The underlying type of enum %s.%s is not registered.", klass->nameSpace, klass->name);
                return;
            }
            // The enum's size still comes from its own cppSize; the underlying class is recorded
            // as the element class.
            klass->elementClass = underlying;
            klass->instanceSize = kManagedObjectHeaderSize + definition->cppSize;
        }
        else if (boxed)
            klass->instanceSize = kManagedObjectHeaderSize + definition->cppSize;
        else
            klass->instanceSize = definition->cppSize;

        klass->byvalType.klass = klass;
        // Order matters: a primitive kind wins over everything, and the object and string roots
        // are recognized by the address of their slot, not by name. A generic instance gets the
        // same kind whether it is a class or a value type.
        if (definition->primitiveKind != kManagedTypeEnd)
            klass->byvalType.kind = definition->primitiveKind;
        else if (definition->slot == &ManagedTypeInfo<ManagedObject>::klass)
            klass->byvalType.kind = kManagedTypeObject;
        else if (definition->slot == &ManagedTypeInfo<ManagedString>::klass)
            klass->byvalType.kind = kManagedTypeString;
        else if (definition->genericDefinitionSlot != nullptr)
            klass->byvalType.kind = kManagedTypeGenericInst;
        else
            klass->byvalType.kind = boxed ? kManagedTypeValueType : kManagedTypeClass;
        // Copied once the kind and class are set, so the two records differ only in byRef.
        klass->byrefType = klass->byvalType;
        klass->byrefType.byRef = 1;
        if (definition->slot == &ManagedTypeInfo<ManagedString>::klass)
            klass->flags |= kClassString | kClassPointerFree;
        if (definition->slot == &ManagedTypeInfo<ManagedObject>::klass)
            klass->flags |= kClassCoreRoot;

        // Reference fields: inherited first, then the class's own.
        std::vector<uint32_t> references;
        std::vector<uint32_t> staticReferences;
        // Inherited fields keep their offsets in a derived object, so the parent's list can be
        // taken over unchanged. Boxed types skip this, as their storage holds just the header and
        // their own value.
        if (klass->parent != nullptr && !boxed)
            references.assign(klass->parent->referenceOffsets, klass->parent->referenceOffsets + klass->parent->referenceCount);
        for (uint32_t i = 0; i < definition->fieldCount && !m_Failed; ++i)
        {
            const FieldDefinition& field = definition->fields[i];
            // Static offsets count from the start of the class's static block, so no header is
            // added, and they go to a list of their own.
            if ((field.attributes & kFieldAttrStatic) != 0)
                CollectReferences(klass, field, field.offset, staticReferences);
            else
                CollectReferences(klass, field, field.offset + (boxed ? kManagedObjectHeaderSize : 0), references);
        }
        if (m_Failed)
            return;
        klass->referenceCount = static_cast<uint32_t>(references.size());
        klass->referenceOffsets = CopyOffsets(references);
        klass->staticReferenceCount = static_cast<uint32_t>(staticReferences.size());
        klass->staticReferenceOffsets = CopyOffsets(staticReferences);
        // A reference class without reference fields does not get this flag here; among non-boxed
        // classes it is set for the string class alone.
        if (boxed && references.empty())
            klass->flags |= kClassPointerFree;

        if (definition->staticSize != 0)
        {
            klass->staticSize = definition->staticSize;
            // The block belongs to the class record and is released by RollBack if the load fails.
            klass->staticData = HeapAllocateUncollectable(definition->staticSize);
        }

        if (definition->interfaceCount != 0)
        {
            klass->interfaces = static_cast<ManagedClass**>(RuntimeAllocate(sizeof(ManagedClass*) * definition->interfaceCount));
            // The tables are shared with the definition, not copied, so the definition must live
            // as long as the class. RollBack therefore frees interfaces but leaves the tables to
            // ImageLoad.
            klass->interfaceTables = definition->interfaceTables;
            for (uint32_t i = 0; i < definition->interfaceCount; ++i)
            {
                // An interface needs just its record at this point, not its layout, so it is not
                // resolved first.
                ManagedClass* implemented = *definition->interfaceSlots[i];
                if (implemented == nullptr || !ClassIsInterface(implemented))
                {
                    Fail("Managed class %s.%s implements a class that is no registered interface.", klass->nameSpace, klass->name);
                    return;
                }
                klass->interfaces[i] = implemented;
            }
            // Set after the loop, so a failure part way leaves the count at the value of a new
            // record.
            klass->interfaceCount = definition->interfaceCount;
        }

        // Left to the end because it is worked out from the record, whose size, flags and type
        // have to be filled in by then.
        klass->valueSize = ClassElementSize(klass);
    }

    ManagedImage* m_Image;
    std::vector<ClassDefinition*>& m_Definitions;
    std::vector<ManagedClass*> m_Created;
    std::vector<ManagedClass*> m_ResolveStack;
    bool m_Failed;
};

// The caller must hold RegistryMutex and keep holding it while using the result, which points into
// the vector and is invalidated when a provider is added.
const AssemblyProvider* FindProviderLocked(const char* name)
{
    const std::string wanted(name);
    // The exact name is tried against all providers before an extension is added. "mscorlib"
    // matches nothing at first and then finds "mscorlib.dll"; if both Foo.dll and Foo.exe are
    // registered, "Foo" gives the .dll whichever came first.
    for (const std::string& candidate : {wanted, wanted + ".dll", wanted + ".exe"})
    {
        for (const AssemblyProvider& provider : Providers())
        {
            if (provider.fileName == candidate)
                return &provider;
        }
    }
    return nullptr;
}
}

ClassBuilder& ClassBuilder::Name(const char* nameSpace, const char* name)
{
    // A null namespace becomes an empty string, because it is later passed to log formats and name
    // lookups. A null name is kept, and CreateRecord rejects it.
    m_Definition.nameSpace = nameSpace != nullptr ? nameSpace : "";
    m_Definition.name = name;
    return *this;
}

ClassBuilder& ClassBuilder::Attributes(uint32_t typeAttributes)
{
    // Adds to the attributes already set, so repeated calls accumulate, while most setters here
    // replace the earlier value.
    m_Definition.typeAttributes |= typeAttributes;
    return *this;
}

ClassBuilder& ClassBuilder::Interface()
{
    m_Definition.isInterface = true;
    return *this;
}

ClassBuilder& ClassBuilder::Constructor(ManagedObjectFunction constructor)
{
    m_Definition.constructor = constructor;
    return *this;
}

ClassBuilder& ClassBuilder::Finalizer(ManagedObjectFunction finalizer)
{
    m_Definition.finalizer = finalizer;
    return *this;
}

ClassBuilder& ClassBuilder::Primitive(ManagedTypeKind kind)
{
    m_Definition.primitiveKind = kind;
    return *this;
}

ClassBuilder& ClassBuilder::StaticConstructor(ManagedStaticFunction staticConstructor)
{
    m_Definition.staticConstructor = staticConstructor;
    return *this;
}

ClassBuilder& ClassBuilder::GenericMethodDefinition()
{
    // Applies to the method added last, so it must directly follow it; a field added in between
    // makes it refuse. The method kind is set after methodCount is raised, so the index is at
    // least 0.
    if (m_Definition.lastMemberKind != kMemberMethod)
        Refuse("GenericMethodDefinition follows no method");
    else
        m_Definition.methods[m_Definition.methodCount - 1].genericState = kMethodGenericDefinition;
    return *this;
}

ClassBuilder& ClassBuilder::GenericMethodInstance()
{
    if (m_Definition.lastMemberKind != kMemberMethod)
        Refuse("GenericMethodInstance follows no method");
    else
        m_Definition.methods[m_Definition.methodCount - 1].genericState = kMethodGenericInstance;
    return *this;
}

// Marks the definition and lets the registration function run on. CreateRecord sees the mark later
// and fails the whole assembly without logging a second time.
void ClassBuilder::Refuse(const char* reason)
{
    LogFormat(kLogModeError, 0, "Managed class %s.%s cannot be registered: %s.", m_Definition.nameSpace,
              m_Definition.name != nullptr ? m_Definition.name : "(unnamed)", reason);
    m_Definition.failed = true;
}

// The returned reference points into the methods array and is good until the next AddMethod call,
// which may move the array.
MethodDefinition& ClassBuilder::AddMethod(const char* name, const TypeRef* returnType, const TypeRef* const* parameterTypes,
                                          uint16_t parameterCount, uint32_t attributes, int32_t slot, ManagedInvoker invoker,
                                          const void* function, size_t functionSize, const void* entryPoint)
{
    m_Definition.methods = GrowArray(m_Definition.methods, m_Definition.methodCount, &m_Definition.methodCapacity);
    MethodDefinition& method = m_Definition.methods[m_Definition.methodCount++];
    memset(&method, 0, sizeof(method));
    method.name = name;
    method.returnType = returnType;
    method.parameterTypes = parameterTypes;
    method.parameterCount = parameterCount;
    method.attributes = attributes;
    method.slot = slot;
    method.invoker = invoker;
    // Copied as bytes because a pointer to a member function cannot be converted to void* and its
    // size depends on the compiler and class.
    if (function != nullptr && functionSize <= sizeof(method.function))
        memcpy(method.function, function, functionSize);
    method.entryPoint = entryPoint;
    m_Definition.lastMemberKind = kMemberMethod;
    // The checks come after the method is appended, so there is a valid entry to return even for a
    // refused one. Ten parameters pass, eleven are refused.
    if (name == nullptr)
        Refuse("a method has no name");
    else if (parameterCount > 10)
        Refuse("a method has more than ten parameters");
    return method;
}

ClassBuilder& ClassBuilder::SetVTable(const void* table, uint32_t size)
{
    if (m_Definition.vtable != nullptr && m_Definition.vtable != table)
    {
        // A second table (an extension's) fills the entries it sets over the
        // first; the merged copy lives as long as the definition.
        const uint32_t merged = size > m_Definition.vtableSize ? size : m_Definition.vtableSize;
        const void** entries = static_cast<const void**>(RuntimeAllocate(merged));
        memcpy(entries, m_Definition.vtable, m_Definition.vtableSize);
        const void* const* overlay = static_cast<const void* const*>(table);
        // Sizes are in bytes. With 8-byte pointers, a first table of 24 and a second of 40 give a
        // copy of 40: slots 0 to 2 keep the first table's entries wherever the second has null,
        // and slots 3 and 4 come from the second. A third table is laid over this copy in turn.
        for (uint32_t slot = 0; slot < size / sizeof(void*); ++slot)
        {
            if (overlay[slot] != nullptr)
                entries[slot] = overlay[slot];
        }
        table = entries;
        size = merged;
    }
    m_Definition.vtable = table;
    m_Definition.vtableSize = size;
    return *this;
}

ClassBuilder& ClassBuilder::SetNesting(ManagedClass* const* slot)
{
    m_Definition.nestingSlot = slot;
    return *this;
}

ClassBuilder& ClassBuilder::SetGeneric(bool isDefinition, ManagedClass* const* definitionSlot, const TypeRef* const* arguments, uint32_t count)
{
    m_Definition.isGenericDefinition = isDefinition;
    m_Definition.genericDefinitionSlot = definitionSlot;
    m_Definition.genericArguments = arguments;
    m_Definition.genericArgumentCount = count;
    return *this;
}

ClassBuilder& ClassBuilder::AddAttribute(bool toClass, ManagedClass* const* classSlot, const AttributeArgument* arguments, uint32_t count)
{
    AttributeDefinition** list = nullptr;
    // A member attribute goes to whichever field or method was added last, so it has to be
    // declared right after that member.
    if (toClass)
        list = &m_Definition.customAttributes;
    else if (m_Definition.lastMemberKind == kMemberField)
        list = &m_Definition.fields[m_Definition.fieldCount - 1].customAttributes;
    else if (m_Definition.lastMemberKind == kMemberMethod)
        list = &m_Definition.methods[m_Definition.methodCount - 1].customAttributes;
    if (list == nullptr)
    {
        Refuse("an attribute follows no field or method (class attributes go through ClassAttribute)");
        return *this;
    }
    AttributeDefinition* attribute = static_cast<AttributeDefinition*>(RuntimeAllocate(sizeof(AttributeDefinition)));
    attribute->classSlot = classSlot;
    attribute->argumentCount = static_cast<uint8_t>(count);
    for (uint32_t i = 0; i < count && i < kMaxAttributeArguments; ++i)
        attribute->arguments[i] = arguments[i];
    // Appends at the tail to keep declaration order. The walk depends on next being null in a
    // fresh attribute, which is never set here.
    while (*list != nullptr)
        list = &(*list)->next;
    *list = attribute;
    return *this;
}

ClassBuilder& ClassBuilder::SetBase(ManagedClass* const* slot)
{
    // Stores the address of the base's class pointer, which may still be null at this time;
    // ResolveParent reads it once all records exist.
    m_Definition.baseSlot = slot;
    m_Definition.hasBase = true;
    return *this;
}

ClassBuilder& ClassBuilder::AddInterface(ManagedClass* const* slot, const void* table)
{
    // Both arrays share one capacity field, so the old value is saved before the first call
    // changes it. At count 0 and capacity 0 the first call raises the field to 4; given that 4,
    // the second call would return the null tables array unchanged, whereas the saved 0 makes it
    // allocate.
    uint32_t tableCapacity = m_Definition.interfaceCapacity;
    m_Definition.interfaceSlots = GrowArray(m_Definition.interfaceSlots, m_Definition.interfaceCount, &m_Definition.interfaceCapacity);
    m_Definition.interfaceTables = GrowArray(m_Definition.interfaceTables, m_Definition.interfaceCount, &tableCapacity);
    m_Definition.interfaceTables[m_Definition.interfaceCount] = table;
    m_Definition.interfaceSlots[m_Definition.interfaceCount++] = slot;
    return *this;
}

ClassBuilder& ClassBuilder::AddField(const char* name, const TypeRef* type, uint32_t offset, uint32_t attributes, int64_t constant)
{
    m_Definition.fields = GrowArray(m_Definition.fields, m_Definition.fieldCount, &m_Definition.fieldCapacity);
    // The offset is stored as given; for value types and enums ResolveLayout adds the object
    // header. The nullptr starts an empty attribute list.
    m_Definition.fields[m_Definition.fieldCount++] = FieldDefinition{name, type, offset, attributes, nullptr, constant};
    m_Definition.lastMemberKind = kMemberField;
    return *this;
}

ClassBuilder& ClassBuilder::SetStaticSize(uint32_t size)
{
    m_Definition.staticSize = size;
    return *this;
}

ClassDefinition* AssemblyBuilder::NewDefinition(ManagedClass** slot, uint32_t cppSize, uint8_t shape, ManagedClass* const* underlyingSlot)
{
    // Definitions can be made only while ImageLoad runs a registration function; otherwise the
    // builder is marked as failed and the caller gets null.
    if (s_PendingDefinitions == nullptr)
    {
        m_Failed = true;
        return nullptr;
    }
    // Fields not set below, such as the member arrays with their counts and capacities, are
    // expected to be zero from the allocation; GrowArray and the attribute lists build on that.
    ClassDefinition* definition = static_cast<ClassDefinition*>(RuntimeAllocate(sizeof(ClassDefinition)));
    definition->slot = slot;
    definition->image = m_Image;
    definition->nameSpace = "";
    definition->cppSize = cppSize;
    definition->shape = shape;
    definition->underlyingSlot = underlyingSlot;
    definition->primitiveKind = kManagedTypeEnd;
    s_PendingDefinitions->push_back(definition);
    return definition;
}

ClassDefinition* AssemblyBuilder::FindDefinition(ManagedClass** slot)
{
    if (s_PendingDefinitions != nullptr)
    {
        for (ClassDefinition* definition : *s_PendingDefinitions)
        {
            // The image must match too, so a class defined for another assembly cannot be extended
            // from here.
            if (definition->slot == slot && definition->image == m_Image)
                return definition;
        }
    }
    // A builder needs a definition: this one refuses the load.
    static ClassDefinition refused;
    if (s_PendingDefinitions != nullptr)
    {
        ClassDefinition* definition = static_cast<ClassDefinition*>(RuntimeAllocate(sizeof(ClassDefinition)));
        definition->slot = slot;
        definition->image = m_Image;
        definition->nameSpace = "";
        definition->name = "(extension)";
        definition->primitiveKind = kManagedTypeEnd;
        // The placeholder joins the list, so CreateRecord meets its failed mark and the load is
        // refused, while the extension can go on calling the builder.
        definition->failed = true;
        s_PendingDefinitions->push_back(definition);
        LogFormat(kLogModeError, 0, "An extension of '%s' extends a class the assembly does not register.", m_Image->fileName);
        return definition;
    }
    m_Failed = true;
    // Reset on each call, so nothing that an earlier caller built onto the shared object is
    // carried over.
    refused = ClassDefinition{};
    refused.failed = true;
    return &refused;
}

bool AddCoreLibraryExtension(AssemblyRegistrationFunction registerClasses)
{
    if (registerClasses == nullptr)
        return false;
    MutexLock lock(RegistryMutex());
    for (AssemblyRegistrationFunction extension : CoreLibraryExtensions())
    {
        // Installing the same function twice succeeds without a second entry. This is tested
        // before the start check, so repeating a call also returns true once the runtime is up.
        if (extension == registerClasses)
            return true;
    }
    // Once the root object class has a record, the core library's registration function has
    // already run and would not call a new extension.
    if (ClassOf<ManagedObject>() != nullptr)
    {
        LogFormat(kLogModeError, 0, "An extension of the core library must be installed before the managed runtime starts.");
        return false;
    }
    CoreLibraryExtensions().push_back(registerClasses);
    return true;
}

void RegisterAssembly(const char* fileName, AssemblyRegistrationFunction registerClasses)
{
    if (fileName == nullptr || registerClasses == nullptr)
        return;
    MutexLock lock(RegistryMutex());
    for (AssemblyProvider& provider : Providers())
    {
        if (provider.fileName == fileName)
        {
            // A later registration under the same file name replaces the function. An image that
            // is already loaded keeps its classes, because ImageLoad returns it without consulting
            // the provider.
            provider.registerClasses = registerClasses;
            return;
        }
    }
    Providers().push_back(AssemblyProvider{fileName, registerClasses});
}

ManagedImage* ImageLoad(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (ManagedImage* loaded = ImageFind(name))
        return loaded;
    // Static data of the classes is allocated from the managed heap, so the heap has to be up
    // before anything is registered.
    if (!HeapIsInitialized())
    {
        LogFormat(kLogModeError, 0, "The managed assembly '%s' cannot be loaded before the managed runtime starts.", name);
        return nullptr;
    }

    MutexLock lock(RegistryMutex());
    const AssemblyProvider* provider = FindProviderLocked(name);
    if (provider == nullptr)
        return nullptr;
    // Looks again under the lock, this time by the provider's full file name, so "mscorlib" also
    // finds an image loaded as "mscorlib.dll".
    if (ManagedImage* image = ImageFind(provider->fileName.c_str()))
        return image; // loaded by another thread meanwhile

    ManagedImage* image = ImageCreateLocked(provider->fileName.c_str());
    std::vector<ClassDefinition*> definitions;
    // The previous list is put back right after registration, so outside any run the pointer is
    // null and the builders refuse new definitions.
    std::vector<ClassDefinition*>* outer = s_PendingDefinitions;
    s_PendingDefinitions = &definitions;
    AssemblyBuilder assembly(image);
    provider->registerClasses(assembly);
    s_PendingDefinitions = outer;

    ImageBuild build(image, definitions);
    // If registration itself failed, Run is skipped and no records exist. Otherwise Run has
    // already rolled its records back, so the definitions they pointed to can be freed now.
    if (assembly.Failed() || !build.Run())
    {
        LogFormat(kLogModeError, 0, "The managed assembly '%s' could not be loaded.", image->fileName);
        for (ClassDefinition* definition : definitions)
        {
            RuntimeFree(definition->fields);
            RuntimeFree(definition->methods);
            RuntimeFree(definition->interfaceSlots);
            RuntimeFree(definition->interfaceTables);
            RuntimeFree(definition);
        }
        // Comes last because the log line above still reads the image's file name.
        ImageDestroyLocked(image);
        return nullptr;
    }
    // The definitions are kept on success, since the class records go on pointing to them and to
    // their interface tables.
    return image;
}

ManagedImage* CoreLibraryImage()
{
    // Found through the root class, so the result is null until that class has a record, and null
    // again if loading the core library was rolled back.
    ManagedClass* root = ClassOf<ManagedObject>();
    return root != nullptr ? root->image : nullptr;
}
}
