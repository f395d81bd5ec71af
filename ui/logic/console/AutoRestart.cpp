#include "ui/logic/console/AutoRestart.h"

#include "core/Integer.h"

bool AutoRestart::onEnd() {
    qk::core::Array<qk::core::Timer> recent;
    for (const qk::core::Timer& end : m_ends) {
        if (!end.isTimeout()) {
            recent.append(end);
        }
    }
    recent.append(qk::core::Timer(WINDOW_MS));
    m_ends = recent;
    return m_ends.count() < MAX_ENDS;
}

void AutoRestart::reset() {
    m_ends.clear();
}

qk::core::String AutoRestart::giveUpNotice() {
    return u"服务器" + qk::core::Integer(WINDOW_MS / 60000).toString() + u"分钟内已意外停止" +
           qk::core::Integer(MAX_ENDS).toString() + u"次, 不再自动重启, 请查看服务器日志";
}
