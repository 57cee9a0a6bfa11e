// HeadlessHost: the Linux shell without a window. It plays the application
// controller's launch and life cycle: broken pipes ignored, the command line
// handed to the engine, the engine started without graphics on the bundle's
// Data folder, the graphics API chosen from the build's list (the OpenGL ES
// device renders off-screen into a pbuffer of the screen size; "-batchmode"
// runs without graphics on the null device), graphics started, the first
// scene loaded, then frames on a virtual display link at the engine's target
// rate until a script quits, a terminate signal arrives (the engine shuts
// down as on termination) or the frame limit is reached.
//
// Options: "-frames N" (frame limit; 0 or absent: no limit), "-screen-width
// W", "-screen-height H" (320 x 240 by default), "-batchmode". The bundle
// folder is QUARN_BUNDLE, else the folder of the executable.
#pragma once

struct HeadlessHostOptions
{
    int frameLimit = 0;
    int width = 320;
    int height = 240;
    // Sleep between frames to keep the display link's rate.
    bool realTime = true;
};

// Runs the player; returns the process's exit status (0 after a quit, a
// terminate signal or the frame limit). Start-up failures end the process
// inside the engine with status 1.
int RunHeadlessHost(int argc, char** argv, const char* bundlePath, const HeadlessHostOptions& options);

// The options and bundle folder from the command line and the environment.
HeadlessHostOptions ReadHeadlessHostOptions(int argc, char** argv);
const char* DefaultBundlePath(const char* argv0);
