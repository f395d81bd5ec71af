#pragma once

#include <functional>
#include <memory>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "core/Timer.h"
#include "net/socket/SocketEventSelector.h"
#include "webtask/forward/ForwardTimings.h"

namespace qk::net {
class SizeHeaderTcpSocketChannel;
class Socket;
class URL;
} // namespace qk::net

namespace webtask {

// The client end of one TCP connection to a tunnel server: connects (directly
// or through an HTTP proxy) at construction, binds a forward's tunnel key,
// pings every 30 s and hands every package the server pushes to onPackage.
// Each package travels in one length frame; a received package holding
// "code" is the reply to the request that waits, any other is a push.
//
// Lives on its forward task's thread and is touched by no other; no locks. A
// channel never reconnects: the task makes a new one for its next pass.
class TunnelChannel {
public:
    using Package = qk::core::Dictionary<qk::core::Binary>;
    // Answers a push; an empty package sends nothing.
    using ReplyFunction = std::function<void(Package&&)>;

    // Asked while a connect or a reply is awaited and between the slices of
    // the server's "sleep": false (the owning task is being stopped) cuts the
    // wait short. Empty: never stopped.
    using KeepRunning = std::function<bool()>;

    TunnelChannel(const qk::core::String& server, const qk::net::URL& proxy,
                  const ForwardTimings& timings = ForwardTimings(), KeepRunning keepRunning = KeepRunning());
    // Closes the connection without writing what it still holds. Relayed
    // channels on selector() must be gone before.
    virtual ~TunnelChannel();
    TunnelChannel(const TunnelChannel&) = delete;
    TunnelChannel& operator=(const TunnelChannel&) = delete;

    bool isConnected() const;
    // On failure the connection is reset; lastCode()/lastMsg() tell why.
    bool bind(const qk::core::String& key);
    // While the owner is being stopped the reply is awaited at most 2000 ms.
    bool unbind();
    // Updates delay() whatever the reply's code.
    bool ping();
    // Sends and waits for the reply; true when its "code" is "0". The reply
    // is copied out only then.
    bool request(const Package& request, Package* reply = nullptr);
    // One select of up to a second, the keep-alive ping when due, then the
    // server's "sleep".
    void tick();

    // Smoothed ping time in ms; -1 while none is known.
    double delay() const { return m_delay; }
    int lastCode() const { return m_lastCode; }
    const qk::core::String& lastMsg() const { return m_lastMsg; }
    const qk::core::String& boundKey() const { return m_boundKey; }
    int sleepMs() const { return m_sleepMs; }
    qk::net::SocketEventSelector* selector() { return &m_selector; }
    // Bytes queued on the tunnel connection and not yet written.
    int backlog() const;

    KeepRunning keepRunning;
    // After the pushes of one read from the connection have been dispatched:
    // where an owner writes what those pushes queued, once per read.
    std::function<void()> onPushesRead;

protected:
    // A push; the base ignores it (answers with an empty package).
    virtual void onPackage(Package& package, const ReplyFunction& reply);
    // Every received package, where it lies in its frame, before it is
    // decoded: a subclass that handles it without decoding answers true, and
    // it goes no further. Only for pushes that are never answered. The base
    // answers false.
    virtual bool onPackageData(const char* payload, int length);
    // Queues one package as one frame and writes what the socket takes;
    // false when not connected.
    bool _send(const Package& package);
    // Queues one frame's bytes (header included), to be written at the end
    // of the selector pass with whatever else the pass queued (or by an
    // earlier _flush); false when not connected.
    bool _queueFrame(const char* frame, int length);
    // Writes what is queued, as far as the socket takes it now.
    void _flush();
    // Whether bytes were queued that no write has been tried for yet.
    bool _flushWanted() const { return m_flushWanted; }

    // Null when the connection could not be opened.
    std::unique_ptr<qk::net::SizeHeaderTcpSocketChannel> m_channel;

private:
    // Opens the connection for the constructor: the empty URL connects
    // directly, a scheme of "https" (any case) through that proxy, any other
    // scheme not at all.
    static bool _connect(const qk::core::String& server, qk::net::Socket* socket, const qk::net::URL& proxy);
    static bool _connect(const qk::core::String& server, qk::net::Socket* socket, const qk::net::URL& proxy,
                         int timeoutMs, const KeepRunning& keepRunning = KeepRunning());
    void _onRecvPackage(const char* payload, int length);
    // stoppable: a stop of the owner ends the wait (with false).
    bool _waitReply(const Package& request, Package* reply, int timeoutMs, bool stoppable = true);
    bool _request(const Package& request, Package* reply, int timeoutMs, bool stoppable);
    bool _isStopping() const;
    void _sleep();
    void _abort();

    qk::net::SocketEventSelector m_selector;
    Package m_lastReply;
    bool m_awaitingReply = false;
    int m_lastCode = 0;
    qk::core::String m_lastMsg;
    qk::core::Timer m_pingTimer;
    double m_delay = -1.0;
    qk::core::String m_boundKey;
    int m_sleepMs = 0;
    int m_requestTimeoutMs;
    bool m_flushWanted = false;
};

} // namespace webtask
