/*
 * Builds a list of named scenes, each a closure that brings one widget into a state worth showing,
 * pumps events and passes it to the caller's shoot. Modal scenes go through a driver that is
 * created before exec() blocks and that shoots and closes the dialog from inside its event loop;
 * page scenes shoot the whole main window on a chosen tab. What a page scene fills in stays in the
 * window, while the current tab, the login event and the Java settings are reset after the shot.
 */
#include "tests/ui/support/ScreenScenes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include "tests/net/RawPeer.h"
#include "tests/ui/common/support/ModalDriver.h"
#include "tests/webtask/support/StandInProcess.h"
#include "ui/app/MainWindow.h"
#include "ui/common/InputDialog.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/PendingDialog.h"
#include "ui/common/QtText.h"
#include "ui/console/ConsoleForm.h"
#include "ui/players/BlackDialog.h"
#include "ui/players/PlayerForm.h"
#include "ui/schedules/ScheduleEditDialog.h"
#include "ui/schedules/ScheduleForm.h"
#include "ui/settings/SettingDialog.h"
#include "ui/settings/VersionInstallDialog.h"
#include "ui/tunnel/LoginDialog.h"
#include "ui/tunnel/TunnelForm.h"
#include "ui/tunnel/TunnelServerDialog.h"
#include "util/Properties.h"
#include "webtask/model/ScheduleRepository.h"
#include "webtask/service/Client.h"

