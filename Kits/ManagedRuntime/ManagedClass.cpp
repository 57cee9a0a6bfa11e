/*
 * Keeps the registry of images and their classes, answers questions about class records and makes
 * array classes on demand. One mutex guards the image list, each image's class tables and the
 * links from an element class to its array classes; functions ending in Locked take no lock and
 * expect the caller to hold it. Type tests find bases through the supertypes table and interfaces
 * by walking the parents. An array class must be complete before it is linked in, because readers
 * may reach one of rank 1 without the lock.
 */
#include "Kits/ManagedRuntime/ManagedClass.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"

// The vector holds every class added, in order; the map holds only those that may be found by
// name. Neither owns the records: destroying this frees no class.
struct ManagedImagePrivate
{
    std::vector<ManagedClass*> classes;
    // Key: namespace, a separator no name contains, name.
    std::unordered_map<std::string, ManagedClass*> byName;
};

namespace
{
// Allocated once and not destroyed, so the list stays usable while other static objects are torn
// down at exit.
std::vector<ManagedImage*>& Images()
{
    static std::vector<ManagedImage*>* images = new std::vector<ManagedImage*>();
    return *images;
}

std::string ClassKey(const char* nameSpace, const char* name)
{
    std::string key(nameSpace != nullptr ? nameSpace : "");
    // Without the separator, namespace Ab with name c and namespace A with name bc would share the
    // key Abc.
    key.push_back('\x01');
    key.append(name != nullptr ? name : "");
    return key;
}

bool NameMatches(const char* imageName, std::string_view wanted)
{
    return std::string_view(imageName) == wanted;
}
}

