#include "webtask/model/ScheduleRepository.h"

#include <cstdint>

#include "core/Integer.h"

namespace webtask {

using qk::core::Any;
using qk::core::Array;
using qk::core::Dictionary;
using qk::core::String;

ScheduleRepository::ScheduleRepository(const String& dir) : m_folder(dir) {}

ScheduleRepository::~ScheduleRepository() = default;

void ScheduleRepository::listNames(Array<String>* names) {
    m_folder.listNames(names);
}

bool ScheduleRepository::save(const String& name, const Schedule& schedule) {
    Dictionary<Any> object;
    schedule.toDictionary(&object);
    return m_folder.write(name, object);
}

bool ScheduleRepository::load(const String& name, Schedule* out, bool* unusable) {
    Dictionary<Any> object;
    if (!m_folder.readRecord(name,
                             {u"cmd", u"create_time", u"cycle", u"execute_time", u"is_enabled", u"name"},
                             &object, unusable) ||
        out == nullptr) {
        return false;
    }
    Schedule schedule;
    schedule.cmd = Any::toString(object.value(String(u"cmd")));
    schedule.create_time = RecordFolder::timeOf(object, u"create_time");
    // The low 32 bits of the 64-bit reading.
    schedule.cycle = static_cast<int>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(Any::toLong(object.value(String(u"cycle"))))));
    schedule.execute_time = RecordFolder::timeOf(object, u"execute_time");
    schedule.is_enabled = Any::toBool(object.value(String(u"is_enabled")));
    schedule.name = name;
    *out = schedule;
    return true;
}

void ScheduleRepository::loadAll(Array<Schedule>* out, Array<String>* skipped) {
    m_folder.loadAll(
        out,
        [this](const String& name, Schedule* schedule, bool* unusable) {
            return load(name, schedule, unusable);
        },
        skipped);
}

bool ScheduleRepository::exists(const String& name) {
    return m_folder.exists(name);
}

void ScheduleRepository::remove(const String& name) {
    m_folder.remove(name);
}

String ScheduleRepository::newName() {
    for (int n = 0; n < NEW_NAME_LIMIT; ++n) {
        String name = u"任务-" + qk::core::Integer(n).toString();
        // With 任务-0 and 任务-2 on disk this returns 任务-1, so gaps left by removed schedules are
        // filled first.
        if (!exists(name)) {
            return name;
        }
    }
    // Reached when 0 to 65535 are all taken; a caller must test for the empty string before using
    // the result as a name.
    return String();
}

} // namespace webtask
