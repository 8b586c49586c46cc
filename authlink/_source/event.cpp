/*
 * Sets, resets and waits on events, where a wait consumes the one event it reports; both must
 * share a's hub, whose mutex guards the flags.
 */
#include "authlink/_HEADER/event.h"

namespace authlink {

void Event::Set() {
    std::lock_guard<std::mutex> lock(m_hub->mutex);
    SetLocked();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(m_hub->mutex);
    ResetLocked();
}

int WaitAny(Event* a, Event* b, std::uint32_t timeoutMs) {
    EventHub* hub = a->m_hub;
    std::unique_lock<std::mutex> lock(hub->mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool any =
        hub->cond.wait_until(lock, deadline, [&] { return a->m_signalled || b->m_signalled; });
    if (!any) return -1;
    // With both set, a wins and b stays signalled for the next call.
    if (a->m_signalled) {
        a->m_signalled = false;
        return 0;
    }
    b->m_signalled = false;
    return 1;
}

}  // namespace authlink
