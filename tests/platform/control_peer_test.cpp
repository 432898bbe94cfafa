// The control socket's check of who is at the other end of a connection.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/control_socket.h"

namespace {

TEST(ControlPeer, OnlyTheGivenUserPasses) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_TRUE(sanguo::peerIsUser(ends[0], ::geteuid()));
    EXPECT_FALSE(sanguo::peerIsUser(ends[0], ::geteuid() + 1));
    ::close(ends[0]);
    ::close(ends[1]);
    // Not a socket at all: nobody is there to pass.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(sanguo::peerIsUser(pipeEnds[0], ::geteuid()));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
