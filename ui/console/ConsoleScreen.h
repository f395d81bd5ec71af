#pragma once

#include <QTextCursor>

class QPlainTextEdit;
class QString;

// The console view's lines, written through one cursor: appends between
// begin and end form one edit of the document, laid out and scrolled once
// (the output pump adds up to 500 lines a step), and the cap cuts the
// document in place instead of setting its whole text again. What the view
// shows is the same as appending each line as HTML and, past the cap,
// putting the kept text back as plain text. GUI thread only; the view is
// not owned.
class ConsoleScreen {
public:
    explicit ConsoleScreen(QPlainTextEdit* view);

    // Nested pairs join the outermost one.
    void begin();
    void end();
    // One line as ConsoleText::lineHtml makes it, after the cap's cut when
    // the view holds more than ConsoleText::MAX_LINES lines.
    void appendLine(const QString& line);
    void clear();

private:
    // The oldest tenth goes, the view restarts at a line, and the formats of
    // what stays are dropped.
    void _cap();

    QPlainTextEdit* m_view;
    QTextCursor m_cursor;
    int m_depth = 0;
    // The view showed its end when the edit began: it follows the new lines.
    bool m_follow = false;
};
