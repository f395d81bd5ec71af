#pragma once

#include <QWidget>

class IPageHost;

// The players tab page: everyone who joined the game server.
// The main window hands itself over through init, then calls tick every
// second. GUI thread only.
class PlayerForm : public QWidget {
    Q_OBJECT

public:
    explicit PlayerForm(QWidget* parent = nullptr);

    void init(IPageHost* mainWindow);
    void tick();

private:
    IPageHost* m_mainWindow = nullptr; // not owned
};
