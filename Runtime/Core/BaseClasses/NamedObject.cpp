/*
 * Gives objects a serialized name that changes only when its text does, and registers the class
 * for look-up.
 */
#include "Runtime/Core/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

NamedObject::~NamedObject() = default;

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    const char* current = m_Name.c_str();
    // Equal text keeps the current block, still shared with copies of the name; Assign would
    // allocate a new one for an uncommon text. A null current name skips the comparison and is
    // assigned.
    if (current != nullptr && std::strcmp(current, name) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // Object itself stores nothing in the player.
    transfer.Transfer(m_Name, CommonString::gLiteral_m_Name, kHideInEditorMask);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void NamedObject::RegisterClass()
{
    static ClassRecord s_Record;
    // The base's record is needed first, because it is passed on as the parent.
    const ClassRecord* base = ClassRegistry::EnsureClassRegistered(CLASS_EditorExtension);
    ClassRegistry::RegisterClassType(kClassID, &s_Record, base, GetClassStringStatic(),
                                     static_cast<int32_t>(sizeof(NamedObject)), nullptr, true, false);
}
