#pragma once

// Temporary files written beside a target and then put in place in one step
// (a rename or a link). Their names carry the writing process,
// "<path><infix><pid>-XXXXXX", so that two processes writing one target
// never share a temporary, and a leftover is removed only once its process
// is gone: a live writer's temporary is never taken from under it.

#include <string>

// Creates a new temporary beside path ("<path><infix><pid>-XXXXXX", mode
// 0600, close-on-exec) and opens it for writing; the descriptor, or -1 with
// errno telling why. outPath receives the temporary's name.
int CreateProcessTemporary(const std::string& path, const char* infix, std::string& outPath);

// The process a temporary's name gives for the target and infix: its id, or
// 0 when the name is no temporary of that target or names no process (the
// form of earlier versions, "<path><infix>" followed by anything else).
int ProcessOfTemporary(const std::string& fileName, const std::string& targetName, const char* infix);

// Deletes the temporaries of path left by processes that no longer run, and
// those whose name names no process. A temporary of a running process (this
// one included) is kept. Returns how many were deleted.
int RemoveStaleProcessTemporaries(const std::string& path, const char* infix);
