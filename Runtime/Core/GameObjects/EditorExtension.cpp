/*
 * Passes construction straight on to Object and enters the class in the registry.
 */
#include "Runtime/Core/GameObjects/EditorExtension.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"

EditorExtension::EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

EditorExtension::~EditorExtension() {}

void EditorExtension::RegisterClass()
{
    RegisterObjectClass<EditorExtension>(false);
}
