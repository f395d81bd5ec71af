#include "tests/webtask/tools/service_cli/UtilityCommands.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/Any.h"
#include "core/Array.h"
#include "core/Dictionary.h"
#include "core/File.h"
#include "core/Path.h"
#include "core/String.h"
#include "net/URL.h"
#include "tests/webtask/tools/service_cli/CliContext.h"
#include "tests/webtask/tools/service_cli/CliSession.h"
#include "tests/webtask/tools/service_cli/CommandTable.h"
#include "tests/webtask/tools/service_cli/UpgraderSupport.h"
#include "webtask/service/DelayDetector.h"
#include "webtask/service/DownloadService.h"
#include "webtask/util/IpLib.h"
#include "webtask/util/Paths.h"

namespace qk::cli {

using core::Any;
using core::Array;
using core::Dictionary;
using core::String;

namespace {

// As many workers as the tunnel-server dialog gives its probe.
constexpr int DELAY_THREADS = 10;

// The upgrader wants a full path.
String absolute(const String& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(core::Path::toNative(path), ec);
    return ec ? path : core::Path::fromNative(full.lexically_normal().string());
}

bool download(CliSession& session, const CliArgs& args) {
    webtask::Client& client = session.client();
    UpgraderSupport::provide(client.getPaths());
    const String file = absolute(args[1]);
    Array<webtask::DownloadService::FileItem> list;
    list.append(webtask::DownloadService::FileItem{String(), net::URL(args[0]), file});
    webtask::DownloadService service(&client);
    if (!service.launchDownload(String(u"下载"), list)) {
        return session.fail(service.error());
    }
    // The driver leaves the check for the file to its callers.
    if (!core::File::exists(file)) {
        return session.fail(u"the file did not arrive: " + file);
    }
    Dictionary<Any> result;
    result[String(u"file")] = file;
    result[String(u"size")] = core::File::size(file);
    result[String(u"url")] = args[0];
    session.print(u"download", Any(result));
    return true;
}

bool delay(CliSession& session, const CliArgs& args) {
    Array<String> addresses;
    for (const String& address : args) {
        addresses.append(address);
    }
    webtask::DelayDetector detector(DELAY_THREADS);
    Array<int> delays;
    detector.ping(addresses, &delays);
    for (int i = 0; i < addresses.count(); ++i) {
        Dictionary<Any> result;
        result[String(u"address")] = addresses[i];
        result[String(u"ms")] = delays[i];
        session.print(u"delay", Any(result));
    }
    return true;
}

bool ip(CliSession& session, const CliArgs& args) {
    // Where the players page reads it: beside the executable.
    const webtask::IpLib table(webtask::Paths::join(session.client().getPaths().APP_DIR, u"iplib.txt"));
    Dictionary<Any> result;
    result[String(u"address")] = args[0];
    result[String(u"location")] = table.lookup(args[0]);
    session.print(u"ip", Any(result));
    return true;
}

} // namespace

void addUtilityCommands(CommandTable& table) {
    table.add(
        {"download", 2, "URL FILE",
         "fetch URL into FILE through the upgrader program (copied into the program folder when missing)",
         download});
    table.add({"delay", CliCommand::VARIADIC, "HOST:PORT...",
               "connect time to each address in ms (-1 no connection, -2 no such host)", delay});
    table.add({"ip", 1, "ADDRESS", "the location of an IPv4 address in iplib.txt of the program folder", ip});
}

} // namespace qk::cli
