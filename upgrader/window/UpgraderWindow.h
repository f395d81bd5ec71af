#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "upgrader/SpeedMeter.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace qk::upgrader {

class IJobProgress;
struct JobSnapshot;

// The program's small window: the caption on a strip of the theme colour,
// the job's stage, a bar per file and one overall (bytes, speed, time left)
// and a cancel button. It only shows what the job reports, polling it on a
// timer; the job runs on a thread of its own. When the job has ended the
// window closes itself: at once after success or a cancel, and after a
// failure once the user has read the message (the button then reads
// "关闭"), or by itself after lingerMs. GUI thread only.
class UpgraderWindow : public QWidget {
public:
    static constexpr int POLL_MS = 200;
    static constexpr int DEFAULT_LINGER_MS = 30000;

    // The job is not owned and must outlive the window.
    UpgraderWindow(IJobProgress* job, const QString& caption, const QString& color,
                   int lingerMs = DEFAULT_LINGER_MS);
    ~UpgraderWindow() override;

    // The theme colour: the given "#rrggbb", or the program's own when that
    // is not a colour.
    static QColor themeColor(const QString& color);

    // Reads the job once (the timer does this every POLL_MS).
    void refresh();
    // Whether the job had ended at the last refresh.
    bool isJobFinished() const { return m_finished; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct FileRow {
        QLabel* name;
        QProgressBar* bar;
        QLabel* amount;
        SpeedMeter meter;
    };

    void _buildRows(const JobSnapshot& snapshot);
    void _showFiles(const JobSnapshot& snapshot, long long nowMs);
    void _finish(const JobSnapshot& snapshot);
    void _onButton();

    IJobProgress* m_job;
    int m_lingerMs;
    QLabel* m_stage;
    QScrollArea* m_scroll;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QProgressBar* m_overallBar;
    QLabel* m_overallText;
    QLabel* m_message;
    QPushButton* m_button;
    QTimer* m_timer;
    QList<FileRow> m_rows;
    SpeedMeter m_overallMeter;
    bool m_finished = false;
    bool m_cancelling = false;
};

} // namespace qk::upgrader
