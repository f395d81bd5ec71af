#include "ui/logic/console/ConsolePump.h"

#include "core/Integer.h"

using qk::core::String;

ConsolePump::Step ConsolePump::run(const std::function<String()>& readLine,
                                   const std::function<void(const String&)>& show,
                                   const std::function<void(const String&)>& passOn) {
    Step step;
    while (step.shown < LINES_PER_STEP) {
        const String line = readLine();
        if (line.isEmpty()) {
            return step;
        }
        ++step.shown;
        show(line);
    }
    step.flooded = true;
    while (step.dropped < DROP_LIMIT) {
        const String line = readLine();
        if (line.isEmpty()) {
            break;
        }
        ++step.dropped;
        passOn(line);
    }
    return step;
}

bool ConsolePump::isReadyLine(const String& line) {
    return line.indexOf(String(u"For help, type \"help\"")) >= 0;
}

String ConsolePump::dropNotice(int dropped) {
    return u"输出量过大, 已经忽略 " + qk::core::Integer(dropped).toString() + u" 行记录";
}
