#pragma once

namespace webtask {

// The upgrader's command line, one definition for both sides: the driver in
// the main program (DownloadService) writes it and the upgrader (upgrader/,
// UpgraderOptions) reads it. Each argument is "-" + name + "=" + value; the
// exit codes are UpgraderExitCode.
struct UpgraderCommand {
    // The argument names.
    static constexpr char16_t ACTION[] = u"action";
    // The theme colour: "#" and six hexadecimal digits.
    static constexpr char16_t COLOR[] = u"color";
    static constexpr char16_t CAPTION[] = u"caption";
    // The manifest of compare and upgrade.
    static constexpr char16_t URL[] = u"url";
    // The folder to compare or upgrade.
    static constexpr char16_t DIR[] = u"dir";
    static constexpr char16_t COMPARE[] = u"compare";
    // The program to start after an upgrade.
    static constexpr char16_t RUN[] = u"run";
    // The download list of download.
    static constexpr char16_t LIST_FILE[] = u"list-file";
    // The parallel downloads and the tries of each file: counts.
    static constexpr char16_t THREAD[] = u"thread";
    static constexpr char16_t RETRY[] = u"retry";

    // The values of ACTION.
    static constexpr char16_t COMPARE_ACTION[] = u"compare";
    static constexpr char16_t UPGRADE_ACTION[] = u"upgrade";
    static constexpr char16_t DOWNLOAD_ACTION[] = u"download";
};

} // namespace webtask
