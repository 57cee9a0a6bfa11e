/*
 * Sweeps the last movement of the particles, as segments with a radius, against the trigger
 * colliders and turns the answers into list entries, kill marks and remembered inside bits. Update
 * gathers the colliders, builds one query per tested particle, has 3D and then 2D physics fill in
 * the inside flag, and applies the four actions in a fixed order. A kill there only raises the
 * age, so the listed indices still fit the buffer when Finish sends the message; Finish removes
 * the marked particles afterwards. The inside bits live in the particle buffer and carry the state
 * from one step to the next.
 */
#include "Runtime/Particles/TriggerModule.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Lower limit that keeps the query radius from collapsing to zero or turning negative through the
// scale.
constexpr float kTriggerMinRadiusScale = 0.01f;
// Both the mark that Update writes and the threshold that Finish tests, so the two must stay the
// same value.
constexpr float kTriggerDeathAge = 100.0f;

// Returns raw memory: no constructor runs, so the caller has to write each field before it is
// read. A null result means a count of zero or a failed allocation.
template<class T>
T* AllocateTriggerArray(size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(MallocLabeled(sizeof(T) * count, alignof(T), kMemTempJobAlloc, kAllocateOptionNone,
                                         __FILE__, __LINE__));
}

void FreeTriggerArray(void* memory)
{
    // The label has to match the one used in AllocateTriggerArray.
    if (memory != nullptr)
        FreeLabeled(memory, kMemTempJobAlloc);
}

// Takes the largest axis so the test sphere covers the particle: sizes 1, 3 and 2 give 3. The
// second and third size arrays are read only when the buffer uses 3D sizes.
inline float TriggerParticleSize(const ParticleBuffer& b, size_t i)
{
    float size = b.size[0][i];
    if (b.uses3DSize)
        size = std::max(size, std::max(b.size[1][i], b.size[2][i]));
    return size;
}

// The first 3D collider on the game object of the referenced object.
Component* Find3DCollider(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    if (object == nullptr)
        return nullptr;
    // The reference may be a game object or a component on one, so both are reduced to the game
    // object before the collider is looked up. An object of neither kind leaves the pointer null
    // and yields no collider.
    const int32_t classID = object->GetClassID();
    GameObject* gameObject = nullptr;
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_GameObject))
        gameObject = static_cast<GameObject*>(object);
    else if (ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
        gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentByClass(CLASS_Collider) : nullptr;
}
}  // namespace

TriggerModule::TriggerModule() : ParticleSystemModule(false)
{
    ResetSettings();
}

void TriggerModule::ResetSettings()
{
    for (PPtr<Component>& shape : collisionShape)
        shape = PPtr<Component>();
    inside = kActionKill;
    outside = kActionIgnore;
    enter = kActionIgnore;
    exit = kActionIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::CheckConsistency()
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, is also
    // replaced by 0.01.
    if (!(radiusScale >= kTriggerMinRadiusScale))
        radiusScale = kTriggerMinRadiusScale;
}

template<class TransferFunction>
void TriggerModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    // One name per slot. If kMaxShapes grows, names must be added here, or the new slots would be
    // transferred with a null name.
    static const char* const kShapeNames[kMaxShapes] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                        "collisionShape3", "collisionShape4", "collisionShape5"};
    for (int i = 0; i < kMaxShapes; ++i)
        transfer.Transfer(collisionShape[i], kShapeNames[i]);
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
    transfer.Transfer(enter, "enter");
    transfer.Transfer(exit, "exit");
    transfer.Transfer(radiusScale, "radiusScale");
}

// The template's body is defined in this file, so the versions that other files link against have
// to be instantiated here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(TriggerModule)