namespace mr
{
Mutex& RegistryMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

void* RuntimeAllocate(size_t size)
{
    void* block = MallocLabeled(size == 0 ? 1 : size, 16, kMemMono);
    if (block != nullptr)
        memset(block, 0, size);
    return block;
}

void RuntimeFree(void* block)
{
    if (block != nullptr)
        FreeLabeled(block, kMemMono);
}

char* RuntimeStringCopy(const char* text)
{
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(RuntimeAllocate(length + 1));
    if (copy != nullptr)
        memcpy(copy, text, length + 1);
    return copy;
}

ManagedClass* ClassRecordNew()
{
    return static_cast<ManagedClass*>(HeapAllocateUncollectable(sizeof(ManagedClass)));
}

void ClassRecordFree(ManagedClass* klass)
{
    HeapFreeUncollectable(klass);
}

ManagedImage* ImageCreateLocked(const char* fileName)
{
    ManagedImage* image = static_cast<ManagedImage*>(RuntimeAllocate(sizeof(ManagedImage)));
    image->fileName = RuntimeStringCopy(fileName);
    image->impl = new ManagedImagePrivate();
    Images().push_back(image);
    return image;
}

void ImageAddClassLocked(ManagedImage* image, ManagedClass* klass, bool findableByName)
{
    image->impl->classes.push_back(klass);
    // emplace keeps the first entry on a duplicate key: a second class of the same name is still
    // reached by index, but the name goes on giving the first.
    if (findableByName)
        image->impl->byName.emplace(ClassKey(klass->nameSpace, klass->name), klass);
}

// Undoes additions from firstIndex on: with 5 classes and firstIndex 3, those at 3 and 4 go.
// firstIndex must lie between 0 and the class count. The names are read to build the keys, so the
// records must still be alive, and they are not freed here.
void ImageRemoveClassesFromLocked(ManagedImage* image, int firstIndex)
{
    std::vector<ManagedClass*>& classes = image->impl->classes;
    for (size_t i = firstIndex; i < classes.size(); ++i)
    {
        auto found = image->impl->byName.find(ClassKey(classes[i]->nameSpace, classes[i]->name));
        // The key may belong to an earlier class of the same name, whose entry has to stay.
        if (found != image->impl->byName.end() && found->second == classes[i])
            image->impl->byName.erase(found);
    }
    classes.resize(firstIndex);
}

void ImageDestroyLocked(ManagedImage* image)
{
    std::vector<ManagedImage*>& images = Images();
    for (size_t i = 0; i < images.size(); ++i)
    {
        if (images[i] == image)
        {
            images.erase(images.begin() + i);
            break;
        }
    }
    delete image->impl;
    RuntimeFree(image->fileName);
    RuntimeFree(image);
}

ManagedImage* ImageFind(const char* name)
{
    if (name == nullptr)
        return nullptr;
    MutexLock lock(RegistryMutex());
    const std::string_view wanted(name);
    for (ManagedImage* image : Images())
    {
        if (NameMatches(image->fileName, wanted))
            return image;
    }
    // The exact name has been tried on every image by now, and .dll is tried on all of them before
    // .exe: for Foo, an image Foo.exe is the answer only if neither Foo nor Foo.dll is there.
    for (const char* ending : {".dll", ".exe"})
    {
        const std::string withEnding = std::string(wanted) + ending;
        for (ManagedImage* image : Images())
        {
            if (NameMatches(image->fileName, withEnding))
                return image;
        }
    }
    return nullptr;
}

ManagedImage* ImageAt(int index)
{
    MutexLock lock(RegistryMutex());
    std::vector<ManagedImage*>& images = Images();
    return index >= 0 && index < static_cast<int>(images.size()) ? images[index] : nullptr;
}

const char* ImageGetName(const ManagedImage* image)
{
    return image->fileName;
}

int ImageGetClassCount(const ManagedImage* image)
{
    MutexLock lock(RegistryMutex());
    return static_cast<int>(image->impl->classes.size());
}

ManagedClass* ImageGetClass(const ManagedImage* image, int index)
{
    MutexLock lock(RegistryMutex());
    if (index < 0 || index >= static_cast<int>(image->impl->classes.size()))
        return nullptr;
    return image->impl->classes[index];
}

ManagedClass* ImageFindClass(const ManagedImage* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    // Handled before the lock is taken, so the inner call for the outer name locks and unlocks on
    // its own and the mutex is not taken twice.
    const char* slash = strchr(name, '/');
    if (slash != nullptr)
    {
        // "Outer/Inner": the outer class by name, then each nested class in turn.
        ManagedClass* klass = ImageFindClass(image, nameSpace, std::string(name, slash).c_str());
        // For A/B/C the call above finds A; the first pass looks for B among its nested classes,
        // the second for C, and then slash is null. A missing step sets klass to null, which ends
        // the loop and is the result.
        while (klass != nullptr && slash != nullptr)
        {
            const char* component = slash + 1;
            slash = strchr(component, '/');
            const std::string wanted = slash != nullptr ? std::string(component, slash) : std::string(component);
            ManagedClass* nested = nullptr;
            for (int i = 0; ClassGetNestedClass(klass, i) != nullptr; ++i)
            {
                if (wanted == ClassGetNestedClass(klass, i)->name)
                {
                    nested = ClassGetNestedClass(klass, i);
                    break;
                }
            }
            klass = nested;
        }
        return klass;
    }
    MutexLock lock(RegistryMutex());
    auto found = image->impl->byName.find(ClassKey(nameSpace, name));
    return found != image->impl->byName.end() ? found->second : nullptr;
}

ManagedClass* CoreObjectClass()
{
    return ClassOf<ManagedObject>();
}

ManagedClass* CoreStringClass()
{
    return ClassOf<ManagedString>();
}

bool ClassIsValueType(const ManagedClass* klass)
{
    return (klass->flags & kClassValueType) != 0;
}

bool ClassIsEnum(const ManagedClass* klass)
{
    return (klass->flags & kClassEnum) != 0;
}

bool ClassIsInterface(const ManagedClass* klass)
{
    return (klass->typeAttributes & kTypeAttrInterface) != 0 || (klass->flags & kClassGenericParameter) != 0;
}

bool ClassIsGenericDefinition(const ManagedClass* klass)
{
    return (klass->flags & kClassGenericDefinition) != 0;
}

bool ClassIsGenericInstance(const ManagedClass* klass)
{
    return (klass->flags & kClassGenericInstance) != 0;
}

bool ClassIsAbstract(const ManagedClass* klass)
{
    return (klass->typeAttributes & kTypeAttrAbstract) != 0;
}

bool ClassIsArray(const ManagedClass* klass)
{
    return (klass->flags & kClassArray) != 0;
}

// Constant time: a class at depth d can only stand at index d of a derived class's table. With
// klass at depth 3 and other at depth 1, supertypes[1] decides. The depth test must come first, as
// the table has just depth + 1 entries.
bool ClassDerivesFrom(const ManagedClass* klass, const ManagedClass* other)
{
    if (klass == nullptr || other == nullptr)
        return false;
    return other->depth <= klass->depth && klass->supertypes[other->depth] == other;
}

namespace
{
bool ImplementsInterface(const ManagedClass* klass, const ManagedClass* interfaceClass)
{
    // Looks at the lists of the class and of every base, and follows each listed interface into
    // its own list, so an interface reached only through another one counts.
    for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
    {
        for (uint32_t i = 0; i < c->interfaceCount; ++i)
        {
            const ManagedClass* implemented = c->interfaces[i];
            if (implemented == interfaceClass || ImplementsInterface(implemented, interfaceClass))
                return true;
        }
    }
    return false;
}
}

bool ClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other)
{
    if (klass == nullptr || other == nullptr)
        return false;
    if (ClassDerivesFrom(klass, other))
        return true;
    if (other == CoreObjectClass())
        return true;
    if (ClassIsInterface(other))
        return ImplementsInterface(klass, other);
    return false;
}

