#pragma once
#include <functional>

class QDialog;
class QWidget;

// The one seam through which every dialog is shown modally: the base dialog's Execute, the
// message and question routines, the folder picker and every later dialog. The program's runner is
// QDialog::exec(); tests put a scripted runner in its place, so no test ever blocks in exec().
using TModalRunner = std::function<int(QDialog& Dialog)>;

// Shows the dialog modally through the current runner; its result code once it has ended.
int RunModal(QDialog& Dialog);
// True while the dialog is being shown through RunModal (a dialog may also be shown without
// modality, and some buttons behave differently then).
[[nodiscard]] bool IsRunningModal(const QDialog& Dialog);
// While refused (the session is ending and the program is on its way out), RunModal shows nothing
// and answers QDialog::Rejected at once, so code that would ask the user unwinds instead.
void RefuseModalRuns(bool Refuse);
[[nodiscard]] bool AreModalRunsRefused();
// Puts a runner in place (nullptr: the program's own) and returns the one it replaces.
TModalRunner SetModalRunner(TModalRunner Runner);
// The program's main window, once it exists: a dialog shown without a parent is made transient for
// it, so the program keeps one task-bar entry and the dialog stays above its window. Cleared
// by itself when the window goes.
void SetMainWindowForDialogs(QWidget* Window);
