#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace qk::upgrader {

// The command line of the program: "-name=value" arguments, each value
// taken as it stands (the caller passes an argument list, so nothing is
// quoted or escaped). A plain value.
class UpgraderOptions {
public:
    static constexpr int DEFAULT_THREADS = 4;
    static constexpr int DEFAULT_TRIES = 3;
    // More parallel downloads would only compete for the same line.
    static constexpr int MAX_THREADS = 32;

    // The arguments after the program name. False, with error() set, for an
    // argument that is not "-name=value", an unknown name, an unknown
    // action, a missing value the action needs, or a thread or retry count
    // that is not a positive number.
    bool parse(const core::Array<core::String>& arguments);
    const core::String& error() const { return m_error; }

    core::String action; // one of webtask::UpgraderCommand's actions
    core::String color;  // the theme colour, "#" and six hex digits; may be empty
    core::String caption;
    core::String url;      // the manifest (compare, upgrade)
    core::String dir;      // the folder to compare or upgrade; empty: our own
    core::String compare;  // accepted for the driver's sake; not used
    core::String run;      // started after an upgrade; empty: nothing
    core::String listFile; // download
    int threads = DEFAULT_THREADS;
    int tries = DEFAULT_TRIES;

private:
    bool _fail(const core::String& error);
    bool _count(const core::String& name, const core::String& value, int* out);
    // The member of a text option; null for another name.
    core::String* _textOption(const core::String& name);

    core::String m_error;
};

} // namespace qk::upgrader
