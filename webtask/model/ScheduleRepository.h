#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "webtask/model/RecordFolder.h"
#include "webtask/model/Schedule.h"

namespace webtask {

// The schedule records: one JSON file a schedule in a folder
// (SCHEDULES_DIR). Names follow the player store's rule ("\", "/" and ":"
// refused), so a name typed in the schedule dialog cannot reach a file
// outside the folder. No cache; GUI thread only.
class ScheduleRepository {
public:
    // How many "任务-N" names newName tries.
    static constexpr int NEW_NAME_LIMIT = 65536;

    explicit ScheduleRepository(const qk::core::String& dir);
    virtual ~ScheduleRepository();

    void listNames(qk::core::Array<qk::core::String>* names);
    bool save(const qk::core::String& name, const Schedule& schedule);
    // As PlayerRepository::load and loadAll.
    bool load(const qk::core::String& name, Schedule* out, bool* unusable = nullptr);
    void loadAll(qk::core::Array<Schedule>* out, qk::core::Array<qk::core::String>* skipped = nullptr);
    // The record's file exists (as a file).
    bool exists(const qk::core::String& name);
    void remove(const qk::core::String& name);
    // The first "任务-" + n, n from 0, whose file does not exist; empty when
    // all NEW_NAME_LIMIT exist.
    qk::core::String newName();

private:
    RecordFolder m_folder;
};

} // namespace webtask
