/*
 * Plays skeleton animations on a game object: a JSON asset and an atlas text become a native pose,
 * animation state and mesh, which scripts control through managed wrappers. Initialize reads the
 * assets once, on first use. In a frame, Update advances the tracks, fires script callbacks and
 * poses the skeleton, then LateUpdate builds the mesh and copies it into managed arrays for the
 * renderer. The component and its AnimationState point to the same native record, which the
 * component owns and gives up in OnDestroy or, failing that, through its finalizer. The
 * definitions at the end register the types by name for scripts.
 */
#include "Kits/Skeleton/Component/SkeletonAnimation.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/SkeletonAnimationState.h"
#include "Kits/Skeleton/SkeletonData.h"
#include "Kits/Skeleton/SkeletonPose.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace SkeletonKit
{
namespace
{
// What a component owns natively: the read files, its pose, its state and
// the mesh it built last.
struct SkeletonRecord
{
    std::shared_ptr<const skel::SkeletonData> data;
    std::shared_ptr<const skel::AtlasData> atlas;
    std::unique_ptr<skel::SkeletonPose> pose;
    std::unique_ptr<skel::SkeletonAnimationState> state;
    // Kept between frames, so get_vertexCount can report the last build without making a new one.
    skel::SkeletonMesh mesh;
};

// Guards the list from FinalizedRecords; both are function-local statics, created on first use.
std::mutex& FinalizedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<SkeletonRecord*>& FinalizedRecords()
{
    static std::vector<SkeletonRecord*> records;
    return records;
}

SkeletonRecord* RecordOf(const AnimationState* state)
{
    return static_cast<SkeletonRecord*>(state->record);
}

// Callers use the result unchecked, so a missing record has to end in an exception here. That is
// what a script gets when it keeps an AnimationState after OnDestroy has cleared its record.
SkeletonRecord* LiveRecord(AnimationState* state)
{
    mr::CheckNull(state);
    SkeletonRecord* record = RecordOf(state);
    if (record == nullptr || record->state == nullptr)
        mr::RaiseNamed("System", "InvalidOperationException", "The skeleton's animation state has no skeleton data.");
    return record;
}

void CheckTrack(int32_t trackIndex)
{
    if (!skel::SkeletonAnimationState::IsTrackIndex(trackIndex))
        mr::RaiseNamedFormat("System", "ArgumentOutOfRangeException", "Track index %d is outside 0 to %d.\nParameter name: trackIndex",
                             static_cast<int>(trackIndex), static_cast<int>(skel::kMaxTracks) - 1);
}

// Gives an index for record.data->animations. A null name and an unknown name raise different
// exceptions, both before the caller has changed a track or a mix.
int32_t FindAnimationOrRaise(const SkeletonRecord& record, ManagedString* name)
{
    if (name == nullptr)
        mr::RaiseArgumentNull("animationName");
    const std::string text = mr::StringToUtf8(name);
    const int32_t animation = record.data->FindAnimation(text);
    if (animation < 0)
        mr::RaiseNamedFormat("System", "ArgumentException", "Animation not found: %s\nParameter name: animationName", text.c_str());
    return animation;
}

// Makes a new object on each call, so two GetCurrent calls for one entry give different
// references. Name, duration, loop and delay are copied as they are now; the running time is
// looked up later by serial.
TrackEntry* WrapEntry(AnimationState* state, const SkeletonRecord& record, const skel::TrackEntry* entry, int32_t trackIndex)
{
    if (entry == nullptr)
        return nullptr;
    TrackEntry* wrapper = mr::New<TrackEntry>();
    const skel::AnimationData& animation = record.data->animations[entry->animation];
    wrapper->state = state;
    // A serial rather than a pointer lets the wrapper outlive the native entry. The lookups cast
    // it back to unsigned, so 4294967295, stored as -1, is found again.
    wrapper->serial = static_cast<int32_t>(entry->serial);
    wrapper->trackIndex = trackIndex;
    wrapper->animationName = mr::StringFromUtf8(animation.name.c_str(), animation.name.size());
    wrapper->duration = animation.duration;
    wrapper->loop = Bool::From(entry->loop);
    wrapper->delay = entry->delay;
    return wrapper;
}

void ReportError(SkeletonAnimation* component, const std::string& text)
{
    QuarnEngine::ScriptDebug::ReportErrorWithContext(mr::StringFromUtf8(text.c_str(), text.size()), component);
}

// The asset's bytes (a text asset keeps what follows a zero byte in them).
bool AssetBytes(QuarnEngine::TextAsset* asset, std::string& out)
{
    // False means there is no asset or no byte array, and out is left as it was. An empty array
    // still gives true, with an empty string.
    if (asset == nullptr)
        return false;
    ManagedArrayOf<uint8_t>* bytes = asset->get_bytes();
    if (bytes == nullptr)
        return false;
    out.assign(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->length));
    return true;
}

template<class T>
ManagedArrayOf<T>* SizedArray(ManagedArrayOf<T>* current, size_t length)
{
    // Reuses the array only at the exact length, because the mesh is given the whole array: with
    // 40 vertices after 40 it is kept, with 36 a new one is made, as the last 4 would be stale.
    // Old contents remain until the caller overwrites them.
    if (current != nullptr && static_cast<size_t>(current->length) == length)
        return current;
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), static_cast<int32_t>(length)));
}
}  // namespace

