#pragma once

namespace qk::core {

class Binary;

// A sink of bytes: files and the write end of pipes.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    // True only when every byte was taken.
    virtual bool write(const Binary& data) = 0;
    virtual void flush() = 0;
};

} // namespace qk::core
