// NamedObject: the abstract base (class ID 130) of every asset that has a
// name. Its one serialized field, m_Name, is an interned string, so common
// names cost nothing and copies of a name share one block.
//
// The engine places it under EditorExtension (class 18), which has no fields
// or behaviour of its own in the player; the C++ base is Object directly and
// the registration names the real base.
#pragma once

#include "Runtime/Core/BaseClasses/InternedString.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializeMacros.h"

class NamedObject : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(NamedObject, Object, CLASS_NamedObject)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // Nothing happens when the text equals the current name; otherwise the
    // name is interned under this object's own memory label.
    void SetName(const char* name) override;

    const InternedString& GetNameString() const { return m_Name; }

    // Abstract: registered with base EditorExtension and no factory.
    static void RegisterClass();

protected:
    InternedString m_Name;
};
