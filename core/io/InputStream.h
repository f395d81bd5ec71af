#pragma once

namespace qk::core {

class Binary;

// A source of bytes: files and the read end of pipes.
class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads at most max bytes into *out (replacing its content). False at the
    // end of the stream, on an error and for a null out.
    virtual bool read(Binary* out, int max) = 0;
};

} // namespace qk::core
