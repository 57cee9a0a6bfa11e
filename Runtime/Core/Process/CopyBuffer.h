#pragma once

// The process-wide copy buffer (the text the player's copy and paste use).
// Starts empty; safe to use from any thread.

#include <string>
#include <string_view>

std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(std::string_view text);
