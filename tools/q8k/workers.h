#pragma once

// Running the layouts of one command on worker threads, the results taken in their order.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quadrivo::q8k {

// How many threads this process can run at once: the processors it may use (so a run under
// taskset gets as many as it was given), at least 1.
int usableProcessors();

// Runs job(0) .. job(jobCount - 1) on `threads` worker threads (each takes the next job not yet
// taken) or, when `threads` is 1, on the calling thread as it is asked for results. A job puts
// the results of items, numbered 0 .. itemCount - 1, which the calling thread takes in the order
// of their numbers with take(), each as soon as it is put. A job reports what fails in an item
// as that item's result; an exception out of a job (out of memory) reaches the caller from the
// next take() of an item not yet put, and no job starts after it. The workers are joined when
// the runner goes out of scope.
template<typename Result>
class OrderedRun
{
public:
    using Job = std::function<void(int job, OrderedRun &run)>;

    OrderedRun(int jobCount, int itemCount, int threads, Job job)
        : mJob(std::move(job))
        , mJobCount(jobCount)
        , mResults(size_t(itemCount))
    {
        if (threads <= 1)
            return;
        for (int t = 0; t < threads; ++t)
            mThreads.emplace_back([this] { work(); });
    }

    ~OrderedRun()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        for (std::thread &thread : mThreads)
            thread.join();
    }

    OrderedRun(const OrderedRun &) = delete;
    OrderedRun &operator=(const OrderedRun &) = delete;

    // Called by the jobs, from any thread.
    void put(int item, Result result)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mResults[size_t(item)] = std::move(result);
        mChanged.notify_all();
    }

    // The result of `item`, once it is put.
    Result take(int item)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mResults[size_t(item)]) {
            if (mFailure)
                std::rethrow_exception(mFailure);
            if (mThreads.empty()) {
                // No workers: the next job runs here.
                lock.unlock();
                runNextJob();
                lock.lock();
                continue;
            }
            mChanged.wait(lock);
        }
        Result result = std::move(*mResults[size_t(item)]);
        mResults[size_t(item)].reset();
        return result;
    }

private:
    // Runs the next job not yet taken; false when there is none left (or the run stops).
    bool runNextJob()
    {
        int job;
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping || mFailure || mNextJob >= mJobCount)
                return false;
            job = mNextJob++;
        }
        try {
            mJob(job, *this);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mMutex);
            mFailure = std::current_exception();
            mChanged.notify_all();
            return false;
        }
        return true;
    }

    void work()
    {
        while (runNextJob()) {
        }
    }

    Job mJob;
    const int mJobCount;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::optional<Result>> mResults;
    std::exception_ptr mFailure;
    int mNextJob = 0;
    bool mStopping = false;
    std::vector<std::thread> mThreads;
};

} // namespace quadrivo::q8k
