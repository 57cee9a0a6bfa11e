// The world's table entries through which the visuals' scene reactions,
// hints, relays and paged text panel read requirement lists and hint zones,
// mark a hint zone solved, take a world piece out of play, pose the hero,
// enter gates, fire timed sensors, and pause a story piece's parts around a
// pose of its character (GameServices.h).
//
// Left out, for want of the world state they would read or write: a world
// piece's attached flag, the timed sensor's done flag, the touchable
// objects and the text panel's pages (those callers take their none-path).
#pragma once

void InstallReactionEntries(struct GameWorldServices& table);
