#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace qk::core {

class ISystemFileObject;

// How Process starts a child. A plain record; the stream objects are not
// owned and must stay open until start returns.
struct ProcessStartInfo {
    // Show modes. Only HIDDEN has a meaning here: with useShowMode it sends
    // every stream that is not redirected to /dev/null.
    enum : int { HIDDEN = 1, MINIMIZED = 2, MAXIMIZED = 3 };

    // Program and arguments, split by Path::splitCommandLine: blanks and tabs
    // outside double quotes separate, the quotes go, "" is an empty argument.
    String commandLine;
    int showMode = 0;
    // The objects whose descriptors become the child's standard streams when
    // the matching redirect flag is set; null sends that stream to /dev/null.
    ISystemFileObject* stdInput = nullptr;
    ISystemFileObject* stdOutput = nullptr;
    ISystemFileObject* stdError = nullptr;
    bool useShowMode = false;
    bool redirectInput = false;
    bool redirectOutput = false;
    bool redirectError = false;
    // Empty: the child starts in our current folder.
    String workingDirectory;
    // When not empty, used in place of commandLine as the child's argument
    // list, unsplit (the first names the program): for callers whose arguments
    // hold outside text that must not be split or unquoted.
    Array<String> arguments;
    // The child is asked to end (SIGTERM) when this process ends, however it
    // ends: for a child that must never run on unseen once we are gone.
    bool endWithParent = false;
};

} // namespace qk::core
