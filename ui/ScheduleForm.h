#pragma once

#include <QWidget>

class IPageHost;

// The schedules tab page: server commands run on their cycles.
// The main window hands itself over through init, then calls tick every
// second. GUI thread only.
class ScheduleForm : public QWidget {
    Q_OBJECT

public:
    explicit ScheduleForm(QWidget* parent = nullptr);

    void init(IPageHost* mainWindow);
    void tick();

private:
    IPageHost* m_mainWindow = nullptr; // not owned
};
