#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "webtask/model/TunnelServer.h"

// What the tunnel server dialog makes of the delay probe, without widgets:
// the addresses it probes, the text of a delay cell and the fastest line.
class TunnelDelays {
public:
    // connect_host ":" connect_port of each server, in order: where the
    // tunnel connection goes.
    static qk::core::Array<qk::core::String>
    serverAddresses(const qk::core::Array<webtask::TunnelServer>& servers);
    // domain ":" connect_port of each server: the public name with the same
    // port, as players reach it.
    static qk::core::Array<qk::core::String>
    publicAddresses(const qk::core::Array<webtask::TunnelServer>& servers);
    // "解析失败" for a host without an address, "连接失败" for another failure,
    // else the milliseconds followed by "ms".
    static qk::core::String cellText(int delay);
    // The first row with the smallest delay of 0 or more; -1 when none
    // connected.
    static int fastestRow(const qk::core::Array<int>& delays);
    // The cell of the fastest row.
    static qk::core::String fastestText(int delay);
};
