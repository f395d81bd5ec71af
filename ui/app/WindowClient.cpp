#include "ui/app/WindowClient.h"

#include "ui/app/GuiCall.h"
#include "ui/app/IPageHost.h"
#include "ui/common/MessageDialog.h"
#include "ui/common/QtText.h"

using qk::core::String;

WindowClient::WindowClient(IPageHost* host, const webtask::Paths& where) : Client(where), m_host(host) {}

void* WindowClient::getWindow() {
    return m_host->hostWindow();
}

void WindowClient::pending(const String& text, const std::function<void()>& task) {
    GuiCall::run([&] { m_host->pending(toQString(text), task); });
}

bool WindowClient::executeResult(const String& text, const std::function<bool()>& task) {
    bool result = false;
    GuiCall::run([&] { result = m_host->executeResult(toQString(text), task); });
    return result;
}

void WindowClient::information(const String& title, const String& text) {
    GuiCall::run([&] { MessageDialog(m_host->hostWindow()).information(toQString(title), toQString(text)); });
}

void WindowClient::warning(const String& title, const String& text) {
    GuiCall::run([&] { MessageDialog(m_host->hostWindow()).warning(toQString(title), toQString(text)); });
}

void WindowClient::error(const String& title, const String& text) {
    GuiCall::run([&] { MessageDialog(m_host->hostWindow()).error(toQString(title), toQString(text)); });
}

bool WindowClient::question(const String& title, const String& text) {
    bool yes = false;
    GuiCall::run(
        [&] { yes = MessageDialog(m_host->hostWindow()).question(toQString(title), toQString(text)); });
    return yes;
}

String WindowClient::getThemeColor() {
    return fromQString(m_host->themeColor().name());
}
