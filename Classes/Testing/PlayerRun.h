// Test support: the player played in process with a command line, parsed and
// run as the player program does. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"

namespace playertest
{
// Plays bundle with arguments (the program name first) and answers the
// player's exit status; a command line the options refuse fails the calling
// test with the refusal and answers -1 without playing.
inline int PlayInProcess(std::vector<std::string> arguments, const std::string& bundle)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    PlayerOptions options;
    std::string refusal;
    if (!ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, refusal))
    {
        ADD_FAILURE() << "the player's options refuse the command line: " << refusal;
        return -1;
    }
    return RunPlayer(static_cast<int>(argv.size()), argv.data(), bundle.c_str(), options);
}
}  // namespace playertest
