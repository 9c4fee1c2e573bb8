#pragma once
#include <cstdint>
#include <functional>

class TPendingJob;

// The two queues: work on the device and its SD card, and downloads. They run independently.
enum TQueueType { qtDevice, qtInternet };

// What a job does; jtUpload exists for the values' sake and is never used.
enum TJobType { jtUnknown, jtInstall, jtDelete, jtMove, jtUpload, jtDownload };

// Job events, all on the user-interface thread; the sender is the job.
using TJobNotifyEvent = std::function<void(TPendingJob* Sender)>;
using TJobProgressEvent = std::function<void(TPendingJob* Sender, uint16_t PercentDone)>;
// LastError 0 is success, 1223 cancelled, anything else the worker's result code.
using TJobFinishedEvent = std::function<void(TPendingJob* Sender, int LastError)>;