// Deletes what Finalize queued. The list is swapped out under the lock and the records are deleted
// after it is released, so a finalizer does not wait for the deletions.
void ReleaseFinalizedSkeletons()
{
    std::vector<SkeletonRecord*> released;
    {
        std::lock_guard<std::mutex> lock(FinalizedMutex());
        released.swap(FinalizedRecords());
    }
    for (SkeletonRecord* record : released)
        delete record;
}

float TrackEntry::get_TrackTime()
{
    // Unlike the AnimationState methods this does not raise: a destroyed component, or an entry
    // the state no longer finds, gives -1.
    SkeletonRecord* record = state != nullptr ? RecordOf(state) : nullptr;
    const skel::TrackEntry* entry =
        record != nullptr && record->state != nullptr ? record->state->FindEntry(static_cast<uint32_t>(serial)) : nullptr;
    return entry != nullptr ? entry->time : -1.0f;
}

TrackEntry* TrackEntry::get_Next()
{
    SkeletonRecord* record = state != nullptr ? RecordOf(state) : nullptr;
    const skel::TrackEntry* entry =
        record != nullptr && record->state != nullptr ? record->state->FindEntry(static_cast<uint32_t>(serial)) : nullptr;
    // Null stands for the end of the queue as well as for an entry that is gone. The next entry is
    // queued on the same track, so it takes over this wrapper's index.
    return entry != nullptr ? WrapEntry(state, *record, entry->next.get(), trackIndex) : nullptr;
}

TrackEntry* AnimationState::SetAnimation(int32_t trackIndex, ManagedString* animationName, Bool loop)
{
    SkeletonRecord* record = LiveRecord(this);
    CheckTrack(trackIndex);
    const int32_t animation = FindAnimationOrRaise(*record, animationName);
    skel::TrackEntry* entry = record->state->SetAnimation(trackIndex, animation, loop.IsTrue());
    // Wrapped before the events go out: a callback may change the tracks, and the native entry
    // need not survive that.
    TrackEntry* wrapper = WrapEntry(this, *record, entry, trackIndex);
    DeliverPending();
    return wrapper;
}

