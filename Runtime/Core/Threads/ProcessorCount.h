#pragma once

// Processors available to the process; never less than 1.
int GetProcessorCount();
