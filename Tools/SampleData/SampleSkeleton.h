// The hero's sample skeleton for the skeleton-animation kit: its JSON (a
// body, a head and two arms on six bones; the animations the hero's rig
// driver plays: walk, idle, turn, action start/loop/end, handover
// start/loop/end and poses C and D start/loop/end; walk carries the event "step" with int 1
// at its start and int 2 halfway), its atlas text and its page, a 32 x 16
// RGBA texture whose regions are flat colours. The sample writes the three
// into the Data's resources under kSampleHeroSkeletonPath,
// kSampleHeroAtlasPath and kSampleHeroPagePath.
#pragma once

#include <string>

class Texture2D;

extern const char* const kSampleHeroSkeletonPath; // "skeletons/hero"
extern const char* const kSampleHeroAtlasPath;    // "skeletons/heroatlas"
extern const char* const kSampleHeroPagePath;     // "skeletons/heropage"

std::string SampleHeroSkeletonJson();
std::string SampleHeroAtlasText();
// The page's texels, rows bottom first (the atlas counts its rows from the
// top); readable, point-filtered, clamped. Null when it cannot be made.
Texture2D* MakeSampleHeroPage();
