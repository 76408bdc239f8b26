// The shop's jobs and drawings in the Python module (python/src/io/Shop.cpp).
#pragma once

#include <optional>

#include <zel/Nest.h>

#include "Bindings.h"

namespace zelpy {

/// The problem of a job (a dict with "parts", or a path to a job file) or of
/// drawings (a path to a .dxf or .svg file, or a list of them); nothing for
/// anything else, which is a benchmark instance. Raises ShopInputError.
std::optional<ZEL::NestProblem> shopProblem(const py::object& input, const ZEL::NestOverrides& overrides);

}  // namespace zelpy
