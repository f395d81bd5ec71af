#pragma once

namespace webtask {

// The upgrader's exit codes, one definition for both sides: the upgrader
// (upgrader/, its ExitCode) ends with them, and the driver in the main program
// (DownloadService) tells success, "update available" and "cancelled" apart
// and shows any other code to the user, so each failure has a code of its own.
struct UpgraderExitCode {
    static constexpr int OK = 0;
    static constexpr int BAD_COMMAND_LINE = 1;
    static constexpr int CANCELLED = 2;
    // The list file or the manifest cannot be read, is malformed, or names a
    // path outside the folder.
    static constexpr int BAD_INPUT = 3;
    // A file (or the manifest) did not arrive within its tries.
    static constexpr int DOWNLOAD_FAILED = 4;
    // A downloaded file does not have the SHA-256 the manifest gives.
    static constexpr int CHECKSUM_MISMATCH = 5;
    // A file could not be written or put in place.
    static constexpr int WRITE_FAILED = 6;
    // The program to start after an upgrade did not start.
    static constexpr int RUN_FAILED = 7;
    // compare: a file of the folder is missing or differs.
    static constexpr int UPDATE_AVAILABLE = 102;

    // What a code stands for, in the words of the program's window; null
    // for a code that is none of ours.
    static constexpr const char16_t* reason(int code) {
        switch (code) {
        case OK:
            return u"完成";
        case BAD_COMMAND_LINE:
            return u"命令行有误";
        case CANCELLED:
            return u"已取消";
        case BAD_INPUT:
            return u"下载列表或更新信息无法读取、格式有误或含有不安全的路径";
        case DOWNLOAD_FAILED:
            return u"文件下载失败";
        case CHECKSUM_MISMATCH:
            return u"文件的SHA-256校验值不符";
        case WRITE_FAILED:
            return u"文件无法写入或替换";
        case RUN_FAILED:
            return u"更新后的程序无法启动";
        case UPDATE_AVAILABLE:
            return u"有可用的更新";
        default:
            return nullptr;
        }
    }
};

} // namespace webtask
