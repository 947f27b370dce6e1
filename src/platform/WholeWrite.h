#pragma once

#include <sys/types.h>

// Writes all `bytes` at `offset`, following up short writes and interruptions.
// False when the file takes no more: a full disk or a size limit shows as a
// short write followed by a failing one, and what was written up to then is
// left for the caller to cut back.
bool writeWhole(int fd, const void* data, size_t bytes, off_t offset);
