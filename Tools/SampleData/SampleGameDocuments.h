// The game's documents in the sample data's resources, made by the data
// builder's writers: the level file "LevelFiles/Level1" (a hero, two towers,
// a map gate to level 2 needing the first tower, water, a story piece, a
// story teller of story 1 and a free item) and the data tables under
// "Texts/" (levels 1 and 2 in group 1 of 12 collectables, story 1 of two
// lines, texts in four languages with the title "Quarn", a grouped table of
// two sets and the JSON texts with "level.count" = "Level {0} of {1}").
#pragma once

#include <string>
#include <utility>
#include <vector>

// Resource path (lower case, as the resource manager keys them) and text.
std::vector<std::pair<std::string, std::string>> SampleGameDocuments();
