// The two kinds of task runner a Python caller can lend the library.
#include "Runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Bindings.h"

namespace zelpy {
namespace {

using Task = std::function<void(std::size_t)>;

ZEL::TaskRunner threadRunner(std::size_t threads) {
    return [threads](std::size_t count, const Task& task) {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i = next++; i < count; i = next++) task(i);
        };
        std::vector<std::thread> pool;
        try {
            for (std::size_t k = 1; k < std::min(threads, count); ++k) pool.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads than asked: the ones started and this one share the tasks.
        }
        work();
        for (std::thread& t : pool) t.join();
    };
}

/// What the tasks handed to a Python runner share with the call that made
/// them: which ran, how many are running, and whether the call still waits.
struct TaskBook {
    std::mutex lock;
    std::condition_variable idle;
    std::vector<char> started;
    std::size_t running = 0;
    bool open = true;
};

ZEL::TaskRunner pythonRunner(py::object runner) {
    auto fn = holdWithGil(std::move(runner));
    return [fn](std::size_t count, const Task& task) {
        py::gil_scoped_acquire gil;
        auto book = std::make_shared<TaskBook>();
        book->started.assign(count, 0);
        const Task* work = &task;  // used only while the book is open, i.e. during this call
        py::cpp_function call(
            [book, work, count](std::size_t i) {
                {
                    std::lock_guard<std::mutex> hold(book->lock);
                    if (!book->open) throw std::runtime_error("task called after its runner returned");
                    if (i >= count) throw std::out_of_range("task index out of range");
                    if (book->started[i]) return;
                    book->started[i] = 1;
                    ++book->running;
                }
                {
                    py::gil_scoped_release nogil;
                    (*work)(i);
                }
                std::lock_guard<std::mutex> hold(book->lock);
                --book->running;
                book->idle.notify_all();
            },
            py::arg("i"));
        auto close = [&book] {
            py::gil_scoped_release nogil;
            std::unique_lock<std::mutex> hold(book->lock);
            book->idle.wait(hold, [&] { return book->running == 0; });
            book->open = false;
        };
        try {
            (*fn)(count, call);
        } catch (...) {
            close();
            throw;
        }
        close();
        py::gil_scoped_release nogil;
        for (std::size_t i = 0; i < count; ++i)
            if (!book->started[i]) task(i);
    };
}

}  // namespace

ZEL::TaskRunner runnerFrom(const py::object& runner) {
    if (runner.is_none()) return {};
    if (PyLong_Check(runner.ptr()) && !PyBool_Check(runner.ptr())) {
        const auto threads = runner.cast<long long>();
        if (threads < 1) throw py::value_error("runner must be at least 1 thread");
        return threadRunner(static_cast<std::size_t>(threads));
    }
    if (!PyCallable_Check(runner.ptr()))
        throw py::type_error("runner must be None, a number of threads or a callable runner(count, task)");
    return pythonRunner(runner);
}

}  // namespace zelpy