bool ClassIsAssignableFrom(const ManagedClass* target, const ManagedClass* source)
{
    if (target == nullptr || source == nullptr)
        return false;
    if (ClassIsSubclassOf(source, target))
        return true;
    // Arrays vary with their elements when both hold references: string[] goes where object[] is
    // expected, and string[][] where object[][] is, by recursion. Value elements must match
    // exactly, since they are stored inline: int[] is neither object[] nor uint[].
    if (ClassIsArray(target) && ClassIsArray(source) && target->rank == source->rank)
    {
        const ManagedClass* targetElement = target->elementClass;
        const ManagedClass* sourceElement = source->elementClass;
        if (ClassIsValueType(targetElement) || ClassIsValueType(sourceElement))
            return targetElement == sourceElement;
        return ClassIsAssignableFrom(targetElement, sourceElement);
    }
    return false;
}

int32_t ClassElementSize(const ManagedClass* klass)
{
    switch (klass->byvalType.kind)
    {
        case kManagedTypeVoid:
            return 0;
        case kManagedTypeBoolean:
        case kManagedTypeI1:
        case kManagedTypeU1:
            return 1;
        case kManagedTypeChar:
        case kManagedTypeI2:
        case kManagedTypeU2:
            return 2;
        case kManagedTypeI4:
        case kManagedTypeU4:
        case kManagedTypeR4:
            return 4;
        case kManagedTypeI8:
        case kManagedTypeU8:
        case kManagedTypeR8:
        case kManagedTypeString:
        case kManagedTypeClass:
        case kManagedTypeObject:
        case kManagedTypeSZArray:
        case kManagedTypeArray:
        case kManagedTypePtr:
        case kManagedTypeI:
        case kManagedTypeU:
            return 8;
        case kManagedTypeValueType:
            // An enum is stored as its underlying type. One whose elementClass is still itself
            // would recurse without end, so it takes the size below.
            if (ClassIsEnum(klass) && klass->elementClass != klass)
                return ClassElementSize(klass->elementClass);
            return static_cast<int32_t>(klass->instanceSize) - kManagedObjectHeaderSize;
        case kManagedTypeGenericInst:
            return ClassIsValueType(klass) ? static_cast<int32_t>(klass->instanceSize) - kManagedObjectHeaderSize : 8;
        default:
            return -1; // by-reference, typed reference, function pointer
    }
}

