#include "ui/tunnel/TunnelServerDialog.h"

#include <atomic>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "tests/net/RawPeer.h"
#include "tests/support/TestText.h"
#include "tests/ui/common/support/FormCheck.h"
#include "tests/ui/common/support/UiTestSupport.h"
#include "tests/webtask/support/StandInProcess.h"

namespace {

using qk::core::Array;
using qk::core::String;
using qk::test::ModalDriver;
using qk::test::toCoreString;
using webtask::TunnelServer;

TunnelServer server(long long id, const char* caption, const std::string& host, const std::string& domain,
                    int port) {
    TunnelServer s;
    s.id = id;
    s.is_active = true;
    s.caption = toCoreString(caption);
    s.connect_host = toCoreString(host);
    s.domain = toCoreString(domain);
    s.connect_port = port;
    return s;
}

// Three lines on loopback: A listens (its public name resolves to the same
// place), B refuses, C's own host has no address while its public address
// listens.
class TunnelServerDialogTest : public ::testing::Test {
protected:
    TunnelServerDialogTest()
        // Probes are never accepted: the backlog holds every one of them, or
        // later connects would wait for the time-out. The port stays held
        // after the listener closes, so it keeps refusing.
        : m_holder(qk::test::portHolder()), m_port(qk::test::portOf(m_holder.get())),
          m_listener(qk::test::rawListener(4096, static_cast<uint16_t>(m_port))),
          m_refused(qk::test::refusedPort()) {
        m_servers.append(server(11, "A 南方线路", "127.0.0.1", "a.example", m_port));
        m_servers.append(server(22, "B 北方线路", "127.0.0.1", "127.0.0.1", m_refused));
        m_servers.append(server(33, "<b>C</b>", "none.example", "127.0.0.1", m_port));
    }

    // Names without DNS: a.example is loopback, anything else has no address.
    webtask::DelayDetector::Resolver resolver() {
        return [this](const String& host) {
            ++m_lookups;
            Array<qk::net::IpAddress> out;
            if (host == String(u"a.example")) {
                out.append(qk::net::IpAddress(toCoreString("127.0.0.1")));
            }
            return out;
        };
    }
    QTableWidget* table(QWidget* dialog) {
        return dialog->findChild<QTableWidget*>(QStringLiteral("tabTunnelServer"));
    }
    QString cell(QWidget* dialog, int row, int column) { return table(dialog)->item(row, column)->text(); }
    std::vector<int> selectedRows(QWidget* dialog) {
        std::vector<int> rows;
        for (int r = 0; r < table(dialog)->rowCount(); ++r) {
            if (table(dialog)->item(r, 0)->isSelected()) {
                rows.push_back(r);
            }
        }
        return rows;
    }
    static bool isDelay(const QString& text, const char* suffix = "ms") {
        return QRegularExpression(QStringLiteral("^\\d+") +
                                  QRegularExpression::escape(QString::fromUtf8(suffix)) + QStringLiteral("$"))
            .match(text)
            .hasMatch();
    }

    QMainWindow m_window;
    qk::test::Fd m_holder;
    int m_port;
    qk::test::Fd m_listener;
    int m_refused;
    Array<TunnelServer> m_servers;
    std::atomic<int> m_lookups{0};
};

TEST_F(TunnelServerDialogTest, TheFormHasItsWidgetsInPlace) {
    TunnelServerDialog dialog({}, &m_window, resolver());
    EXPECT_EQ(dialog.size(), QSize(395, 291));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    qk::test::expectForm(&dialog,
                         {
                             {"widgetBackground", "QWidget", "TunnelServerDialog", {0, 0, 395, 291}},
                             {"imgBanner", "QWidget", "widgetBackground", {7, 7, 381, 28}},
                             {"labelCaption", "QLabel", "imgBanner", {6, 4, 201, 21}},
                             {"btnClose", "QToolButton", "imgBanner", {353, 0, 28, 28}},
                             {"widget", "QWidget", "widgetBackground", {17, 237, 361, 41}},
                             {"btnOK", "QPushButton", "widget", {210, 10, 71, 26}},
                             {"btnCancel", "QPushButton", "widget", {290, 10, 71, 26}},
                             {"btnCheckDelay", "QPushButton", "widget", {0, 10, 71, 26}},
                             {"tabTunnelServer", "QTableWidget", "widgetBackground", {17, 46, 361, 181}},
                         });
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labelCaption"))->text(), QStringLiteral("选择线路"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* check = dialog.findChild<QPushButton*>(QStringLiteral("btnCheckDelay"));
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("取消"));
    EXPECT_EQ(check->text(), QStringLiteral("重新检测"));
    // The check's button came last, so Enter runs the check.
    EXPECT_TRUE(check->isDefault());
    EXPECT_FALSE(ok->isDefault());
    EXPECT_EQ(check->cursor().shape(), Qt::PointingHandCursor);

