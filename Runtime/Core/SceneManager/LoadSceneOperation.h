// LoadSceneOperation: loads one scene through the preload manager.
//
// On the loading thread it reads the scene's preload table (the PreloadData
// at local identifier 1 of the scene's shared-assets file) with the assets
// it lists, the whole shared-assets file, then the scene file's own objects
// under fresh instance IDs. Global managers stored in a scene file are
// skipped. Scene objects that need waking at activation are kept aside in
// the awake queue; everything else is integrated a few objects per frame
// through the load operation's integration queue.
//
// On the main thread, once the loaded objects are integrated and one more
// frame has passed, it waits while scene activation is not allowed
// (progress 0.9), then activates the scene: a single load (mode 0, and the
// first scene, mode 2) first destroys the previous scenes' objects except
// the don't-destroy-on-load ones; then the scene's objects are registered,
// its level managers assigned and every object awoken, with the scene-load
// event lists around the wake-up. A single load ends with the player's
// after-level-load steps and, except for the first scene, "OnLevelWasLoaded"
// to every active game object.
//
// The scene manager creates it, sets scene, scene path, mode and the
// must-complete flag, marks the scene as loading and queues it. An operation
// destroyed before its scene was activated removes that scene.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"

class LoadedScene;

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation();
    ~LoadSceneOperation() override;

    void SetScene(LoadedScene* scene) { m_Scene = scene; }
    LoadedScene* GetScene() const { return m_Scene; }
    // The scene file ("level0").
    void SetScenePath(const std::string& path) { m_ScenePath = path; }
    const std::string& GetScenePath() const { return m_ScenePath; }
    // kLoadSceneSingle, kLoadSceneAdditive or kLoadSceneFirst.
    void SetMode(int32_t mode) { m_Mode = mode; }
    int32_t GetMode() const { return m_Mode; }
    void SetMustCompleteNextFrame(bool value) { m_MustCompleteNextFrame = value; }

    bool GetAllowSceneActivation() override;
    void SetAllowSceneActivation(bool allow) override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override;

    // The scene objects waiting for activation (for tests and the scene-load
    // event lists).
    const AwakeQueue& GetAwakeQueue() const { return m_AwakeQueue; }

private:
    void IntegrateScene();
    void ActivateSingle();

    LoadedScene* m_Scene;
    std::string m_ScenePath;
    AwakeQueue m_AwakeQueue;
    int32_t m_Mode;
    bool m_AllowSceneActivation;
    bool m_ActivationDelayDone;
    bool m_MustCompleteNextFrame;
};
