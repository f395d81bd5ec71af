#include "ui/ScheduleForm.h"

ScheduleForm::ScheduleForm(QWidget* parent) : QWidget(parent) {
    resize(586, 301);
}

void ScheduleForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
}

void ScheduleForm::tick() {}
