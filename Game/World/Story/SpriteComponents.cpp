/*
 * Drives small scene effects: fading the music loop, replacing sprites by name, sliding an object
 * into place and building a column of tiles from one stretched sprite. Most of them act once when
 * a scene event calls them and quietly do nothing if an object they need is gone. The mover works
 * over time: its start records positions, its play hands a tween table to the engine, and the
 * tween calls back by method name. Those names, like the fields and methods the scene uses, exist
 * only through the registration at the end.
 */
#include "Game/World/Story/SpriteComponents.h"

#include <cmath>
#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kSwapSpritePathPrefix = "Sprites/Swapped/";
const char* const kSwapRefusedText = "SpriteSwapFromResources: a sprite name with a path is refused: ";
// The number is written into the text, so it has to change together with kColumnTileLimit. The
// object's name is appended.
const char* const kColumnTilesCutText = "SpriteColumnTiler: the column is cut to 256 tiles of ";

namespace
{
const float kSoundTriggerDefaultVolume = 0.3f;
const int32_t kMoverEasing = 21;
const char kColumnTemplateName[] = "ColumnTile";

// Shared by both music fades, which differ only in where the volume comes from. Without a living
// audio object or loop the call has no effect.
void SoundTriggerFade(float volume)
{
    GameAudio* audio = GameAudio::Instance();
    if (!tweensupport::IsAlive(audio) || !tweensupport::IsAlive(audio->loop))
        return;
    audio->loop->SetLevel(Bool::From(true), Bool::From(false), volume);
}

// The replacement of a sprite by the one of its name under the prefix;
// `refused` is set when the name may not be looked up.
QuarnEngine::Sprite* SwapLoad(QuarnEngine::Sprite* current, bool* refused)
{
    *refused = false;
    const std::string name = mr::StringToUtf8(current->get_name());
    // The name becomes part of a resource path, so anything that could lead out of the prefix
    // folder is refused. The test is on substrings: "a..b" is refused too, while "door_1" becomes
    // Sprites/Swapped/door_1.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
    {
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8((kSwapRefusedText + name).c_str()));
        *refused = true;
        return nullptr;
    }
    const std::string path = kSwapSpritePathPrefix + name;
    return QuarnEngine::Resources::Load<QuarnEngine::Sprite>(mr::StringFromUtf8(path.c_str()));
}

ManagedString* MoverText(const char* text) { return mr::StringFromUtf8(text); }

// The tween table holds object references, so vectors, floats and enums have to be boxed with
// their own type.
template<class T>
ManagedObject* MoverBox(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}
}  // namespace

// --- SoundTrigger ---

void SoundTrigger::Construct(ManagedObject* self)
{
    // Set when the object is constructed, so a value stored in the scene can still replace it
    // afterwards.
    static_cast<SoundTrigger*>(self)->volume = kSoundTriggerDefaultVolume;
}

void SoundTrigger::FadeMusicToVolume()
{
    SoundTriggerFade(volume);
}

void SoundTrigger::FadeMusicToLevelVolume()
{
    SoundTriggerFade(GameAudio::LoopVolumeForLevel(LevelStateManager::Instance()->GetCurrentLevelId()));
}

// --- SpriteSwapFromResources ---

void SpriteSwapFromResources::DisableSelf()
{
    set_enabled(Bool::From(false));
}

// Handles the renderer and the UI image one after the other and independently: a missing renderer
// or a refused name there does not keep the image from being swapped.
void SpriteSwapFromResources::SwapSprites()
{
    bool refused = false;
    if (tweensupport::IsAlive(spriteRenderer))
    {
        QuarnEngine::Sprite* current = spriteRenderer->get_sprite();
        if (tweensupport::IsAlive(current))
        {
            QuarnEngine::Sprite* replacement = SwapLoad(current, &refused);
            if (!refused)
                spriteRenderer->set_sprite(replacement);
        }
    }
    // The image is reached only through the UI service table. If the table or either of its two
    // functions is absent, the image part is skipped.
    const GameUiServices* ui = GetGameUiServices();
    if (!tweensupport::IsAlive(image) || ui == nullptr || ui->imageSprite == nullptr || ui->setImageSprite == nullptr)
        return;
    QuarnEngine::Sprite* current = mr::As<QuarnEngine::Sprite>(ui->imageSprite(image));
    if (!tweensupport::IsAlive(current))
        return;
    QuarnEngine::Sprite* replacement = SwapLoad(current, &refused);
    if (!refused)
        ui->setImageSprite(image, replacement);
}

