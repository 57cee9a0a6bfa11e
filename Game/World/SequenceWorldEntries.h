// The world's side of the visuals' level-script table (SequenceHelpers.h):
// the entries over the hero, the level controller, the gates, the door
// pair, the mimic, the sensors, the show-hide pairs and the camera-bounds
// trigger.
// Entries for pieces the world does not have yet stay null. Installed with
// the world's services. Main thread only.
#pragma once

// The table, for callers that extend a copy of it (tests).
const struct SequenceWorldServices& SequenceWorldServiceTable();
void InstallSequenceWorldServices();
