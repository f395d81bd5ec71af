#pragma once

#include <QWidget>

class IPageHost;
class QLabel;

// The tunnel tab page: the account's line and its public address. The main
// window hands itself over through init, calls tick every second, and fills
// in the account status and the feature's description. GUI thread only.
class TunnelForm : public QWidget {
    Q_OBJECT

public:
    explicit TunnelForm(QWidget* parent = nullptr);

    void init(IPageHost* mainWindow);
    void tick();
    // Reloads the account's line.
    void refreshForward();
    void setAccountStatus(const QString& text);
    void setTunnelDesc(const QString& text);

private:
    IPageHost* m_mainWindow = nullptr; // not owned
    QLabel* m_labelTunnelDesc;
    QLabel* m_labelAccountStatus;
};
