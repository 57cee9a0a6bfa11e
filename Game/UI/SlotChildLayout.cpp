/*
 * Spreads tokens over slot transforms by a running count and hands them back from either end of an
 * arrival-ordered list. pieceCount picks the slot for the next token and also mirrors the length
 * of pieces, so adding, taking and clearing change both together. Start fills slotPositions, which
 * only GetSlotPosition reads; placing tokens doesn't depend on it.
 */
#include "Game/UI/SlotChildLayout.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedTransform.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector3;

void SlotChildLayout::Construct(ManagedObject* self)
{
    SlotChildLayout* layout = static_cast<SlotChildLayout*>(self);
    // The lists exist from construction, so slots can be filled before Start reads them.
    layout->slots = mr::New<List<ManagedObject*>>();
    layout->slotPositions = mr::New<List<Vector3>>();
    layout->pieces = mr::New<List<ManagedObject*>>();
}

void SlotChildLayout::Start()
{
    if (slots == nullptr)
        return;
    if (slotPositions == nullptr)
        slotPositions = mr::New<List<Vector3>>();
    const int32_t count = slots->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        auto* slot = mr::As<QuarnEngine::Transform>(slots->get_Item(i));
        // A slot that isn't alive still gets an entry, so later indexes stay aligned: with slot 1
        // destroyed, slot 2 is still recorded at index 2.
        slotPositions->Add(tweensupport::IsAlive(slot) ? slot->get_localPosition() : Vector3(0.0f, 0.0f, 0.0f));
    }
}

void SlotChildLayout::AddPiece(SpriteStateSwitcher* piece)
{
    if (!tweensupport::IsAlive(piece))
        return;
    const int32_t slotCount = slots != nullptr ? slots->get_Count() : 0;
    // No slot to take the token: the index is out of range whatever it is.
    if (slotCount <= 0)
        mr::RaiseIndexOutOfRange();
    // The slot follows the count, not which slot is free: with three slots, five held tokens give
    // 5 % 3 = 2, but after one is taken 4 % 3 = 1.
    int32_t index = pieceCount % slotCount;
    // The remainder keeps the sign of a negative count: -1 % 3 is -1, which becomes slot 2.
    if (index < 0)
        index += slotCount;
    auto* slot = mr::As<QuarnEngine::Transform>(slots->get_Item(index));
    piece->get_transform()->SetParentProperty(slot);
    if (pieces == nullptr)
        pieces = mr::New<List<ManagedObject*>>();
    pieces->Add(piece);
    pieceCount += 1;
}

void SlotChildLayout::AddPieceCentered(SpriteStateSwitcher* piece)
{
    if (!tweensupport::IsAlive(piece))
        return;
    AddPiece(piece);
    // Must follow AddPiece, since zero means the slot's origin only once the slot is the parent.
    piece->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
}

SpriteStateSwitcher* SlotChildLayout::TakeLast()
{
    // The index below comes from pieceCount, so a shorter list returns null and leaves both
    // unchanged.
    if (pieceCount <= 0 || pieces == nullptr || pieces->get_Count() < pieceCount)
        return nullptr;
    ManagedObject* piece = pieces->get_Item(pieceCount - 1);
    pieces->RemoveAt(pieceCount - 1);
    pieceCount -= 1;
    return static_cast<SpriteStateSwitcher*>(piece);
}

SpriteStateSwitcher* SlotChildLayout::TakeFirst()
{
    if (pieceCount <= 0 || pieces == nullptr || pieces->get_Count() <= 0)
        return nullptr;
    ManagedObject* piece = pieces->get_Item(0);
    // The remaining tokens move down one index, but each stays under its slot.
    pieces->RemoveAt(0);
    pieceCount -= 1;
    return static_cast<SpriteStateSwitcher*>(piece);
}

void SlotChildLayout::Clear()
{
    // The next token starts again at slot 0.
    pieceCount = 0;
    if (pieces != nullptr)
        pieces->Clear();
}

Vector3 SlotChildLayout::GetSlotPosition(int32_t index)
{
    if (index < 0 || slotPositions == nullptr || index >= slotPositions->get_Count())
        return Vector3(0.0f, 0.0f, 0.0f);
    return slotPositions->get_Item(index);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SlotChildLayout)
{
    using namespace gamecore;
    typedef SlotChildLayout L;
    builder.Name("", "SlotChildLayout").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&L::Construct);
    // Only slots is registered with the public attribute.
    builder.Field("slots", &L::slots, kFieldAttrPublic).Field("slotPositions", &L::slotPositions);
    builder.Field("pieceCount", &L::pieceCount).Field("pieces", &L::pieces);
    builder.Method("Start", &L::Start, kGamePrivate);
    builder.Method("AddPiece", &L::AddPiece, kGamePublic).Method("AddPieceCentered", &L::AddPieceCentered, kGamePublic);
    builder.Method("TakeLast", &L::TakeLast, kGamePublic).Method("TakeFirst", &L::TakeFirst, kGamePublic);
    builder.Method("Clear", &L::Clear, kGamePublic).Method("GetSlotPosition", &L::GetSlotPosition, kGamePublic);
}

void AddSlotChildLayoutClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SlotChildLayout>();
}