namespace qk::test {

namespace {

using Shoot = std::function<void(QWidget*)>;

// Runs a modal dialog through show; the driver photographs it and closes it.
void shootModal(const Shoot& shoot, const std::function<void()>& show) {
    // The driver has to exist before show() is called, as the exec() in there returns only when
    // the dialog closes. shoot can be captured by reference because the driver ends with this
    // function.
    ModalDriver driver([&shoot](QWidget* dialog) {
        // Lets waiting layout and paint events run, so the shot has the finished dialog.
        QApplication::processEvents();
        shoot(dialog);
        dialog->close();
    });
    show();
}

ScreenScene message(const char* name, const std::function<void(MessageDialog&)>& show) {
    // show is copied into the closure because the scene runs after this function has returned. The
    // inner lambda may use references, as shootModal calls it before returning.
    return {name, [show](MainWindow& window, const Shoot& shoot) {
                shootModal(shoot, [&] {
                    MessageDialog dialog(&window);
                    show(dialog);
                });
            }};
}

// The main window on one of its tabs.
ScreenScene page(const char* name, int tab, const std::function<void(MainWindow&)>& fill) {
    return {name, [tab, fill](MainWindow& window, const Shoot& shoot) {
                auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabMain"));
                fill(window);
                tabs->setCurrentIndex(tab);
                QApplication::processEvents();
                shoot(&window);
                // Back to the first tab, so a later scene that shoots the main window does not
                // start on this page.
                tabs->setCurrentIndex(0);
            }};
}

void fillConsole(MainWindow& window) {
    auto* console = window.findChild<ConsoleForm*>(QStringLiteral("tabConsole"));
    console->appendConsole(qk::core::String(u"正在启动..."));
    // The lines cover the INFO, WARN and ERROR levels, and the ERROR line carries <b> tags, so the
    // shot shows how the console treats markup inside server output.
    const char* const lines[] = {
        "[12:00:00] [Server thread/INFO]: Starting minecraft server version 1.12.2",
        "[12:00:00] [Server thread/INFO]: Loading properties",
        "[12:00:01] [Server thread/WARN]: Can't keep up! Did the system time change?",
        "[12:00:01] [Server thread/ERROR]: Encountered an unexpected exception <b>not bold</b>",
        "[12:00:02] [Server thread/INFO]: Done (1.234s)! For help, type \"help\" or \"?\"",
    };
    for (const char* line : lines) {
        console->appendLine(QString::fromUtf8(line));
    }
    console->appendConsole(qk::core::String(u"服务器已启动"));
}

void fillPlayers(MainWindow& window) {
    auto* players = window.findChild<PlayerForm*>(QStringLiteral("tabPlayer"));
    players->onPlayerJoin(qk::core::String(u"Steve"), qk::core::String(u"1.2.3.4:50123"));
    players->onPlayerJoin(qk::core::String(u"Alex_99"), qk::core::String(u"10.0.0.2:40000"));
    // One of the three players leaves again, so the page has handled both kinds of event by the
    // time of the shot.
    players->onPlayerLeave(qk::core::String(u"Alex_99"));
    players->onPlayerJoin(qk::core::String(u"玩家一"), qk::core::String(u"127.0.0.1:50000"));
}

// The tunnel page logged in, with a line and a running forward, as the
// web API and the tick would fill it.
void shootTunnelPage(MainWindow& window, const Shoot& shoot) {
    auto* tunnel = window.findChild<TunnelForm*>(QStringLiteral("tabTunnel"));
    // Only the event is fired; no account request is made here. The sample texts are set after it,
    // so they replace whatever a listener writes to these widgets while the event is fired.
    window.listeners().fireLogin();
    tunnel->setAccountStatus(QStringLiteral("正常"));
    tunnel->findChild<QLabel*>(QStringLiteral("labelForwardCaption"))
        ->setText(QStringLiteral("本机测试线路"));
    tunnel->findChild<QLineEdit*>(QStringLiteral("editForwardBindAddr"))
        ->setText(QStringLiteral("demo.tunnel.example:20001"));
    tunnel->findChild<QLabel*>(QStringLiteral("labelForwardStatus"))->setText(QStringLiteral("23ms"));
    QApplication::processEvents();
    shoot(&window);
    // Pairs with fireLogin() above, so that listeners are told of the logout before the next scene
    // runs.
    window.listeners().fireLogout();
}

// Three lines on loopback: one answers, one refuses, one has no address.
void shootTunnelServers(MainWindow& window, const Shoot& shoot) {
    // Has to stay in scope until the dialog has closed: with the listener gone, its port would
    // refuse the first line as well.
    const Fd listener = rawListener();
    const int port = portOf(listener.get());
    qk::core::Array<webtask::TunnelServer> servers;
    const struct {
        long long id;
        const char16_t* caption;
        const char16_t* host;
        int port;
    } lines[] = {{1, u"本机测试线路", u"127.0.0.1", port},
                 {2, u"备用线路", u"127.0.0.1", refusedPort()},
                 {3, u"南方电信高防线路", u"none.invalid", port}};
    for (const auto& line : lines) {
        webtask::TunnelServer server;
        server.id = line.id;
        server.caption = line.caption;
        server.connect_host = line.host;
        server.domain = u"127.0.0.1";
        server.connect_port = line.port;
        servers.append(server);
    }
    shootModal(shoot, [&] {
        // The function passed in returns an empty list for every name it is asked about, so
        // none.invalid gets no address from it and the shot does not depend on the machine's DNS.
        TunnelServerDialog dialog(
            servers, &window, [](const qk::core::String&) { return qk::core::Array<qk::net::IpAddress>(); });
        // Only there to give execSelect its output argument; the driver closes the dialog and the
        // choice is not read.
        webtask::TunnelServer chosen;
        dialog.execSelect(&chosen);
    });
}

void fillSchedules(MainWindow& window) {
    // This repository is separate from the page and only shares its folder, so the page has to be
    // told to reload with refresh() once everything is saved.
    webtask::ScheduleRepository repository(window.client().getPaths().SCHEDULES_DIR);
    const struct {
        const char16_t* name;
        const char16_t* cmd;
        bool enabled;
        int cycle;
    } schedules[] = {
        {u"备份", u"save-all\r\nsay 已备份", true, 3600},
        {u"公告", u"say 欢迎来到服务器", true, 1800},
        {u"重启提醒", u"say 服务器将在十分钟后重启", false, 86400},
    };
    for (const auto& s : schedules) {
        webtask::Schedule schedule;
        schedule.name = s.name;
        schedule.cmd = s.cmd;
        schedule.is_enabled = s.enabled;
        schedule.cycle = s.cycle;
        schedule.create_time = qk::core::DateTime::now();
        // The name doubles as the key, so running the scene again saves under the same three keys.
        repository.save(schedule.name, schedule);
    }
    window.findChild<ScheduleForm*>(QStringLiteral("tabSchedule"))->refresh();
}

// The settings dialog on one of its tabs, with these Java settings for the
// shot (put back to the automatic runtime afterwards).
ScreenScene settings(const char* name, int tab, const char16_t* javaPath = u"") {
    // Only the pointer javaPath is captured, not the text, so it must outlive the scene; the
    // string literals used by the callers do.
    return {name, [tab, javaPath](MainWindow& window, const Shoot& shoot) {
                qk::util::Properties& properties = window.client().getAppProperties();
                properties.set(u"java.path", javaPath);
                // The path decides all three values. For settings_java it is empty, so the
                // parameters and the heap size are emptied too; for settings_java_manual they
                // become -Dfile.encoding=UTF-8 and 2048.
                properties.set(u"java.params", javaPath[0] != 0 ? u"-Dfile.encoding=UTF-8" : u"");
                properties.set(u"java.params.xmx", javaPath[0] != 0 ? u"2048" : u"");
                shootModal(shoot, [&] {
                    SettingDialog dialog(&window);
                    // The search starts at the dialog, so this finds its own tabMain and not the
                    // main window's tab widget of the same name.
                    dialog.findChild<QTabWidget*>(QStringLiteral("tabMain"))->setCurrentIndex(tab);
                    dialog.exec();
                });
                // The keys end up empty whatever they held before the scene; earlier values are
                // not remembered.
                for (const char16_t* key : {u"java.path", u"java.params", u"java.params.xmx"}) {
                    properties.set(key, qk::core::String());
                }
            }};
}

// The version dialog with two downloaded packages, one of them selected. No
// resource server answers here: the warning about the list comes first and
// is closed unseen.
void shootVersions(MainWindow& window, const Shoot& shoot) {
    const QString folder = toQString(window.client().getPaths().SERVERS_DIR);
    QDir().mkpath(folder);
    for (const char* name : {"[原版]1.12.2.zip", "[Forge]1.7.10.zip"}) {
        QFile file(folder + QStringLiteral("/") + QString::fromUtf8(name));
        // Opening for writing is enough to create an empty file, and it empties one that is
        // already there. The file is closed when it goes out of scope at the end of each pass.
        file.open(QIODevice::WriteOnly);
    }
    // Two dialogs pass through this one driver, the warning and then the version dialog, so it has
    // to keep answering after the first; EVERY asks for that.
    ModalDriver driver(
        [&shoot](QWidget* dialog) {
            // Only the version dialog is shot. Any other modal dialog goes straight to close(),
            // since exec() would wait for it forever.
            if (qstrcmp(dialog->metaObject()->className(), "VersionInstallDialog") == 0) {
                auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tabVersion"));
                table->setCurrentCell(0, 0);
                QApplication::processEvents();
                shoot(dialog);
            }
            dialog->close();
        },
        std::chrono::milliseconds(5000), ModalDriver::Mode::EVERY);
    // Constructed after the driver, so that a message opened as early as the constructor is
    // answered too.
    VersionInstallDialog dialog(&window);
    dialog.exec();
}

} // namespace

// Building the list shows nothing; widgets appear when a scene's run is called. Order matters when
// the scenes share one window: main_window comes before any page is filled, and
// tunnel_page_logged_out before the scene that fires the login.
std::vector<ScreenScene> screenScenes() {
    return {
        {"main_window",
         [](MainWindow& window, const Shoot& shoot) {
             QApplication::processEvents();
             shoot(&window);
         }},
        message("message_information",
                [](MessageDialog& d) {
                    d.information(QStringLiteral("提示"), QStringLiteral("服务端数据已重置！"));
                }),
        message(
            "message_warning",
            [](MessageDialog& d) { d.warning(QStringLiteral("错误"), QStringLiteral("载入列表失败！")); }),
        message("message_error",
                [](MessageDialog& d) {
                    d.error(QStringLiteral("查询失败"), QStringLiteral("连接服务器失败，请检查网络设置。"));
                }),
        message(
            "message_complete",
            [](MessageDialog& d) { d.complete(QStringLiteral("完成"), QStringLiteral("服务端安装完成。")); }),
        message("message_question",
                [](MessageDialog& d) {
                    d.question(QStringLiteral("退出"),
                               QStringLiteral("服务器正在运行，建议先停止服务器后再退出。\r\n"
                                              "是否强制退出（可能损坏地图数据）？"));
                }),
        message("message_rich_text",
                [](MessageDialog& d) {
                    d.information(QStringLiteral("升级"),
                                  QStringLiteral(
                                      "当前版本已经是最新。<br>资源下载请访问：<a href='http://example.com/'>"
                                      "<font color=#617f48>《我的世界Quorvik》官方网站</font></a><br>"),
                                  Qt::RichText);
                }),
        {"pending",
         [](MainWindow& window, const Shoot& shoot) {
             PendingDialog dialog(&window);
             // showText returns while the dialog is still up, so this scene needs no driver and
             // shoots directly; the dialog goes away at the end of the scope.
             dialog.showText(QStringLiteral("已复制到剪贴板"));
             QApplication::processEvents();
             shoot(&dialog);
         }},
        {"input",
         [](MainWindow& window, const Shoot& shoot) {
             shootModal(shoot, [&] {
                 InputDialog dialog(&window);
                 QString text = QStringLiteral("survival");
                 dialog.getText(QStringLiteral("新建"), QStringLiteral("请输入名称："), &text);
             });
         }},
        page("console_page", 0, fillConsole),
        page("players_page", 1, fillPlayers),
        page("tunnel_page_logged_out", 3, [](MainWindow&) {}),
        {"tunnel_page",
         [](MainWindow& window, const Shoot& shoot) {
             auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabMain"));
             // shootTunnelPage does not choose a tab itself, so the page is brought to the front
             // here and the first tab restored afterwards.
             tabs->setCurrentIndex(3);
             shootTunnelPage(window, shoot);
             tabs->setCurrentIndex(0);
         }},
        {"tunnel_server_dialog", shootTunnelServers},
        {"login_dialog",
         [](MainWindow& window, const Shoot& shoot) {
             // A driver of its own instead of shootModal, because the two fields must be filled
             // after the dialog opens and before the shot.
             ModalDriver driver([&shoot](QWidget* dialog) {
                 dialog->findChild<QLineEdit*>(QStringLiteral("editUser"))->setText(QStringLiteral("demo"));
                 dialog->findChild<QLineEdit*>(QStringLiteral("editPwd"))->setText(QStringLiteral("demo123"));
                 QApplication::processEvents();
                 shoot(dialog);
                 dialog->close();
             });
             LoginDialog dialog(&window);
             dialog.exec();
         }},
        page("schedules_page", 2, fillSchedules),
        {"schedule_edit",
         [](MainWindow& window, const Shoot& shoot) {
             shootModal(shoot, [&] {
                 ScheduleEditDialog dialog(&window);
                 // The same values as the first schedule in fillSchedules, but handed over
                 // directly, so this scene does not need the schedules page to have run.
                 dialog.execEdit(qk::core::String(u"备份"), qk::core::String(u"save-all\r\nsay 已备份"), true,
                                 3600);
             });
         }},
        {"version_install", shootVersions},
        settings("settings_game", 0),
        settings("settings_service", 1),
        settings("settings_java", 2),
        settings("settings_java_manual", 2, u"/usr/lib/jvm/java-17-openjdk-amd64/bin/java"),
        {"ban_list",
         [](MainWindow& window, const Shoot& shoot) {
             shootModal(shoot, [&] {
                 BlackDialog dialog(&window, window.client().getPaths());
                 dialog.exec();
             });
         }},
    };
}

bool saveShot(QWidget* widget, const std::string& path) {
    // grab() draws the widget with its children into a pixmap. A widget without any area gives a
    // null image, reported as false before a file is written. The format is fixed to PNG, whatever
    // extension the path has.
    const QImage image = widget->grab().toImage();
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

} // namespace qk::test