TrackEntry* AnimationState::AddAnimation(int32_t trackIndex, ManagedString* animationName, Bool loop, float delay)
{
    SkeletonRecord* record = LiveRecord(this);
    CheckTrack(trackIndex);
    const int32_t animation = FindAnimationOrRaise(*record, animationName);
    skel::TrackEntry* entry = record->state->AddAnimation(trackIndex, animation, loop.IsTrue(), delay);
    // Wrapped before delivery for the same reason as in SetAnimation.
    TrackEntry* wrapper = WrapEntry(this, *record, entry, trackIndex);
    DeliverPending();
    return wrapper;
}

TrackEntry* AnimationState::GetCurrent(int32_t trackIndex)
{
    SkeletonRecord* record = LiveRecord(this);
    // An index outside the range counts as an empty track here, while SetAnimation and
    // AddAnimation raise for it.
    if (!skel::SkeletonAnimationState::IsTrackIndex(trackIndex))
        return nullptr;
    return WrapEntry(this, *record, record->state->GetCurrent(trackIndex), trackIndex);
}

void AnimationState::SetMix(ManagedString* fromName, ManagedString* toName, float duration)
{
    SkeletonRecord* record = LiveRecord(this);
    // Both names are resolved before the state is touched, so an unknown one leaves the mix times
    // as they were.
    const int32_t from = FindAnimationOrRaise(*record, fromName);
    const int32_t to = FindAnimationOrRaise(*record, toName);
    record->state->SetMix(from, to, duration);
}

float AnimationState::GetMix(ManagedString* fromName, ManagedString* toName)
{
    SkeletonRecord* record = LiveRecord(this);
    // C++ does not fix the order of the two lookups, so when both names are unknown either one may
    // be the one reported.
    return record->state->GetMix(FindAnimationOrRaise(*record, fromName), FindAnimationOrRaise(*record, toName));
}

void AnimationState::ClearTracks()
{
    LiveRecord(this)->state->ClearTracks();
    DeliverPending();
}

void AnimationState::Update(float delta)
{
    // Moves the tracks but not the pose; UpdateSkeleton applies the result afterwards.
    LiveRecord(this)->state->Update(delta);
    DeliverPending();
}

// Hands the native state's events to the script delegates, synchronously on the calling thread.
// Methods that change or advance tracks call it last, so callbacks run before those methods
// return. An event without a listener is dropped, not kept for a later one.
void AnimationState::DeliverPending()
{
    SkeletonRecord* record = LiveRecord(this);
    record->state->Deliver([this, record](const skel::StateEvent& event) {
        switch (event.kind)
        {
        case skel::StateEventKind::Start:
            if (Start != nullptr)
                Start->Invoke(this, event.track);
            break;
        case skel::StateEventKind::End:
            if (End != nullptr)
                End->Invoke(this, event.track);
            break;
        case skel::StateEventKind::Complete:
            if (Complete != nullptr)
                Complete->Invoke(this, event.track, event.loopCount);
            break;
        case skel::StateEventKind::Event:
            // The managed event is built only when someone listens, so unheard events cost no
            // allocation.
            if (Event != nullptr && event.key != nullptr)
            {
                // The name comes from the event's definition in the skeleton, the values and the
                // time from the key that fired.
                const skel::EventData& data = record->data->events[event.key->event];
                // The qualified name is needed because the delegate field Event hides the type of
                // that name inside this class.
                SkeletonKit::Event* fired = mr::New<SkeletonKit::Event>();
                fired->name = mr::StringFromUtf8(data.name.c_str(), data.name.size());
                fired->intValue = event.key->intValue;
                fired->floatValue = event.key->floatValue;
                fired->stringValue = mr::StringFromUtf8(event.key->stringValue.c_str(), event.key->stringValue.size());
                fired->time = event.key->time;
                Event->Invoke(this, event.track, fired);
            }
            break;
        }
    });
}

void SkeletonAnimation::Construct(ManagedObject* self)
{
    SkeletonAnimation* component = static_cast<SkeletonAnimation*>(self);
    // timeScale multiplies the frame time, so a component left at 0 would stand still.
    component->timeScale = 1.0f;
    component->tintR = component->tintG = component->tintB = component->tintA = 1.0f;
}

