#pragma once

#include "core/String.h"

namespace webtask {
class Paths;
}

namespace qk::cli {

// What the commands that download need of the upgrader program. Main thread
// only.
class UpgraderSupport {
public:
    // A program folder without an upgrader gets the built one as its fresh
    // copy, which the driver installs before its run, as after an update.
    static void provide(const webtask::Paths& paths);
    // The error text, and after a "...进程返回错误代码：N" of the driver what
    // the upgrader's code N stands for, in brackets.
    static core::String explained(const core::String& error);
};

} // namespace qk::cli
