#pragma once

#include <functional>

#include "core/Array.h"
#include "core/DateTime.h"
#include "core/String.h"
#include "webtask/model/Schedule.h"

namespace webtask {
class ScheduleRepository;
}

// The schedules page's runner, called from the main window's one-second tick:
// an enabled schedule is due once its cycle has passed since it was made and
// since its last run. A due schedule's run is stored at once and then sent to
// the game server, or skipped with a notice while the server is stopped; a
// skipped run counts as done. Time that passed while the runner was off
// brings one run, never a run for each missed cycle. GUI thread only.
class ScheduleRunner {
public:
    static constexpr char16_t RUN_NOTICE[] = u"执行计划任务: ";
    static constexpr char16_t SKIP_NOTICE[] = u"未启动，计划任务被跳过: ";

    // What a run reaches: the game server and the console notices.
    class ITarget {
    public:
        virtual ~ITarget() = default;
        virtual bool isServerRunning() = 0;
        virtual void log(const qk::core::String& text) = 0;
        // The whole command text in one call; the launcher ends it with CR
        // LF, so the commands of a multi-line text arrive one a line.
        virtual void sendCommand(const qk::core::String& command) = 0;
    };

    // The current time; a test sets its own.
    using Clock = std::function<qk::core::DateTime()>;

    explicit ScheduleRunner(Clock clock = &qk::core::DateTime::now);

    qk::core::DateTime now() const { return m_clock(); }

    // Both create_time + cycle and execute_time + cycle are at or before now
    // (worked out without overflow, whatever the file held).
    static bool isDue(const webtask::Schedule& schedule, long long now);
    // One tick over the page's list, in list order, reading the clock for
    // each schedule: every enabled due one gets execute_time = now, is saved
    // (repository, under its name), and runs or is skipped. Returns how many
    // were due.
    int tick(qk::core::Array<webtask::Schedule>* schedules, webtask::ScheduleRepository* repository,
             ITarget* target) const;

private:
    Clock m_clock;
};
