// Built-in suppressions of LeakSanitizer for the widget tests (the hook is
// read by the sanitizer's run time; in other builds nothing calls it).
// Only what the system's libraries keep for the life of the process is
// listed: fontconfig's caches, which a process that ends by exit() before the
// Qt application is destroyed (the start from a temporary folder) never frees.
// The sanitizer's run time looks the hook up by this reserved name.
extern "C" const char* __lsan_default_suppressions(); // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __lsan_default_suppressions() { // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig.so\n";
}
