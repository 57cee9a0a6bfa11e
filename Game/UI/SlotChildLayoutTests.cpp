// The slot layout on real frames of the gameplay harness: tokens parented to
// the slots in turn by their count (world position kept, or at the slot's
// origin), taken back from either end, the recorded slot positions, a layout
// without slots, and a world piece laying its tokens out through the core's
// UI table.
#include <gtest/gtest.h>

#include <string>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/UI/SlotChildLayout.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Game/World/Pieces/Testing/PieceDoublesDefinitions.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;
using System::Collections::Generic::List;

namespace
{
class GameUI_SlotChildLayout : public gameuitest::GameUiWorldTest
{
protected:
    // A layout on its own object at the origin with slots at x = 1, 2, ...
    // (y 0.5), started by a frame.
    SlotChildLayout* MakeLayout(int32_t slotCount)
    {
        qe::GameObject* object = world->MakeObject("Layout", Vector2(0.0f, 0.0f));
        SlotChildLayout* layout = object->AddComponent<SlotChildLayout>();
        for (int32_t i = 0; i < slotCount; ++i)
        {
            const std::string name = "Slot" + std::to_string(i);
            qe::GameObject* slot = world->MakeObject(name.c_str(), Vector2(1.0f + static_cast<float>(i), 0.5f), object);
            layout->slots->Add(slot->get_transform());
        }
        world->Frames(1);
        return layout;
    }
    SpriteStateSwitcher* MakeToken(Vector2 at)
    {
        qe::GameObject* object = world->MakeObject("Token", at);
        object->AddComponent<qe::SpriteRenderer>();
        return object->AddComponent<SpriteStateSwitcher>();
    }
    qe::Transform* Slot(SlotChildLayout* layout, int32_t i) { return mr::As<qe::Transform>(layout->slots->get_Item(i)); }
};
}  // namespace

TEST_F(GameUI_SlotChildLayout, TokensGoToTheSlotsInTurnByTheirCountKeepingTheirWorldPosition)
{
    SlotChildLayout* layout = MakeLayout(3);
    struct Case
    {
        Vector2 at;
        int32_t slot;
    };
    const Case cases[] = {{Vector2(-1.0f, 2.0f), 0}, {Vector2(-2.0f, 3.0f), 1}, {Vector2(4.0f, -1.0f), 2}, {Vector2(0.5f, 0.25f), 0}};
    int32_t added = 0;
    for (const Case& c : cases)
    {
        SpriteStateSwitcher* token = MakeToken(c.at);
        layout->AddPiece(token);
        ++added;
        EXPECT_EQ(token->get_transform()->GetParent(), Slot(layout, c.slot)) << "token " << added;
        const Vector3 world = token->get_transform()->get_position();
        EXPECT_FLOAT_EQ(world.x, c.at.x) << "token " << added;
        EXPECT_FLOAT_EQ(world.y, c.at.y) << "token " << added;
        EXPECT_EQ(layout->pieceCount, added);
        EXPECT_EQ(layout->pieces->get_Count(), added);
    }

    // Centred: on the slot of the count (4 mod 3), at its origin.
    SpriteStateSwitcher* centred = MakeToken(Vector2(7.0f, 7.0f));
    layout->AddPieceCentered(centred);
    EXPECT_EQ(centred->get_transform()->GetParent(), Slot(layout, 1));
    EXPECT_FLOAT_EQ(centred->get_transform()->get_position().x, 2.0f);
    EXPECT_FLOAT_EQ(centred->get_transform()->get_position().y, 0.5f);

    // Null and destroyed tokens are ignored.
    layout->AddPiece(nullptr);
    SpriteStateSwitcher* gone = MakeToken(Vector2(0.0f, 0.0f));
    world->DestroyNow(gone->get_gameObject());
    layout->AddPiece(gone);
    layout->AddPieceCentered(gone);
    EXPECT_EQ(layout->pieceCount, 5);
}

TEST_F(GameUI_SlotChildLayout, TokensAreTakenBackFromEitherEndWithoutBeingMoved)
{
    SlotChildLayout* layout = MakeLayout(2);
    SpriteStateSwitcher* tokens[3] = {MakeToken(Vector2(0.0f, 0.0f)), MakeToken(Vector2(1.0f, 0.0f)), MakeToken(Vector2(2.0f, 0.0f))};
    for (SpriteStateSwitcher* token : tokens)
        layout->AddPiece(token);
    EXPECT_EQ(layout->TakeFirst(), tokens[0]);
    EXPECT_EQ(tokens[0]->get_transform()->GetParent(), Slot(layout, 0)) << "taking does not re-parent";
    EXPECT_EQ(layout->TakeLast(), tokens[2]);
    EXPECT_EQ(layout->pieceCount, 1);
    // The next token goes to the slot of the new count, which holds one.
    SpriteStateSwitcher* next = MakeToken(Vector2(3.0f, 0.0f));
    layout->AddPiece(next);
    EXPECT_EQ(next->get_transform()->GetParent(), Slot(layout, 1));

    layout->Clear();
    EXPECT_EQ(layout->pieceCount, 0);
    EXPECT_EQ(layout->TakeFirst(), nullptr);
    EXPECT_EQ(layout->TakeLast(), nullptr);
    EXPECT_EQ(next->get_transform()->GetParent(), Slot(layout, 1)) << "clearing moves nothing";

    // One token: taken, then nothing.
    layout->AddPiece(tokens[0]);
    EXPECT_EQ(layout->TakeFirst(), tokens[0]);
    EXPECT_EQ(layout->TakeFirst(), nullptr);
    EXPECT_EQ(layout->pieceCount, 0);
}

