#include "ui/schedules/ScheduleForm.h"

#include <utility>

#include <QHeaderView>

#include "core/Boolean.h"
#include "ui/app/IPageHost.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"
#include "ui/common/TableCells.h"
#include "ui/logic/common/FormatDuration.h"
#include "ui/logic/console/ConsoleText.h"
#include "ui/logic/schedules/ScheduleEdits.h"
#include "ui/schedules/ScheduleEditDialog.h"
#include "ui_ScheduleForm.h"
#include "webtask/model/ScheduleRepository.h"
#include "webtask/service/Client.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/util/SettingKeys.h"

using qk::core::String;
using webtask::Schedule;

namespace {

// What the runner reaches through the main window.
class HostTarget : public ScheduleRunner::ITarget {
public:
    explicit HostTarget(IPageHost* host) : m_host(host) {}

    bool isServerRunning() override { return m_host->launcher().isRunning(); }
    void log(const String& text) override { m_host->log(text); }
    void sendCommand(const String& command) override { m_host->sendCommand(command); }

private:
    IPageHost* m_host;
};

const struct {
    const char16_t* label;
    int width;
} COLUMNS[] = {{u"名称", 100}, {u"启用", 50}, {u"周期", 100}, {u"命令", 220}, {u"", 0}};
constexpr int COLUMN_COUNT = sizeof(COLUMNS) / sizeof(COLUMNS[0]);

} // namespace

ScheduleForm::ScheduleForm(QWidget* parent) : QWidget(parent), ui(new Ui::ScheduleForm) {
    ui->setupUi(this);
    ui->tabSchedule->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->tabSchedule->setColumnCount(COLUMN_COUNT);
    QStringList labels;
    for (const auto& column : COLUMNS) {
        labels << toQString(column.label);
    }
    ui->tabSchedule->setHorizontalHeaderLabels(labels);
    for (int i = 0; i < COLUMN_COUNT; ++i) {
        ui->tabSchedule->setColumnWidth(i, COLUMNS[i].width);
    }
}

ScheduleForm::~ScheduleForm() {
    delete ui;
}

void ScheduleForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
    m_repository =
        std::make_unique<webtask::ScheduleRepository>(mainWindow->client().getPaths().SCHEDULES_DIR);
    ui->checkBoxActiveSchedule->setChecked(
        mainWindow->client().getAppProperties().get(webtask::SettingKeys::SCHEDULE_ENABLED).toBool());
    refresh();
}

void ScheduleForm::setClock(ScheduleRunner::Clock clock) {
    m_runner = ScheduleRunner(std::move(clock));
}

void ScheduleForm::tick() {
    if (m_mainWindow == nullptr || !ui->checkBoxActiveSchedule->isChecked()) {
        return;
    }
    HostTarget target(m_mainWindow);
    m_runner.tick(&m_schedules, m_repository.get(), &target);
}

void ScheduleForm::refresh() {
    m_schedules.clear();
    if (m_repository != nullptr) {
        qk::core::Array<String> skipped;
        m_repository->loadAll(&m_schedules, &skipped);
        for (const String& file : skipped) {
            m_mainWindow->log(ConsoleText::skippedRecord(file));
        }
    }
    ui->tabSchedule->setRowCount(0);
    ui->tabSchedule->setRowCount(m_schedules.count());
    for (int r = 0; r < m_schedules.count(); ++r) {
        const Schedule& schedule = m_schedules[r];
        ui->tabSchedule->setItem(r, 0, new QTableWidgetItem(toQString(schedule.name)));
        ui->tabSchedule->setItem(
            r, 1,
            new QTableWidgetItem(schedule.is_enabled ? toQString(ScheduleEdits::ENABLED_MARK) : QString()));
        ui->tabSchedule->setItem(r, 2, new QTableWidgetItem(toQString(formatDuration(schedule.cycle))));
        ui->tabSchedule->setItem(r, 3,
                                 new QTableWidgetItem(toQString(ScheduleEdits::commandCell(schedule.cmd))));
    }
    ui->tabSchedule->setCurrentItem(nullptr);
    on_tabSchedule_itemSelectionChanged();
}

void ScheduleForm::on_btnAdd_clicked() {
    if (m_mainWindow == nullptr) {
        return;
    }
    ScheduleEditDialog dialog(m_mainWindow->hostWindow());
    if (!dialog.execAdd(m_repository->newName())) {
        return;
    }
    const ScheduleEdits::Fields fields{dialog.commandText(), dialog.isEnabled(), dialog.cycleSeconds()};
    if (ScheduleEdits::add(m_repository.get(), dialog.name(), fields, m_runner.now()) ==
        ScheduleEdits::AddResult::NAME_TAKEN) {
        MessageDialog(m_mainWindow->hostWindow())
            .warning(QStringLiteral("提示"), QStringLiteral("名称重复。"));
        return;
    }
    refresh();
}

void ScheduleForm::on_btnEdit_clicked() {
    String name;
    if (m_mainWindow == nullptr || !TableCells::currentText(ui->tabSchedule, 0, &name)) {
        return;
    }
    Schedule opened;
    if (!m_repository->load(name, &opened)) {
        MessageDialog(m_mainWindow->hostWindow())
            .warning(QStringLiteral("错误"), QStringLiteral("载入失败！"));
        return;
    }
    ScheduleEditDialog dialog(m_mainWindow->hostWindow());
    if (!dialog.execEdit(opened.name, opened.cmd, opened.is_enabled, opened.cycle)) {
        return;
    }
    ScheduleEdits::saveEdit(m_repository.get(), opened,
                            {dialog.commandText(), dialog.isEnabled(), dialog.cycleSeconds()});
    refresh();
}

void ScheduleForm::on_btnDel_clicked() {
    String name;
    if (m_mainWindow == nullptr || !TableCells::currentText(ui->tabSchedule, 0, &name)) {
        return;
    }
    if (!MessageDialog(m_mainWindow->hostWindow())
             .question(QStringLiteral("删除"),
                       QStringLiteral("确认删除此任务？\r\n\r\n") + toQString(name))) {
        return;
    }
    m_repository->remove(name);
    refresh();
}

void ScheduleForm::on_tabSchedule_itemActivated(QTableWidgetItem* /*item*/) {
    on_btnEdit_clicked();
}

void ScheduleForm::on_tabSchedule_itemSelectionChanged() {
    const bool current = ui->tabSchedule->currentRow() >= 0;
    ui->btnEdit->setEnabled(current);
    ui->btnDel->setEnabled(current);
}

void ScheduleForm::on_checkBoxActiveSchedule_stateChanged(int /*state*/) {
    if (m_mainWindow == nullptr) {
        return;
    }
    m_mainWindow->client().getAppProperties().set(
        webtask::SettingKeys::SCHEDULE_ENABLED,
        qk::core::Boolean(ui->checkBoxActiveSchedule->isChecked()).toString());
}
