// The sample level's save point: the game's SavePoint that the level
// builder placed from the level file and configured as save node 7, with
// the scene's save marker its start made from the game's prefab. In the
// "-sample-level" run it stands on the hero's way to the enter gate: the
// hero walks into it while the save lacks the node, and the point's own
// trigger saves there.
#include <cmath>
#include <cstdio>

#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Level/LevelBuilder.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Gates/SavePoint.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
// Finds the placed save point under the level's object group and serves three callers: one prints
// its setup, one moves it along x, one reports that the save has recorded its node. Each call
// looks the point up afresh, so no pointer is kept between calls. The only shared state is these
// two flags, which limit each printed report to one per process.
bool s_ShownLevelSavePoint = false;
bool s_ReportedLevelSavePointReached = false;

// The level's placed save point, on or off.
SavePoint* LevelSavePoint()
{
    QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kLevelRootName));
    QuarnEngine::Transform* group = root != nullptr ? root->get_transform()->Find(mr::StringFromUtf8(kLevelObjectsGroupName)) : nullptr;
    if (!LevelObjectAlive(group))
        return nullptr;
    // Only the group's direct children are checked, in child order, and the first one carrying a
    // SavePoint wins.
    for (int32_t i = 0; i < group->get_childCount(); ++i)
    {
        QuarnEngine::Transform* child = group->GetChild(i);
        if (!LevelObjectAlive(child))
            continue;
        if (SavePoint* point = child->get_gameObject()->GetComponent<SavePoint>())
            return point;
    }
    return nullptr;
}

// Joins the names with commas, so markers A and B give "A, B"; a null or empty array gives "none".
std::string SampleMarkerNames()
{
    ManagedArrayOf<SaveMarker*>* markers = QuarnEngine::Object::FindObjectsOfType<SaveMarker>();
    std::string names;
    for (int32_t i = 0; markers != nullptr && i < mr::ArrayLength(markers); ++i)
        names += (names.empty() ? "" : ", ") + mr::StringToUtf8(markers->Data()[i]->get_gameObject()->get_name());
    return names.empty() ? "none" : names;
}

const char* YesNo(bool value) { return value ? "True" : "False"; }
}  // namespace

void ShowSampleLevelSavePoint()
{
    SavePoint* point = LevelSavePoint();
    // The flag is set only once a point is found, so a call made before the level is built prints
    // nothing and a later one can still report.
    if (s_ShownLevelSavePoint || point == nullptr)
        return;
    s_ShownLevelSavePoint = true;
    const bool on = point->get_gameObject()->get_activeSelf().IsTrue();
    std::printf("SampleScript: the level's save point %s is node %d, on while the save lacks it: %s; the scene's save marker: %s\n",
                mr::StringToUtf8(point->get_gameObject()->get_name()).c_str(), static_cast<int>(point->savePointId), YesNo(on),
                SampleMarkerNames().c_str());
    std::fflush(stdout);
}

// Changes x alone, keeping the point's height and depth; returns false when there is no point to
// move.
bool MoveSampleLevelSavePoint(float x)
{
    SavePoint* point = LevelSavePoint();
    if (point == nullptr)
        return false;
    QuarnEngine::Transform* transform = point->get_transform();
    const QuarnEngine::Vector3 at = transform->get_position();
    transform->set_position(QuarnEngine::Vector3(x, at.y, at.z));
    return true;
}

void ReportSampleLevelSavePointReached()
{
    if (s_ReportedLevelSavePointReached)
        return;
    SavePoint* point = LevelSavePoint();
    SaveManager* save = SaveManager::Instance();
    // Going on only once the save holds the node is what lets the line below print "the save
    // records it: True" as fixed text.
    if (point == nullptr || save == nullptr || save->IsIdAbsent(point->savePointId).IsTrue())
        return;
    s_ReportedLevelSavePointReached = true;
    ManagedArrayOf<SaveMarker*>* markers = QuarnEngine::Object::FindObjectsOfType<SaveMarker>();
    const QuarnEngine::Vector3 at = point->get_transform()->get_position();
    bool markerThere = false;
    // Exactly one marker must exist; with none or several, markerThere stays false.
    if (markers != nullptr && mr::ArrayLength(markers) == 1)
    {
        const QuarnEngine::Vector3 marker = markers->Data()[0]->get_transform()->get_position();
        // z is not compared. With the point at x 2.0, a marker at 2.00005 matches and one at 2.001
        // does not.
        markerThere = std::fabs(marker.x - at.x) < 1e-4f && std::fabs(marker.y - at.y) < 1e-4f;
    }
    LevelController* level = LevelController::Instance();
    Hero* hero = level != nullptr ? mr::As<Hero>(level->GetHero()) : nullptr;
    // Only the horizontal distance counts, and it must be under 1.3: with the point at x 2.0, a
    // hero at 0.8 is 1.2 away and passes, one at 0.6 is 1.4 away and fails. Without a level
    // controller hero is null, so the alive test has to come before the position is read.
    const bool heroThere = LevelObjectAlive(hero) && std::fabs(hero->get_transform()->get_position().x - at.x) < 1.0f + 0.3f;
    std::printf("SampleScript: the hero reaches save point %d: the save records it: True, the point goes off: %s, the marker stands at "
                "it: %s, the hero at its area: %s\n",
                static_cast<int>(point->savePointId), YesNo(!point->get_gameObject()->get_activeSelf().IsTrue()),
                YesNo(markerThere), YesNo(heroThere));
    std::fflush(stdout);
}
