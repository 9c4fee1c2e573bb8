#pragma once
// Result codes of device, file, download and installation operations keep their Windows meanings,
// so the rest of the program can compare and show them exactly as the maker's tools do.
namespace WinError {
constexpr int Success = 0;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int NotEnoughMemory = 8;
constexpr int BadFormat = 11;
constexpr int InvalidData = 13;
constexpr int InvalidDrive = 15;
constexpr int NotSameDevice = 17;
constexpr int NotReady = 21;
constexpr int WriteFault = 29;
constexpr int ReadFault = 30;
constexpr int SharingViolation = 32;
constexpr int NotSupported = 50;
constexpr int FileExists = 80;
constexpr int CannotMake = 82;
constexpr int InvalidParameter = 87;
constexpr int DiskFull = 112;
constexpr int InvalidName = 123;
constexpr int DirNotEmpty = 145;
constexpr int AlreadyExists = 183;
constexpr int FileTooLarge = 223;
constexpr int Busy = 170;
constexpr int OperationAborted = 995;
constexpr int Cancelled = 1223;
constexpr int InternalError = 1359;
constexpr int Timeout = 1460;
constexpr int DeviceNotConnected = 2250;
} // namespace WinError

// Maps a POSIX errno value to the Windows result code the program reports for it.
[[nodiscard]] int winErrorFromErrno(int err);
