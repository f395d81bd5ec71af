/*
 * Runs the schedule page against a test host, a repository of record files in a sandbox and a
 * clock the tests set by hand. Records are stored first, then init() loads the switch and the
 * table, and after that tickAt() moves the time and lets the page decide what is due. Results are
 * read from the table, the record files, the host's logs and the commands that reach the server.
 * Dialogs opened by the buttons are answered by a DialogScript, which must be alive before the
 * click and lists what appeared.
 */
#include "ui/schedules/ScheduleForm.h"

#include <string>
#include <vector>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"
#include "tests/ui/common/support/DialogScript.h"
#include "tests/ui/common/support/FormCheck.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/ui/logic/support/TestSchedule.h"
#include "tests/ui/support/ServerPageFixture.h"
#include "webtask/model/ScheduleRepository.h"
#include "webtask/service/McServerLaunchService.h"

namespace {

using qk::core::DateTime;
using qk::core::String;
using qk::test::DialogScript;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Schedule;

// Base of all times in these tests, in seconds; the expected run times are written as offsets from
// it.
constexpr long long T0 = 1700000000;

// Fills the schedule dialog and presses its OK button.
DialogScript::Step fill(const char* name, const char* minutes, const char* cmd, bool enabled = true) {
    // Captures by copy, but for the strings that means the pointers alone, so the texts must live
    // until the step runs. The literals passed in this file do.
    return [=](QWidget* dialog) {
        auto* caption = dialog->findChild<QLineEdit*>(QStringLiteral("lineEditCaption"));
        // The name is locked when a schedule is edited; the name argument is then left unused.
        if (caption->isEnabled()) {
            caption->setText(QString::fromUtf8(name));
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEditMinute"))->setText(QString::fromUtf8(minutes));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("plainTextEditCmd"))
            ->setPlainText(QString::fromUtf8(cmd));
        dialog->findChild<QCheckBox*>(QStringLiteral("checkBoxEnabled"))->setChecked(enabled);
        qk::test::clickChild(dialog, "btnOK");
    };
}

// Ties the form to a fake time and to a repository over the same folder, so tests can prepare
// records before init() and read them back after the form has changed them. The form is declared
// last and therefore destroyed first, while m_now, which its clock reads, still exists.
class ScheduleFormTest : public qk::test::ServerPageFixture {
protected:
    ScheduleFormTest() : m_repository(m_paths.SCHEDULES_DIR) {
        // The lambda reads m_now at the moment of the call, so changing the member is enough to
        // move the form's time.
        m_form.setClock([this] { return DateTime(m_now); });
    }

    // A record as if added at created.
    void store(const char* name, int cycle, long long created, const char* cmd = "say hi",
               bool enabled = true) {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(m_repository.save(toCoreString(name),
                                      qk::test::testSchedule(name, cycle, created, cmd, enabled)));
    }
    Schedule stored(const char* name) {
        Schedule s;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(m_repository.load(toCoreString(name), &s)) << name;
        return s;
    }
    void startServer() {
        // Comes before the launch, so that there is a server to start. Tests that skip
        // startServer() get the "skipped" notice for a due schedule instead of a run.
        useServer();
        ASSERT_TRUE(webtask::McServerLaunchService(&m_host->client()).start(&m_host->launcher()));
        ASSERT_TRUE(m_host->launcher().isRunning());
    }
    void tickAt(long long now) {
        // The time is set first since tick() asks the clock. Calling tick() directly keeps the
        // tests free of real waiting.
        m_now = now;
        m_form.tick();
    }
    QTableWidget* table() { return m_form.findChild<QTableWidget*>(QStringLiteral("tabSchedule")); }
    QCheckBox* switchBox() { return m_form.findChild<QCheckBox*>(QStringLiteral("checkBoxActiveSchedule")); }
    // Walks all columns, including the fifth one without a checked header, which is why expected
    // rows have five cells. A cell without an item counts as an empty text.
    std::vector<std::string> row(int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < table()->columnCount(); ++c) {
            const QTableWidgetItem* item = table()->item(r, c);
            cells.push_back(item != nullptr ? item->text().toStdString() : "");
        }
        return cells;
    }
    std::string setting(const char* key) {
        return toUtf8(m_host->client().getAppProperties().get(toCoreString(key)));
    }

    long long m_now = T0;
    webtask::ScheduleRepository m_repository;
    ScheduleForm m_form;
};

TEST_F(ScheduleFormTest, TheFormHasItsWidgetsInPlace) {
    EXPECT_EQ(m_form.size(), QSize(586, 301));
    EXPECT_EQ(m_form.objectName(), QStringLiteral("ScheduleForm"));
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Form"));
    qk::test::expectForm(&m_form,
                         {
                             {"widgetSchedule", "QWidget", "ScheduleForm", {40, 40, 511, 241}},
                             {"tabSchedule", "QTableWidget", "widgetSchedule", {0, 0, 511, 207}},
                             {"btnAdd", "QPushButton", "widgetSchedule", {310, 215, 61, 26}},
                             {"btnEdit", "QPushButton", "widgetSchedule", {380, 215, 61, 26}},
                             {"btnDel", "QPushButton", "widgetSchedule", {450, 215, 61, 26}},
                             {"checkBoxActiveSchedule", "QCheckBox", "ScheduleForm", {20, 10, 111, 16}},
                         });
    const struct {
        const char* label;
        // The four widths add up to 470 of the table's 511 pixels. The fifth column is left out of
        // the loop because stretchLastSection gives it what remains.
        int width;
    } columns[] = {{"名称", 100}, {"启用", 50}, {"周期", 100}, {"命令", 220}};
    ASSERT_EQ(table()->columnCount(), 5);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(table()->horizontalHeaderItem(c)->text(), QString::fromUtf8(columns[c].label));
        EXPECT_EQ(table()->columnWidth(c), columns[c].width) << c;
    }
    EXPECT_TRUE(table()->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(table()->horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_FALSE(table()->verticalHeader()->isVisible());
    EXPECT_EQ(table()->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(table()->showGrid());
    for (const char* name : {"btnAdd", "btnEdit", "btnDel", "checkBoxActiveSchedule"}) {
        EXPECT_EQ(m_form.findChild<QWidget*>(QString::fromLatin1(name))->cursor().shape(),
                  Qt::PointingHandCursor)
            << name;
    }
    EXPECT_EQ(switchBox()->text(), QStringLiteral("开启计划任务"));
}

TEST_F(ScheduleFormTest, TheSwitchFollowsTheSettingAndIsStoredWhenItChanges) {
    set("schedule.enabled", "TRUE");
    // The switch is read here, so the setting has to be in place before. "TRUE" ticks it, while
    // "yes" further down does not: letter case is ignored, but the word must be true.
    m_form.init(m_host.get());
    EXPECT_TRUE(switchBox()->isChecked());
    switchBox()->click();
    EXPECT_EQ(setting("schedule.enabled"), "false");
    switchBox()->click();
    EXPECT_EQ(setting("schedule.enabled"), "true");

    ScheduleForm off;
    set("schedule.enabled", "yes");
    // A fresh form on the same host, because m_form has already read its setting.
    off.init(m_host.get());
    EXPECT_FALSE(off.findChild<QCheckBox*>(QStringLiteral("checkBoxActiveSchedule"))->isChecked());
}

TEST_F(ScheduleFormTest, TheTableShowsEveryRecordAndNoCurrentRow) {
    store("备份", 3660, T0, "save-all\r\nsay 已备份");
    store("公告", 86400, T0, "say hello", false);
    // 59 seconds are less than a minute, so the period column has nothing to show, against
    // "1小时1分钟" for 3660 = 3600 + 60 and "1天" for 86400.
    store("快", 59, T0, "list");
    const std::string broken = toUtf8(m_paths.SCHEDULES_DIR) + "/坏.json";
    m_sandbox.writeAt(broken, "{\"cmd\":");
    m_form.init(m_host.get());
    // Four files are in the folder; the one with broken JSON costs its own row and not the whole
    // list.
    ASSERT_EQ(table()->rowCount(), 3);
    // The record left out is told in the console page.
    EXPECT_EQ(m_host->logs(), std::vector<std::string>{"记录文件无法读取，已跳过: " + broken});
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 3; ++r) {
        rows.push_back(row(r));
    }
    // In the store's listing order (sorted by name bytes).
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"公告", "", "1天", "say hello", ""},
                                                           {"备份", "√", "1小时1分钟", "save-all(多条)", ""},
                                                           {"快", "√", "", "list", ""}}));
    EXPECT_EQ(table()->currentRow(), -1);
    EXPECT_FALSE(m_form.findChild<QPushButton*>(QStringLiteral("btnEdit"))->isEnabled());
    EXPECT_FALSE(m_form.findChild<QPushButton*>(QStringLiteral("btnDel"))->isEnabled());
    table()->setCurrentCell(1, 0);
    EXPECT_TRUE(m_form.findChild<QPushButton*>(QStringLiteral("btnEdit"))->isEnabled());
    EXPECT_TRUE(m_form.findChild<QPushButton*>(QStringLiteral("btnDel"))->isEnabled());
}