void SkeletonAnimation::Finalize(ManagedObject* self)
{
    SkeletonAnimation* component = static_cast<SkeletonAnimation*>(self);
    // OnDestroy has already deleted the record in this case, and queuing it would free it twice.
    if (component->record == nullptr)
        return;
    std::lock_guard<std::mutex> lock(FinalizedMutex());
    // The record is only queued here; the next Initialize that does its work, or the next
    // UpdateSkeleton, of a skeleton component deletes it.
    FinalizedRecords().push_back(static_cast<SkeletonRecord*>(component->record));
    component->record = nullptr;
}

Bool SkeletonAnimation::Initialize()
{
    // A later call just reports the outcome of the first. After OnDestroy that is false, and the
    // skeleton is not built again.
    if (initialized.IsTrue())
        return Bool::From(record != nullptr);
    // Set before the reading, so a failure is reported once and not again on each Update and
    // LateUpdate. It also means that assets set after a failed attempt are not picked up.
    initialized = Bool::From(true);
    ReleaseFinalizedSkeletons();
    std::string json, atlasBytes;
    if (!AssetBytes(skeletonJson, json) || !AssetBytes(atlasText, atlasBytes))
    {
        ReportError(this, "SkeletonAnimation: no skeleton JSON or atlas text asset is set");
        return Bool::From(false);
    }
    // Holds the half-built record until the steps that can fail have passed; the early returns
    // free it and leave the component's record null.
    std::unique_ptr<SkeletonRecord> made(new SkeletonRecord());
    std::shared_ptr<skel::SkeletonData> data = std::make_shared<skel::SkeletonData>();
    std::shared_ptr<skel::AtlasData> atlas = std::make_shared<skel::AtlasData>();
    std::string error;
    // The atlas is read only if the JSON was accepted, so error describes the first of the two
    // that failed.
    if (!skel::ReadSkeletonJson(json.data(), json.size(), *data, error) || !skel::ReadAtlas(atlasBytes.data(), atlasBytes.size(), *atlas, error))
    {
        ReportError(this, "SkeletonAnimation: " + error);
        return Bool::From(false);
    }
    made->data = data;
    made->atlas = atlas;
    made->pose = skel::SkeletonPose::Create(data, atlas, error);
    if (made->pose == nullptr)
    {
        ReportError(this, "SkeletonAnimation: " + error);
        return Bool::From(false);
    }
    made->state.reset(new skel::SkeletonAnimationState(data));
    // From here the component owns the record through a plain pointer, which OnDestroy or Finalize
    // has to give up.
    record = made.release();
    state = mr::New<AnimationState>();
    // The state borrows the component's record, and this reference ties it to that component.
    state->owner = this;
    state->record = record;
    return Bool::From(true);
}

// Does not start the reading: it is false before first use, after a failed attempt and after
// OnDestroy.
Bool SkeletonAnimation::get_valid() { return Bool::From(record != nullptr); }

AnimationState* SkeletonAnimation::get_AnimationState()
{
    // Gives null when the assets could not be read. After OnDestroy the old state still comes
    // back, but its methods raise.
    Initialize();
    return state;
}

// A component added by a script gets its assets after it woke: it reads
// them on first use instead.
void SkeletonAnimation::Awake()
{
    // With an asset missing, Initialize must not run yet, since it would use up its single
    // attempt.
    if (skeletonJson != nullptr && atlasText != nullptr)
        Initialize();
}

// The managed object may wait long for its finalizer after the engine
// destroyed the component, or not get it before the process ends.
void SkeletonAnimation::OnDestroy()
{
    SkeletonRecord* native = static_cast<SkeletonRecord*>(record);
    if (native == nullptr)
        return;
    // Both pointers are cleared before the delete: Finalize then finds nothing to queue,
    // LiveRecord raises, and track entries report -1.
    record = nullptr;
    if (state != nullptr)
        state->record = nullptr;
    delete native;
}