TEST_F(GameUI_SlotChildLayout, SlotPositionsAreRecordedAtStartAndZeroOutsideTheSlots)
{
    SlotChildLayout* layout = MakeLayout(2);
    // A slot moved after the start keeps its recorded position.
    Slot(layout, 0)->set_localPosition(Vector3(9.0f, 9.0f, 9.0f));
    struct Case
    {
        int32_t index;
        Vector3 expected;
    };
    for (const Case& c : {Case{0, Vector3(1.0f, 0.5f, 0.0f)}, Case{1, Vector3(2.0f, 0.5f, 0.0f)}, Case{2, Vector3(0.0f, 0.0f, 0.0f)},
                          Case{-1, Vector3(0.0f, 0.0f, 0.0f)}})
    {
        const Vector3 at = layout->GetSlotPosition(c.index);
        EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.index;
        EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.index;
        EXPECT_FLOAT_EQ(at.z, c.expected.z) << c.index;
    }
}

TEST_F(GameUI_SlotChildLayout, ALayoutWithoutSlotsRaisesTheIndexErrorAndAddsNothing)
{
    SlotChildLayout* layout = MakeLayout(0);
    SpriteStateSwitcher* token = MakeToken(Vector2(1.0f, 1.0f));
    qe::Transform* before = token->get_transform()->GetParent();
    for (bool centred : {false, true})
    {
        ManagedObject* raised = mrtest::RaisedBy([&] {
            if (centred)
                layout->AddPieceCentered(token);
            else
                layout->AddPiece(token);
        });
        EXPECT_EQ(mrtest::ClassNameOf(raised), "IndexOutOfRangeException") << centred;
        EXPECT_EQ(layout->pieceCount, 0) << centred;
        EXPECT_EQ(layout->pieces->get_Count(), 0) << centred;
        EXPECT_EQ(token->get_transform()->GetParent(), before) << centred;
        EXPECT_FLOAT_EQ(token->get_transform()->get_position().x, 1.0f) << centred;
    }
}

TEST_F(GameUI_SlotChildLayout, AWorldPieceLaysItsTokensOutThroughTheTable)
{
    piecetest::PieceDoubles doubles(*world);
    // The doubles put their own UI table in; the real one replaces it.
    SetGameUiServices(&GameUiTable());
    qe::GameObject* object = world->MakeObject("Piece", Vector2(0.0f, 2.0f));
    object->AddComponent<qe::SpriteRenderer>();
    qe::GameObject* holder = world->MakeObject("Piece/holder", Vector2(0.0f, 2.0f), object);
    SlotChildLayout* layout = object->AddComponent<SlotChildLayout>();
    for (int32_t i = 0; i < 2; ++i)
    {
        const std::string name = "Piece/slot" + std::to_string(i);
        layout->slots->Add(world->MakeObject(name.c_str(), Vector2(1.0f + static_cast<float>(i), 2.0f), object)->get_transform());
    }
    InteractivePiece* piece = object->AddComponent<InteractivePiece>();
    piece->holder = holder->get_transform();
    world->Frames(1);
    ASSERT_EQ(piece->layout, layout) << "the piece finds the layout through the table";

    // One token fills the top slot, the other three go to the slots in turn, at their origins.
    piece->SetupTokens(4, 0);
    EXPECT_EQ(piece->TopTokenCount(), 1);
    ASSERT_EQ(piece->TokenCount(), 3);
    EXPECT_EQ(layout->pieceCount, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        auto* token = mr::As<SpriteStateSwitcher>(piece->tokens->get_Item(i));
        ASSERT_NE(token, nullptr) << i;
        EXPECT_EQ(token->get_transform()->GetParent(), Slot(layout, i % 2)) << i;
        EXPECT_FLOAT_EQ(token->get_transform()->get_position().x, 1.0f + static_cast<float>(i % 2)) << i;
        EXPECT_EQ(layout->pieces->get_Item(i), token) << i;
    }
    // Giving the tokens away forgets the placed ones; the receiver lays them out in its own slots.
    InteractivePiece* receiver = doubles.MakePiece("Receiver", Vector2(-3.0f, 0.0f));
    SlotChildLayout* received = receiver->get_gameObject()->AddComponent<SlotChildLayout>();
    received->slots->Add(world->MakeObject("Receiver/slot", Vector2(-2.0f, 0.0f), receiver->get_gameObject())->get_transform());
    receiver->layout = received;
    receiver->hasTopSlot = Bool::From(false);
    world->Frames(1);
    piece->GiveTo(receiver);
    EXPECT_EQ(layout->pieceCount, 0);
    EXPECT_EQ(received->pieceCount, 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(mr::As<SpriteStateSwitcher>(received->pieces->get_Item(i))->get_transform()->GetParent(), Slot(received, 0)) << i;
}
