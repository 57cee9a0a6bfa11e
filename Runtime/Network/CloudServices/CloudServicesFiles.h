// The file flags every file the cloud services write is given: on this
// platform they exclude the file from device backups.
#pragma once

#include <cstdint>

const uint32_t kCloudServicesFileFlagsMask = 10;
const uint32_t kCloudServicesFileFlagsValue = 10;