void SkeletonAnimation::Update() { UpdateSkeleton(QuarnEngine::Time::get_deltaTime()); }

void SkeletonAnimation::UpdateSkeleton(float delta)
{
    // Runs before the check below, so queued records are freed even when this component has no
    // skeleton.
    ReleaseFinalizedSkeletons();
    if (!Initialize().IsTrue())
        return;
    SkeletonRecord* native = static_cast<SkeletonRecord*>(record);
    // With a delta of 0.02 and a timeScale of 0.5 the tracks move by 0.01. Callbacks fire inside
    // this call, before Apply, so an animation they set already shapes this frame's pose.
    state->Update(delta * timeScale);
    native->state->Apply(*native->pose);
    // World transforms derive from the pose Apply has just written, so they come after it and
    // before UpdateMesh builds from them.
    native->pose->UpdateWorldTransform();
}

// Kept apart from UpdateSkeleton, so a script may advance the skeleton several times and still pay
// for one mesh build here.
void SkeletonAnimation::LateUpdate() { UpdateMesh(); }

void SkeletonAnimation::UpdateMesh()
{
    if (!Initialize().IsTrue())
        return;
    SkeletonRecord* native = static_cast<SkeletonRecord*>(record);
    // Copied on each build, so a SetTint call shows from the next UpdateMesh on.
    native->pose->tint = skel::SkelColor{tintR, tintG, tintB, tintA};
    native->pose->BuildMesh(native->mesh);

    QuarnEngine::GameObject* owner = mr::CheckNull(get_gameObject());
    QuarnEngine::MeshFilter* filter = owner->GetComponent<QuarnEngine::MeshFilter>();
    // Missing render components are added on demand; if one cannot be had, the mesh is not
    // uploaded this time and the next call tries again.
    if (filter == nullptr)
        filter = owner->AddComponent<QuarnEngine::MeshFilter>();
    QuarnEngine::MeshRenderer* renderer = owner->GetComponent<QuarnEngine::MeshRenderer>();
    if (renderer == nullptr)
        renderer = owner->AddComponent<QuarnEngine::MeshRenderer>();
    if (filter == nullptr || renderer == nullptr)
        return;
    // Made once and refilled on later calls; it is marked dynamic because its contents change with
    // each build.
    if (mesh == nullptr)
    {
        mesh = quarnapi::NewMesh();
        mesh->MarkDynamic();
        filter->set_sharedMesh(mesh);
    }
    // Waits for a shader, so one set later is picked up by the next call. The atlas texture is
    // read just here and has to be set by then.
    if (material == nullptr && shader != nullptr)
    {
        material = quarnapi::NewMaterial(shader);
        if (atlasTexture != nullptr)
            material->set_mainTexture(atlasTexture);
        renderer->set_sharedMaterial(material);
    }

    const skel::SkeletonMesh& built = native->mesh;
    // Sizes the three per-vertex arrays; the triangle array has its own length, one element per
    // index.
    const size_t count = built.VertexCount();
    vertices = SizedArray(vertices, count);
    uvs = SizedArray(uvs, count);
    colors = SizedArray(colors, count);
    triangles = SizedArray(triangles, built.triangles.size());
    QuarnEngine::Vector3* positionData = vertices->Data();
    QuarnEngine::Vector2* uvData = uvs->Data();
    QuarnEngine::Color* colorData = colors->Data();
    for (size_t i = 0; i < count; ++i)
    {
        // The native arrays are flat, with 3 floats per position, 2 per uv and 4 per colour:
        // vertex 2 reads positions 6 to 8, uvs 4 and 5, and colours 8 to 11.
        positionData[i] = QuarnEngine::Vector3(built.positions[3 * i], built.positions[3 * i + 1], built.positions[3 * i + 2]);
        uvData[i] = QuarnEngine::Vector2(built.uvs[2 * i], built.uvs[2 * i + 1]);
        colorData[i] = QuarnEngine::Color(built.colors[4 * i], built.colors[4 * i + 1], built.colors[4 * i + 2], built.colors[4 * i + 3]);
    }
    std::copy(built.triangles.begin(), built.triangles.end(), triangles->Data());
    // Cleared first and given its vertices before its triangles, so that indices do not meet a
    // vertex list they were not made for.
    mesh->Clear();
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_colors(colors);
    mesh->set_triangles(triangles);
}

