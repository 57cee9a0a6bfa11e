/*
 * Holds the one definition of the game assembly's two names.
 */
#include "Game/Tween/GameAssembly.h"

const char* const kGameAssemblyFileName = "Game.dll";
const char* const kGameAssemblyImageName = "Game";
