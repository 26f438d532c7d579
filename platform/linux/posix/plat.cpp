// Threads, the eventfd-backed counting semaphore, sleep and the millisecond tick.
#include "platform/linux/posix/plat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Threads and semaphores are kept in mutex-guarded tables that own them, so callers hold only an
// id or a pointer. A semaphore pairs an eventfd, on which waiters can poll, with a counter that
// caps the posts. The quit request is a flag plus an eventfd made on first demand, and both sides
// order their steps so that neither misses the other. The tick comes from the steady clock unless
// a replacement source is installed.
struct thread_start_t {
    plat_thread_fn_t fn;
    void *arg;
};

// The program joins every thread it started before main returns; one still running at process
// exit (a test's) is left to the exit.
struct thread_table_t : std::map<plat_thread_t, std::thread> {
    // Destroying a std::thread that is still joinable would call std::terminate, so the remaining
    // ones are detached first.
    ~thread_table_t()
    {
        for (auto &entry : *this)
            if (entry.second.joinable())
                entry.second.detach();
    }
};

std::mutex thread_table_mutex;
thread_table_t thread_table;
plat_thread_t thread_next_id = 1;

int32_t plat_thread_entry(std::unique_ptr<thread_start_t> start)
{
    int32_t rc = start->fn(start->arg);
    start.reset();
    return rc;
}

std::mutex sem_table_mutex;
std::vector<std::unique_ptr<plat_sem>> sem_table;

std::atomic<uint32_t (*)()> tick_source{nullptr};
std::atomic<plat_tick_fine_t (*)()> fine_tick_source{nullptr};

std::atomic<int> quit_flag{0};
std::atomic<int> quit_event{-1};

void quit_event_raise(int fd)
{
    uint64_t one = 1;
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Microseconds since the program's first reading of the clock.
uint64_t steady_us()
{
    static const auto start = std::chrono::steady_clock::now();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<uint64_t>(us.count());
}

} // namespace

struct plat_sem {
    int fd = -1;
    // Raised before the write to fd and lowered after a read from it, so it is never below the
    // descriptor's own counter.
    std::atomic<int32_t> count{0};
};

int32_t plat_thread_create(plat_thread_t *out, const void *, plat_thread_fn_t fn, void *arg)
{
    auto start = std::make_unique<thread_start_t>(thread_start_t{fn, arg});
    // Held until the new thread is in the table: a thread that joins by its id at once waits here
    // for its entry.
    std::lock_guard lock(thread_table_mutex);
    try {
        std::thread t(plat_thread_entry, std::move(start));
        plat_thread_t id = thread_next_id++;
        // Id 0 means "no thread", so the counter skips it when it wraps.
        if (thread_next_id == 0)
            thread_next_id = 1;
        thread_table.emplace(id, std::move(t));
        if (out)
            *out = id;
        return 0;
    } catch (const std::system_error &) {
        if (out)
            *out = 0;
        return -1;
    }
}

int32_t plat_thread_join(plat_thread_t thread, void *)
{
    std::thread t;
    {
        std::lock_guard lock(thread_table_mutex);
        auto it = thread_table.find(thread);
        if (it == thread_table.end())
            return 0;
        // Moved out under the lock but joined after it is released, so a long join does not block
        // other creates and joins. A second join of the same id finds nothing and returns 0.
        t = std::move(it->second);
        thread_table.erase(it);
    }
    // A thread cannot join itself, so it is detached instead.
    if (t.joinable() && t.get_id() != std::this_thread::get_id())
        t.join();
    else if (t.joinable())
        t.detach();
    return 0;
}

plat_sem_t plat_sem_create()
{
    auto sem = std::make_unique<plat_sem>();
    // EFD_SEMAPHORE makes each read take one count, not the whole sum; EFD_NONBLOCK lets the wait
    // try a read and get EAGAIN when there is none.
    sem->fd = eventfd(0, EFD_SEMAPHORE | EFD_CLOEXEC | EFD_NONBLOCK);
    if (sem->fd < 0)
        return nullptr;
    std::lock_guard lock(sem_table_mutex);
    sem_table.push_back(std::move(sem));
    return sem_table.back().get();
}