void SkeletonAnimation::SetTint(float r, float g, float b, float a)
{
    tintR = r;
    tintG = g;
    tintB = b;
    tintA = a;
}

// Returns the stored factors, so it also works before the skeleton is read.
QuarnEngine::Color SkeletonAnimation::GetTint() { return QuarnEngine::Color(tintR, tintG, tintB, tintA); }

Bool SkeletonAnimation::HasAnimation(ManagedString* animationName)
{
    // A null name gives false instead of an exception. The call may trigger Initialize, so asking
    // before the assets are set uses up the single attempt.
    if (animationName == nullptr || !Initialize().IsTrue())
        return Bool::From(false);
    return Bool::From(static_cast<SkeletonRecord*>(record)->data->FindAnimation(mr::StringToUtf8(animationName)) >= 0);
}

int32_t SkeletonAnimation::get_vertexCount()
{
    // Counts the vertices of the last mesh built; it neither reads the assets nor builds, and
    // gives 0 without a record.
    return record != nullptr ? static_cast<int32_t>(static_cast<SkeletonRecord*>(record)->mesh.VertexCount()) : 0;
}
}  // namespace SkeletonKit

QUARN_DEFINE_MANAGED_TYPE(SkeletonKit::Event)
{
    typedef SkeletonKit::Event E;
    builder.Name("SkeletonKit", "Event").Attributes(kTypeAttrPublic);
    builder.Field("name", &E::name).Field("intValue", &E::intValue).Field("floatValue", &E::floatValue);
    builder.Field("stringValue", &E::stringValue).Field("time", &E::time);
    // The get_ prefix is the .NET naming for property getters; the strings are the names the
    // methods are registered under.
    builder.Method("get_Name", &E::get_Name).Method("get_Int", &E::get_Int).Method("get_Float", &E::get_Float);
    builder.Method("get_String", &E::get_String).Method("get_Time", &E::get_Time);
}

QUARN_DEFINE_MANAGED_TYPE(SkeletonKit::TrackEntry)
{
    typedef SkeletonKit::TrackEntry E;
    builder.Name("SkeletonKit", "TrackEntry").Attributes(kTypeAttrPublic);
    // The state and the serial together are what get_TrackTime and get_Next need to find the
    // native entry again.
    builder.Field("state", &E::state).Field("serial", &E::serial).Field("trackIndex", &E::trackIndex);
    builder.Field("animationName", &E::animationName).Field("duration", &E::duration).Field("loop", &E::loop);
    builder.Field("delay", &E::delay);
    builder.Method("get_AnimationName", &E::get_AnimationName).Method("get_Duration", &E::get_Duration);
    builder.Method("get_Loop", &E::get_Loop).Method("get_Delay", &E::get_Delay).Method("get_TrackIndex", &E::get_TrackIndex);
    builder.Method("get_TrackTime", &E::get_TrackTime).Method("get_Next", &E::get_Next);
}

QUARN_DEFINE_MANAGED_TYPE(SkeletonKit::StartEndDelegate)
{
    mr::DescribeDelegate(builder, "SkeletonKit", "StartEndDelegate");
}

QUARN_DEFINE_MANAGED_TYPE(SkeletonKit::CompleteDelegate)
{
    mr::DescribeDelegate(builder, "SkeletonKit", "CompleteDelegate");
}

