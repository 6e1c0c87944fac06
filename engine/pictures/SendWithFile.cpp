/*
 * Sends one buffer with sendmsg, attaching `file` as an SCM_RIGHTS control message only when it is
 * not negative; otherwise the message carries no control data.
 */
#include "engine/pictures/SendWithFile.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstring>

namespace inkwave {

ssize_t sendWithFile(int socket, const void* data, size_t n, int file, int flags)
{
    iovec part{const_cast<void*>(data), n};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Declared outside the `if` so that msg_control still points at live storage when sendmsg
    // runs; the alignment lets CMSG_FIRSTHDR's header sit at its start.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (file >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &file, sizeof file);
    }
    return ::sendmsg(socket, &message, flags);
}

}  // namespace inkwave
#endif
