#pragma once

namespace webtask {

// The engine's intervals in milliseconds. The defaults are the product's;
// tests shorten them so that they never wait for the real values.
struct ForwardTimings {
    // Keep-alive ping of a bound tunnel connection.
    int pingIntervalMs = 30000;
    // Wait for the reply to a bind, unbind or ping.
    int requestTimeoutMs = 30000;
    // Connect to the tunnel server (directly or through a proxy) and to a
    // local forward target.
    int connectTimeoutMs = 15000;
    // A new pass of a forward task starts at most this often.
    int passSpacingMs = 10000;
    // A relayed connection or UDP peer without traffic is ended after this.
    int relayIdleMs = 900000;
    // Finished relayed channels are collected this often.
    int sweepMs = 1000;
};

} // namespace webtask
