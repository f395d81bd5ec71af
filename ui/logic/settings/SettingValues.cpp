#include "ui/logic/settings/SettingValues.h"

#include "core/Boolean.h"
#include "util/Properties.h"
#include "webtask/service/Client.h"

using qk::core::Boolean;
using qk::core::String;
using webtask::Client;

SettingValues SettingValues::read(const qk::util::Properties& settings) {
    SettingValues values;
    values.jarPath = settings.get(JAR_PATH_KEY);
    values.restartOnError = settings.get(RESTART_ON_ERROR_KEY).toBool();
    values.clearLog = settings.get(CLEAR_LOG_KEY).toBool();
    values.autoConfirm = settings.get(AUTO_CONFIRM_KEY).toBool();
    values.showLastEnter = settings.get(SHOW_LAST_ENTER_KEY).toBool();
    values.banEnabled = settings.get(BAN_ENABLED_KEY).toBool();
    values.javaPath = settings.get(Client::JAVA_PATH_KEY);
    values.javaParams = settings.get(Client::JAVA_PARAMS_KEY);
    values.javaMaximumMemory = settings.get(JAVA_XMX_KEY);
    return values;
}

SettingValues::Problem SettingValues::check(bool autoJava) const {
    if (autoJava) {
        return Problem::NONE;
    }
    if (javaPath.isEmpty()) {
        return Problem::NO_JAVA_PATH;
    }
    if (javaMaximumMemory.toInt() < MIN_MAXIMUM_MEMORY_MB) {
        return Problem::LOW_MAXIMUM_MEMORY;
    }
    return Problem::NONE;
}

bool SettingValues::write(qk::util::Properties* settings, bool autoJava) const {
    bool stored = settings->set(JAR_PATH_KEY, jarPath);
    stored = settings->set(RESTART_ON_ERROR_KEY, Boolean(restartOnError).toString()) && stored;
    stored = settings->set(CLEAR_LOG_KEY, Boolean(clearLog).toString()) && stored;
    stored = settings->set(AUTO_CONFIRM_KEY, Boolean(autoConfirm).toString()) && stored;
    stored = settings->set(SHOW_LAST_ENTER_KEY, Boolean(showLastEnter).toString()) && stored;
    stored = settings->set(BAN_ENABLED_KEY, Boolean(banEnabled).toString()) && stored;
    const bool manual = !autoJava && !javaPath.isEmpty();
    stored = settings->set(Client::JAVA_PATH_KEY, manual ? javaPath : String()) && stored;
    stored = settings->set(Client::JAVA_PARAMS_KEY, manual ? javaParams : String()) && stored;
    stored = settings->set(JAVA_XMX_KEY, manual ? javaMaximumMemory : String()) && stored;
    return stored;
}
