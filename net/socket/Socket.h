#pragma once

#include "net/socket/SocketAddress.h"

namespace qk::core {
class Binary;
}

namespace qk::net {

namespace platform {
struct SendPiece;
}

// Owner of one socket descriptor. Network failures never throw: operations
// answer false, or -1 for byte counts, and every operation on an invalid socket
// fails that way. Used by one thread at a time (the one that owns its
// selector); holds no lock. Not copyable; ownership of the descriptor moves
// only by move or swap.
class Socket {
public:
    static constexpr int NONE = 0;
    static constexpr int TCP = 1;
    static constexpr int UDP = 2;
    // Backlog of listen().
    static constexpr int BACKLOG = 64;

    // An empty socket for callers that need one by reference.
    static const Socket INVALID;

    // NONE: no socket; TCP or UDP: a new IPv4 socket (invalid when creation
    // fails). Every socket starts blocking.
    explicit Socket(int type);
    constexpr Socket() : m_handle(-1), m_blocking(true), m_noProgress(false) {}
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // Takes the descriptor and flag; the source is left invalid and blocking.
    Socket(Socket&& other) noexcept;
    // Exchanges with the source.
    Socket& operator=(Socket&& other) noexcept;
    void swap(Socket& other) noexcept;

    bool isValid() const { return m_handle != -1; }
    int handle() const { return m_handle; }

    // Applies the blocking flag to the descriptor first. True when connected,
    // or, for a non-blocking socket, when the connection is under way.
    bool connect(const SocketAddress& remote);
    // Ip 0: any local address; port 0: any port.
    bool bind(const SocketAddress& local);
    bool listen();
    // out must be non-null and invalid; it receives the connection and this
    // socket's blocking flag.
    bool accept(Socket* out);
    // 0 stops sending, 1 stops receiving, anything else both. 0 or -1.
    int shutdown(int how);
    // On with 0 seconds makes the close a reset.
    bool setLinger(bool on, int seconds);
    // The flag changes only when the descriptor's mode did.
    bool setBlocking(bool blocking);
    bool isBlocking() const { return isValid() && m_blocking; }
    // The pending error is set (reading it clears it), it cannot be read, or
    // there is no socket.
    bool hasError();

    // Bytes of data[pos, pos + len); -1 for a range outside the data (nothing
    // is sent) or a failure.
    int send(const core::Binary& data, int pos, int len);
    // The pieces' bytes back to back in one call (at most
    // platform::MAX_SEND_PIECES pieces); bytes sent or -1, like send().
    int sendGather(const platform::SendPiece* pieces, int count);
    // Into buffer[pos, pos + len), which must exist already. Bytes read, 0 when
    // the peer closed, -1 on failure.
    int recv(core::Binary* buffer, int pos, int len);
    // An empty range sends an empty datagram.
    int sendTo(const core::Binary& data, int pos, int len, const SocketAddress& to);
    // from (when not null) receives the sender, only on success.
    int recvFrom(core::Binary* buffer, int pos, int len, SocketAddress* from);
    // Whether the last -1 of the four calls above meant only "not now" (the
    // call would have blocked or was interrupted): the socket is still sound.
    bool lastFailureTransient() const { return m_noProgress; }

    // SocketAddress::ANY on failure.
    SocketAddress localAddress() const;
    SocketAddress remoteAddress() const;

    bool setRecvTimeout(int ms);
    bool setSendTimeout(int ms);
    bool setReuseAddress(bool on);
    bool setRecvBufferSize(int bytes);
    bool setSendBufferSize(int bytes);
    bool setNoDelay(bool on);

    // Waits for this socket alone; ms < 0 without limit. True when one of the
    // asked conditions holds; false on time-out, failure or no socket.
    bool wait(bool read, bool write, bool except, int ms) const;

private:
    void _create(int type);
    void _close();
    // A byte-count result: n >= 0, or -1 noting whether it was "not now".
    int _count(int result);

    int m_handle;
    bool m_blocking;
    bool m_noProgress;
};

} // namespace qk::net
