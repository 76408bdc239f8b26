// Registry of the single GlobalInterface a host may create.
#include <zel/GlobalInterface.h>

#include <atomic>
#include <stdexcept>

namespace ZEL {

namespace {
// Atomic (lock-free), so that hosts creating the instance from several
// threads at once get one registration and runtime errors for the rest,
// instead of a race on a plain pointer.
std::atomic<GlobalInterface*> g_registered{nullptr};
}  // namespace

GlobalInterface::GlobalInterface() {
    GlobalInterface* expected = nullptr;
    if (!g_registered.compare_exchange_strong(expected, this, std::memory_order_acq_rel))
        throw std::runtime_error("Multiple GlobalInterface being created");
}

GlobalInterface::~GlobalInterface() { g_registered.store(nullptr, std::memory_order_release); }

GlobalInterface* GlobalInterface::get() noexcept { return g_registered.load(std::memory_order_acquire); }

}  // namespace ZEL
