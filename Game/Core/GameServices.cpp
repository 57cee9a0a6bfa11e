#include "Game/Core/GameServices.h"

namespace
{
const GameWorldServices* s_GameWorldServices = nullptr;
const GameVisualServices* s_GameVisualServices = nullptr;
const GameUiServices* s_GameUiServices = nullptr;
}  // namespace

void SetGameWorldServices(const GameWorldServices* services) { s_GameWorldServices = services; }
void SetGameVisualServices(const GameVisualServices* services) { s_GameVisualServices = services; }
void SetGameUiServices(const GameUiServices* services) { s_GameUiServices = services; }
const GameWorldServices* GetGameWorldServices() { return s_GameWorldServices; }
const GameVisualServices* GetGameVisualServices() { return s_GameVisualServices; }
const GameUiServices* GetGameUiServices() { return s_GameUiServices; }
