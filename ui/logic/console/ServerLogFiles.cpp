#include "ui/logic/console/ServerLogFiles.h"

#include "core/Array.h"
#include "core/Directory.h"
#include "core/File.h"

using qk::core::String;

bool ServerLogFiles::isLogFile(const String& relativePath) {
    const String lower = relativePath.toLower();
    const String extension = lower.substringAfterLast(u'.');
    const String gz(u".log.gz");
    return extension == String(u"log") || extension == String(u"mdmp") ||
           (lower.length() >= gz.length() && lower.right(gz.length()) == gz);
}

int ServerLogFiles::removeAll(const String& serverDir) {
    qk::core::Array<String> files;
    qk::core::Directory::listFiles(serverDir, &files, true);
    int removed = 0;
    for (int i = 0; i < files.count(); ++i) {
        if (isLogFile(files[i]) && qk::core::File::remove(serverDir + u"/" + files[i])) {
            ++removed;
        }
    }
    return removed;
}
