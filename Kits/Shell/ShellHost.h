#pragma once

// The host seam: what the shell's display code asks of the program that
// shows its frames. HeadlessHost keeps each presented frame in memory (and
// writes it as PNG when asked); a windowed host shows it in its window.
// The display code hands every presented frame to the installed host.
//
// Main thread only.

#include <cstdint>

class ShellHost
{
public:
    virtual ~ShellHost() {}
    // One presented frame of a screen's view: RGBA, 8 bits per channel, rows
    // from the top; valid during the call only.
    virtual void PresentFrame(const uint8_t* rgbaTopDown, int width, int height) = 0;
    // The launch view's picture (RGBA, rows from the top, already laid out
    // at the view's pixel size), shown until the first presented frame; a
    // null picture means the launch view is gone. Valid during the call
    // only. Nothing by default.
    virtual void ShowLaunchView(const uint8_t* rgbaTopDown, int width, int height) {}
    // Whether the host shows the launch view's picture at all: the launch
    // view composes its picture only for a host that does. No by default.
    virtual bool ShowsLaunchView() const { return false; }
};

// Installs the host (null uninstalls); returns the previous one.
ShellHost* SetShellHost(ShellHost* host);
ShellHost* GetShellHost();
// Hands a frame to the installed host; nothing without one. The signature is
// that of a drawable layer's presenter (the user pointer is not read).
void ShellHostPresentFrame(void* user, const uint8_t* rgbaTopDown, int width, int height);
// Hands the launch view's picture to the installed host (null: removed).
void ShellHostShowLaunchView(const uint8_t* rgbaTopDown, int width, int height);
// Whether a host is installed and shows the launch view's picture.
bool ShellHostShowsLaunchView();
