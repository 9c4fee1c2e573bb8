#pragma once

// The application's one request to end the run. Whoever decides the program must stop (a catalogue
// that cannot be loaded, a declined operating-system warning, a started installer) sets it and
// returns; nobody ends the process from deep inside. The entry routine looks at it after the main
// presenter is made and after it is shown, and skips what is left. While the event loop runs,
// setting it also ends the loop.
void RequestApplicationTerminate();
[[nodiscard]] bool IsApplicationTerminateRequested();
// For tests: a fresh run.
void ResetApplicationTerminateRequest();
