#pragma once

// The windows and dialogs of the program as the screenshot program renders
// them, and the test that keeps every scene painting. A scene may show
// several widgets; each shot is named after its scene.

#include <functional>
#include <string>
#include <vector>

class MainWindow;
class QWidget;

namespace qk::test {

struct ScreenScene {
    // A file name without extension: "main_window", "message_question".
    std::string name;
    // Shows the scene's widget (dialogs on the main window as their parent)
    // and calls shoot with it once it is painted; returns after closing it.
    std::function<void(MainWindow& window, const std::function<void(QWidget*)>& shoot)> run;
};

// Every scene, in a fixed order. Pages and dialogs add theirs here.
std::vector<ScreenScene> screenScenes();

// The widget as it looks, its translucent frame kept as alpha.
bool saveShot(QWidget* widget, const std::string& path);

} // namespace qk::test
