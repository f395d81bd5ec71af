#include "ui/tunnel/TunnelServerDialog.h"

#include <QHeaderView>
#include <QTableWidgetItem>

#include "core/Assert.h"
#include "ui/common/QtText.h"
#include "ui/logic/tunnel/TunnelDelays.h"
#include "ui_TunnelServerDialog.h"

using qk::core::Array;
using webtask::TunnelServer;

namespace {

// The probe's worker threads for one check.
constexpr int PROBE_THREADS = 10;
constexpr int COLUMN_CAPTION = 0;
constexpr int COLUMN_SERVER_DELAY = 1;
constexpr int COLUMN_PLAYER_DELAY = 2;

} // namespace

TunnelServerDialog::TunnelServerDialog(const Array<TunnelServer>& servers, QWidget* parent,
                                       webtask::DelayDetector::Resolver resolver)
    : FramelessDialog(parent), ui(new Ui::TunnelServerDialog), m_tunnelServers(servers),
      m_resolver(std::move(resolver)) {
    ui->setupUi(this);
    adoptParent(ui->imgBanner);
    QTableWidget* table = ui->tabTunnelServer;
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {160, 100, 80, 0};
    for (int column = 0; column < 4; ++column) {
        table->setColumnWidth(column, widths[column]);
    }
    table->setHorizontalHeaderLabels(
        {QStringLiteral("线路"), QStringLiteral("服务器延迟"), QStringLiteral("玩家延迟"), QString()});
    _fillTable();
    on_btnCheckDelay_clicked();
}

TunnelServerDialog::~TunnelServerDialog() {
    delete ui;
}

void TunnelServerDialog::_fillTable() {
    QTableWidget* table = ui->tabTunnelServer;
    table->setRowCount(m_tunnelServers.count());
    for (int row = 0; row < m_tunnelServers.count(); ++row) {
        // Captions come from the web API: items show plain text.
        table->setItem(row, COLUMN_CAPTION, new QTableWidgetItem(toQString(m_tunnelServers[row].caption)));
        table->setItem(row, COLUMN_SERVER_DELAY, new QTableWidgetItem(QStringLiteral("-")));
        table->setItem(row, COLUMN_PLAYER_DELAY, new QTableWidgetItem(QStringLiteral("-")));
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->item(row, column) == nullptr) {
                table->setItem(row, column, new QTableWidgetItem());
            }
        }
    }
}

void TunnelServerDialog::selectServer(long long id) {
    QTableWidget* table = ui->tabTunnelServer;
    QK_ASSERT(m_tunnelServers.count() == table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        const bool selected = m_tunnelServers[row].id == id;
        for (int column = 0; column < table->columnCount(); ++column) {
            table->item(row, column)->setSelected(selected);
        }
    }
}

bool TunnelServerDialog::execSelect(TunnelServer* out) {
    if (exec() != QDialog::Accepted) {
        return false;
    }
    QTableWidget* table = ui->tabTunnelServer;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, COLUMN_CAPTION)->isSelected()) {
            *out = m_tunnelServers[row];
            return true;
        }
    }
    // Accepted without a line is no choice: a cancel, so the page keeps the
    // line it has instead of dropping it for none.
    return false;
}

void TunnelServerDialog::on_btnClose_clicked() {
    close();
}

void TunnelServerDialog::on_btnCheckDelay_clicked() {
    QTableWidget* table = ui->tabTunnelServer;
    if (m_tunnelServers.isEmpty()) {
        return;
    }
    QK_ASSERT(m_tunnelServers.count() == table->rowCount());
    QPushButton* button = ui->btnCheckDelay;
    button->setEnabled(false);
    const QString text = button->text();
    button->setText(QStringLiteral("请稍候"));
    // The probe holds this thread: show the wait before it starts.
    repaint();

    Array<int> serverDelays;
    Array<int> publicDelays;
    {
        webtask::DelayDetector detector(PROBE_THREADS, m_resolver);
        detector.ping(TunnelDelays::serverAddresses(m_tunnelServers), &serverDelays);
        detector.ping(TunnelDelays::publicAddresses(m_tunnelServers), &publicDelays);
    }
    QK_ASSERT(serverDelays.count() == publicDelays.count());
    QK_ASSERT(serverDelays.count() == table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        table->setItem(row, COLUMN_SERVER_DELAY,
                       new QTableWidgetItem(toQString(TunnelDelays::cellText(serverDelays[row]))));
        table->setItem(row, COLUMN_PLAYER_DELAY,
                       new QTableWidgetItem(toQString(TunnelDelays::cellText(publicDelays[row]))));
    }
    const int fastest = TunnelDelays::fastestRow(serverDelays);
    if (fastest >= 0) {
        table->item(fastest, COLUMN_SERVER_DELAY)
            ->setText(toQString(TunnelDelays::fastestText(serverDelays[fastest])));
        selectServer(m_tunnelServers[fastest].id);
    }
    button->setEnabled(true);
    button->setText(text);
}

void TunnelServerDialog::on_btnOK_clicked() {
    accept();
}

void TunnelServerDialog::on_btnCancel_clicked() {
    close();
}
