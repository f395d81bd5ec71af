#include "ui/logic/settings/JarChoice.h"

#include "core/Path.h"

using qk::core::Path;
using qk::core::String;

String JarChoice::startFolder(const String& jarSetting, const String& serverDir) {
    const String folder = Path::parent(jarSetting);
    return folder.isEmpty() ? serverDir : folder;
}

String JarChoice::settingFor(const String& chosen, const String& serverDir) {
    if (Path::parent(chosen) == Path::normalize(serverDir)) {
        return Path::name(chosen);
    }
    return chosen;
}
