#pragma once
#include "foundation/UInternetSettings.h"

class ICatalogController;
class IJobQueue;
class IStateSubject;
class TFCParameter;
class TRemovableDrives;

// The services of the process, handed as one context object to what the program puts together
// above device/ (presenters, the GPX manager, the backup manager) and passed on from there to the
// device objects they make through those objects' constructors. Nothing is owned here: each
// service outlives everything it is handed to; Internet is a value whose settings source reads the
// settings object. A test hands in fakes (ICatalogController, IStateSubject, IJobQueue are
// interfaces) and its own Internet values.
//
// The program's assembly (app/) fills Settings, Internet, StateSubject and Drives; the main
// presenter, which owns the catalogue controller and the job queues, adds those two before it
// hands the context on.
//
// The globals that remain, and why:
// - TFCParameter::Instance(), TRemovableDrives::Instance(): one settings object and one drive list
//   per process. Only the assembly calls them (and tests and tools); the assembly makes the one
//   state subject over that drive list itself and hands both on.
// - TLanguage::Instance(): the one string table, filled before any other thread starts and read by
//   every form's localisation and by progress texts (the newest-maps offer) from any thread.
// The drives' device provider lives on the drive list (the state subject over it sets it) and the
// variable components' date source with the catalogue controller that makes them; both reach the
// subject through a link and find nothing once it is gone.
// The HTTP client keeps no process-wide state of its own: its settings source, request bounds,
// connection probe and address opener travel in Internet. One process-wide value is left: the
// file of trusted certificate authorities (THttpSession::SetTrustedCAFile), which only tests set.
struct TServices {
    TFCParameter* Settings = nullptr;
    // The HTTP client's settings, bounds, connection probe and address opener; every download,
    // existence check and opened link below the assembly goes through these.
    TInternetServices Internet;
    IStateSubject* StateSubject = nullptr;
    TRemovableDrives* Drives = nullptr;
    ICatalogController* CatalogController = nullptr;
    IJobQueue* JobQueue = nullptr;
};
