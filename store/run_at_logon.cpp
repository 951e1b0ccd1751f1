// Run at logon: a Task Scheduler task named "<product> Auto Start" that
// starts the program with "/scheduled" when the user logs on.
#include <windows.h>
#include <objbase.h>

#include "store/settings.hpp"
#include "store/task_scheduler.hpp"
#include "tessel/com.hpp"
#include "tessel/config.hpp"
#include "tessel/log.hpp"

namespace {

// Sets interactive, run only when connected to the internet, and run only while the user is logged
// on.
constexpr DWORD task_flags = TASK_FLAG_INTERACTIVE | TASK_FLAG_RUN_IF_CONNECTED_TO_INTERNET | TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
// Pins the combined value, so any change to the flag set shows at compile time.
static_assert(task_flags == 0x2401);

}  // namespace

std::wstring settings::run_at_logon_task_name() { return tessel::config::product_name() + L" Auto Start"; }

void settings::set_run_at_logon(bool enable) {
    log_info("Enabling Run At Logon");
    try {
        // The inner braces release the scheduler, task and trigger pointers before the apartment
        // object uninitializes COM.
        const tessel::com_apartment com;
        {
            const tessel::com_ptr<ITaskScheduler> scheduler = CTask::create_scheduler();
            tessel::com_ptr<CTask> task = CTask::find(scheduler, run_at_logon_task_name());
            // Enabling creates a task only when none exists, so an existing task keeps its
            // settings; disabling deletes one only if it is found.
            if (enable && !task) {
                task = CTask::make(scheduler, run_at_logon_task_name());
                {
                    tessel::com_ptr<CTask::CTrigger> trigger = task->add_trigger();
                    trigger->set_type(TASK_EVENT_TRIGGER_AT_LOGON);
                    trigger->commit();
                }
                task->set_account();
                const std::wstring folder = tessel::config::program_folder();
                task->set_working_directory(folder);
                task->set_application_name(folder + tessel::config::program_file_name());
                task->set_parameters(L"/scheduled");
                task->set_flags(task_flags);
                // set_flags does not mark the task changed, so this call makes sure save() writes.
                task->set_changed();
                task->save();
            } else if (!enable && task) {
                task->remove();
            }
        }
    } catch (...) {
        log_exception("settings::set_run_at_logon");
    }
}

bool settings::run_at_logon() {
    log_info("Disabling Run At Logon");
    try {
        const tessel::com_apartment com;
        bool found = false;
        {
            const tessel::com_ptr<ITaskScheduler> scheduler = CTask::create_scheduler();
            // find gives an empty pointer on any Activate failure, so a task that cannot be opened
            // reads as off.
            found = static_cast<bool>(CTask::find(scheduler, run_at_logon_task_name()));
        }
        return found;
    } catch (...) {
        log_exception("Run at Logon Scheduler");
        return false;
    }
}
