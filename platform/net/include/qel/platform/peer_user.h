// Who is at the other end of a local TCP connection.
#pragma once

namespace qel::platform {

// Whether the process at the other end of a loopback connection (IPv4 or
// IPv6) runs as this user, from the kernel's table of sockets and their
// owners. False when the peer cannot be found or the socket is not TCP
// over IP.
bool loopback_peer_is_same_user(int connected_fd);
// The user id of the process at the other end of a loopback connection
// (IPv4 or IPv6); -1 when the peer cannot be found or the socket is not
// TCP over IP.
long loopback_peer_user(int connected_fd);

}  // namespace qel::platform
