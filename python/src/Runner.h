// Task runners for the library's overloads that split their work: a number
// of threads the module starts for the call, or a Python runner(count, task).
#pragma once

#include <pybind11/pybind11.h>

#include <zel/Types.h>

namespace zelpy {

namespace py = pybind11;

/// The TaskRunner a Python `runner` argument stands for:
/// - None: an empty runner (the plain form of the call);
/// - an int n >= 1: the tasks run on n threads started for the call (the
///   calling one among them), none left behind when it returns;
/// - a callable runner(count, task): called with the GIL; task(i) runs the
///   i-th task without the GIL, so the runner may spread the calls over its
///   own threads (concurrent.futures, say). The call waits for every task the
///   runner started, runs those it left out itself, refuses a task index out
///   of range or a call after the runner returned (RuntimeError), and lets an
///   exception of the runner reach the caller once no task is running.
/// Any other value raises TypeError, an int below 1 ValueError. The result
/// may be called without the GIL.
ZEL::TaskRunner runnerFrom(const py::object& runner);

}  // namespace zelpy
