#pragma once

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::core {
class StreamBuffer;
}

namespace qk::net {

// Writes and reads the HTTP/1.1 text framing (start line, header block,
// content, chunks) on a stream buffer that it does not own. Every operation
// answers false when it has no buffer.
//
// The read operations answer false while their piece is incomplete; input
// that can never complete (a start line or header block above HEAD_LIMIT, a
// chunk-size line without digits) also answers false and sets `isMalformed`,
// which stays set.
class HttpCapsulator {
public:
    // Longest start line, header block or chunk-size line accepted, in bytes.
    static constexpr int HEAD_LIMIT = 65536;

    explicit HttpCapsulator(core::StreamBuffer* buffer);

    bool writeRequestLine(const core::String& method, const core::String& path, const core::String& version);
    bool writeStatusLine(const core::String& version, int code, const core::String& reason);
    // One line per header value in key order, then the empty line.
    bool writeHeaders(const core::Dictionary<core::String>& headers);
    bool writeContent(const core::Binary& content);
    // Length in lower-case hex, CR LF, the data, CR LF.
    bool writeChunk(const core::Binary& data);

    // Index of the pattern among the unread bytes from offset on, or -1.
    int find(int offset, const core::Binary& pattern) const;

    // Consume one start line once its CR LF is buffered. The line is cut at the
    // first blank, then at the next; the rest (blanks included) is the reason.
    bool readStatusLine(core::String* version, int* status, core::String* reason);
    bool readRequestLine(core::String* method, core::String* path, core::String* version);
    // Consumes the header block once it is complete. Names are kept as sent
    // (not trimmed); values are trimmed; a repeated name gets CR LF and the new
    // value appended.
    bool readHeaders(core::Dictionary<core::String>* headers);
    // With length >= 0: false while fewer bytes are buffered. Then, and at once
    // for a negative length, every buffered byte is taken (into out, or dropped
    // when out is null).
    bool readContent(core::Binary* out, int length);
    // One chunk: the size is the leading hex digits of its line (up to ";", a
    // blank or the CR); the two bytes after the data are dropped. The final
    // chunk gives true with an empty out.
    bool readChunk(core::Binary* out);

    bool isMalformed() const { return m_malformed; }

private:
    // Index of CR LF among the unread bytes, or -1; marks the input malformed
    // when none is found within HEAD_LIMIT bytes.
    int _findLineEnd();
    bool _readLine3(core::String* first, core::String* second, core::String* rest);
    bool _write(const core::Binary& bytes);

    core::StreamBuffer* m_sb;
    bool m_malformed = false;
};

} // namespace qk::net
