#pragma once

// A small application context for the service tests: the named paths below
// a sandbox folder, the three settings files there, a web-API client on the
// given host (a stand-in) and the recording window of TestWindow.h. Unlike
// webtask::Client it does nothing at construction beyond creating the
// folders, so a test starts from exactly the files it wrote.

#include <string>

#include "core/String.h"
#include "net/URL.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "tests/webtask/support/TestWindow.h"
#include "util/Properties.h"
#include "webtask/service/ApiClient.h"
#include "webtask/service/IContext.h"
#include "webtask/util/Paths.h"

namespace qk::test {

class TestContext : public WithTestWindow<webtask::IContext> {
public:
    // Where a context without a stand-in sends its calls: nothing listens on
    // the discard port of the loopback address.
    static constexpr char NO_API_HOST[] = "127.0.0.1:9";

    // root: the sandbox folder that becomes the program folder; apiHost: host
    // or host:port of the account web API.
    explicit TestContext(const std::string& root, const std::string& apiHost = NO_API_HOST)
        : m_paths(_preparedPaths(toCoreString(root), toCoreString(apiHost))), m_config(m_paths.CONFIG_FILE),
          m_appProperties(m_paths.PROPERTIES_FILE), m_userProperties(m_paths.USER_PROPERTIES_FILE, true),
          m_apiClient(net::URL(m_paths.API_URL)) {}

    const webtask::Paths& getPaths() override { return m_paths; }
    util::Properties& getConfig() override { return m_config; }
    util::Properties& getAppProperties() override { return m_appProperties; }
    util::Properties& getUserProperties() override { return m_userProperties; }
    webtask::ApiClient& getApiClient() override { return m_apiClient; }

private:
    static webtask::Paths _preparedPaths(const core::String& root, const core::String& apiHost) {
        webtask::Paths paths = sandboxPaths(root, apiHost);
        makeSandboxFolders(paths);
        return paths;
    }

    webtask::Paths m_paths;
    util::Properties m_config;
    util::Properties m_appProperties;
    util::Properties m_userProperties;
    webtask::ApiClient m_apiClient;
};

} // namespace qk::test
