/*
 * Builds small scenes out of node tables and writes them through a SceneBuilder. WriteSampleScene
 * checks the table, creates live game objects with a transform and, where asked, a camera, links
 * them to their parents and hands them to the builder in table order. Each object's instance ID
 * goes into a list as soon as it exists, and once the builder is gone DestroyCreated removes
 * whatever the list still names, whether the write succeeded or not. WriteSampleScenes runs this
 * for build indices 0 and 1.
 */
#include "Tools/DataBuilder/SampleScene.h"

#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Tools/DataBuilder/SceneBuilder.h"

namespace
{
// The number is the parent's row in this same table, -1 for a root: Camera and Weapon, with 2,
// hang under Player. A parent has to come before its children.
const SampleSceneNode kWorld[] = {
    {"World", -1, false},
    {"Ground", 0, false},
    {"Player", 0, false},
    {"Camera", 2, false, true},
    {"Weapon", 2, false},
    {"Sun", -1, false},
};

const SampleSceneNode kMenu[] = {
    {"Menu", -1, true},
    {"Title", 0, true},
    {"StartButton", 0, true},
    {"MenuCamera", -1, false, true},
};

// The cast at the end is unchecked, so callers pass only class IDs whose class derives from T.
template<class T>
T* Create(int32_t classID, std::vector<InstanceID>& created)
{
    Object* object = ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject,
                                                 ObjectCreationMode::CreateDefault);
    if (object == nullptr)
    {
        LogFormat(kLogModeError, 0, "WriteSampleScene: class %s cannot be created",
                  ClassRegistry::ClassIDToName(classID));
        return nullptr;
    }
    created.push_back(object->GetInstanceID());
    return static_cast<T*>(object);
}

// Game objects first, each taking its components along; then whatever is
// left. Looked up again each time: destroying one may take others.
void DestroyCreated(const std::vector<InstanceID>& created)
{
    for (InstanceID id : created)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && object->GetClassID() == CLASS_GameObject)
            DestroyObjectWithChecks(object);
    }
    // Catches objects that were never attached, such as a transform whose game object could not be
    // created.
    for (InstanceID id : created)
    {
        if (Object* object = Object::IDToPointer(id))
            DeleteObject(object);
    }
}
}

bool WriteSampleScene(const std::string& folder, int32_t buildIndex, const SampleSceneNode* nodes,
                      size_t nodeCount)
{
    // Requiring an earlier row rules out cycles and ensures that `transforms[parent]` is filled
    // when a child is linked; row 0 can thus only be a root. Nothing has been created yet, so the
    // early return needs no clean-up.
    for (size_t i = 0; i < nodeCount; ++i)
    {
        if (nodes[i].parent < -1 || nodes[i].parent >= static_cast<int32_t>(i))
        {
            LogFormat(kLogModeError, 0, "WriteSampleScene: node %d has parent %d, which is not an earlier node",
                      static_cast<int>(i), static_cast<int>(nodes[i].parent));
            return false;
        }
    }

    std::vector<InstanceID> created;
    bool ok = true;
    {
        SceneBuilder scene(buildIndex);
        // A player build stores its scenes without type trees.
        scene.GetSceneFile().SetWriteTypeTrees(false);
        scene.GetSharedAssetsFile().SetWriteTypeTrees(false);

        std::vector<Transform*> transforms(nodeCount, nullptr);
        for (size_t i = 0; i < nodeCount && ok; ++i)
        {
            GameObject* go = Create<GameObject>(CLASS_GameObject, created);
            Transform* transform = nodes[i].rectTransform
                                       ? Create<Transform>(CLASS_RectTransform, created)
                                       : Create<Transform>(CLASS_Transform, created);
            // One of the pair may exist without the other; it is in `created` all the same and
            // gets destroyed below.
            if (go == nullptr || transform == nullptr)
            {
                ok = false;
                break;
            }
            go->SetName(nodes[i].name != nullptr ? nodes[i].name : "");
            transform->Reset();
            go->AddComponentInternal(transform);
            if (nodes[i].camera)
            {
                // Made by class ID: the camera's code lives in a layer above
                // the data builder, which only needs its stored form.
                if (!ClassRegistry::IsDerivedFrom(CLASS_Camera, CLASS_Component))
                {
                    LogFormat(kLogModeError, 0, "WriteSampleScene: class %s is not a component",
                              ClassRegistry::ClassIDToName(CLASS_Camera));
                    ok = false;
                    break;
                }
                // The check above is what makes the cast to Component inside Create valid.
                Component* camera = Create<Component>(CLASS_Camera, created);
                if (camera == nullptr)
                {
                    ok = false;
                    break;
                }
                camera->Reset();
                go->AddComponentInternal(camera);
            }
            if (nodes[i].parent >= 0)
                transform->SetParent(transforms[nodes[i].parent], Transform::kLocalPositionStays);
            // Activated only once its components and its parent are in place.
            go->SetActive(true);
            transforms[i] = transform;
        }
        // Parents before children in the file, as the table lists them.
        for (size_t i = 0; i < nodeCount && ok; ++i)
            scene.AddSceneGameObject(transforms[i]->GetGameObject());
        // `ok` is tested first, so a scene with a failed node is never written.
        ok = ok && scene.Write(folder);
    }
    DestroyCreated(created);
    return ok;
}

const SampleSceneNode* GetSampleSceneNodes(int32_t buildIndex, size_t& outCount)
{
    switch (buildIndex)
    {
    case 0:
        outCount = sizeof(kWorld) / sizeof(kWorld[0]);
        return kWorld;
    case 1:
        outCount = sizeof(kMenu) / sizeof(kMenu[0]);
        return kMenu;
    default:
        outCount = 0;
        return nullptr;
    }
}

// Stops at the first failure; files already written for scene 0 stay in the folder.
bool WriteSampleScenes(const std::string& folder)
{
    for (int32_t buildIndex = 0; buildIndex < 2; ++buildIndex)
    {
        size_t count = 0;
        const SampleSceneNode* nodes = GetSampleSceneNodes(buildIndex, count);
        if (!WriteSampleScene(folder, buildIndex, nodes, count))
            return false;
    }
    return true;
}
