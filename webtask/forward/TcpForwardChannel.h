#pragma once

#include <functional>
#include <memory>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/DateTime.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/SocketPlatform.h"
#include "net/socket/TcpSocketConnector.h"

namespace qk::net {
class Socket;
class SocketEventSelector;
class TcpSocketChannel;
} // namespace qk::net

namespace webtask {

class ITcpSocketLogic;

// One relayed TCP connection: connects to the local target, then relays bytes
// both ways within the credit each side grants. The server's "channel_recv"
// credit is the local read credit; every byte written to the target is
// reported back in batches of at least 8 KiB, after a first window of
// 128 KiB. The client holds the server to that window: a server that sends
// more has the connection disconnected.
//
// Lives on its task's thread inside the tunnel's selector; owned by the
// manager, which deletes it between selector runs.
class TcpForwardChannel {
public:
    enum State { STATE_NEW = 0, STATE_CONNECTING = 1, STATE_CONNECTED = 2, STATE_CLOSED = 3 };

    // Starts the connect at once; a connect that fails at once leaves the
    // channel closed before the constructor returns.
    TcpForwardChannel(qk::net::SocketEventSelector* selector, ITcpSocketLogic* socketLogic, long long cid,
                      const qk::net::SocketAddress& target, const qk::net::SocketAddress& peer,
                      int connectTimeoutMs = 15000, int idleTimeoutMs = 900000);
    // Reports the end: "channel_ack_connect" false while connecting,
    // "channel_shutdown" when the connection was open (or never started).
    virtual ~TcpForwardChannel();
    TcpForwardChannel(const TcpForwardChannel&) = delete;
    TcpForwardChannel& operator=(const TcpForwardChannel&) = delete;

    // Connecting, or connected and the local connection still open.
    bool isAlive() const;
    // Data from the server for the target; dropped unless connected. Queued;
    // onQueued asks the owner to call flushToLocal once the pushes of the
    // read that brought it are dispatched (without an owner that does, the
    // next selector pass writes it).
    void sendToLocal(const qk::core::Binary& data);
    // The same for bytes that stay where they lie until flushToLocal: they
    // are written from there, with those of the calls before, in one call,
    // and only what the socket does not take then is copied.
    void sendToLocalHeld(const char* data, int length);
    // Writes what sendToLocal queued, as far as the socket takes it now.
    void flushToLocal();
    std::function<void(long long)> onQueued;
    // Read credit from the server; held while connecting or while the tunnel
    // is congested.
    void addSendCredit(int length);
    // The server's orderly end: the target gets what is pending, then FIN.
    void shutdown();
    // The server's abortive end.
    void disconnect();
    // Applies credit held back while the tunnel was congested; nothing while
    // it still is.
    void releaseHeldCredit();
    bool holdsCredit() const { return m_heldCredit > 0; }

    // Called once each time credit starts being held, with the cid (the
    // manager notes which channels to release later).
    std::function<void(long long)> onCreditHeld;

    int state() const { return m_state; }
    long long cid() const { return m_cid; }
    const qk::net::SocketAddress& target() const { return m_target; }
    const qk::net::SocketAddress& local() const { return m_local; }
    const qk::net::SocketAddress& peer() const { return m_peer; }
    long long bytesToLocal() const { return m_bytesToLocal; }
    long long bytesFromLocal() const { return m_bytesFromLocal; }
    const qk::core::DateTime& createTime() const { return m_createTime; }
    // Credit the server may still use (granted minus received).
    long long serverWindow() const { return m_serverWindow; }
    // Local read credit not yet used.
    int readCredit() const;

private:
    void _onConnected(qk::net::Socket* socket);
    // Takes length bytes out of the server's window; false (the connection
    // disconnected, or not connected) when they are not to be written.
    bool _acceptData(int length);
    void _askFlush();
    void _writeHeld();
    void _ackReceived(int length);
    void _grantRead(int length);
    // Adds to the held credit; tells the manager when holding starts.
    void _hold(int length);
    // Moves the local channel's unspent read credit into the held credit.
    void _holdUnspentCredit();

    int m_state = STATE_NEW;
    qk::net::SocketEventSelector* m_selector;
    ITcpSocketLogic* m_socketLogic;
    long long m_cid;
    qk::net::TcpSocketConnector m_connector;
    // Null until connected.
    std::unique_ptr<qk::net::TcpSocketChannel> m_channel;
    int m_pendingCredit = 0;
    int m_unackedBytes = 0;
    qk::net::SocketAddress m_target;
    qk::net::SocketAddress m_local;
    qk::net::SocketAddress m_peer;
    long long m_bytesToLocal = 0;
    long long m_bytesFromLocal = 0;
    qk::core::DateTime m_createTime;
    long long m_serverWindow = 0;
    int m_heldCredit = 0;
    bool m_flushAsked = false;
    // Data of sendToLocalHeld not yet written, in order.
    qk::core::Array<qk::net::platform::SendPiece> m_held;
    int m_idleTimeoutMs;
};

} // namespace webtask
