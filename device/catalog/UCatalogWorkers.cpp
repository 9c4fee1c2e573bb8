/*
 * Runs numbered shares of work on a small pool of threads. The caller's thread is worker 0, and up
 * to three started threads help. Every worker pulls its next share from one shared counter until
 * the counter passes the count. Exceptions are held per worker, and one of them is rethrown only
 * after every thread has joined.
 */
#include "device/catalog/UCatalogWorkers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {
constexpr int MostWorkers = 4;
} // namespace

int CatalogWorkers::Available() {
    return std::clamp(int(std::thread::hardware_concurrency()), 1, MostWorkers);
}

void CatalogWorkers::InShares(size_t Shares, int Workers, const std::function<void(size_t, int)>& Work) {
    // There are never more workers than shares, and always at least one. With Shares 0 the caller
    // runs alone and finds the counter already past the end.
    Workers = std::max(1, std::min(Workers, int(Shares)));
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failures(static_cast<size_t>(Workers));
    const auto work = [&](int Worker) {
        for (size_t share = next++; share < Shares; share = next++) {
            try {
                Work(share, Worker);
            } catch (...) {
                if (!failures[size_t(Worker)])
                    failures[size_t(Worker)] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(size_t(Workers - 1));
        for (int worker = 1; worker < Workers; ++worker) {
            try {
                helpers.emplace_back(work, worker);
            } catch (const std::system_error&) {
                // No further thread to be had: those already started, and this one, take on the rest.
                break;
            }
        }
        work(0);
        // The helpers end here, before anything they use goes.
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