ManagedClass* ArrayClassOf(ManagedClass* elementClass, int rank)
{
    if (elementClass == nullptr || rank < 1 || rank > 32)
        return nullptr;
    if (rank == 1)
    {
        // Fast path without the lock. The acquire pairs with the release store at the end, so a
        // class seen here has all its fields filled.
        ManagedClass* cached = __atomic_load_n(&elementClass->arrayClass, __ATOMIC_ACQUIRE);
        if (cached != nullptr)
            return cached;
    }

    MutexLock lock(RegistryMutex());
    // Looked at again under the lock: another thread may have made the class since the first test,
    // and a second record would break comparison of classes by address.
    if (rank == 1 && elementClass->arrayClass != nullptr)
        return elementClass->arrayClass;
    for (ManagedClass* c = elementClass->nextRankArrayClass; c != nullptr; c = c->nextRankArrayClass)
    {
        if (c->rank == rank)
            return c;
    }

    // Arrays of a generic parameter (the T[] of an open definition) exist
    // as types only: nothing of that class is ever made.
    const bool ofParameter = (elementClass->flags & kClassGenericParameter) != 0;
    const int32_t elementSize = ofParameter ? 0 : ClassElementSize(elementClass);
    ManagedClass* arrayBase = ClassOf<ManagedArray>();
    // Refuses void (0) and kinds without a storage size (-1), while a generic parameter passes
    // with size 0.
    if ((elementSize <= 0 && !ofParameter) || arrayBase == nullptr)
        return nullptr;

    std::string name(elementClass->name);
    name.push_back('[');
    name.append(static_cast<size_t>(rank - 1), ',');
    name.push_back(']');

    ManagedClass* klass = ClassRecordNew();
    if (klass == nullptr)
        return nullptr;
    klass->name = RuntimeStringCopy(name.c_str());
    klass->nameSpace = elementClass->nameSpace;
    klass->image = elementClass->image;
    klass->parent = arrayBase;
    // Arrays answer the object table's methods as System.Array does.
    klass->vtable = arrayBase->vtable;
    klass->vtableSize = arrayBase->vtableSize;
    klass->elementClass = elementClass;
    klass->rank = static_cast<uint8_t>(rank);
    klass->typeAttributes = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
    klass->flags = kClassArray;
    // Concerns the elements themselves: an array of references has to be scanned even if the
    // objects they lead to hold none.
    if (ClassIsValueType(elementClass) && (elementClass->flags & kClassPointerFree) != 0)
        klass->flags |= kClassPointerFree;
    klass->instanceSize = sizeof(ManagedArray);
    klass->arrayElementSize = elementSize;
    klass->depth = static_cast<uint16_t>(arrayBase->depth + 1);
    // One entry for each depth from 0. With the array base at depth 1, the new class is at depth
    // 2: two entries are copied and the third is the class itself.
    klass->supertypes = static_cast<ManagedClass**>(RuntimeAllocate(sizeof(ManagedClass*) * (klass->depth + 1)));
    memcpy(klass->supertypes, arrayBase->supertypes, sizeof(ManagedClass*) * klass->depth);
    klass->supertypes[klass->depth] = klass;
    klass->byvalType.klass = klass;
    klass->byvalType.kind = rank == 1 ? kManagedTypeSZArray : kManagedTypeArray;
    klass->byrefType = klass->byvalType;
    klass->byrefType.byRef = 1;
    klass->valueSize = 8;
    klass->initState = kClassInitDone;

    // Comes last: from this store on, other threads can read the record without the lock.
    if (rank == 1)
        __atomic_store_n(&elementClass->arrayClass, klass, __ATOMIC_RELEASE);
    else
    {
        klass->nextRankArrayClass = elementClass->nextRankArrayClass;
        elementClass->nextRankArrayClass = klass;
    }
    return klass;
}

size_t ClassGetFullName(const ManagedClass* klass, char* out, size_t capacity)
{
    std::string name(klass->name);
    const ManagedClass* outermost = klass;
    // Goes outwards, putting each outer name in front. The namespace is taken from the outermost
    // class, whatever the nested one has in its own record.
    for (const ManagedClass* outer = klass->nestingClass; outer != nullptr; outer = outer->nestingClass)
    {
        name = std::string(outer->name) + "/" + name;
        outermost = outer;
    }
    const bool hasNamespace = outermost->nameSpace != nullptr && outermost->nameSpace[0] != '\0';
    const int length = hasNamespace ? snprintf(out, capacity, "%s.%s", outermost->nameSpace, name.c_str())
                                    : snprintf(out, capacity, "%s", name.c_str());
    // The length is that of the whole name even if out was too small: a result of capacity or more
    // means the text was cut.
    return length < 0 ? 0 : static_cast<size_t>(length);
}
}
