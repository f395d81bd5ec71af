/*
 * Treats paths and command lines as plain text and asks the file system nothing. parent, name and
 * toNative run normalize first and then see "/" as the only separator, while extension and
 * removeExtension search the text as given. Cuts are made on views that borrow a String's units,
 * and _make copies the chosen piece into a new String. toNative and fromNative convert between
 * String and UTF-8 std::string.
 */
#include "core/Path.h"

#include <string_view>

#include "core/Binary.h"

namespace qk::core {

namespace {

std::u16string_view _view(const String& text) {
    return std::u16string_view(text.data(), static_cast<std::size_t>(text.length()));
}

String _make(std::u16string_view text) {
    return String(text.data(), static_cast<int>(text.size()));
}

bool _isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

} // namespace

String Path::normalize(const String& path) {
    String copy(path);
    copy.replace(u'\\', u'/');
    return copy;
}

String Path::parent(const String& path) {
    // Kept in a local because the view below points into it and must not outlive it.
    String normal = normalize(path);
    std::u16string_view text = _view(normal);
    std::size_t slash = text.rfind(u'/');
    if (slash == std::u16string_view::npos || text.size() == 1) {
        return String::EMPTY;
    }
    // Cutting "/x" at its separator would leave nothing of the root.
    return slash == 0 ? String(separator) : _make(text.substr(0, slash));
}

String Path::name(const String& path) {
    String normal = normalize(path);
    std::u16string_view text = _view(normal);
    std::size_t slash = text.rfind(u'/');
    // "a/b/" gives an empty name: substr may start at the very end of the text.
    return slash == std::u16string_view::npos ? normal : _make(text.substr(slash + 1));
}

String Path::extension(const String& path) {
    std::u16string_view text = _view(path);
    std::size_t dot = text.rfind(u'.');
    return dot == std::u16string_view::npos ? path : _make(text.substr(dot + 1));
}

String Path::removeExtension(const String& path) {
    std::u16string_view text = _view(path);
    std::size_t dot = text.rfind(u'.');
    return dot == std::u16string_view::npos ? String::EMPTY : _make(text.substr(0, dot));
}

Array<String> Path::splitCommandLine(const String& commandLine) {
    Array<String> tokens;
    std::u16string_view text = _view(commandLine);
    std::u16string token;
    bool inToken = false;
    bool quoted = false;
    for (char16_t unit : text) {
        if (unit == u'"') {
            quoted = !quoted;
            // A quote alone starts a token, which is how "" yields an empty one. Quotes may also
            // open in mid-token: a"b c"d is the single token ab cd.
            inToken = true;
        } else if (!quoted && _isBlank(unit)) {
            if (inToken) {
                tokens.append(_make(token));
                token.clear();
                inToken = false;
            }
        } else {
            token.push_back(unit);
            inToken = true;
        }
    }
    // The last token has no blank after it to close it. An unclosed quote also ends here, with the
    // rest of the line in its token.
    if (inToken) {
        tokens.append(_make(token));
    }
    return tokens;
}

String Path::normalizeCommandLine(const String& commandLine) {
    Array<String> tokens = splitCommandLine(commandLine);
    String joined;
    for (int i = 0; i < tokens.count(); ++i) {
        if (i > 0) {
            joined.append(u' ');
        }
        // Only the first token has its "\" turned; later ones keep theirs. Quotes are not put
        // back, so a token with a blank inside can no longer be told from two tokens.
        joined.append(i == 0 ? normalize(tokens[i]) : tokens[i]);
    }
    return joined;
}

std::string Path::toNative(const String& path) {
    Binary utf8 = normalize(path).toBinary();
    std::string native(utf8.data(), static_cast<std::size_t>(utf8.length()));
    std::string::size_type nul = native.find('\0');
    if (nul != std::string::npos) {
        native.resize(nul);
    }
    return native;
}

String Path::fromNative(const std::string& text) {
    return Binary(text.data(), static_cast<int>(text.size())).toString();
}

std::string Path::toNativeFolder(const String& path) {
    std::string native = toNative(path);
    // The size test keeps the root: "a//" becomes "a", but "//" stops at "/".
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

} // namespace qk::core
