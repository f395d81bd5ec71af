#include "ui/tunnel/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ui/common/QtText.h"

bool QtClipboard::setText(const qk::core::String& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setText(toQString(text));
    return true;
}

bool QtClipboard::getText(qk::core::String* text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (text == nullptr || clipboard == nullptr) {
        return false;
    }
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr || !data->hasText()) {
        return false;
    }
    *text = fromQString(data->text());
    return true;
}