    QTableWidget* t = table(&dialog);
    EXPECT_EQ(t->columnCount(), 4);
    EXPECT_EQ(t->rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < 4; ++c) {
        headers << t->horizontalHeaderItem(c)->text();
    }
    EXPECT_EQ(headers, (QStringList{QStringLiteral("线路"), QStringLiteral("服务器延迟"),
                                    QStringLiteral("玩家延迟"), QString()}));
    EXPECT_EQ(t->columnWidth(0), 160);
    EXPECT_EQ(t->columnWidth(1), 100);
    EXPECT_EQ(t->columnWidth(2), 80);
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(t->showGrid());
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_EQ(t->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(t->horizontalHeader()->minimumSectionSize(), 40);
    EXPECT_EQ(t->horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // An empty list probes nothing.
    EXPECT_EQ(m_lookups.load(), 0);
}

// Construction probes every line twice (its own host, its public name) and
// marks and selects the fastest.
TEST_F(TunnelServerDialogTest, ConstructionShowsTheDelaysAndSelectsTheFastest) {
    TunnelServerDialog dialog(m_servers, &m_window, resolver());
    ASSERT_EQ(table(&dialog)->rowCount(), 3);
    EXPECT_EQ(cell(&dialog, 0, 0), QStringLiteral("A 南方线路"));
    // A caption is text, never markup.
    EXPECT_EQ(cell(&dialog, 2, 0), QStringLiteral("<b>C</b>"));
    EXPECT_TRUE(isDelay(cell(&dialog, 0, 1), "ms (最快)")) << cell(&dialog, 0, 1).toStdString();
    EXPECT_TRUE(isDelay(cell(&dialog, 0, 2))) << cell(&dialog, 0, 2).toStdString();
    EXPECT_EQ(cell(&dialog, 1, 1), QStringLiteral("连接失败"));
    EXPECT_EQ(cell(&dialog, 1, 2), QStringLiteral("连接失败"));
    EXPECT_EQ(cell(&dialog, 2, 1), QStringLiteral("解析失败"));
    EXPECT_TRUE(isDelay(cell(&dialog, 2, 2))) << cell(&dialog, 2, 2).toStdString();
    EXPECT_EQ(cell(&dialog, 0, 3), QString());
    EXPECT_EQ(selectedRows(&dialog), std::vector<int>{0});
    // Every cell of the row is selected.
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(table(&dialog)->item(0, c)->isSelected()) << c;
    }
}

TEST_F(TunnelServerDialogTest, SelectingAServerSelectsOnlyItsRow) {
    TunnelServerDialog dialog(m_servers, &m_window, resolver());
    dialog.selectServer(33);
    EXPECT_EQ(selectedRows(&dialog), std::vector<int>{2});
    dialog.selectServer(22);
    EXPECT_EQ(selectedRows(&dialog), std::vector<int>{1});
    dialog.selectServer(-1);
    EXPECT_TRUE(selectedRows(&dialog).empty());
}

// The check again: the wait shows on its button meanwhile, the cells are
// measured anew and the selection moves to the fastest; when nothing
// connects it stays where it was.
TEST_F(TunnelServerDialogTest, CheckingAgainMovesTheSelectionToTheFastest) {
    QPushButton* button = nullptr;
    QString textDuringProbe;
    bool enabledDuringProbe = true;
    auto probing = [&](const String& host) {
        // The dialog's thread waits in the probe and writes nothing meanwhile.
        if (button != nullptr && host == String(u"a.example")) {
            textDuringProbe = button->text();
            enabledDuringProbe = button->isEnabled();
        }
        return resolver()(host);
    };
    TunnelServerDialog dialog(m_servers, &m_window, probing);
    button = dialog.findChild<QPushButton*>(QStringLiteral("btnCheckDelay"));
    dialog.selectServer(22);
    button->click();
    EXPECT_EQ(textDuringProbe, QStringLiteral("请稍候"));
    EXPECT_FALSE(enabledDuringProbe);
    EXPECT_EQ(button->text(), QStringLiteral("重新检测"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(selectedRows(&dialog), std::vector<int>{0});

    // Nothing answers any more: every server cell fails, no row is marked
    // and the user's choice stays.
    m_listener.reset();
    dialog.selectServer(33);
    button->click();
    EXPECT_EQ(cell(&dialog, 0, 1), QStringLiteral("连接失败"));
    EXPECT_EQ(cell(&dialog, 1, 1), QStringLiteral("连接失败"));
    EXPECT_EQ(cell(&dialog, 2, 1), QStringLiteral("解析失败"));
    EXPECT_EQ(cell(&dialog, 2, 2), QStringLiteral("连接失败"));
    EXPECT_EQ(selectedRows(&dialog), std::vector<int>{2});
}

// Accepting hands back the selected server; cancelling, closing and
// accepting without a selected line leave the caller's value alone.
TEST_F(TunnelServerDialogTest, TheChoiceComesBackOnlyWhenALineWasAccepted) {
    const struct {
        const char* what;
        long long preselect;
        const char* button;
        bool chosen;
        long long id;
    } cases[] = {
        {"OK on the fastest", 0, "btnOK", true, 11},   {"OK on another line", 33, "btnOK", true, 33},
        {"OK without a line", -1, "btnOK", false, 99}, {"cancel", 22, "btnCancel", false, 99},
        {"close", 22, "btnClose", false, 99},
    };
    for (const auto& c : cases) {
        TunnelServerDialog dialog(m_servers, &m_window, resolver());
        if (c.preselect != 0) {
            dialog.selectServer(c.preselect);
        }
        const char* button = c.button;
        ModalDriver driver([button](QWidget* d) { qk::test::clickChild(d, button); });
        TunnelServer out = server(99, "kept", "", "", 0);
        EXPECT_EQ(dialog.execSelect(&out), c.chosen) << c.what;
        EXPECT_TRUE(driver.fired()) << c.what;
        EXPECT_EQ(out.id, c.id) << c.what;
        if (c.chosen) {
            EXPECT_EQ(out, m_servers[c.id == 11 ? 0 : 2]) << c.what;
        }
    }
    // An empty list: nothing to choose, OK is no choice either.
    TunnelServerDialog empty({}, &m_window, resolver());
    ModalDriver driver([](QWidget* d) { qk::test::clickChild(d, "btnOK"); });
    TunnelServer out;
    EXPECT_FALSE(empty.execSelect(&out));
}

} // namespace
