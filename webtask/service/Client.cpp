#include "webtask/service/Client.h"

#include "core/BraceMapFormat.h"
#include "core/Dictionary.h"
#include "core/File.h"
#include "core/GUID.h"
#include "core/Path.h"
#include "core/Strings.h"
#include "core/System.h"
#include "net/URL.h"
#include "webtask/service/DownloadService.h"
#include "webtask/util/SettingKeys.h"
#include "webtask/util/Version.h"

namespace webtask {

using qk::core::Array;
using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::File;
using qk::core::String;
using qk::util::Properties;

namespace {

// The text without the first occurrence of option and what follows it up to
// and including the next blank.
String withoutOption(const String& text, const char16_t* option) {
    // With "-Xms64m -Xmx512m -Da=1" and "-Xmx", at is 8 and blank is 16, so the result is "-Xms64m
    // ", a blank and "-Da=1". The doubled blank stays, as the later trim touches only the ends. An
    // option at the end of the text has no blank after it, and everything from it on is dropped.
    const int at = text.indexOf(String(option));
    if (at < 0) {
        return text;
    }
    const int blank = text.indexOf(u' ', at);
    String out = text.left(at);
    out.append(u' ');
    if (blank >= 0) {
        out.append(text.substring(blank + 1, text.length()));
    }
    return out;
}

} // namespace

Client::Client(const Paths& where)
    : m_paths(where), m_config(m_paths.CONFIG_FILE), m_appProperties(m_paths.PROPERTIES_FILE),
      // The user file holds the remembered account: readable by its owner only.
      m_userProperties(m_paths.USER_PROPERTIES_FILE, true), m_apiClient(qk::net::URL(m_paths.API_URL)) {
    if (m_userProperties.get(String(SettingKeys::CLIENT_SIGN)).isEmpty()) {
        qk::core::GUID guid;
        if (guid.isNull()) {
            guid.generate();
        }
        // A failed generation leaves no sign, so the next start tries again
        // instead of keeping a sign of zeros for ever.
        if (!guid.isNull()) {
            m_userProperties.set(String(SettingKeys::CLIENT_SIGN), guid.toString());
        }
    }
    m_apiClient.setSign(m_userProperties.get(String(SettingKeys::CLIENT_SIGN)));
    if (!File::exists(m_appProperties.get(String(SettingKeys::JAVA_PATH)))) {
        m_appProperties.set(String(SettingKeys::JAVA_PATH), String());
    }
    cleanJavaParams();
}

Client::~Client() = default;

const Paths& Client::getPaths() {
    return m_paths;
}

Properties& Client::getConfig() {
    return m_config;
}

Properties& Client::getAppProperties() {
    return m_appProperties;
}

Properties& Client::getUserProperties() {
    return m_userProperties;
}

ApiClient& Client::getApiClient() {
    return m_apiClient;
}

RememberedAccount Client::rememberedAccount() {
    return RememberedAccount(&m_userProperties, m_paths);
}

bool Client::loadConfig(String* error) {
    Dictionary<String> fetched;
    if (!m_apiClient.loadConfig(&fetched)) {
        if (error != nullptr) {
            *error = m_apiClient.errorMessage();
        }
        return false;
    }
    String text;
    qk::core::BraceMapFormat::encode(fetched, &text);
    // The file has to be written before m_config.load(), which takes its entries from it.
    if (!File::write(m_paths.CONFIG_FILE, text.toBinary())) {
        // Reloading now would bring back an old or empty file.
        m_config.assign(fetched);
        if (error != nullptr) {
            *error = String(u"配置文件保存失败：") + m_paths.CONFIG_FILE;
        }
        return false;
    }
    m_config.load();
    return true;
}

void Client::cleanJavaParams() {
    const String params = m_appProperties.get(String(SettingKeys::JAVA_PARAMS));
    m_appProperties.set(String(SettingKeys::JAVA_PARAMS), withoutHeapOptions(params));
}

String Client::withoutHeapOptions(const String& params) {
    String out = withoutOption(withoutOption(params, u"-Xmn"), u"-Xmx");
    out.trim();
    return out;
}

bool Client::_isAbove(const char16_t* configKey) {
    return Version::isAbove(m_config.get(String(configKey)), Version::current());
}

bool Client::hasNewVersion() {
    return _isAbove(SettingKeys::NEW_VERSION);
}

bool Client::isBelowMinVersion() {
    return _isAbove(SettingKeys::MIN_VERSION);
}

void Client::parseResourceIndex(const Binary& body, Array<String>* names) {
    if (names == nullptr) {
        return;
    }
    String text = body.toString();
    // Trimming before the split keeps a final line break from adding an empty name at the end.
    // "a.zip", CR LF, "b.tar.gz", CR LF gives "a" and "b.tar", since only the last extension goes.
    text.trim();
    qk::core::Strings lines(text, String(u"\r\n"));
    for (String& line : lines) {
        line = qk::core::Path::removeExtension(line);
    }
    names->swap(lines);
}

bool Client::loadResourceServers(Array<String>* names) {
    if (names == nullptr) {
        return false;
    }
    const qk::net::URL url(m_config.get(String(SettingKeys::RC_SERVERS_URL)) + u"index.txt");
    Binary body;
    if (!DownloadService::httpGetWithBackup(url, &body)) {
        return false;
    }
    parseResourceIndex(body, names);
    return true;
}

bool Client::checkUpgrade(bool* available, String* error) {
    DownloadService service(this);
    const qk::net::URL url(m_config.get(String(SettingKeys::UPGRADE_URL)));
    const bool ok = service.compareUpgrade(String(u"检查更新"), url, String(), String(), available);
    if (!ok && error != nullptr) {
        *error = service.error();
    }
    return ok;
}

void Client::launchUpgrade() {
    DownloadService service(this);
    const qk::net::URL url(m_config.get(String(SettingKeys::UPGRADE_URL)));
    service.launchUpgrade(String(u"应用升级"), url, String(), String(), qk::core::System::applicationPath(),
                          false);
}

} // namespace webtask
