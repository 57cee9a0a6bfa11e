// EditorExtension: the common base of GameObject, Component and the named
// assets. It adds no state to Object and stores nothing, so the transfer
// routines of the classes under it begin with their own fields; it exists so
// that those classes share one base in the class tree.
#pragma once

#include "Runtime/Core/BaseClasses/Object.h"

class EditorExtension : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(EditorExtension, Object, CLASS_EditorExtension)
public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode);
    ~EditorExtension() override;

    static void RegisterClass();
};
