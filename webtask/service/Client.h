#pragma once

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "util/Properties.h"
#include "webtask/service/ApiClient.h"
#include "webtask/service/IContext.h"
#include "webtask/util/Paths.h"
#include "webtask/util/RememberedAccount.h"

namespace webtask {

// The application context without its window: the named paths, the three
// settings files, the web-API client, and the start-up care of the settings
// (the client sign, a stale Java path, heap options left in the Java
// parameters), the reload of the server-provided configuration and the
// version comparisons. The window-facing operations
// of IContext stay abstract; the program completes them with its main window
// and a tool or a test with its own stand-ins.
//
// No lock: the constructor and the accessors run on the owner's thread;
// loadConfig may run on a worker thread while nothing else reads the
// configuration.
class Client : public IContext {
public:
    // Loads the configuration, program and user settings (in that order),
    // builds the web-API client on API_URL, creates the client sign on the
    // first start and hands it to the web-API client, empties a java.path
    // that names no file and cleans the Java parameters. The paths are
    // copied.
    explicit Client(const Paths& where = paths());
    ~Client() override;

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const Paths& getPaths() override;
    qk::util::Properties& getConfig() override;
    qk::util::Properties& getAppProperties() override;
    qk::util::Properties& getUserProperties() override;
    ApiClient& getApiClient() override;
    // The account the login dialog remembers in the user settings.
    RememberedAccount rememberedAccount();

    // Fetches the server-provided configuration and writes it over
    // CONFIG_FILE in key order with nothing between the entries, then reads
    // the file back. False when the web API fails (the configuration and the
    // file stay as they were) and when the file cannot be written: the
    // configuration then answers the fetched values from memory. error, when
    // given, receives the reason on failure.
    bool loadConfig(qk::core::String* error = nullptr);
    // Removes the first "-Xmn" and the first "-Xmx" option from java.params.
    void cleanJavaParams();
    // Whether the server offers a version above this one (new_version).
    bool hasNewVersion();
    // Whether the oldest version the server accepts (min_version) is above
    // this one.
    bool isBelowMinVersion();

    // params without its first "-Xmn" option, then without its first "-Xmx"
    // option (each cut up to and including the next blank, or to the end),
    // trimmed.
    static qk::core::String withoutHeapOptions(const qk::core::String& params);
    // The package names of the resource server's index.txt: the body as
    // UTF-8, trimmed, split at CR LF (empty lines stay), each line without its
    // last extension (a line without "." gives an empty name). names is
    // replaced; nothing happens when it is null.
    static void parseResourceIndex(const qk::core::Binary& body, qk::core::Array<qk::core::String>* names);

    // The package names of the resource server's index (rc_servers_url +
    // "index.txt", fetched with a fallback host). False, names unchanged, on
    // failure or for a null names.
    bool loadResourceServers(qk::core::Array<qk::core::String>* names);
    // Asks the upgrader whether the release at upgrade_url differs from the
    // program's folder. False when the upgrader cannot tell; error, when
    // given, then receives the reason.
    bool checkUpgrade(bool* available, qk::core::String* error);
    // Starts the upgrader on upgrade_url to update the program's folder and
    // start the running executable again afterwards; does not wait.
    void launchUpgrade();

private:
    bool _isAbove(const char16_t* configKey);

    const Paths m_paths;
    qk::util::Properties m_config;
    qk::util::Properties m_appProperties;
    qk::util::Properties m_userProperties;
    ApiClient m_apiClient;
};

} // namespace webtask
