#include "ui/PlayerForm.h"

PlayerForm::PlayerForm(QWidget* parent) : QWidget(parent) {
    resize(586, 301);
}

void PlayerForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
}

void PlayerForm::tick() {}
