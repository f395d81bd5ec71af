#pragma once

#include <functional>

#include <QColor>
#include <QString>

class ListenerHub;
class QWidget;

namespace qk::core {
class String;
}

namespace webtask {
class Client;
class GameForward;
class McServerLauncher;
} // namespace webtask

// What the tab pages and the dialogs ask of the main window. The main window
// implements it; a test implements it with stand-ins, so each page can be
// tested without a whole main window. Everything here belongs to the GUI
// thread; the host owns every object it hands out for its whole lifetime.
class IPageHost {
public:
    virtual ~IPageHost() = default;

    // The application context: settings, web-API client, services.
    virtual webtask::Client& client() = 0;
    // The game server's process.
    virtual webtask::McServerLauncher& launcher() = 0;
    // The tunnel forward.
    virtual webtask::GameForward& gameForward() = 0;
    // The pages' event lists.
    virtual ListenerHub& listeners() = 0;
    // The parent of dialogs and message boxes.
    virtual QWidget* hostWindow() = 0;
    // The theme colour (Theme::color() for the program).
    virtual QColor themeColor() const = 0;

    // A notice in the console page ("[控制台] " + text).
    virtual void log(const qk::core::String& text) = 0;
    // A console command to the game server, then the command listeners.
    virtual void sendCommand(const qk::core::String& command) = 0;
    // Runs the task on a worker thread while the GUI thread pumps events
    // without user input; a non-empty text shows the busy panel meanwhile.
    virtual void pending(const QString& text, const std::function<void()>& task) = 0;
    virtual bool executeResult(const QString& text, const std::function<bool()>& task) = 0;
    // A short notice: the text in the busy panel for ms milliseconds while
    // events go on without user input; returns when it is over.
    virtual void showNotice(const QString& text, int ms) = 0;
    // The login dialog when not logged in; true when it was accepted.
    virtual bool login() = 0;
    // The web-API client holds a session.
    virtual bool isLoggedIn() = 0;
    // A web page in the user's browser with the program's tracking keys;
    // anything but http and https is refused.
    virtual void openUrl(const QString& url) = 0;
};