QUARN_DEFINE_MANAGED_TYPE(SkeletonKit::EventDelegate)
{
    mr::DescribeDelegate(builder, "SkeletonKit", "EventDelegate");
}

QUARN_DEFINE_MANAGED_TYPE(SkeletonKit::AnimationState)
{
    typedef SkeletonKit::AnimationState S;
    builder.Name("SkeletonKit", "AnimationState").Attributes(kTypeAttrPublic);
    builder.Field("owner", &S::owner).Field("record", &S::record);
    builder.Field("Start", &S::Start, kFieldAttrPublic).Field("End", &S::End, kFieldAttrPublic);
    builder.Field("Complete", &S::Complete, kFieldAttrPublic).Field("Event", &S::Event, kFieldAttrPublic);
    // DeliverPending is not registered, so scripts get events only through the methods that call
    // it.
    builder.Method("SetAnimation", &S::SetAnimation).Method("AddAnimation", &S::AddAnimation);
    builder.Method("GetCurrent", &S::GetCurrent).Method("SetMix", &S::SetMix).Method("GetMix", &S::GetMix);
    builder.Method("ClearTracks", &S::ClearTracks).Method("Update", &S::Update);
    // The add_ and remove_ pairs follow the .NET naming for event accessors, one pair for each of
    // the four delegate fields.
    builder.Method("add_Start", &S::add_Start).Method("remove_Start", &S::remove_Start);
    builder.Method("add_End", &S::add_End).Method("remove_End", &S::remove_End);
    builder.Method("add_Complete", &S::add_Complete).Method("remove_Complete", &S::remove_Complete);
    builder.Method("add_Event", &S::add_Event).Method("remove_Event", &S::remove_Event);
}

QUARN_DEFINE_MANAGED_TYPE(SkeletonKit::SkeletonAnimation)
{
    typedef SkeletonKit::SkeletonAnimation C;
    builder.Name("SkeletonKit", "SkeletonAnimation").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Ties in the two lifetime hooks: Construct sets the starting factors, and Finalize queues the
    // record of a component that OnDestroy did not reach.
    builder.Constructor(&C::Construct).Finalizer(&C::Finalize);
    builder.Field("skeletonJson", &C::skeletonJson, kFieldAttrPublic).Field("atlasText", &C::atlasText, kFieldAttrPublic);
    builder.Field("atlasTexture", &C::atlasTexture, kFieldAttrPublic).Field("shader", &C::shader, kFieldAttrPublic);
    builder.Field("timeScale", &C::timeScale, kFieldAttrPublic);
    builder.Field("tintR", &C::tintR).Field("tintG", &C::tintG).Field("tintB", &C::tintB).Field("tintA", &C::tintA);
    builder.Field("state", &C::state).Field("record", &C::record).Field("initialized", &C::initialized);
    builder.Field("mesh", &C::mesh).Field("material", &C::material).Field("vertices", &C::vertices);
    builder.Field("uvs", &C::uvs).Field("colors", &C::colors).Field("triangles", &C::triangles);
    builder.Method("Awake", &C::Awake).Method("Update", &C::Update).Method("LateUpdate", &C::LateUpdate);
    builder.Method("OnDestroy", &C::OnDestroy);
    builder.Method("Initialize", &C::Initialize).Method("get_valid", &C::get_valid);
    // UpdateSkeleton and UpdateMesh are registered next to the frame methods, so a script can step
    // the skeleton with its own delta and rebuild the mesh itself.
    builder.Method("get_AnimationState", &C::get_AnimationState).Method("UpdateSkeleton", &C::UpdateSkeleton);
    builder.Method("UpdateMesh", &C::UpdateMesh).Method("get_timeScale", &C::get_timeScale);
    builder.Method("set_timeScale", &C::set_timeScale).Method("SetTint", &C::SetTint).Method("GetTint", &C::GetTint);
    builder.Method("get_vertexCount", &C::get_vertexCount).Method("HasAnimation", &C::HasAnimation);
}
