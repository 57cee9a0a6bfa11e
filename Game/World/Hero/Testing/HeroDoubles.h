// Stand-ins around the hero for its tests and benchmark: its two animation
// forms, its handover carrier and its piece's gathering operations, as
// script components of the tests' assembly and tables that HeroDoubles
// installs (HeroParts.h), with the world's own table (for the forms' turn
// report) and level feedback hooks that record the sounds.
//
// The skeleton form stand-in plays the skeleton-animation kit's real
// component on the rig child: walk (kept while it plays), idle and a turn
// of a chosen length from a skeleton written here, and tells the hero that
// its turn ended from the kit's Complete callback, through the world
// table's heroTurnComplete entry, as the real form does.
//
// MakeHero builds a hero as a level prefab holds it: a box on the hero
// layer with a 2D body, the optional forms, piece and carrier, Hero and
// HeroMotor, all woken together.
//
// Include after GameplayHarness.h; HeroDoublesDefinitions.h is included by
// exactly one file per program, which also adds the classes.
#pragma once

#include <string>
#include <vector>

#include "Game/World/Testing/GameplayHarness.h"

struct GameAction;
struct Hero;
struct HeroMotor;
struct InteractivePiece;
namespace SkeletonKit
{
struct AnimationState;
struct SkeletonAnimation;
}
namespace QuarnEngine
{
struct Rigidbody2D;
}
namespace piecetest
{
class PieceDoubles;
}

namespace herotest
{
// What the hero's parts were told, in order: "sprite <pose>", "rig <pose>",
// "sprite tint <r> <g> <b> <a>", "rig tint ...", "carrier take|reverse|
// confirm|cancel", "piece begin|end|reset|finish|refresh|clear pending",
// and the sounds: "sfx <name>" (once through the pool), "on <name>" (on the
// hero's object), "stop" (the hero's object's sounds).
std::vector<std::string>& PartLog();
// The log's entries that start with the prefix, in order.
std::vector<std::string> PartLogOf(const std::string& prefix);
// The text of a pose ("walk", "idle", "turn", "action start", ...).
const char* PoseText(int32_t pose);

struct SpriteFormDouble : QuarnEngine::MonoBehaviour
{
    int32_t plays;
};

struct SkeletonFormDouble : QuarnEngine::MonoBehaviour
{
    SkeletonKit::SkeletonAnimation* animation;
    Bool subscribed;

    void Play(int32_t pose);
    // The kit's Complete callback.
    void OnComplete(SkeletonKit::AnimationState* state, int32_t track, int32_t loops);
    // The animation now on track 0 ("" when none).
    std::string Current();
};

struct CarrierDouble : QuarnEngine::MonoBehaviour
{
    GameAction* onDone;
    QuarnEngine::Component* taken;

    // The carry animation's end, as the real carrier reports it.
    void FinishCarry();
};

struct HeroOptions
{
    QuarnEngine::Vector2 at{0.0f, 0.0f};
    bool facingRight = true;
    bool body = true;
    bool spriteForm = true;
    // The rig child with the kit's component and the skeleton form; its
    // turn animation lasts turnSeconds. rigActive false leaves the child
    // inactive (no skeleton form).
    bool rig = true;
    bool rigActive = true;
    float turnSeconds = 0.3f;
    // A piece below the hero (needs PieceDoubles) with a layout of this many
    // slots; none when 0 or negative.
    int32_t pieceSlots = 0;
    // That piece is the hero's gathering piece (a LinkedPiece).
    bool linkedPiece = false;
    bool carrier = false;
    bool mirror = false;
};

struct HeroParts
{
    Hero* hero = nullptr;
    HeroMotor* motor = nullptr;
    QuarnEngine::Rigidbody2D* body = nullptr;
    SpriteFormDouble* spriteForm = nullptr;
    SkeletonFormDouble* skeletonForm = nullptr;
    InteractivePiece* piece = nullptr;
    CarrierDouble* carrier = nullptr;
    QuarnEngine::Transform* mirror = nullptr;
};

// Installs the tables and hooks while it lives (the previous ones after);
// the level controller begun, its hero, pressed target and selected piece
// cleared; the saved hero record emptied.
class HeroDoubles
{
public:
    explicit HeroDoubles(gameplaytest::GameplayWorld& world, piecetest::PieceDoubles* pieces = nullptr);
    ~HeroDoubles();
    HeroDoubles(const HeroDoubles&) = delete;
    HeroDoubles& operator=(const HeroDoubles&) = delete;

    // The token the piece's stand-in answers as carried (null: nothing).
    static QuarnEngine::Component*& Carried();
    // The scene's readiness the hooks report.
    static bool& SceneReady();

    HeroParts MakeHero(const HeroOptions& options = HeroOptions());

private:
    gameplaytest::GameplayWorld& m_World;
    piecetest::PieceDoubles* m_Pieces;
    std::vector<int32_t> m_Assets;
};

// The world's gravity is (0, 0) while it lives.
class ZeroGravity
{
public:
    ZeroGravity();
    ~ZeroGravity();
    ZeroGravity(const ZeroGravity&) = delete;
    ZeroGravity& operator=(const ZeroGravity&) = delete;

private:
    float m_X = 0.0f;
    float m_Y = 0.0f;
};

// The texts of the hub events of the types (keys of the world's table)
// posted while it lives, with their argument when they carry one:
// "<type>" or "<type>:<argument>".
class HubArgumentRecorder
{
public:
    explicit HubArgumentRecorder(std::initializer_list<const char*> typeKeys);
    ~HubArgumentRecorder();
    HubArgumentRecorder(const HubArgumentRecorder&) = delete;
    HubArgumentRecorder& operator=(const HubArgumentRecorder&) = delete;

    static std::vector<std::string>& Heard();

private:
    uint32_t m_Handle = 0;
};
}  // namespace herotest

QUARN_DECLARE_MANAGED_TYPE(herotest::SpriteFormDouble);
QUARN_DECLARE_MANAGED_TYPE(herotest::SkeletonFormDouble);
QUARN_DECLARE_MANAGED_TYPE(herotest::CarrierDouble);