void plat_sem_destroy(plat_sem_t sem)
{
    if (!sem)
        return;
    std::lock_guard lock(sem_table_mutex);
    for (auto it = sem_table.begin(); it != sem_table.end(); ++it) {
        if (it->get() == sem) {
            close(sem->fd);
            sem_table.erase(it);
            return;
        }
    }
}

void plat_sem_post(plat_sem_t sem)
{
    if (!sem)
        return;
    // fetch_add gives the old count: 65535 is accepted and makes 65536, while the next post sees
    // 65536, takes its increment back and is dropped.
    if (sem->count.fetch_add(1) >= PLAT_SEM_MAX) {
        sem->count.fetch_sub(1);
        return;
    }
    uint64_t one = 1;
    while (write(sem->fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

int32_t plat_sem_wait(plat_sem_t sem, uint32_t ms)
{
    if (!sem) {
        plat_sleep_ms(ms);
        return 0;
    }
    // Fixed once, so interrupted or lost rounds do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        uint64_t value = 0;
        // Read before polling: a wait of 0 ms still takes a ready count, and when another waiter
        // wins it after the poll, the loop goes round again.
        if (read(sem->fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            sem->count.fetch_sub(1);
            return -1;
        }
        if (errno != EAGAIN && errno != EINTR)
            return 0;
        const int left = plat_ms_left(deadline);
        if (left == 0)
            return 0;
        pollfd p{sem->fd, POLLIN, 0};
        if (poll(&p, 1, left) < 0 && errno != EINTR)
            return 0;
    }
}

int plat_sem_fd(plat_sem_t sem)
{
    return sem ? sem->fd : -1;
}

void plat_sleep_ms(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void plat_quit_request()
{
    // A signal handler may interrupt code that is about to check errno, so the write must not
    // change it.
    const int saved_errno = errno;
    // The flag is set before the descriptor is loaded, while plat_quit_fd publishes the descriptor
    // before it checks the flag, so at least one side raises the event.
    quit_flag.store(1);
    const int fd = quit_event.load();
    if (fd >= 0)
        quit_event_raise(fd);
    errno = saved_errno;
}

bool plat_quit_requested()
{
    return quit_flag.load() != 0;
}

int plat_quit_fd()
{
    int fd = quit_event.load();
    if (fd >= 0)
        return fd;
    fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return -1;
    int none = -1;
    // When two threads race here, the loser closes its own descriptor and returns the winner's,
    // which the failed exchange left in none.
    if (!quit_event.compare_exchange_strong(none, fd)) {
        close(fd);
        return none;
    }
    // A request made before the descriptor was published did not raise it.
    if (plat_quit_requested())
        quit_event_raise(fd);
    return fd;
}

int plat_ms_left(std::chrono::steady_clock::time_point deadline)
{
    // Rounded up: 0.2 ms left gives 1, where rounding down would give 0 and end the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

uint32_t plat_tick_ms()
{
    auto source = tick_source.load(std::memory_order_acquire);
    if (auto fine = fine_tick_source.load(std::memory_order_acquire))
        return fine().ms;
    return source ? source() : static_cast<uint32_t>(steady_us() / 1000);
}

void plat_tick_set_fine_source(plat_tick_fine_t (*source)())
{
    fine_tick_source.store(source, std::memory_order_release);
}

plat_tick_fine_t plat_tick_fine()
{
    if (auto fine = fine_tick_source.load(std::memory_order_acquire))
        return fine();
    if (auto source = tick_source.load(std::memory_order_acquire))
        return {source(), 0};
    const uint64_t us = steady_us();
    // 1234567 us gives 1234 ms and 567 us.
    return {static_cast<uint32_t>(us / 1000), static_cast<uint32_t>(us % 1000)};
}

void plat_tick_set_source(uint32_t (*source)())
{
    tick_source.store(source, std::memory_order_release);
}