// --- TweenMover ---

void TweenMover::Start()
{
    if (!tweensupport::IsAlive(mover) || !tweensupport::IsAlive(pinned))
        return;
    // Both positions are read before anything moves. If the pinned object hangs below the mover,
    // moving the mover drags it along, and the last line of the method puts it back.
    pinnedPosition = pinned->get_transform()->get_position();
    targetPosition = mover->get_transform()->get_position();
    // The place in the scene is the end of the slide. With a target of (5, 2) and an offset of (3,
    // 0) the mover starts at (2, 2); z is unchanged.
    mover->get_transform()->set_position(
        QuarnEngine::Vector3(targetPosition.x - startOffset.x, targetPosition.y - startOffset.y, targetPosition.z));
    pinned->get_transform()->set_position(pinnedPosition);
}

void TweenMover::Play()
{
    if (!tweensupport::IsAlive(mover))
        return;
    // The callbacks go to this object and not to the moved one, because KeepPinned lives here.
    QuarnEngine::GameObject* self = get_gameObject();
    const std::string updateTarget = std::string(kTweenKeyUpdateCallback) + kTweenTargetSuffix;
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    // Seven pairs, with the key at each even index and its value right after it. Another argument
    // needs two more slots.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 14));
    pairs->Set(0, MoverText(kTweenKeyPosition));
    pairs->Set(1, MoverBox(targetPosition));
    pairs->Set(2, MoverText(kTweenKeyEasing));
    // Boxed as the enum and not as a plain integer, so the table carries the easing's own type.
    pairs->Set(3, MoverBox(static_cast<EasingKind>(kMoverEasing)));
    pairs->Set(4, MoverText(kTweenKeyDuration));
    pairs->Set(5, MoverBox(duration));
    pairs->Set(6, MoverText(kTweenKeyUpdateCallback));
    // Must be the same WorldMessage key that the registration below uses, or the tween would call
    // a method that does not exist.
    pairs->Set(7, MoverText(WorldMessage("TweenMoverUpdateMethod")));
    pairs->Set(8, MoverText(updateTarget.c_str()));
    pairs->Set(9, self);
    pairs->Set(10, MoverText(kTweenKeyCompleteCallback));
    pairs->Set(11, MoverText(WorldMessage("WaypointReachedMessage")));
    pairs->Set(12, MoverText(completeTarget.c_str()));
    pairs->Set(13, self);
    TweenEngine::StartMoveTween(mover->get_gameObject(), TweenEngine::MakeArgTable(pairs));
}

// Runs on each tween update and once more on completion, so the pinned object ends at its recorded
// place whatever the last step moved.
void TweenMover::KeepPinned()
{
    if (tweensupport::IsAlive(pinned))
        pinned->get_transform()->set_position(pinnedPosition);
}

// --- SpriteColumnTiler ---

int32_t SpriteColumnTiler::TileCount(float scaleY)
{
    // Written as a negation so that NaN ends here as well, together with zero and negative scales.
    if (!(scaleY > 0.0f))
        return 0;
    // Round half to even (the default rounding mode).
    const float rounded = std::nearbyint(scaleY);
    // The limit is compared as a float before the cast, because a huge or infinite scale would not
    // fit an int32.
    return rounded > static_cast<float>(kColumnTileLimit) ? kColumnTileLimit : static_cast<int32_t>(rounded);
}

