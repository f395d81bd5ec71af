#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "ui/common/FramelessDialog.h"

class IPageHost;
class QTableWidgetItem;

namespace Ui {
class VersionInstallDialog;
}

// Choosing the game-server package to run: the packages of the resource
// server's index grouped by category, plus the downloaded ones; it downloads
// a package through the upgrader, installs it into the server folder (the
// old core removed first), deletes downloaded packages, or takes a jar picked
// by hand. Accepted after an install or a picked jar, with the jar in
// jarPath(). The index is fetched once, by the constructor, on the GUI
// thread. Built on the stack with the main window as host. GUI thread only.
class VersionInstallDialog : public FramelessDialog {
    Q_OBJECT

public:
    // The last category: the packages in the packages folder.
    static constexpr char16_t DOWNLOADED_CATEGORY[] = u"已下载";

    explicit VersionInstallDialog(IPageHost* host);
    ~VersionInstallDialog() override;

    // The chosen jar, for the caller after an accepted exec: a bare name for
    // a jar directly in the server folder, else the path as chosen.
    const qk::core::String& jarPath() const { return m_jarPath; }

private slots:
    void on_btnClose_clicked();
    void on_btnCancel_clicked();
    void on_tabVersion_itemSelectionChanged();
    void on_btnInstall_clicked();
    void on_btnDownload_clicked();
    void on_btnDel_clicked();
    void on_btnManu_clicked();
    void on_listType_currentRowChanged(int row);
    void on_tabVersion_itemDoubleClicked(QTableWidgetItem* item);

private:
    // Fills the version table for the selected category.
    void _fillTable();

    Ui::VersionInstallDialog* ui;
    IPageHost* m_mainWindow; // not owned
    // The index entries that name files of the packages folder, in index
    // order.
    qk::core::Array<qk::core::String> m_versions;
    qk::core::String m_jarPath;
};
