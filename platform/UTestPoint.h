#pragma once

// Named points along the writes that must survive a crash (hive rewrites, file replaces, the move
// of the catalogue to a new download folder). A test installs a hook to end the process at any one
// of them and checks what a later start finds; without a hook reaching a point costs one load.
// The hook is process-wide on purpose: the points lie inside the lowest write routines, which every
// settings write and file replace of the program passes through, and a test ends the whole process
// there; handing a hook down would add a test-only argument to each of those routines and callers.
namespace TestPoint {

using THook = void (*)(const char* Name);
void SetHook(THook Hook);
void Reach(const char* Name);

} // namespace TestPoint
