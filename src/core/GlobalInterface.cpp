// Registry of the single GlobalInterface a host may create.
#include <zel/GlobalInterface.h>

#include <stdexcept>

namespace ZEL {

namespace {
// Plain pointer by design: hosts create and destroy the instance from one
// thread, normally at start-up and shutdown.
GlobalInterface* g_registered = nullptr;
}  // namespace

GlobalInterface::GlobalInterface() {
    if (g_registered != nullptr) throw std::runtime_error("Multiple GlobalInterface being created");
    g_registered = this;
}

GlobalInterface::~GlobalInterface() { g_registered = nullptr; }

GlobalInterface* GlobalInterface::get() noexcept { return g_registered; }

}  // namespace ZEL
