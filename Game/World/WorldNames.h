// The names the game world shares with the scene data and the other game
// areas, one table per kind: the physics layers its colliders sit on, the
// tags of its objects and the event types it posts and handles on the
// game's event hub. Code names each entry by its key (the constant's name);
// the text is what the data and the hub carry. Every text is unique within
// its table.
#pragma once

#include <cstddef>
#include <span>

namespace worldnames
{
struct NameEntry
{
    const char* key;
    const char* text;
};

// Physics layers, in the order the scene data numbers them from the first
// user layer (8) up.
std::span<const NameEntry> Layers();
// Game-object tags, numbered from the first user tag (20000) up.
std::span<const NameEntry> Tags();
// Event types of the game's event hub.
std::span<const NameEntry> EventTypes();
// Method names sent by message or called by name (tween callbacks,
// delayed calls, sibling messages).
std::span<const NameEntry> Messages();

// The text of a key in the table; null when the table has no such key.
const char* TextOf(std::span<const NameEntry> table, const char* key);
}  // namespace worldnames
