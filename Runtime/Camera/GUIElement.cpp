/*
 * Turns an element's joining and leaving of its manager into queued registry changes that carry
 * its instance ID, not a pointer, so an element destroyed before the queue is applied leaves no
 * dangling pointer behind.
 */
#include "Runtime/Camera/GUIElement.h"

#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

GUIElement::GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

GUIElement::~GUIElement() = default;

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(GUIElement)

void GUIElement::AddToManager()
{
    GUIElementRegistry::QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    GUIElementRegistry::QueueRemove(GetInstanceID());
}

void GUIElement::RegisterClass()
{
    RegisterAbstractObjectClass<GUIElement>();
}
