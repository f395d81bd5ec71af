#pragma once

#include <memory>

#include <QWidget>

#include "core/Array.h"
#include "ui/logic/schedules/ScheduleRunner.h"
#include "webtask/model/Schedule.h"

class IPageHost;
class QTableWidgetItem;

namespace Ui {
class ScheduleForm;
}

namespace webtask {
class ScheduleRepository;
}

// The schedules tab page: the scheduled server commands, one record a file
// in the schedules folder, added, edited and deleted through the schedule
// edit dialog, and the page-wide switch "schedule.enabled". The main window
// hands itself over through init, then calls tick every second, which runs
// the due schedules. The page registers no hub listeners. GUI thread only.
class ScheduleForm : public QWidget {
    Q_OBJECT

public:
    explicit ScheduleForm(QWidget* parent = nullptr);
    ~ScheduleForm() override;

    // Sets the switch from the settings and loads the schedules from the
    // host's schedules folder.
    void init(IPageHost* mainWindow);
    // Runs the due schedules while the switch is on.
    void tick();
    // Reloads every record and rebuilds the table, which then has no current
    // row.
    void refresh();

    // The runner's clock, which also dates new schedules; for tests.
    void setClock(ScheduleRunner::Clock clock);

private slots:
    void on_btnAdd_clicked();
    void on_btnEdit_clicked();
    void on_btnDel_clicked();
    void on_tabSchedule_itemActivated(QTableWidgetItem* item);
    void on_tabSchedule_itemSelectionChanged();
    void on_checkBoxActiveSchedule_stateChanged(int state);

private:
    Ui::ScheduleForm* ui;
    IPageHost* m_mainWindow = nullptr; // not owned
    // On the host's schedules folder, made by init.
    std::unique_ptr<webtask::ScheduleRepository> m_repository;
    // The records shown and run, in the store's listing order.
    qk::core::Array<webtask::Schedule> m_schedules;
    ScheduleRunner m_runner;
};
