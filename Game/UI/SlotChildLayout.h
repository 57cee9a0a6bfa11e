// SlotChildLayout: the holder that places loose tokens (SpriteStateSwitcher)
// on a fixed set of slot transforms. Each added token becomes the child of
// the next slot in turn (slot = pieceCount modulo the slot count, so with
// three slots the first four tokens go to slots 0, 1, 2, 0), keeping its
// world position; the holder remembers its tokens in arrival order so that
// they can be taken back from either end. Taking a token does not change
// its parent: the caller re-parents it.
//
//   Start              records each slot's local position, in slot order
//   AddPiece           a null or destroyed token is ignored; a holder
//                      without slots raises IndexOutOfRangeException and
//                      adds nothing
//   AddPieceCentered   AddPiece, then the token's local position is zero
//   TakeLast/TakeFirst the token at the end or the start (null when none)
//   Clear              forgets the tokens without moving them
//   GetSlotPosition    the recorded position of slot i; zero when i is
//                      below 0 or not below the number of recorded slots
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct SpriteStateSwitcher;

struct SlotChildLayout : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<ManagedObject*>* slots; // Transform
    System::Collections::Generic::List<QuarnEngine::Vector3>* slotPositions;
    int32_t pieceCount;
    System::Collections::Generic::List<ManagedObject*>* pieces; // SpriteStateSwitcher

    static void Construct(ManagedObject* self);
    void Start();
    void AddPiece(SpriteStateSwitcher* piece);
    void AddPieceCentered(SpriteStateSwitcher* piece);
    SpriteStateSwitcher* TakeLast();
    SpriteStateSwitcher* TakeFirst();
    void Clear();
    QuarnEngine::Vector3 GetSlotPosition(int32_t index);
};

QUARN_DECLARE_MANAGED_TYPE(SlotChildLayout);

void AddSlotChildLayoutClasses(mr::AssemblyBuilder& assembly);
