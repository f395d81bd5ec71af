#include "webtask/util/RememberedAccount.h"

#include "util/Properties.h"
#include "webtask/util/DataProtection.h"
#include "webtask/util/Paths.h"
#include "webtask/util/RememberedPassword.h"
#include "webtask/util/SettingKeys.h"

namespace webtask {

using qk::core::String;

RememberedAccount::RememberedAccount(qk::util::Properties* settings, const Paths& paths)
    : m_settings(settings), m_keyFile(paths.PASSWORD_KEY_FILE) {}

RememberedAccount::Account RememberedAccount::load() {
    const DataProtection protection(m_keyFile);
    const RememberedPassword::Reading reading =
        RememberedPassword::read(m_settings->get(SettingKeys::USER_PWD), protection);
    if (reading.rewrite) {
        // An older version stored it readable: from now on it is protected.
        m_settings->set(SettingKeys::USER_PWD, RememberedPassword::store(reading.password, protection));
    }
    return Account{m_settings->get(SettingKeys::USER_NAME), reading.password};
}

bool RememberedAccount::isComplete() const {
    return !m_settings->get(SettingKeys::USER_NAME).isEmpty() &&
           !m_settings->get(SettingKeys::USER_PWD).isEmpty();
}

void RememberedAccount::save(const String& name, const String& password) {
    if (m_settings->set(SettingKeys::USER_NAME, name)) {
        m_settings->set(SettingKeys::USER_PWD,
                        RememberedPassword::store(password, DataProtection(m_keyFile)));
    }
}

void RememberedAccount::forgetPassword() {
    m_settings->set(SettingKeys::USER_PWD, String());
}

} // namespace webtask