void TriggerModule::Update(const ParticleSystemMainSettings& main, ParticleSystemState& state, ParticleBuffer& b,
                           size_t first, float dt) const
{
    // Emptied ahead of the early returns, so a step that tests nothing does not leave the previous
    // step's indices behind. The enter and exit lists are not emptied here; this function only
    // appends to them.
    b.triggerLists[kListInside].clear();
    b.triggerLists[kListOutside].clear();
    const size_t count = b.GetCount();
    // Also protects the unsigned subtraction count - first further down from wrapping around.
    if (first >= count)
        return;
    if (inside == kActionIgnore && outside == kActionIgnore && enter == kActionIgnore && exit == kActionIgnore)
        return;
    // Only these actions need to know the previous state. Killing on enter does not, because it is
    // applied to every particle found inside.
    const bool needsBits = enter == kActionCallback || exit == kActionKill || exit == kActionCallback;
    b.SetUsesTriggerBits(needsBits);
    ParticleBitSet& bits = b.triggerInsideBits;
    // The stored bits are used only if they cover every particle; otherwise Get and Set would be
    // called with indices past their end.
    const bool useBits = b.usesTriggerBits && bits.bitCount >= count;

    // The colliders.
    InstanceID ids[kMaxShapes];
    Component* colliders3D[kMaxShapes];
    int count3D = 0;
    for (int k = 0; k < kMaxShapes; ++k)
    {
        ids[k] = collisionShape[k].GetInstanceID();
        // The 3D colliders are packed to the front, while ids keeps all six entries, empty ones
        // included, for the 2D lookup. Two shapes on one game object put the same 3D collider in
        // twice.
        if (Component* collider = Find3DCollider(ids[k]))
            colliders3D[count3D++] = collider;
    }
    IRaycast* raycast = GetIRaycast();
    IPhysics2D* physics2D = GetIPhysics2D();
    Collider2D* colliders2D[kMaxShapes] = {};
    int32_t count2D = 0;
    // The count goes on to the segment test along with an array of kMaxShapes entries, so it is
    // held within that size.
    if (physics2D != nullptr)
        count2D = std::clamp<int32_t>(physics2D->CollidersFromInstanceIDs(ids, kMaxShapes, colliders2D), 0, kMaxShapes);

    if (count3D == 0 && count2D == 0)
    {
        // Nothing left to be inside of: every particle that was inside has
        // left.
        if (useBits)
        {
            // Runs over the whole buffer, not just from first on, because the bits are all cleared
            // right after this.
            for (size_t i = 0; i < count; ++i)
            {
                if (!bits.Get(i))
                    continue;
                if (exit == kActionCallback)
                    b.triggerLists[kListExit].push_back(static_cast<uint32_t>(i));
                else if (exit == kActionKill)
                    b.agePercent[i] = kTriggerDeathAge;
            }
        }
        for (uint32_t w = 0; w < bits.wordCount; ++w)
            bits.words[w] = 0;
        return;
    }

    // From here on there are two index spaces: k counts queries from 0, and first + k is the
    // particle. With first 10, query 3 belongs to particle 13.
    const size_t n = count - first;
    ParticleTriggerQuery* queries = AllocateTriggerArray<ParticleTriggerQuery>(n);
    if (queries == nullptr)
        return;
    const bool local = main.moveWithTransform;
    for (size_t k = 0; k < n; ++k)
    {
        const size_t i = first + k;
        ParticleTriggerQuery& query = queries[k];
        Vector3f end(b.position[0][i], b.position[1][i], b.position[2][i]);
        const Vector3f velocity(b.velocity[0][i] + b.animatedVelocity[0][i],
                                b.velocity[1][i] + b.animatedVelocity[1][i],
                                b.velocity[2][i] + b.animatedVelocity[2][i]);
        // Rebuilds where the particle was before this step, so a fast one cannot jump over a thin
        // collider. At x = 5 with velocity 10 and dt 0.02, the segment runs from 4.8 to 5.
        Vector3f start = end - velocity * dt;
        if (local)
        {
            // Locally simulated positions are brought into world space before the queries are
            // handed to physics.
            start = state.localToWorld.MultiplyPoint3(start);
            end = state.localToWorld.MultiplyPoint3(end);
        }
        query.index = static_cast<int32_t>(i);
        query.start = start;
        query.end = end;
        // Half the size, scaled: size 2 with a radius scale of 0.5 gives 0.5.
        query.radius = TriggerParticleSize(b, i) * 0.5f * radiusScale;
        query.inside = 0;
    }
    // Without the raycast interface the flags keep their 0, so the particles count as outside
    // unless the 2D test says otherwise.
    if (count3D > 0 && raycast != nullptr)
        raycast->TestTriggerQueries(queries, static_cast<int32_t>(n), colliders3D, count3D);
    if (count2D > 0)
    {
        ParticleSegment2D* segments = AllocateTriggerArray<ParticleSegment2D>(n);
        if (segments != nullptr)
        {
            for (size_t k = 0; k < n; ++k)
            {
                segments[k].id = queries[k].index;
                segments[k].start = queries[k].start;
                segments[k].end = queries[k].end;
                segments[k].unused = 0;
                // Each segment starts with the 3D answer, since the 2D result overwrites the
                // query's flag below.
                segments[k].result = queries[k].inside;
            }
            physics2D->TestSegmentsAgainstColliders(segments, static_cast<int32_t>(n), colliders2D, count2D);
            for (size_t k = 0; k < n; ++k)
                queries[k].inside = segments[k].result != 0 ? 1 : 0;
            FreeTriggerArray(segments);
        }
    }

    auto flagged = [&](size_t k) { return queries[k].inside != 0; };
    // Takes a particle index, whereas flagged takes a query index. Without usable bits it answers
    // false, so every particle inside counts as entering and none as leaving.
    auto wasInside = [&](size_t i) { return useBits && bits.Get(i); };
    if (inside == kActionCallback)
        for (size_t k = 0; k < n; ++k)
            if (flagged(k))
                b.triggerLists[kListInside].push_back(static_cast<uint32_t>(first + k));
    if (outside == kActionCallback)
        for (size_t k = 0; k < n; ++k)
            if (!flagged(k))
                b.triggerLists[kListOutside].push_back(static_cast<uint32_t>(first + k));
    if (enter == kActionCallback)
        for (size_t k = 0; k < n; ++k)
            if (flagged(k) && !wasInside(first + k))
                b.triggerLists[kListEnter].push_back(static_cast<uint32_t>(first + k));
    if (exit == kActionCallback)
        for (size_t k = 0; k < n; ++k)
            if (!flagged(k) && wasInside(first + k))
                b.triggerLists[kListExit].push_back(static_cast<uint32_t>(first + k));
    if (exit == kActionKill)
        for (size_t k = 0; k < n; ++k)
            if (!flagged(k) && wasInside(first + k))
                b.agePercent[first + k] = kTriggerDeathAge;
    // Must come after the enter and exit passes, which compare against the previous step's bits.
    if (useBits)
        for (size_t k = 0; k < n; ++k)
            bits.Set(first + k, flagged(k));
    // The lists are filled before this, so a particle killed in this step can still be reported to
    // the callback.
    if (inside == kActionKill || enter == kActionKill)
        for (size_t k = 0; k < n; ++k)
            if (flagged(k))
                b.agePercent[first + k] = kTriggerDeathAge;
    if (outside == kActionKill)
        for (size_t k = 0; k < n; ++k)
            if (!flagged(k))
                b.agePercent[first + k] = kTriggerDeathAge;
    FreeTriggerArray(queries);
}

bool TriggerModule::Finish(ParticleSystem& system, SubEmitterRecorder* recorder)
{
    // The ID is read before the message, because a receiver may destroy the system; afterwards
    // only its address is compared until the lookup confirms that it still exists.
    const InstanceID systemID = system.GetInstanceID();
    MessageData data;
    system.SendMessage(kOnParticleTrigger, data);
    if (Object::IDToPointer(systemID) != &system)
        return false;
    // The kills record death requests; the messages may have destroyed a
    // sub-emitter.
    system.ForgetDestroyedSubEmitters();
    ParticleBuffer& b = system.GetBuffer();
    size_t count = b.GetCount();
    const size_t before = count;
    for (size_t i = 0; i < count;)
    {
        // After a kill the index stays where it is, so whatever now occupies the slot is tested
        // too. The loop relies on KillParticle lowering count.
        if (b.agePercent[i] >= kTriggerDeathAge)
            b.KillParticle(i, count, recorder);
        else
            ++i;
    }
    if (count != before)
        b.Resize(count);
    return true;
}
