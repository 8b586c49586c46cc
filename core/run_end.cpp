/*
 * Keeps the first end noted as a flag and a text, both guarded by one mutex.
 */
#include "core/run_end.h"

#include <mutex>

namespace {

std::mutex g_mutex;
bool g_noted = false;
std::string g_failure;

}  // namespace

void NoteFailedEnd(const std::string& what) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_noted) return;
    g_noted = true;
    // An empty text would read as no failure, so a phrase replaces it.
    g_failure = what.empty() ? std::string("the run failed") : what;
}

void NoteChosenEnd() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A failure noted earlier keeps its text; later ones are turned away.
    g_noted = true;
}

std::string FailedEnd() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_failure;
}

void ResetRunEnd() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_noted = false;
    g_failure.clear();
}
