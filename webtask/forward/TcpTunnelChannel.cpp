#include "webtask/forward/TcpTunnelChannel.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/PackageCodec.h"
#include "net/channel/SizeHeaderCapsulator.h"
#include "net/channel/SizeHeaderTcpSocketChannel.h"
#include "net/socket/SocketAddress.h"
#include "webtask/forward/TunnelKeys.h"
#include "webtask/forward/TunnelValue.h"

namespace webtask {

using qk::core::Binary;
using qk::core::PackageCodec;
using qk::core::String;
using qk::net::SizeHeaderCapsulator;
using qk::net::platform::SendPiece;

namespace {

// Unwritten bytes on the tunnel connection above which channel packages wait
// in the queue.
constexpr int SEND_BACKLOG_LIMIT = 0x20000;
// Unwritten plus queued bytes above which relayed connections stop reading.
constexpr long long CONGESTION_LIMIT = 8LL * 1024 * 1024;
// The most relayed bytes in one "channel_send".
constexpr int SEND_PIECE = 8192;

// A "channel_send" in the codec's key order, "buffer", "cid", "do": the
// frame's header and the head of the "buffer" entry, the data, then the
// "cid" and "do" entries, which are the same for every package of one send.
constexpr char BUFFER_KEY[] = "buffer";
constexpr char CID_KEY[] = "cid";
constexpr char DO_KEY[] = "do";
constexpr char SEND_COMMAND[] = "channel_send";
constexpr int _keyLength(const char* key) {
    return static_cast<int>(std::char_traits<char>::length(key));
}
constexpr int DATA_HEAD_SIZE =
    SizeHeaderCapsulator::HEADER_SIZE + PackageCodec::ENTRY_OVERHEAD + _keyLength(BUFFER_KEY);
constexpr int TAIL_MAX = 2 * PackageCodec::ENTRY_OVERHEAD + _keyLength(CID_KEY) + TunnelValue::LONG_TEXT_MAX +
                         _keyLength(DO_KEY) + _keyLength(SEND_COMMAND);
// The small packages: at most three entries of short keys and values (a
// cid or a length in decimal, a command name, "true" or "false").
constexpr int SMALL_FRAME_MAX =
    SizeHeaderCapsulator::HEADER_SIZE + 3 * (PackageCodec::ENTRY_OVERHEAD + 16 + TunnelValue::LONG_TEXT_MAX);
// Packages written in one call: three pieces each, one 64 KiB read.
constexpr int GATHERED_PACKAGES = 8;
static_assert(3 * GATHERED_PACKAGES <= qk::net::platform::MAX_SEND_PIECES);

// Appends one entry's head and value at out; the bytes written.
int _putEntry(char* out, const char* key, const char* value, int length) {
    const int keyLength = _keyLength(key);
    PackageCodec::writeEntryHead(out, key, keyLength, length);
    std::memcpy(out + PackageCodec::ENTRY_OVERHEAD + keyLength, value, static_cast<size_t>(length));
    return PackageCodec::ENTRY_OVERHEAD + keyLength + length;
}

// The "cid" and "do" entries of a "channel_send" for cid into out (TAIL_MAX
// bytes); the bytes written.
int _sendTail(long long cid, char* out) {
    char cidText[TunnelValue::LONG_TEXT_MAX];
    int cidLength = TunnelValue::formatLong(cid, cidText);
    int n = _putEntry(out, CID_KEY, cidText, cidLength);
    return n + _putEntry(out + n, DO_KEY, SEND_COMMAND, _keyLength(SEND_COMMAND));
}

// A key where it lies, its byte-order mark dropped as the decoder drops it,
// is one of the relay's keys. False for a key a dictionary would read as
// something else than its bytes (anything outside ASCII).
bool _isAsciiKey(const char** key, int* length) {
    if (*length >= 3 && std::memcmp(*key, "\xEF\xBB\xBF", 3) == 0) {
        *key += 3;
        *length -= 3;
    }
    for (int i = 0; i < *length; ++i) {
        if (static_cast<unsigned char>((*key)[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

TcpTunnelChannel::TcpTunnelChannel(const String& server, const qk::net::URL& proxy,
                                   const ForwardTimings& timings, KeepRunning keepRunning)
    : TunnelChannel(server, proxy, timings, std::move(keepRunning)) {
    // The base constructor leaves m_channel null when the connect failed, so there is nothing to
    // hook.
    if (m_channel == nullptr) {
        return;
    }
    // A handler already installed is kept and called after the drain; the test before the call
    // matters because calling an empty std::function throws.
    std::function<void(int)> previous = m_channel->onSent;
    m_channel->onSent = [this, previous](int sent) {
        _drainQueue();
        if (previous) {
            previous(sent);
        }
    };
}

TcpTunnelChannel::~TcpTunnelChannel() = default;

void TcpTunnelChannel::_sendFields(std::initializer_list<Field> fields) {
    char frame[SMALL_FRAME_MAX];
    int size = SizeHeaderCapsulator::HEADER_SIZE;
    for (const Field& field : fields) {
        size += _putEntry(frame + size, field.key, field.value, field.length);
    }
    SizeHeaderCapsulator::writeHeader(frame, size);
    if (m_sendQueue.isEmpty() && backlog() < SEND_BACKLOG_LIMIT) {
        // The credit of many connections, or an ack and its first window,
        // leave in one write.
        _queueFrame(frame, size);
        return;
    }
    _enqueue(Binary(frame, size));
}

void TcpTunnelChannel::_enqueue(Binary&& frame) {
    m_queuedBytes += frame.length();
    m_sendQueue.push(std::move(frame));
}

void TcpTunnelChannel::_drainQueue() {
    while (!m_sendQueue.isEmpty() && backlog() < SEND_BACKLOG_LIMIT) {
        Binary frame;
        m_sendQueue.pop(&frame);
        m_queuedBytes -= frame.length();
        // From a write step, which writes it next, or from a direct write,
        // after which the end of the pass does.
        _queueFrame(frame.data(), frame.length());
    }
}

bool TcpTunnelChannel::isCongested() const {
    // The sum is 64-bit because m_queuedBytes is, and exactly 8 MiB does not yet count as
    // congested.
    return backlog() + m_queuedBytes > CONGESTION_LIMIT;
}

void TcpTunnelChannel::channelAckConnect(long long cid, bool connected) {
    char cidText[TunnelValue::LONG_TEXT_MAX];
    const int cidLength = TunnelValue::formatLong(cid, cidText);
    const char* answer = connected ? "true" : "false";
    _sendFields({{CID_KEY, cidText, cidLength},
                 {"connected", answer, _keyLength(answer)},
                 {DO_KEY, "channel_ack_connect", _keyLength("channel_ack_connect")}});
}

void TcpTunnelChannel::channelSend(long long cid, const Binary& data) {
    if (m_channel == nullptr) {
        return;
    }
    // A read may take up to 64 KiB; the server still gets packages of at
    // most 8192 bytes, as it always did. Only the data and its length differ
    // between them, so each package is a head of its own, the data where it
    // lies and the tail they share, all in one write.
    char tail[TAIL_MAX];
    const int tailLength = _sendTail(cid, tail);
    const char* bytes = data.data();
    const int length = data.length();
    // An empty read still makes one (empty) package.
    const int packages = std::max(1, (length + SEND_PIECE - 1) / SEND_PIECE);
    char heads[GATHERED_PACKAGES][DATA_HEAD_SIZE];
    SendPiece pieces[3 * GATHERED_PACKAGES];
    for (int first = 0; first < packages; first += GATHERED_PACKAGES) {
        const int end = std::min(packages, first + GATHERED_PACKAGES);
        // Each package goes at once while the queue is empty and the backlog
        // below the limit, counting the packages before it.
        long long backlog = m_sendQueue.isEmpty() ? this->backlog() : SEND_BACKLOG_LIMIT;
        int gathered = 0;
        for (int p = first; p < end; ++p) {
            const int at = p * SEND_PIECE;
            const int n = std::min(SEND_PIECE, length - at);
            const int frameSize = DATA_HEAD_SIZE + n + tailLength;
            char* head = heads[p - first];
            SizeHeaderCapsulator::writeHeader(head, frameSize);
            PackageCodec::writeEntryHead(head + SizeHeaderCapsulator::HEADER_SIZE, BUFFER_KEY,
                                         _keyLength(BUFFER_KEY), n);
            if (backlog < SEND_BACKLOG_LIMIT) {
                pieces[gathered++] = SendPiece{head, DATA_HEAD_SIZE};
                pieces[gathered++] = SendPiece{bytes + at, n};
                pieces[gathered++] = SendPiece{tail, tailLength};
                backlog += frameSize;
                continue;
            }
            Binary frame;
            frame.reserve(frameSize);
            frame.append(head, DATA_HEAD_SIZE);
            frame.append(bytes + at, n);
            frame.append(tail, tailLength);
            _enqueue(std::move(frame));
        }
        if (gathered > 0) {
            m_channel->sendGather(pieces, gathered);
        }
    }
    // Small packages queued before (and a queue drained by the write) go
    // now, rather than at the end of the pass.
    if (_flushWanted()) {
        _flush();
    }
}

void TcpTunnelChannel::channelRecv(long long cid, int length) {
    char cidText[TunnelValue::LONG_TEXT_MAX];
    const int cidLength = TunnelValue::formatLong(cid, cidText);
    // "%lld" of an int is its "%d".
    char lengthText[TunnelValue::LONG_TEXT_MAX];
    const int lengthLength = TunnelValue::formatLong(length, lengthText);
    _sendFields({{CID_KEY, cidText, cidLength},
                 {DO_KEY, "channel_recv", _keyLength("channel_recv")},
                 {"length", lengthText, lengthLength}});
}

void TcpTunnelChannel::channelShutdown(long long cid) {
    char cidText[TunnelValue::LONG_TEXT_MAX];
    const int cidLength = TunnelValue::formatLong(cid, cidText);
    _sendFields(
        {{CID_KEY, cidText, cidLength}, {DO_KEY, "channel_shutdown", _keyLength("channel_shutdown")}});
}

void TcpTunnelChannel::channelDisconnect(long long cid) {
    char cidText[TunnelValue::LONG_TEXT_MAX];
    const int cidLength = TunnelValue::formatLong(cid, cidText);
    _sendFields(
        {{CID_KEY, cidText, cidLength}, {DO_KEY, "channel_disconnect", _keyLength("channel_disconnect")}});
}

void TcpTunnelChannel::_deliverSend(long long cid, const char* data, int length) {
    if (data == nullptr) {
        // No "buffer": the empty data.
        data = "";
    }
    if (onChannelSendData) {
        onChannelSendData(cid, data, length);
    } else if (onChannelSend) {
        onChannelSend(cid, Binary(data, length));
    }
}

bool TcpTunnelChannel::onPackageData(const char* payload, int length) {
    // What decoding into a dictionary would give, read in place: the last
    // value of each key, a missing key empty. A reply, or a key outside
    // ASCII, is left to the decoder.
    PackageCodec::EntryView command{};
    PackageCodec::EntryView cid{};
    PackageCodec::EntryView buffer{};
    PackageCodec::EntryView credit{};
    int offset = 0;
    PackageCodec::EntryView entry{};
    while (PackageCodec::nextEntry(payload, length, &offset, &entry)) {
        const char* key = entry.key;
        int keyLength = entry.keyLength;
        if (!_isAsciiKey(&key, &keyLength) || TunnelKeys::is(key, keyLength, "code")) {
            return false;
        }
        if (TunnelKeys::is(key, keyLength, DO_KEY)) {
            command = entry;
        } else if (TunnelKeys::is(key, keyLength, CID_KEY)) {
            cid = entry;
        } else if (TunnelKeys::is(key, keyLength, BUFFER_KEY)) {
            buffer = entry;
        } else if (TunnelKeys::is(key, keyLength, "length")) {
            credit = entry;
        }
    }
    if (TunnelKeys::is(command.value, command.valueLength, SEND_COMMAND)) {
        _deliverSend(TunnelValue::toLong(cid.value, cid.valueLength), buffer.value, buffer.valueLength);
        return true;
    }
    if (TunnelKeys::is(command.value, command.valueLength, "channel_recv")) {
        if (onChannelRecv) {
            onChannelRecv(TunnelValue::toLong(cid.value, cid.valueLength),
                          TunnelValue::toInt(credit.value, credit.valueLength));
        }
        return true;
    }
    return false;
}

void TcpTunnelChannel::onPackage(Package& package, const ReplyFunction& reply) {
    const Binary& command = package.value(TunnelKeys::doKey());
    // A push without a cid reads as cid 0.
    long long cid = TunnelValue::toLong(package.value(TunnelKeys::cid()));
    if (TunnelKeys::is(command, "channel_connect")) {
        // With no callback set the push is dropped here; it does not fall through to the base
        // class.
        if (onChannelConnect) {
            onChannelConnect(cid, TunnelValue::toAddress(package.value(TunnelKeys::origAddr())));
        }
    } else if (TunnelKeys::is(command, "channel_send")) {
        // The package goes when this returns: no data where it lies.
        if (onChannelSend) {
            onChannelSend(cid, package.value(TunnelKeys::buffer()));
        }
    } else if (TunnelKeys::is(command, "channel_recv")) {
        if (onChannelRecv) {
            onChannelRecv(cid, TunnelValue::toInt(package.value(TunnelKeys::length())));
        }
    } else if (TunnelKeys::is(command, "channel_shutdown")) {
        if (onChannelShutdown) {
            onChannelShutdown(cid);
        }
    } else if (TunnelKeys::is(command, "channel_disconnect")) {
        if (onChannelDisconnect) {
            onChannelDisconnect(cid);
        }
    } else {
        // The base answers with an empty package, for which the reply function sends nothing, so
        // an unknown command is ignored.
        TunnelChannel::onPackage(package, reply);
    }
}

} // namespace webtask
