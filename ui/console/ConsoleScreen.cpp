#include "ui/console/ConsoleScreen.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>

#include "ui/common/QtText.h"
#include "ui/logic/console/ConsoleText.h"

ConsoleScreen::ConsoleScreen(QPlainTextEdit* view) : m_view(view), m_cursor(view->document()) {}

void ConsoleScreen::begin() {
    if (m_depth++ > 0) {
        return;
    }
    const QScrollBar* bar = m_view->verticalScrollBar();
    m_follow = bar->value() == bar->maximum();
    m_cursor.beginEditBlock();
}

void ConsoleScreen::end() {
    if (m_depth == 0 || --m_depth > 0) {
        return;
    }
    m_cursor.endEditBlock();
    if (m_follow) {
        QScrollBar* bar = m_view->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void ConsoleScreen::appendLine(const QString& line) {
    begin();
    QTextDocument* document = m_view->document();
    if (document->blockCount() > ConsoleText::MAX_LINES) {
        _cap();
    }
    // As QPlainTextEdit::appendHtml: a new block unless the view is empty,
    // with no format carried over from the line before.
    m_cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty()) {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    } else {
        m_cursor.setCharFormat(QTextCharFormat());
    }
    m_cursor.insertHtml(toQString(ConsoleText::lineHtml(fromQString(line))));
    end();
}

void ConsoleScreen::clear() {
    m_view->clear();
}

void ConsoleScreen::_cap() {
    // Document positions are the units of its plain text (a block break is
    // one "\n"), so the kept range cuts the document itself.
    const ConsoleText::Range kept = ConsoleText::keptRange(fromQString(m_view->document()->toPlainText()));
    m_cursor.movePosition(QTextCursor::End);
    m_cursor.setPosition(kept.end, QTextCursor::KeepAnchor);
    m_cursor.removeSelectedText();
    m_cursor.setPosition(0);
    m_cursor.setPosition(kept.start, QTextCursor::KeepAnchor);
    m_cursor.removeSelectedText();
    // Put back as plain text: the earlier bold and colours go.
    m_cursor.select(QTextCursor::Document);
    m_cursor.setBlockFormat(QTextBlockFormat());
    m_cursor.setCharFormat(QTextCharFormat());
    m_cursor.clearSelection();
}
