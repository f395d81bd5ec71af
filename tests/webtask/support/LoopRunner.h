#pragma once

// Runs a single-thread object graph (tunnel, managers, channels) on a thread
// of its own, as a forward task does, while the test thread scripts the
// stand-in server. Everything touching the graph goes through call(), which
// runs between two steps of the loop and waits for the result.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace qk::test {

class LoopRunner {
public:
    LoopRunner() : m_thread([this] { _run(); }) {}
    ~LoopRunner() {
        m_stop = true;
        m_thread.join();
    }
    LoopRunner(const LoopRunner&) = delete;
    LoopRunner& operator=(const LoopRunner&) = delete;

    // The work of one loop step (a tick, an update); empty: the loop idles.
    void setStep(std::function<void()> step) {
        call([this, &step] { m_step = std::move(step); });
    }

    template <typename F> auto call(F f) -> decltype(f()) {
        using R = decltype(f());
        std::mutex done;
        std::condition_variable cv;
        bool finished = false;
        if constexpr (std::is_void_v<R>) {
            _post([&] {
                f();
                std::lock_guard<std::mutex> lock(done);
                finished = true;
                cv.notify_all();
            });
            std::unique_lock<std::mutex> lock(done);
            cv.wait(lock, [&] { return finished; });
        } else {
            R result{};
            _post([&] {
                result = f();
                std::lock_guard<std::mutex> lock(done);
                finished = true;
                cv.notify_all();
            });
            std::unique_lock<std::mutex> lock(done);
            cv.wait(lock, [&] { return finished; });
            return result;
        }
    }

private:
    void _post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    void _run() {
        while (!m_stop) {
            std::vector<std::function<void()>> jobs;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                jobs.swap(m_jobs);
            }
            for (auto& job : jobs) {
                job();
            }
            if (m_step) {
                m_step();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        m_step = nullptr;
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_jobs;
    std::function<void()> m_step;
    std::thread m_thread;
};

} // namespace qk::test
