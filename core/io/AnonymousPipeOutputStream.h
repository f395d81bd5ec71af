#pragma once

#include "core/io/ISystemFileObject.h"
#include "core/io/OutputStream.h"
#include "core/platform/OwnedDescriptor.h"

namespace qk::core {

// The write end of an anonymous pipe. A failed write (the reader has gone:
// EPIPE, since SIGPIPE is ignored) closes the stream. One thread at a time.
class AnonymousPipeOutputStream : public OutputStream, public ISystemFileObject {
public:
    // Takes over the descriptor.
    explicit AnonymousPipeOutputStream(int fd);
    ~AnonymousPipeOutputStream() override;
    AnonymousPipeOutputStream(const AnonymousPipeOutputStream&) = delete;
    AnonymousPipeOutputStream& operator=(const AnonymousPipeOutputStream&) = delete;

    // Every byte, blocking while the pipe is full; an empty data gives true.
    // False when closed (it stays closed) or when the write fails, which
    // closes the stream.
    bool write(const Binary& data) override;
    // From now on the pipe never makes a write wait: write is then not for
    // this stream (a full pipe would fail it), writeSome is. False when
    // closed or the mode cannot be set.
    bool setNonBlocking();
    // As many of the n bytes as the pipe takes now: the count (0 when it is
    // full or n is 0), or -1 when closed or the write fails (the reader has
    // gone), which closes the stream.
    int writeSome(const char* data, int n);
    // Nothing is buffered here.
    void flush() override;
    bool isOpen() const;
    int handle() const override;
    void close();

private:
    platform::OwnedDescriptor m_fd;
};

} // namespace qk::core
