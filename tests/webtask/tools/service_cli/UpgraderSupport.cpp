#include "tests/webtask/tools/service_cli/UpgraderSupport.h"

#include "core/File.h"
#include "core/Integer.h"
#include "core/Path.h"
#include "tests/webtask/tools/service_cli/CliContext.h"
#include "webtask/util/Paths.h"
#include "webtask/util/UpgraderExitCode.h"

namespace qk::cli {

using core::String;

namespace {

// The built upgrader, handed to a program folder that has none.
#ifdef QK_UPGRADER_PROGRAM
const char* const BUILT_UPGRADER = QK_UPGRADER_PROGRAM;
#else
const char* const BUILT_UPGRADER = nullptr;
#endif

// The part of the driver's texts "检测进程返回错误代码：", "更新进程返回错误代码："
// and "下载进程返回错误代码：" that comes before the code.
constexpr char16_t CODE_TEXT[] = u"进程返回错误代码：";

} // namespace

void UpgraderSupport::provide(const webtask::Paths& paths) {
    if (core::File::exists(paths.UPGRADER_EXE) || core::File::exists(paths.UPGRADER_PACKAGE) ||
        BUILT_UPGRADER == nullptr) {
        return;
    }
    const String built = core::Path::fromNative(BUILT_UPGRADER);
    if (core::File::copy(built, paths.UPGRADER_PACKAGE)) {
        CliContext::notice(u"copied " + built + u" to " + paths.UPGRADER_PACKAGE);
    }
}

String UpgraderSupport::explained(const String& error) {
    const int at = error.indexOf(CODE_TEXT);
    if (at < 0) {
        return error;
    }
    int value = 0;
    if (!core::Integer::parseDigits(error.substring(at + String(CODE_TEXT).length(), error.length()),
                                    &value)) {
        return error;
    }
    const char16_t* reason = webtask::UpgraderExitCode::reason(value);
    return reason == nullptr ? error : error + u"（" + reason + u"）";
}

} // namespace qk::cli
