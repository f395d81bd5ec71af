#pragma once

#include "core/String.h"

namespace qk::util {
class Properties;
}

// The settings dialog's fields as the program settings keep them: which key
// (webtask::SettingKeys) each field reads and writes, in the dialog's order,
// and what a manual Java runtime needs before it is saved. A plain value.
struct SettingValues {
    // The smallest maximum heap, in MB, a manual runtime may be given: a game
    // server does not start with less.
    static constexpr int MIN_MAXIMUM_MEMORY_MB = 256;

    // Why a manual Java runtime cannot be saved yet.
    enum class Problem { NONE, NO_JAVA_PATH, LOW_MAXIMUM_MEMORY };

    qk::core::String jarPath;
    bool restartOnError = false;
    bool clearLog = false;
    bool autoConfirm = false;
    bool showLastEnter = false;
    bool banEnabled = false;
    qk::core::String javaPath;
    qk::core::String javaParams;
    // The text as typed; megabytes.
    qk::core::String javaMaximumMemory;

    // Absent keys read as empty texts, flags as set only for "true" in any
    // letter case.
    static SettingValues read(const qk::util::Properties& settings);
    // The automatic runtime has no key of its own: it is the empty Java path.
    bool isAutoJava() const { return javaPath.isEmpty(); }
    // A manual runtime needs a path and a maximum heap (its leading number)
    // of at least MIN_MAXIMUM_MEMORY_MB; the automatic one needs nothing.
    Problem check(bool autoJava) const;
    // Stores the jar, the five flags as "true"/"false" and the three Java
    // keys, in that order (each store rewrites the file). With the automatic
    // runtime, or without a path, the Java keys are stored empty. False when
    // a value was refused (unbalanced braces) or the file could not be
    // written; every other key is still stored.
    bool write(qk::util::Properties* settings, bool autoJava) const;

    bool operator==(const SettingValues&) const = default;
};
