#include "ui/logic/common/ServerCommand.h"

using qk::core::String;

bool ServerCommand::isSafeArgument(const String& text) {
    for (int i = 0; i < text.length(); ++i) {
        if (text[i] < 0x20 || text[i] == 0x7F) {
            return false;
        }
    }
    return true;
}

bool ServerCommand::isSafeName(const String& name) {
    return isSafeArgument(name) && (name.isEmpty() || name[0] != u'@');
}

String ServerCommand::tell(const String& name, const String& message) {
    if (!isSafeName(name) || !isSafeArgument(message)) {
        return String();
    }
    return u"tell " + name + u" " + message;
}

String ServerCommand::kick(const String& name) {
    if (!isSafeName(name)) {
        return String();
    }
    return u"kick " + name;
}
