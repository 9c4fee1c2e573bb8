#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class TAbstractCatalogItem;
class TPendingJob;

// The two queues: work on the device and its SD card, and downloads. They run independently.
// The fixed underlying type makes any other value a well-defined unknown queue, which the queue
// calls answer with -1 or nothing.
enum TQueueType : int { qtDevice, qtInternet };

// What a job does; jtUpload exists for the values' sake and is never used.
enum TJobType { jtUnknown, jtInstall, jtDelete, jtMove, jtUpload, jtDownload };

// A job's identity: given when the job is made, unique within a run and never reused; 0 is no job.
using TJobId = uint64_t;
// An owning reference to a job: jobs exist only as counted objects (TPendingJob::Make).
using TJobRef = std::shared_ptr<TPendingJob>;
// A counted, read-only reference to a job: it keeps the job readable, never running or queued.
using TJobHandle = std::shared_ptr<const TPendingJob>;

// Job events, all on the user-interface thread; the sender is the job, valid during the call.
using TJobNotifyEvent = std::function<void(TPendingJob* Sender)>;
using TJobProgressEvent = std::function<void(TPendingJob* Sender, uint16_t PercentDone)>;
// LastError 0 is success, 1223 cancelled, anything else the worker's result code.
using TJobFinishedEvent = std::function<void(TPendingJob* Sender, int LastError)>;
// The job's worker has changed where Item is available and has updated the medium's identifier file.
using TJobItemAvailabilityChangedEvent = std::function<void(TPendingJob* Sender, TAbstractCatalogItem* Item)>;
