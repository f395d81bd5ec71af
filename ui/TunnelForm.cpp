#include "ui/TunnelForm.h"

#include <QLabel>

TunnelForm::TunnelForm(QWidget* parent)
    : QWidget(parent), m_labelTunnelDesc(new QLabel(this)), m_labelAccountStatus(new QLabel(this)) {
    resize(586, 301);
    m_labelTunnelDesc->setObjectName(QStringLiteral("labelTunnelDesc"));
    m_labelTunnelDesc->setGeometry(40, 40, 511, 231);
    m_labelTunnelDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelTunnelDesc->setWordWrap(true);
    m_labelTunnelDesc->setTextFormat(Qt::PlainText);
    m_labelAccountStatus->setObjectName(QStringLiteral("labelAccountStatus"));
    m_labelAccountStatus->setGeometry(40, 10, 511, 24);
    m_labelAccountStatus->setTextFormat(Qt::PlainText);
}

void TunnelForm::init(IPageHost* mainWindow) {
    m_mainWindow = mainWindow;
}

void TunnelForm::tick() {}

void TunnelForm::refreshForward() {}

void TunnelForm::setAccountStatus(const QString& text) {
    m_labelAccountStatus->setText(text);
}

void TunnelForm::setTunnelDesc(const QString& text) {
    m_labelTunnelDesc->setText(text);
}
