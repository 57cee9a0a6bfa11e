// Stand-ins around the token holders for their tests and benchmark: a
// sorted child layout as a script component of the tests' assembly, reached
// by the pieces through the game UI's table that PieceDoubles installs (with
// a switchable level scroller and a recorded hint bubble), the scene's
// readiness switchable, the world's own table, and a resource table holding the token prefab (a sprite renderer
// with a SpriteStateSwitcher) at the pieces' prefab path.
//
// Include after GameplayHarness.h; PieceDoublesDefinitions.h is included by
// exactly one file per program, which also adds the classes.
#pragma once

#include <string>
#include <vector>

#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"

class Object;
struct InteractivePiece;
struct SpriteStateSwitcher;
struct WorldTouchController;

namespace piecetest
{
// The layout beside a piece: slots, an anchor, the slots' homes recorded by
// RecordHomes, the placed tokens.
struct ChildLayoutDouble : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<ManagedObject*>* slots;   // Transform
    QuarnEngine::Transform* anchor;
    System::Collections::Generic::List<ManagedObject*>* homes;   // boxed Vector3
    int32_t count;
    System::Collections::Generic::List<ManagedObject*>* placed;  // SpriteStateSwitcher

    void RecordHomes();
};

class PieceDoubles
{
public:
    explicit PieceDoubles(gameplaytest::GameplayWorld& world);
    ~PieceDoubles();
    PieceDoubles(const PieceDoubles&) = delete;
    PieceDoubles& operator=(const PieceDoubles&) = delete;

    static bool& Scrolling();
    static bool& SceneReady();
    static int& HintHides();

    QuarnEngine::GameObject* TokenPrefab() const { return m_Prefab; }

    // A piece on its own object at the position (a sprite renderer, the
    // piece, its holder a child "<name>/holder"); with a layout of
    // `slotCount` slots at x = 1, 2, ... and its anchor at the origin when
    // slotCount > 0; the hero's gathering piece (a LinkedPiece) when
    // `linked`. Not started: run a frame.
    InteractivePiece* MakePiece(const char* name, QuarnEngine::Vector2 at, int32_t slotCount = 0,
                                QuarnEngine::GameObject* parent = nullptr, bool linked = false);
    // A token made from the prefab, of the kind, under the parent.
    SpriteStateSwitcher* MakeToken(int32_t kind, QuarnEngine::Transform* parent = nullptr);
    // A touchable holder: a box on the piece layer (tagged as a holder when
    // `tagged`) with a WorldTouchController and its piece as a child; its
    // fields are set before its first frame. Not started: run a frame.
    WorldTouchController* MakeHolder(const char* name, QuarnEngine::Vector2 at, int32_t tokenCount, int32_t kind,
                                     bool tagged = true);

private:
    gameplaytest::GameplayWorld& m_World;
    QuarnEngine::GameObject* m_Prefab = nullptr;
    Object* m_Catalogue = nullptr;
};
}  // namespace piecetest

QUARN_DECLARE_MANAGED_TYPE(piecetest::ChildLayoutDouble);
