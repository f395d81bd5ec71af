/*
 * Builds console commands from checked arguments, so callers must treat an empty result as nothing
 * to send.
 */
#include "ui/ServerCommand.h"

using qk::core::String;

bool ServerCommand::isSafeArgument(const String& text) {
    for (int i = 0; i < text.length(); ++i) {
        // Tabs are refused as well, while units above 0x7F, such as Chinese characters, pass.
        if (text[i] < 0x20 || text[i] == 0x7F) {
            return false;
        }
    }
    return true;
}

String ServerCommand::tell(const String& name, const String& message) {
    if (!isSafeArgument(name) || !isSafeArgument(message)) {
        return String();
    }
    return u"tell " + name + u" " + message;
}

String ServerCommand::kick(const String& name) {
    if (!isSafeArgument(name)) {
        return String();
    }
    return u"kick " + name;
}