TEST_F(ScheduleFormTest, DueSchedulesReachTheRunningServerOncePerCycle) {
    startServer();
    store("备份", 600, T0, "save-all\r\nsay done");
    set("schedule.enabled", "true");
    m_form.init(m_host.get());
    // The first run is counted from the creation time: at 599 seconds the 600 second cycle is one
    // second short.
    tickAt(T0 + 599);
    EXPECT_TRUE(m_host->commands().empty());
    tickAt(T0 + 600);
    EXPECT_EQ(m_host->logs(), (std::vector<std::string>{"执行计划任务: 备份"}));
    EXPECT_EQ(m_host->commands(), (std::vector<std::string>{"save-all\r\nsay done"}));
    // One write, two console commands.
    ASSERT_TRUE(qk::test::waitForUi([this] { return serverCommands().size() >= 2; }));
    EXPECT_EQ(serverCommands(), (std::vector<std::string>{"save-all", "say done"}));
    // The run time is written to the record, and the next run counts from it: T0 + 600 + 600 = T0
    // + 1200, so the tick at T0 + 1199 must add nothing.
    EXPECT_EQ(stored("备份").execute_time.seconds(), T0 + 600);
    tickAt(T0 + 1199);
    EXPECT_EQ(m_host->commands().size(), 1U);
    tickAt(T0 + 1200);
    EXPECT_EQ(m_host->commands().size(), 2U);
}

