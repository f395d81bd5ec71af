#include "ui/app/ProgramEntry.h"

#include <QApplication>
#include <QIcon>

#include "core/Directory.h"
#include "core/Path.h"
#include "core/System.h"
#include "core/platform/CrashReport.h"
#include "core/platform/ProcessInit.h"
#include "ui/app/FontSubstitutions.h"
#include "ui/app/MainWindow.h"
#include "ui/common/MessageDialog.h"
#include "ui/logic/app/SingleInstance.h"
#include "webtask/util/StartLocation.h"

using qk::core::Directory;
using qk::core::Path;
using qk::core::String;

int ProgramEntry::programMain(int argc, char** argv) {
    qk::core::platform::initProcess();
    const webtask::Paths& paths = webtask::paths();
    qk::core::platform::installCrashReport(Path::toNative(webtask::Paths::join(paths.APP_DIR, u"assert.log")),
                                           Path::toNative(qk::core::System::applicationPath()));
    migrateOldFolders(paths);
    return runApplication(argc, argv, paths);
}

int ProgramEntry::runApplication(int& argc, char** argv, const webtask::Paths& paths) {
    SingleInstance instance(paths);
    if (!instance.acquire()) {
        // No Qt object exists yet: the second instance shows nothing.
        instance.signalRunningInstance();
        return ALREADY_RUNNING;
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        FontSubstitutions::install();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icon_logo.png")));
        result = runWindow(paths, qk::core::System::applicationPath());
        // The window has gone (logout, forward, game server); then the
        // application goes, then the lock.
    }
    return result;
}

int ProgramEntry::runWindow(const webtask::Paths& paths, const String& programPath) {
    if (webtask::StartLocation::isTemporary(programPath, webtask::StartLocation::tempDirVariable())) {
        MessageDialog(nullptr).information(QStringLiteral("提示"),
                                           QStringLiteral("提示：请先解压全部文件再运行。"));
        return 0;
    }
    MainWindow window(nullptr, paths);
    window.show();
    return QApplication::exec();
}

void ProgramEntry::migrateOldFolders(const webtask::Paths& paths) {
    const String common = qk::core::System::commonAppDataDirectory();
    const String oldHome = webtask::Paths::join(common, webtask::Paths::HOME_FOLDER_NAME);
    // Where all users' data and the user's own are one folder, the old home
    // is the home itself: nothing to move.
    if (oldHome != paths.USER_DIR) {
        Directory::move(oldHome, paths.USER_DIR);
    }
    Directory::move(webtask::Paths::join(paths.USER_DIR, u"java"), paths.JAVA_DIR);
}
