// Decoding that start-up need not wait for (the pictures and the tune) runs
// on one worker thread of the kit's, job after job in the order they were
// handed in. Whoever needs a job's result waits for that job alone, so a
// match that started early still gets its pictures and music in its first
// frame.
#include <SDL.h>

#include <vector>

#include "platform/kit_internal.h"

struct KitJob {
    void (*run)(void*);
    void* data;
    bool done;
};

struct JobQueue {
    SDL_Thread* worker;
    SDL_mutex* lock;
    SDL_cond* changed;  // a job was handed in, a job finished, or stop
    std::vector<KitJob> jobs;
    size_t next;        // the first job the worker has not taken
    bool stopping;
};

static JobQueue queue;

static int workJobs(void*) {
    SDL_LockMutex(queue.lock);
    for (;;) {
        while (queue.next == queue.jobs.size() && !queue.stopping) SDL_CondWait(queue.changed, queue.lock);
        if (queue.next == queue.jobs.size()) break;
        const size_t at = queue.next++;
        const KitJob job = queue.jobs[at];
        SDL_UnlockMutex(queue.lock);
        job.run(job.data);
        SDL_LockMutex(queue.lock);
        queue.jobs[at].done = true;
        SDL_CondBroadcast(queue.changed);
    }
    SDL_UnlockMutex(queue.lock);
    return 0;
}

static bool startWorker() {
    if (queue.worker) return true;
    queue.lock = SDL_CreateMutex();
    queue.changed = SDL_CreateCond();
    queue.stopping = false;
    if (queue.lock && queue.changed) queue.worker = SDL_CreateThread(workJobs, "zp-decode", nullptr);
    if (queue.worker) return true;
    if (queue.changed) SDL_DestroyCond(queue.changed);
    if (queue.lock) SDL_DestroyMutex(queue.lock);
    queue.changed = nullptr;
    queue.lock = nullptr;
    return false;
}

int startKitJob(void (*run)(void*), void* data) {
    if (!startWorker()) {
        // No thread to be had: the job is done here and now.
        run(data);
        queue.jobs.push_back(KitJob{run, data, true});
        queue.next = queue.jobs.size();
        return static_cast<int>(queue.jobs.size()) - 1;
    }
    SDL_LockMutex(queue.lock);
    queue.jobs.push_back(KitJob{run, data, false});
    const int job = static_cast<int>(queue.jobs.size()) - 1;
    SDL_CondBroadcast(queue.changed);
    SDL_UnlockMutex(queue.lock);
    return job;
}

void finishKitJob(int* job) {
    const int waited = *job;
    *job = -1;
    if (waited < 0 || !queue.lock) return;
    SDL_LockMutex(queue.lock);
    while (static_cast<size_t>(waited) < queue.jobs.size() && !queue.jobs[static_cast<size_t>(waited)].done)
        SDL_CondWait(queue.changed, queue.lock);
    SDL_UnlockMutex(queue.lock);
}

void finishKitJobs() {
    if (queue.worker) {
        SDL_LockMutex(queue.lock);
        queue.stopping = true;
        SDL_CondBroadcast(queue.changed);
        SDL_UnlockMutex(queue.lock);
        SDL_WaitThread(queue.worker, nullptr);
        SDL_DestroyCond(queue.changed);
        SDL_DestroyMutex(queue.lock);
    }
    queue = JobQueue{nullptr, nullptr, nullptr, {}, 0, false};
}