TEST_F(ScheduleFormTest, WhileTheServerIsStoppedADueRunIsSkippedWithANotice) {
    store("备份", 600, T0);
    set("schedule.enabled", "true");
    m_form.init(m_host.get());
    // Ticks every 50 seconds up to T0 + 1300. The schedule is due at 600 and at 1200, both of
    // which the steps hit, hence two notices.
    for (long long t = T0; t <= T0 + 1300; t += 50) {
        tickAt(t);
    }
    EXPECT_EQ(m_host->logs(),
              (std::vector<std::string>{"未启动，计划任务被跳过: 备份", "未启动，计划任务被跳过: 备份"}));
    EXPECT_TRUE(m_host->commands().empty());
    // A skipped run still moves the run time on. Without that, each later tick would find the
    // schedule due again and repeat the notice.
    EXPECT_EQ(stored("备份").execute_time.seconds(), T0 + 1200);
}

TEST_F(ScheduleFormTest, NothingRunsWhileTheSwitchIsOffAndMissedCyclesAreNotMadeUp) {
    store("a", 60, T0);
    m_form.init(m_host.get());
    ASSERT_FALSE(switchBox()->isChecked());
    // A hundred cycles of 60 seconds have passed by now, but the switch is off.
    tickAt(T0 + 6000);
    EXPECT_TRUE(m_host->logs().empty());
    switchBox()->click();
    tickAt(T0 + 6001);
    // The tick before made one run and dated it T0 + 6001, so the next is due at T0 + 6061. The
    // missed hundred cycles leave a single notice.
    tickAt(T0 + 6002);
    EXPECT_EQ(m_host->logs(), (std::vector<std::string>{"未启动，计划任务被跳过: a"}));
    // Nothing runs before the page has its host.
    ScheduleForm alone;
    alone.tick();
}

TEST_F(ScheduleFormTest, AddStoresANewScheduleDatedNowThatFirstRunsACycleLater) {
    set("schedule.enabled", "true");
    m_form.init(m_host.get());
    std::string proposed;
    {
        DialogScript script({[&proposed](QWidget* dialog) {
            // Read before fill() replaces it: the dialog opens with a name already proposed.
            proposed = dialog->findChild<QLineEdit*>(QStringLiteral("lineEditCaption"))->text().toStdString();
            // fill() returns a step, which is called at once on this dialog.
            fill("备份", "10", "/save-all\n/say done")(dialog);
        }});
        qk::test::clickChild(&m_form, "btnAdd");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"ScheduleEditDialog"}));
    }
    EXPECT_EQ(proposed, "任务-0");
    const Schedule s = stored("备份");
    EXPECT_EQ(toUtf8(s.cmd), "save-all\r\n/say done");
    EXPECT_EQ(s.cycle, 600);
    EXPECT_TRUE(s.is_enabled);
    EXPECT_EQ(s.create_time.seconds(), T0);
    // Zero stands for a schedule that has not run yet; its first run is then reckoned from
    // create_time, at T0 + 600.
    EXPECT_EQ(s.execute_time.seconds(), 0);
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(row(0), (std::vector<std::string>{"备份", "√", "10分钟", "save-all(多条)", ""}));
    tickAt(T0 + 599);
    EXPECT_TRUE(m_host->logs().empty());
    tickAt(T0 + 600);
    EXPECT_EQ(m_host->logs(), (std::vector<std::string>{"未启动，计划任务被跳过: 备份"}));
}

