#include "ui/logic/settings/SettingValues.h"

#include "core/Boolean.h"
#include "util/Properties.h"
#include "webtask/util/SettingKeys.h"

using qk::core::Boolean;
using qk::core::String;
using webtask::SettingKeys;

SettingValues SettingValues::read(const qk::util::Properties& settings) {
    SettingValues values;
    values.jarPath = settings.get(SettingKeys::JAR_PATH);
    values.restartOnError = settings.get(SettingKeys::RESTART_ON_ERROR).toBool();
    values.clearLog = settings.get(SettingKeys::CLEAR_LOG).toBool();
    values.autoConfirm = settings.get(SettingKeys::AUTO_CONFIRM).toBool();
    values.showLastEnter = settings.get(SettingKeys::SHOW_LAST_ENTER).toBool();
    values.banEnabled = settings.get(SettingKeys::BAN_ENABLED).toBool();
    values.javaPath = settings.get(SettingKeys::JAVA_PATH);
    values.javaParams = settings.get(SettingKeys::JAVA_PARAMS);
    values.javaMaximumMemory = settings.get(SettingKeys::JAVA_XMX);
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
    bool stored = settings->set(SettingKeys::JAR_PATH, jarPath);
    stored = settings->set(SettingKeys::RESTART_ON_ERROR, Boolean(restartOnError).toString()) && stored;
    stored = settings->set(SettingKeys::CLEAR_LOG, Boolean(clearLog).toString()) && stored;
    stored = settings->set(SettingKeys::AUTO_CONFIRM, Boolean(autoConfirm).toString()) && stored;
    stored = settings->set(SettingKeys::SHOW_LAST_ENTER, Boolean(showLastEnter).toString()) && stored;
    stored = settings->set(SettingKeys::BAN_ENABLED, Boolean(banEnabled).toString()) && stored;
    const bool manual = !autoJava && !javaPath.isEmpty();
    stored = settings->set(SettingKeys::JAVA_PATH, manual ? javaPath : String()) && stored;
    stored = settings->set(SettingKeys::JAVA_PARAMS, manual ? javaParams : String()) && stored;
    stored = settings->set(SettingKeys::JAVA_XMX, manual ? javaMaximumMemory : String()) && stored;
    return stored;
}
