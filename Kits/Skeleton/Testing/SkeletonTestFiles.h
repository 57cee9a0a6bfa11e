// Small skeleton and atlas files for the kit's tests and benchmarks, written
// here: every attachment kind and timeline kind the kit reads.
#pragma once

#include <string>

namespace skeltest
{
// Bones root > body (y 10, rotated 90) > arm (x 5); slots torso (region,
// colour ff8000ff) and hand (an unweighted mesh, with a region "fist" to
// switch to); events "step" (int 3) and "cue"; animations "walk" (1 s:
// stepped rotate, Bezier translate, scale, attachment and colour keys, the
// event key "step" at 0.25 s with int 7, a key of the undefined "ghost" at
// 0.75 s) and "idle" (2 s).
inline std::string SmallSkeletonJson()
{
    return R"({
 "skeleton": {"width": 10, "height": 20},
 "bones": [
  {"name": "root"},
  {"name": "body", "parent": "root", "y": 10, "rotation": 90, "length": 5},
  {"name": "arm", "parent": "body", "x": 5}
 ],
 "slots": [
  {"name": "torso", "bone": "body", "attachment": "torso", "color": "ff8000ff"},
  {"name": "hand", "bone": "arm", "attachment": "hand"}
 ],
 "skins": {"default": {
  "torso": {"torso": {"width": 16, "height": 16}},
  "hand": {
   "hand": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "vertices": [0, 0, 4, 0, 4, 4]},
   "fist": {"x": 1, "width": 8, "height": 8}
  }
 }},
 "events": {"step": {"int": 3}, "cue": {"string": "go"}},
 "animations": {
  "walk": {
   "bones": {"body": {
    "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90, "curve": "stepped"}, {"time": 1, "angle": 0}],
    "translate": [{"time": 0, "x": 0, "y": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "x": 10, "y": 0}],
    "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 2, "y": 1}]
   }},
   "slots": {"hand": {
    "attachment": [{"time": 0, "name": "hand"}, {"time": 0.5, "name": "fist"}],
    "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}]
   }},
   "events": [{"time": 0.25, "name": "step", "int": 7}, {"time": 0.75, "name": "ghost"}]
  },
  "idle": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}}}
 }
})";
}

// One 64 x 32 page: torso at (0, 0) 16 x 16, hand (8 x 4) stored turned at
// (16, 0), fist at (32, 16) 8 x 8.
inline std::string SmallAtlas()
{
    return "\npage.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
           "torso\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n"
           "hand\n  rotate: true\n  xy: 16, 0\n  size: 8, 4\n  orig: 8, 4\n  offset: 0, 0\n  index: -1\n"
           "fist\n  xy: 32, 16\n  size: 8, 8\n";
}
}  // namespace skeltest
