#include "ui/logic/schedules/ScheduleRunner.h"

#include <utility>

#include "webtask/model/ScheduleRepository.h"

using qk::core::DateTime;

ScheduleRunner::ScheduleRunner(Clock clock) : m_clock(std::move(clock)) {}

bool ScheduleRunner::isDue(const webtask::Schedule& schedule, long long now) {
    // start + cycle > now, turned round: now is today's time and the cycle an
    // int, so now - cycle cannot overflow, while a start read from an edited
    // file could.
    const long long latestStart = now - static_cast<long long>(schedule.cycle);
    return schedule.create_time.seconds() <= latestStart && schedule.execute_time.seconds() <= latestStart;
}

int ScheduleRunner::tick(qk::core::Array<webtask::Schedule>* schedules,
                         webtask::ScheduleRepository* repository, ITarget* target) const {
    int due = 0;
    for (webtask::Schedule& schedule : *schedules) {
        if (!schedule.is_enabled) {
            continue;
        }
        const DateTime now = m_clock();
        if (!isDue(schedule, now.seconds())) {
            continue;
        }
        ++due;
        // Stored before the command goes out, so that nothing the command
        // brings about can make the same run happen twice.
        schedule.execute_time = now;
        repository->save(schedule.name, schedule);
        if (target->isServerRunning()) {
            target->log(RUN_NOTICE + schedule.name);
            target->sendCommand(schedule.cmd);
        } else {
            target->log(SKIP_NOTICE + schedule.name);
        }
    }
    return due;
}
