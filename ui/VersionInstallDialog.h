#pragma once

#include "core/String.h"
#include "ui/FramelessDialog.h"

class IPageHost;

namespace Ui {
class VersionInstallDialog;
}

// Choosing the game-server package; accepted with the chosen jar in jarPath().
// Built on the stack with the main window as host. GUI thread only.
class VersionInstallDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit VersionInstallDialog(IPageHost* host);
    ~VersionInstallDialog() override;

    // The chosen jar, for the caller after an accepted exec.
    const qk::core::String& jarPath() const { return m_jarPath; }

private slots:
    void on_btnClose_clicked();

private:
    Ui::VersionInstallDialog* ui;
    IPageHost* m_mainWindow; // not owned
    qk::core::String m_jarPath;
};
