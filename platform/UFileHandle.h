#pragma once
#include <utility>

// One open descriptor with exactly one owner: it is closed when its handle goes, moved but never
// copied, so no path out of a function can leak it or close it twice. Every file primitive in
// platform/ hands out and takes these; nothing else in the program holds a bare descriptor.
class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int Fd) : FFd(Fd) {}
    ~TFileHandle() { Reset(); }
    TFileHandle(TFileHandle&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}
    TFileHandle& operator=(TFileHandle&& Other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    [[nodiscard]] bool IsOpen() const { return FFd >= 0; }
    // The descriptor, still owned by the handle (for platform code and test write hooks).
    [[nodiscard]] int Get() const { return FFd; }
    // Hands the descriptor to a new owner (a QFile with AutoCloseHandle, a DIR stream).
    [[nodiscard]] int Release() { return std::exchange(FFd, -1); }
    // Closes now: 0, or the errno of close(2), where a late write error of some file systems shows.
    [[nodiscard]] int Close();
    // Closes now, whatever close(2) says.
    void Reset();

private:
    int FFd = -1;
};
