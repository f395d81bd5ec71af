#include "ui/common/PendingDialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QWidget>

#include "ui/common/FramelessDialog.h"

PendingDialog::PendingDialog(QWidget* parent)
    : QDialog(parent), m_background(new QWidget(this)), m_labelInfo(new QLabel(m_background)) {
    setObjectName(QStringLiteral("PendingDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(331, 70);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setStyleSheet(QStringLiteral("*{\n\tcolor: rgb(255, 255, 255);\n\tbackground: transparent;\n"
                                 "\tfont: 11pt \"宋体\";\n}"));

    m_background->setObjectName(QStringLiteral("widgetPendingBackground"));
    m_background->setGeometry(0, 0, 331, 70);
    m_background->setAutoFillBackground(false);
    m_background->setStyleSheet(
        QStringLiteral("#widgetPendingBackground{\n\tborder-image: "
                       "url(:/resources/bg_float.png) 8;\n\tborder: 8px transparent;\n}"));

    m_labelInfo->setObjectName(QStringLiteral("labelInfo"));
    m_labelInfo->setGeometry(5, 10, 321, 51);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(11);
    m_labelInfo->setFont(font);
    m_labelInfo->setAlignment(Qt::AlignCenter);
    m_labelInfo->setWordWrap(true);
    // Pending texts are the program's own notices, some holding a name that
    // came from a player or the server: never rich text.
    m_labelInfo->setTextFormat(Qt::PlainText);
    m_labelInfo->setText(QStringLiteral("信息"));

    if (parent != nullptr) {
        move(FramelessDialog::centredOn(QRect(parent->x(), parent->y(), parent->width(), parent->height()),
                                        size()));
    }
}

void PendingDialog::showText(const QString& text) {
    m_labelInfo->setText(text);
    // Modal before it shows, so the mark takes effect at once.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
