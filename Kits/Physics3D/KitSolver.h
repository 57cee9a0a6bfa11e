#pragma once

// The island solver: integrates the velocities of one island's bodies,
// solves its contacts with sequential impulses (warm started from the last
// step, friction clamped to a cone, restitution for contacts closing faster
// than the bounce threshold), integrates the poses and decides whether the
// island sleeps. Each call touches only its own island's bodies and pairs,
// so islands may be solved on several threads at once.

#include "Kits/Physics3D/KitScene.h"

namespace physx
{
namespace kit
{

Scene::SolverScratch* CreateSolverScratch();
void DestroySolverScratch(Scene::SolverScratch* scratch);

void SolveIsland(Scene& scene, const Island& island, Scene::SolverScratch& scratch);
}  // namespace kit
}  // namespace physx
