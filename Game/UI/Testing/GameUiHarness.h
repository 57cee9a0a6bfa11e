// The game UI's tests run on the gameplay harness
// (Game/World/Testing/GameplayHarness.h) with the game UI's classes in
// "Game.dll" and its rows in the core's UI table.
//
// GameUiWorldTest: a fixture that starts the player once, installs the game
// UI's table for the test (putting the earlier one back afterwards) and
// makes a fresh world. GameUiHarnessDefinitions.h is included by exactly one
// file per program.
#pragma once

#include <memory>

#include "Game/Core/GameServices.h"
#include "Game/UI/GameUiServices.h"
#include "Game/World/Testing/GameplayHarness.h"

namespace gameuitest
{
// A hub listener that records the events of the types, given by their texts,
// into gameplaytest::HubEvents() until the test ends.
void RecordHubEventTexts(std::initializer_list<const char*> types);
void StopRecordingHubEventTexts();

inline const std::string& StartGameUiPlayer()
{
    RegisterGameUi();
    return gameplaytest::StartGameplayPlayer();
}

class GameUiWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(StartGameUiPlayer(), "");
        m_Previous = GetGameUiServices();
        InstallGameUiServices();
        world = std::make_unique<gameplaytest::GameplayWorld>();
    }
    void TearDown() override
    {
        StopRecordingHubEventTexts();
        world.reset();
        SetGameUiServices(m_Previous);
    }

    std::unique_ptr<gameplaytest::GameplayWorld> world;

private:
    const GameUiServices* m_Previous = nullptr;
};
}  // namespace gameuitest
