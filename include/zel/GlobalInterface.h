// The single process-wide object a host creates while it uses the library.
#pragma once

#include <zel/Types.h>

namespace ZEL {

/// At most one instance is registered at a time. The registry is a plain
/// pointer: create, destroy and query it from one thread.
class ZEL_API GlobalInterface {
public:
    /// Registers this object; throws std::runtime_error "Multiple
    /// GlobalInterface being created" when one is already registered.
    GlobalInterface();
    /// Clears the registry, whatever it held.
    virtual ~GlobalInterface();
    GlobalInterface(const GlobalInterface&) = delete;
    GlobalInterface& operator=(const GlobalInterface&) = delete;

    /// The registered instance, or nullptr. Never creates one.
    static GlobalInterface* get() noexcept;
};

}  // namespace ZEL
