// The single process-wide object a host creates while it uses the library.
#pragma once

#include <zel/Types.h>

namespace ZEL {

/// @addtogroup core
/// @{

/// At most one instance is registered at a time. The registry is one atomic
/// pointer (no lock): threads may construct and query concurrently, and of
/// constructions racing for an empty registry exactly one registers, the
/// others throw. Destroying the instance while other threads still use what
/// get() returned is the host's to order.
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

/// @}

}  // namespace ZEL