// Replaces the stretched sprite with unscaled copies, stacked downward from the object's own
// position.
void SpriteColumnTiler::Start()
{
    spriteRenderer = get_gameObject()->GetComponent<QuarnEngine::SpriteRenderer>();
    if (!tweensupport::IsAlive(spriteRenderer))
        return;
    QuarnEngine::Transform* own = get_transform();
    const QuarnEngine::Vector3 scale = own->get_localScale();
    const QuarnEngine::Bounds bounds = spriteRenderer->get_bounds();
    // The bounds are in world units and include the stretch, so dividing by the scale gives the
    // height of one plain tile. A sprite 1 unit high at scale 3 has an extent of 1.5, and 2 * 1.5
    // / 3 = 1.
    const float tileHeight = 2.0f * bounds.m_Extents.y / scale.y;
    const QuarnEngine::Vector3 origin = own->get_position();

    QuarnEngine::GameObject* tile = mr::New<QuarnEngine::GameObject>();
    tile->Construct(mr::StringFromUtf8(kColumnTemplateName));
    QuarnEngine::SpriteRenderer* tileRenderer = tile->AddComponent<QuarnEngine::SpriteRenderer>();
    tile->get_transform()->set_position(origin);
    if (tileRenderer != nullptr)
    {
        tileRenderer->set_sprite(spriteRenderer->get_sprite());
        tileRenderer->set_sharedMaterial(spriteRenderer->get_sharedMaterial());
        tileRenderer->set_sortingOrder(spriteRenderer->get_sortingOrder());
        tileRenderer->set_sortingLayerID(spriteRenderer->get_sortingLayerID());
    }
    const int32_t count = TileCount(scale.y);
    // Rounds the scale again, because the count from TileCount is already limited and no longer
    // shows whether tiles were cut.
    if (scale.y > 0.0f && std::nearbyint(scale.y) > static_cast<float>(kColumnTileLimit))
        QuarnEngine::ScriptDebug::ReportWarning(
            mr::StringFromUtf8((kColumnTilesCutText + mr::StringToUtf8(get_gameObject()->get_name())).c_str()));
    for (int32_t i = 0; i < count; ++i)
    {
        QuarnEngine::GameObject* clone = QuarnEngine::Object::Instantiate(tile);
        if (clone == nullptr)
            continue;
        // Placed in world space while still without a parent, so the column's scale does not enter
        // the spacing. From y 1 with tiles 1 high, the copies stand at 1, 0 and -1.
        clone->get_transform()->set_position(
            QuarnEngine::Vector3(origin.x, origin.y - tileHeight * static_cast<float>(i), origin.z));
        clone->get_transform()->SetParent(own);
    }
    // The template joins only after the loop, so every copy is made from an object free of the
    // column's scale. It stays visible at the first tile's place, so a scale of 3 leaves four
    // children.
    tile->get_transform()->SetParent(own);
    // Only the renderer goes off. The object must stay active, since the tiles are now its
    // children.
    spriteRenderer->set_enabled(Bool::From(false));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SoundTrigger)
{
    using namespace gamecore;
    builder.Name("", "SoundTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // Registers the function that gives each new instance its default volume.
    builder.Constructor(&SoundTrigger::Construct);
    builder.Field("volume", &SoundTrigger::volume, kFieldAttrPublic);
    builder.Method("FadeMusicToVolume", &SoundTrigger::FadeMusicToVolume, kGamePublic);
    builder.Method("FadeMusicToLevelVolume", &SoundTrigger::FadeMusicToLevelVolume, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteSwapFromResources)
{
    using namespace gamecore;
    typedef SpriteSwapFromResources S;
    builder.Name("", "SpriteSwapFromResources").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("spriteRenderer", &S::spriteRenderer, kFieldAttrPublic).Field("image", &S::image, kFieldAttrPublic);
    builder.Method("DisableSelf", &S::DisableSelf, kGamePublic).Method("SwapSprites", &S::SwapSprites, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TweenMover)
{
    using namespace gamecore;
    typedef TweenMover M;
    builder.Name("", "TweenMover").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("mover", &M::mover, kFieldAttrPublic).Field("pinned", &M::pinned, kFieldAttrPublic);
    builder.Field("startOffset", &M::startOffset, kFieldAttrPublic).Field("duration", &M::duration, kFieldAttrPublic);
    // Registered without the public attribute, unlike the fields above: Start fills these two at
    // run time.
    builder.Field("pinnedPosition", &M::pinnedPosition).Field("targetPosition", &M::targetPosition);
    builder.Method("Start", &M::Start, kGamePrivate).Method("Play", &M::Play, kGamePublic);
    // One method under two names, so the update and the completion of the tween both reach
    // KeepPinned.
    builder.Method(WorldMessage("TweenMoverUpdateMethod"), &M::KeepPinned, kGamePublic);
    builder.Method(WorldMessage("WaypointReachedMessage"), &M::KeepPinned, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteColumnTiler)
{
    using namespace gamecore;
    builder.Name("", "SpriteColumnTiler").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("spriteRenderer", &SpriteColumnTiler::spriteRenderer);
    builder.Method("Start", &SpriteColumnTiler::Start, kGamePrivate);
}

// A component has to be added here to become part of the assembly; its type definition above is
// not enough.
void AddSpriteComponentClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SoundTrigger>();
    assembly.Add<SpriteSwapFromResources>();
    assembly.Add<TweenMover>();
    assembly.Add<SpriteColumnTiler>();
}
