/*
 * Counts the transitions passing through this pipeline stage and reports the count and the
 * waiting-list size to the job received through the settings.
 */
#include "server/checker/job_progress_filter.h"

#include "engine/stores/passed_waiting_list.h"
#include "foundation/settings_keys.h"
#include "server/checker/job.h"

void JobProgressFilter::setProperty(const char* key, void* value) {
    if (key == settings::JOB) {
        job = settings::JOB.read(value);
    } else if (key == settings::PWLIST) {
        list = settings::PWLIST.read(value);
    }
}

bool JobProgressFilter::put(Pair* pair) {
    ++count;
    // Without a job nothing is reported, though counting continues; reporting the waiting size
    // needs both the job and the list.
    if (job != nullptr) {
        job->reportExplored(count);
        if (list != nullptr) {
            job->reportWaiting(list->size());
        }
    }
    // Every transition is passed on, whatever was reported.
    return next->put(pair);
}

pipeline::Connectable* makeJobProgressFilter() {
    return new JobProgressFilter;
}
