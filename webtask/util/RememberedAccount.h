#pragma once

#include "core/String.h"

namespace qk::util {
class Properties;
}

namespace webtask {

class Paths;

// The account the login dialog remembers in the user settings: the name as
// typed (SettingKeys::USER_NAME) and the password as RememberedPassword keeps
// it (SettingKeys::USER_PWD), protected under the key file. The login dialog
// fills itself in from it and saves a successful login; the main window asks
// whether a login can run by itself and forgets the password at logout. GUI
// thread: each store rewrites the settings file.
class RememberedAccount {
public:
    struct Account {
        qk::core::String name;
        qk::core::String password;
    };

    // settings: the user settings, not owned, outliving this object; the
    // protection key is paths' PASSWORD_KEY_FILE.
    RememberedAccount(qk::util::Properties* settings, const Paths& paths);

    // Both as remembered; a password that cannot be read back is empty. A
    // password still in the older plain form is stored protected at once.
    Account load();
    // Both stored values are there: the login can run without the user.
    bool isComplete() const;
    // After a successful login. The password only with its name: a name the
    // settings file refuses would leave the old name beside the new password.
    void save(const qk::core::String& name, const qk::core::String& password);
    // After a logout: the password goes, the name stays.
    void forgetPassword();

private:
    qk::util::Properties* m_settings; // not owned
    qk::core::String m_keyFile;
};

} // namespace webtask
