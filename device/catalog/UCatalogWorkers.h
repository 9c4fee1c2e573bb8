#pragma once
#include <cstddef>
#include <functional>

// Work on a large catalogue split into shares that several threads take on at once: walking the
// document and reading the items' elements are long runs of small pieces of work, each on its own
// stretch of the document, which several cores get through faster than one.
namespace CatalogWorkers {
// Threads worth using on this machine: up to four.
[[nodiscard]] int Available();
// Runs Work(Share, Worker) once for every Share in 0..Shares-1 on up to Workers threads, this one
// being worker 0 and the others 1..Workers-1; returns when every share is done. Shares are taken
// in order, each by whichever worker is free. When a share throws, the others still run, and one
// of the exceptions is thrown again here at the end. Fewer threads are used where no more can be
// started.
void InShares(size_t Shares, int Workers, const std::function<void(size_t Share, int Worker)>& Work);
} // namespace CatalogWorkers
