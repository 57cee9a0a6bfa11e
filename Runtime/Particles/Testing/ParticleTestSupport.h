// The gtest fixture over ParticleWorld. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Particles/Testing/ParticleWorld.h"

namespace particlestest
{
class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override { world = std::make_unique<ParticleWorld>(2); }
    void TearDown() override { world.reset(); }

    std::unique_ptr<ParticleWorld> world;
};
}  // namespace particlestest
