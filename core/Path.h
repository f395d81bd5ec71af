#pragma once

#include <string>

#include "core/Array.h"
#include "core/String.h"

namespace qk::core {

// Text rules on paths. "/" separates the parts; "\" (the form that settings
// written elsewhere may hold) is turned into "/" by normalize, and every class
// that touches the file system normalises first. No collapsing of repeated
// separators and no "." or ".." handling: the rules work on the text alone.
class Path {
public:
    // The one-unit text "/". A constant array, not a String, so that it is
    // ready even for an assertion raised inside a static initialiser.
    static constexpr char16_t separator[] = u"/";

    // A copy with every "\" replaced by "/".
    static String normalize(const String& path);
    // The normalised path before its last "/"; EMPTY without one. The parent
    // of a name right below the root is "/", and "/" itself has none.
    static String parent(const String& path);
    // The normalised path after its last "/"; the whole path without one.
    static String name(const String& path);
    // The text after the last "."; the whole text without one. Separators are
    // not looked at, so the extension of "a.b/c" is "b/c".
    static String extension(const String& path);
    // The text before the last "."; EMPTY without one.
    static String removeExtension(const String& path);

    // Tokens separated by blanks and tabs outside double quotes; the quotes
    // are removed and nothing escapes them. Runs of blanks give no empty
    // token, but a quoted "" gives an empty one.
    static Array<String> splitCommandLine(const String& commandLine);
    // The tokens joined by " ", the first one normalised.
    static String normalizeCommandLine(const String& commandLine);

    // For the classes that call the file system: the normalised path in UTF-8,
    // cut at an embedded NUL (the system would cut there anyway).
    static std::string toNative(const String& path);
    // A path or text that the system gave, read as UTF-8.
    static String fromNative(const std::string& text);
    // toNative of a folder path without its trailing "/" (a lone "/" stays).
    static std::string toNativeFolder(const String& path);
};

} // namespace qk::core
