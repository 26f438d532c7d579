// The queues of late read answers. Answers of one hold time are added in the order their reads
// arrive, so each queue is ordered by due tick and only its front is ever looked at.
#include "tools/mixer_sim/sim_late.h"

#include <algorithm>

namespace {

// The subtraction is read as signed, so the test survives the wrap of the 32-bit tick: with now
// 0xFFFFFFFE and due 5 the difference is -7, not yet due. It holds while the two ticks are less
// than 2^31 ms apart.
bool sim_late_is_due(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) >= 0;
}

} // namespace

void sim_late_add(sim_late_t &late, uint32_t hold_ms, uint32_t now, sim_late_answer_t answer)
{
    auto queue = std::find_if(late.queues.begin(), late.queues.end(), [&](const sim_late_queue_t &q) { return q.hold_ms == hold_ms; });
    if (queue == late.queues.end()) {
        late.queues.push_back({hold_ms, {}});
        // The push may move the vector's storage, so the iterator is taken afresh.
        queue = late.queues.end() - 1;
    }
    answer.due = now + hold_ms;
    queue->answers.push_back(std::move(answer));
    ++late.count;
}

void sim_late_take_due(sim_late_t &late, uint32_t now, std::vector<sim_late_answer_t> &out)
{
    // The caller's list may already hold answers; only those appended below are sorted.
    const size_t first = out.size();
    for (sim_late_queue_t &q : late.queues) {
        while (!q.answers.empty() && sim_late_is_due(now, q.answers.front().due)) {
            out.push_back(std::move(q.answers.front()));
            q.answers.pop_front();
            --late.count;
        }
    }
    std::erase_if(late.queues, [](const sim_late_queue_t &q) { return q.answers.empty(); });
    // The queues were emptied one after another, so their answers are merged by due tick here. At
    // now 100, due 90 counts as -10 and goes before due 95 at -5.
    std::stable_sort(out.begin() + static_cast<long>(first), out.end(), [now](const sim_late_answer_t &a, const sim_late_answer_t &b) {
        return static_cast<int32_t>(a.due - now) < static_cast<int32_t>(b.due - now);
    });
}

bool sim_late_next(const sim_late_t &late, uint32_t &due)
{
    bool any = false;
    for (const sim_late_queue_t &q : late.queues) {
        if (q.answers.empty())
            continue;
        const uint32_t d = q.answers.front().due;
        // The first candidate is taken unconditionally, since due holds no meaningful value before
        // it.
        if (!any || static_cast<int32_t>(d - due) < 0)
            due = d;
        any = true;
    }
    return any;
}

void sim_late_drop_if(sim_late_t &late, const std::function<bool(const sim_late_answer_t &)> &drop)
{
    for (sim_late_queue_t &q : late.queues)
        late.count -= static_cast<size_t>(std::erase_if(q.answers, drop));
    std::erase_if(late.queues, [](const sim_late_queue_t &q) { return q.answers.empty(); });
}
