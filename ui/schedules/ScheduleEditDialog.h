#pragma once

#include "core/String.h"
#include "ui/common/FramelessDialog.h"

namespace Ui {
class ScheduleEditDialog;
}

// One scheduled command set typed or changed by the user: its name, the
// server commands (several lines), the period in minutes and whether it runs.
// The schedules page opens it in add or edit mode and reads the values back
// after an accepted exec; after a cancelled one the fields are cleared. It
// stores nothing itself. Built on the stack with the main window as parent.
// GUI thread only.
class ScheduleEditDialog : public FramelessDialog {
    Q_OBJECT

public:
    static constexpr char16_t NO_PERIOD_TEXT[] = u"请输入有效的时间周期。";
    static constexpr char16_t BAD_NAME_TEXT[] = u"名称不能含有“/”“\\”“:”，也不能是“.”或“..”。";

    explicit ScheduleEditDialog(QWidget* parent);
    ~ScheduleEditDialog() override;

    // The name can be typed; OK reads "添加". True when accepted.
    bool execAdd(const qk::core::String& name);
    // The name is fixed; OK reads "保存". True when accepted.
    bool execEdit(const qk::core::String& name, const qk::core::String& cmd, bool enabled, int cycleSeconds);

    qk::core::String name() const;
    bool isEnabled() const;
    // The typed commands as a record keeps them (ScheduleInput::commandText).
    qk::core::String commandText() const;
    // The period in seconds, never negative.
    int cycleSeconds() const;

private slots:
    void on_btnClose_clicked();
    void on_btnCancel_clicked();
    void on_btnOK_clicked();

private:
    bool _exec();

    Ui::ScheduleEditDialog* ui;
};