TEST_F(ScheduleFormTest, AddingATakenNameWarnsAndChangesNoFile) {
    store("a", 60, T0, "say old");
    m_form.init(m_host.get());
    // Raw file text, so a change to any field of the stored record would show, also one that the
    // table does not display.
    const std::string before = qk::test::Sandbox::read(toUtf8(m_paths.SCHEDULES_DIR) + "/a.json");
    // One step per dialog, in the order they open: the edit dialog is accepted, then the warning
    // about the taken name is confirmed.
    DialogScript script({fill("a", "5", "say new"), DialogScript::ok()});
    qk::test::clickChild(&m_form, "btnAdd");
    EXPECT_EQ(script.seen(),
              (std::vector<std::string>{"ScheduleEditDialog", "MessageDialog 提示: 名称重复。"}));
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(m_paths.SCHEDULES_DIR) + "/a.json"), before);
}

TEST_F(ScheduleFormTest, AnEditKeepsARunThatHappenedWhileTheDialogWasOpen) {
    store("a", 600, T0, "say a");
    set("schedule.enabled", "true");
    m_form.init(m_host.get());
    table()->setCurrentCell(0, 0);
    std::string shownMinutes;
    // The step plays a user who is slow: the schedule falls due and its run is recorded while the
    // dialog still shows the old values.
    DialogScript script({[&](QWidget* dialog) {
        shownMinutes = dialog->findChild<QLineEdit*>(QStringLiteral("lineEditMinute"))->text().toStdString();
        // The main window's tick goes on inside the dialog.
        tickAt(T0 + 600);
        fill("", "20", "say b", true)(dialog);
    }});
    qk::test::clickChild(&m_form, "btnEdit");
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"ScheduleEditDialog"}));
    EXPECT_EQ(shownMinutes, "10");
    const Schedule s = stored("a");
    EXPECT_EQ(toUtf8(s.cmd), "say b");
    EXPECT_EQ(s.cycle, 1200);
    EXPECT_EQ(s.create_time.seconds(), T0);
    // The edit must be applied to the record as it is now, not to a copy read before the dialog
    // opened. With the run time lost, the new 1200 second cycle would count from T0 and fire by T0
    // + 1799; with it kept, the next run is at T0 + 600 + 1200 = T0 + 1800.
    EXPECT_EQ(s.execute_time.seconds(), T0 + 600);
    EXPECT_EQ(row(0), (std::vector<std::string>{"a", "√", "20分钟", "say b", ""}));
    // Not run again in the same cycle.
    tickAt(T0 + 601);
    tickAt(T0 + 1799);
    EXPECT_EQ(m_host->logs().size(), 1U);
    tickAt(T0 + 1800);
    EXPECT_EQ(m_host->logs().size(), 2U);
}

TEST_F(ScheduleFormTest, AnActivatedRowOpensTheEditAndARecordThatWentSaysSo) {
    store("a", 600, T0);
    m_form.init(m_host.get());
    {
        DialogScript script({[](QWidget* dialog) { qk::test::clickChild(dialog, "btnCancel"); }});
        table()->setCurrentCell(0, 0);
        // Emitted by hand, because which click or key activates an item depends on the platform.
        emit table()->itemActivated(table()->item(0, 0));
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"ScheduleEditDialog"}));
    }
    // Deleted behind the form's back, so the table still lists a row whose record is gone.
    m_repository.remove(String(u"a"));
    DialogScript script({DialogScript::ok()});
    qk::test::clickChild(&m_form, "btnEdit");
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 错误: 载入失败！"}));
    // The failed edit must not bring the record back.
    EXPECT_FALSE(m_repository.exists(String(u"a")));
}

TEST_F(ScheduleFormTest, DeleteAsksFirst) {
    store("a", 600, T0);
    store("b", 600, T0);
    m_form.init(m_host.get());
    table()->setCurrentCell(1, 0);
    {
        DialogScript script({DialogScript::no()});
        qk::test::clickChild(&m_form, "btnDel");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"MessageDialog 删除: 确认删除此任务？\n\nb"}));
    }
    EXPECT_TRUE(m_repository.exists(String(u"b")));
    // Selecting the row again keeps this second round independent of what the refused question did
    // to the selection.
    table()->setCurrentCell(1, 0);
    DialogScript script({DialogScript::yes()});
    qk::test::clickChild(&m_form, "btnDel");
    EXPECT_FALSE(m_repository.exists(String(u"b")));
    EXPECT_TRUE(m_repository.exists(String(u"a")));
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(row(0)[0], "a");
    // Without a current row the buttons do nothing.
    qk::test::clickChild(&m_form, "btnDel");
    qk::test::clickChild(&m_form, "btnEdit");
    // The script was still listening during both clicks, so a count of one means that neither a
    // question nor an edit dialog opened.
    EXPECT_EQ(script.seen().size(), 1U);
}

} // namespace
