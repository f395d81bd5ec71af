#pragma once

#include <functional>

#include "ui/common/FramelessDialog.h"

class IPageHost;
struct SettingValues;

namespace webtask {
class McServerInstallService;
}

namespace Ui {
class SettingDialog;
}

// The program settings in three tabs: the game (the server's jar, resetting
// or freshly installing the server files, the server folder, the plug-in and
// mod pages), the service (console and ban switches) and the environment
// (automatic or manual Java runtime, extra options, maximum heap). Saving
// stores the fields; the jar change, the reset and the fresh install take
// effect at once, saved or not. Built on the stack with the main window as
// host, run modally. GUI thread only.
class SettingDialog : public FramelessDialog {
    Q_OBJECT

public:
    // The resource site's pages for plug-ins and mods.
    static constexpr char16_t PLUGINS_PATH[] = u"/category/ziyuanxiazai/fuwuqichajian/";
    static constexpr char16_t MODS_PATH[] = u"/category/ziyuanxiazai/mod/";
    // How long the short notices after a reset and a fresh install stay.
    static constexpr int NOTICE_MS = 900;

    explicit SettingDialog(IPageHost* host);
    ~SettingDialog() override;

private slots:
    void on_btnClose_clicked();
    void on_btnCancel_clicked();
    void on_btnOK_clicked();
    void on_btnJreSelect_clicked();
    void on_checkBoxAutoJava_clicked();
    void on_btnChangeJar_clicked();
    void on_btnClearData_clicked();
    void on_btnReInstall_clicked();
    void on_btnOpenDir_clicked();
    void on_btnDownloadPlugins_clicked();
    void on_btnDownloadMods_clicked();
    void on_linkBan_clicked();

private:
    void _show(const SettingValues& values);
    SettingValues _fields() const;
    // The server-folder work behind the gate (not while the server runs,
    // only after "是"), its failure told under "错误"; true when it was done.
    bool _changeServerFolder(const QString& runningText, const QString& question,
                             const std::function<bool(webtask::McServerInstallService&)>& work);
    // The warning for a setting the settings file did not keep.
    void _warnNotStored();
    void _openResourcePage(const char16_t* path);

    Ui::SettingDialog* ui;
    IPageHost* m_mainWindow; // not owned
};
