#pragma once

namespace qk::core {

class InputStream;
class OutputStream;

// An anonymous pipe whose two ends are streams. Both ends are close-on-exec;
// Process gives a child the end that it is handed, and only as one of its
// standard streams.
class AnonymousPipe {
public:
    // *readEnd receives a new AnonymousPipeInputStream and *writeEnd a new
    // AnonymousPipeOutputStream; the caller owns and deletes both. False (and
    // nothing created) when either pointer is null or the system has no pipe
    // to give.
    static bool create(InputStream** readEnd, OutputStream** writeEnd);
};

} // namespace qk::core
