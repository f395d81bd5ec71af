#include "tests/ui/support/ScreenScenes.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "tests/ui/support/ModalDriver.h"
#include "ui/InputDialog.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialog.h"
#include "ui/PendingDialog.h"

namespace qk::test {

namespace {

using Shoot = std::function<void(QWidget*)>;

// Runs a modal dialog through show; the driver photographs it and closes it.
void shootModal(const Shoot& shoot, const std::function<void()>& show) {
    ModalDriver driver([&shoot](QWidget* dialog) {
        QApplication::processEvents();
        shoot(dialog);
        dialog->close();
    });
    show();
}

ScreenScene message(const char* name, const std::function<void(MessageDialog&)>& show) {
    return {name, [show](MainWindow& window, const Shoot& shoot) {
                shootModal(shoot, [&] {
                    MessageDialog dialog(&window);
                    show(dialog);
                });
            }};
}

} // namespace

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
    };
}

bool saveShot(QWidget* widget, const std::string& path) {
    const QImage image = widget->grab().toImage();
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

} // namespace qk::test
