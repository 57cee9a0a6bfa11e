// The world's table entries through which the visuals' scene reactions,
// hints and relays read requirement lists and hint zones, pose the hero,
// enter gates and fire timed sensors (GameServices.h).
#pragma once

void InstallReactionEntries(struct GameWorldServices& table);
