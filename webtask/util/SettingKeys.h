#pragma once

namespace webtask {

// The keys of the three settings files (Paths), one name each, read by the
// services and the window alike. The values are key{value} texts; flags are
// "true" or "false".
struct SettingKeys {
    // The program settings, PROPERTIES_FILE beside the program.
    // The game server's jar: a full path, or a name in SERVER_DIR.
    static constexpr char16_t JAR_PATH[] = u"jar.path";
    // Arguments after the jar.
    static constexpr char16_t JAR_PARAMS[] = u"jar.params";
    // The Java program of a manual runtime; empty: found or installed.
    static constexpr char16_t JAVA_PATH[] = u"java.path";
    // Java options before the heap sizes.
    static constexpr char16_t JAVA_PARAMS[] = u"java.params";
    // The young and maximum heap, in MB; empty or 0: chosen at the start.
    static constexpr char16_t JAVA_XMN[] = u"java.params.xmn";
    static constexpr char16_t JAVA_XMX[] = u"java.params.xmx";
    // The last Java command prefix a start built, for a look at it.
    static constexpr char16_t JAVA_DEBUG_LOG[] = u"java.debug_log";
    static constexpr char16_t RESTART_ON_ERROR[] = u"console.restart_on_error";
    static constexpr char16_t CLEAR_LOG[] = u"console.clear_log";
    static constexpr char16_t AUTO_CONFIRM[] = u"console.auto_confirm";
    static constexpr char16_t SHOW_LAST_ENTER[] = u"console.show_last_enter";
    static constexpr char16_t BAN_ENABLED[] = u"console.ban.enabled";
    static constexpr char16_t SCHEDULE_ENABLED[] = u"schedule.enabled";
    static constexpr char16_t TUNNEL_ENABLED[] = u"tunnel.enabled";

    // The user settings, USER_PROPERTIES_FILE in the home folder.
    static constexpr char16_t CLIENT_SIGN[] = u"client.sign";
    // The remembered account (RememberedAccount).
    static constexpr char16_t USER_NAME[] = u"user.name";
    static constexpr char16_t USER_PWD[] = u"user.pwd";

    // The server-provided configuration, CONFIG_FILE, rewritten from the web
    // API's reply.
    static constexpr char16_t NEW_VERSION[] = u"new_version";
    static constexpr char16_t MIN_VERSION[] = u"min_version";
    static constexpr char16_t RC_SERVERS_URL[] = u"rc_servers_url";
    static constexpr char16_t UPGRADE_URL[] = u"upgrade_url";
    static constexpr char16_t JRE_URL[] = u"jre_url";
    static constexpr char16_t TUNNEL_DESC[] = u"tunnel_desc";
};

} // namespace webtask
