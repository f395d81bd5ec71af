#pragma once

namespace qk::core::platform {

// Thin calls on open descriptors. Every call retries on EINTR, so a signal
// never shows up to callers as a failure. Descriptors are plain ints; -1 means
// none. Safe from any thread; a descriptor is used by one owner at a time.

// Closes fd when it is not -1. EINTR from close is not retried (Linux has
// already released the descriptor then).
void closeDescriptor(int fd);

// pipe2 with O_CLOEXEC on both ends. False leaves both outputs at -1.
bool createPipe(int* readEnd, int* writeEnd);

// One read of at most n bytes: the count read, 0 at end of file, -1 on error.
int readSome(int fd, void* buffer, int n);

// Writes all n bytes (a pipe may take them in parts); false on any error,
// EPIPE included.
bool writeAll(int fd, const void* data, int n);

// Puts fd into non-blocking mode (O_NONBLOCK on its open file, which another
// process's end of the same pipe does not share); false on error.
bool setNonBlocking(int fd);

// One write of at most n bytes that never waits on a descriptor in
// non-blocking mode: the count taken, 0 when the descriptor takes nothing now
// (a full pipe), -1 on error (EPIPE: the reader has gone).
int writeSome(int fd, const void* data, int n);

// Up to n bytes at offset, continuing after short reads until n or the end of
// the file: the count read, -1 on error. The descriptor's own offset is unused.
int readAt(int fd, void* buffer, int n, long long offset);

// All n bytes at offset; false on any error or when the disk takes fewer.
bool writeAt(int fd, const void* data, int n, long long offset);

// fsync: what was written to the file is on the disk, so a power cut cannot
// leave it empty or cut short; false on failure.
bool flushToDisk(int fd);

// 1 when a read would not block (bytes wait, or the writer has gone: a reader
// then sees the end), 0 when nothing waits, -1 on error. Never blocks.
int pollReadable(int fd);

} // namespace qk::core::platform
