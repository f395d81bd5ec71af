#include "upgrader/window/UpgraderWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/String.h"
#include "core/System.h"
#include "ui/common/QtText.h"
#include "ui/common/Theme.h"
#include "upgrader/ExitCode.h"
#include "upgrader/IJobProgress.h"
#include "upgrader/ProgressText.h"

namespace qk::upgrader {

namespace {

constexpr int WINDOW_WIDTH = 480;
// Rows shown before the list scrolls.
constexpr int VISIBLE_ROWS = 5;
constexpr int ROW_HEIGHT = 44;

// Returns the sum of the file sizes, or -1 when at least one is unknown. The received bytes are
// summed in either case, so an amount and a speed can still be shown.
long long progressTotal(const JobSnapshot& snapshot, long long* received) {
    long long total = 0;
    *received = 0;
    for (const TransferState& file : snapshot.files) {
        *received += file.received;
        // Testing total as well keeps the -1 once it is set: sizes 100, -1 and 50 give 100, -1,
        // -1, where adding the last to -1 would give 49.
        if (file.total < 0 || total < 0) {
            total = -1;
        } else {
            total += file.total;
        }
    }
    return total;
}

} // namespace

QColor UpgraderWindow::themeColor(const QString& color) {
    // Only the "#rrggbb" form the driver sends: a colour name from outside
    // should not pick some other look.
    static const QString HEX = QStringLiteral("0123456789abcdefABCDEF");
    bool wellFormed = color.length() == 7 && color[0] == QLatin1Char('#');
    for (int i = 1; wellFormed && i < 7; ++i) {
        wellFormed = HEX.contains(color[i]);
    }
    // Without one, the main program's own.
    return wellFormed ? QColor(color) : Theme::color();
}

UpgraderWindow::UpgraderWindow(IJobProgress* job, const QString& caption, const QString& color, int lingerMs)
    : m_job(job), m_lingerMs(lingerMs) {
    const QColor theme = themeColor(color);
    const QString themeName = theme.name();
    const QString darker = theme.darker(120).name();
    setWindowTitle(caption);
    setObjectName(QStringLiteral("UpgraderWindow"));
    setFixedWidth(WINDOW_WIDTH);
    // The "#name" selectors match object names, so renaming a widget in setObjectName() drops its
    // style. %1 is the theme colour, %2 the darker shade for a hovered button.
    setStyleSheet(
        QStringLiteral("#UpgraderWindow { background: white; }"
                       "#banner { background: %1; color: white; font-size: 15px; padding: 10px 14px; }"
                       "QProgressBar { border: 1px solid #ccc; border-radius: 3px; background: #f3f3f3;"
                       " height: 14px; text-align: center; font-size: 11px; }"
                       "QProgressBar::chunk { background: %1; }"
                       "QPushButton { background: %1; color: white; border: none; border-radius: 3px;"
                       " padding: 6px 22px; }"
                       "QPushButton:hover { background: %2; }"
                       "#message { color: #c0392b; }"
                       "#fileName, #stage, #overallLabel { color: #333; }"
                       "QScrollArea, #rows { background: white; }"
                       "#fileAmount, #overallText { color: #666; font-size: 11px; }")
            .arg(themeName, darker));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(8);

    auto* banner = new QLabel(caption, this);
    banner->setObjectName(QStringLiteral("banner"));
    layout->addWidget(banner);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(14, 0, 14, 0);
    body->setSpacing(8);
    layout->addLayout(body);

    m_stage = new QLabel(this);
    m_stage->setObjectName(QStringLiteral("stage"));
    body->addWidget(m_stage);

    // Has no parent yet: setWidget() below makes the scroll area its owner.
    m_rowsBox = new QWidget();
    m_rowsBox->setObjectName(QStringLiteral("rows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    // Takes up the spare height so that the rows keep to the top. It must stay the last item,
    // because _buildRows() inserts in front of it.
    m_rowsLayout->addStretch(1);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_rowsBox);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for one row until the first files are known.
    m_scroll->setFixedHeight(ROW_HEIGHT);
    body->addWidget(m_scroll);

    auto* overallLabel = new QLabel(QStringLiteral("总进度"), this);
    overallLabel->setObjectName(QStringLiteral("overallLabel"));
    body->addWidget(overallLabel);
    m_overallBar = new QProgressBar(this);
    m_overallBar->setObjectName(QStringLiteral("overallBar"));
    m_overallBar->setRange(0, 100);
    m_overallBar->setValue(0);
    body->addWidget(m_overallBar);
    m_overallText = new QLabel(this);
    m_overallText->setObjectName(QStringLiteral("overallText"));
    body->addWidget(m_overallText);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->hide();
    body->addWidget(m_message);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_button = new QPushButton(QStringLiteral("取消"), this);
    m_button->setObjectName(QStringLiteral("cancel"));
    m_button->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_button);
    body->addLayout(buttons);
    connect(m_button, &QPushButton::clicked, this, [this] { _onButton(); });

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start(POLL_MS);
    // The first look once the event loop runs: a job that has ended already
    // closes a window that is shown by then.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

UpgraderWindow::~UpgraderWindow() = default;

void UpgraderWindow::refresh() {
    if (m_finished) {
        return;
    }
    // One snapshot serves the whole pass, so the rows, the totals and the end of the job come from
    // the same report.
    const JobSnapshot snapshot = m_job->snapshot();
    const long long now = core::System::tickCount();
    m_stage->setText(m_cancelling ? QStringLiteral("正在取消…") : toQString(snapshot.stage));
    // Rows are matched to files by index alone. A changed count rebuilds them all, which also
    // starts their speed meters afresh.
    if (m_rows.size() != snapshot.files.count()) {
        _buildRows(snapshot);
    }
    _showFiles(snapshot, now);
    // Comes after _showFiles(), so a window kept open by a failure shows the final numbers.
    if (snapshot.finished) {
        _finish(snapshot);
    }
}

void UpgraderWindow::_buildRows(const JobSnapshot& snapshot) {
    for (FileRow& row : m_rows) {
        // The box is the parent of the name, the bar and the amount, so deleting it frees all
        // three and takes the row out of the layout. The pointers in m_rows dangle until clear()
        // below.
        delete row.name->parentWidget();
    }
    m_rows.clear();
    for (const TransferState& file : snapshot.files) {
        auto* box = new QWidget(m_rowsBox);
        auto* grid = new QVBoxLayout(box);
        grid->setContentsMargins(0, 0, 6, 0);
        grid->setSpacing(2);
        auto* top = new QHBoxLayout();
        FileRow row{new QLabel(toQString(file.label), box), new QProgressBar(box), new QLabel(box),
                    SpeedMeter()};
        row.name->setObjectName(QStringLiteral("fileName"));
        row.amount->setObjectName(QStringLiteral("fileAmount"));
        row.bar->setObjectName(QStringLiteral("fileBar"));
        row.bar->setRange(0, 100);
        row.bar->setValue(0);
        row.bar->setTextVisible(false);
        row.bar->setFixedHeight(8);
        top->addWidget(row.name, 1);
        top->addWidget(row.amount);
        grid->addLayout(top);
        grid->addWidget(row.bar);
        // The box and the layout's spacing together make one ROW_HEIGHT, 40 + 4 = 44, which the
        // height of the scroll area counts on.
        box->setFixedHeight(ROW_HEIGHT - m_rowsLayout->spacing());
        // In front of the stretch, which keeps the rows in the order of the files.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, box);
        m_rows.append(row);
    }
    // As tall as the files need, up to VISIBLE_ROWS; more scroll.
    const int shown = std::clamp(static_cast<int>(m_rows.size()), 1, VISIBLE_ROWS);
    // No files still take one row, 44 pixels; three take 132, and eight stop at five rows, 220.
    m_scroll->setFixedHeight(shown * ROW_HEIGHT);
    adjustSize();
}

void UpgraderWindow::_showFiles(const JobSnapshot& snapshot, long long nowMs) {
    for (int i = 0; i < m_rows.size() && i < snapshot.files.count(); ++i) {
        const TransferState& file = snapshot.files[i];
        FileRow& row = m_rows[i];
        // The new reading goes in before the speed is asked for below.
        row.meter.add(nowMs, file.received);
        // A finished file gets a full bar even if its size was never known.
        row.bar->setValue(file.phase == TransferState::Phase::DONE
                              ? 100
                              : ProgressText::percent(file.received, file.total));
        core::String amount = ProgressText::amount(file.received, file.total);
        if (file.phase == TransferState::Phase::RUNNING) {
            amount += u"  " + ProgressText::speed(row.meter.bytesPerSecond());
        } else if (file.phase == TransferState::Phase::DONE) {
            amount = ProgressText::size(file.received) + u"  完成";
        } else if (file.phase == TransferState::Phase::FAILED) {
            amount += u"  失败";
        } else {
            amount = core::String(u"等待中");
        }
        row.amount->setText(toQString(amount));
    }
    long long received = 0;
    const long long total = progressTotal(snapshot, &received);
    // The overall speed is measured on the summed bytes with a meter of its own, not added up from
    // the rows.
    m_overallMeter.add(nowMs, received);
    const double speed = m_overallMeter.bytesPerSecond();
    m_overallBar->setValue(snapshot.files.isEmpty() ? 0 : ProgressText::percent(received, total));
    // With an unknown total there is no remainder to estimate from, so -1 is passed as the time
    // left.
    m_overallText->setText(toQString(ProgressText::overall(
        received, total, speed, total < 0 ? -1 : m_overallMeter.secondsLeft(total - received))));
}

void UpgraderWindow::_finish(const JobSnapshot& snapshot) {
    // Must be set before close(): closeEvent() would otherwise refuse to close and turn the
    // request into a cancel.
    m_finished = true;
    m_timer->stop();
    // An available update is an answer and a cancel was asked for, so neither leaves a message to
    // read. Other codes keep the window open with their text.
    if (snapshot.exitCode == ExitCode::OK || snapshot.exitCode == ExitCode::UPDATE_AVAILABLE ||
        snapshot.exitCode == ExitCode::CANCELLED) {
        close();
        return;
    }
    m_message->setText(toQString(snapshot.message));
    m_message->show();
    m_button->setText(QStringLiteral("关闭"));
    // The window is the context of this call, so it is dropped if the window is destroyed first.
    QTimer::singleShot(m_lingerMs, this, [this] { close(); });
}

void UpgraderWindow::_onButton() {
    if (m_finished) {
        close();
        return;
    }
    // The window stays open while the job stops; the refresh that finds it finished goes on to
    // _finish(). m_cancelling keeps the refreshes until then from putting the job's own stage text
    // back.
    m_button->setEnabled(false);
    m_cancelling = true;
    // Shown at once rather than at the next poll, up to POLL_MS later.
    m_stage->setText(QStringLiteral("正在取消…"));
    m_job->cancel();
}

void UpgraderWindow::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        event->accept();
        return;
    }
    // Closing the window while files arrive is a cancel: the window goes
    // once the job has cleaned up behind it.
    event->ignore();
    // Disabling the button does not block this path, so a repeated close request calls cancel()
    // again.
    _onButton();
}

} // namespace qk::upgrader
