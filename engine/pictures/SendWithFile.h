// Sends bytes on a Unix socket with a file descriptor passed along
// (SCM_RIGHTS): the picture reader gets the shared memory it answers into
// this way, with the request's first bytes.
#pragma once

#ifndef _WIN32
#include <sys/types.h>

#include <cstddef>

namespace inkwave {

// Sends up to `n` bytes, with `file` when it is not -1; answers what
// sendmsg answers (a part sent carries the file all the same).
ssize_t sendWithFile(int socket, const void* data, size_t n, int file, int flags);

}  // namespace inkwave
#endif
