#include "ui/logic/schedules/ScheduleEdits.h"

#include "webtask/model/ScheduleRepository.h"

using qk::core::String;
using webtask::Schedule;

String ScheduleEdits::commandCell(const String& cmd) {
    const int end = cmd.indexOf(u"\r\n");
    if (end < 0) {
        return cmd;
    }
    return cmd.left(end) + MORE_COMMANDS_MARK;
}

ScheduleEdits::AddResult ScheduleEdits::add(webtask::ScheduleRepository* repository, const String& name,
                                            const Fields& fields, const qk::core::DateTime& now) {
    if (repository->exists(name)) {
        return AddResult::NAME_TAKEN;
    }
    Schedule schedule;
    schedule.name = name;
    schedule.cmd = fields.cmd;
    schedule.is_enabled = fields.enabled;
    schedule.cycle = fields.cycleSeconds;
    schedule.create_time = now;
    return repository->save(name, schedule) ? AddResult::ADDED : AddResult::NOT_SAVED;
}

bool ScheduleEdits::saveEdit(webtask::ScheduleRepository* repository, const Schedule& opened,
                             const Fields& fields) {
    Schedule current;
    if (!repository->load(opened.name, &current)) {
        current = opened;
    }
    current.cmd = fields.cmd;
    current.is_enabled = fields.enabled;
    current.cycle = fields.cycleSeconds;
    return repository->save(opened.name, current);
}
