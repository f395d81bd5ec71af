#pragma once

// What the window tests reach inside MainWindow: its tick on demand and the
// few members no widget shows.

#include <QMenu>
#include <QTimerEvent>

#include "ui/app/MainWindow.h"

struct MainWindowTestAccess {
    // One tick, as the window's timer would give it.
    static void tick(MainWindow& window) {
        QTimerEvent event(window.m_tickTimer);
        window.timerEvent(&event);
    }
    // No tick runs any more: for the screenshots, whose dialogs would
    // otherwise meet the first tick's version dialog once a second has gone.
    static void stopTicking(MainWindow& window) { window.killTimer(window.m_tickTimer); }
    static bool firstTickDone(const MainWindow& window) { return window.m_firstTickDone; }
    // The id of the one-second timer, as its QTimerEvent carries it.
    static int tickTimerId(const MainWindow& window) { return window.m_tickTimer; }
    static bool ticking(const MainWindow& window) { return window.m_ticking; }
    static QMenu* menu(MainWindow& window) { return window.m_menu; }
    static const qk::core::Array<webtask::Broadcast>& broadcasts(const MainWindow& window) {
        return window.m_broadcasts;
    }
};
