#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Shows a file selected in the desktop's file manager, through the file-manager interface on the
// session bus. The path travels as a file URL, as data only: no shell, no command line.
namespace ShowInFolder {
// False when there is no session bus or no file manager answered.
bool showItem(const QString& FilePath);
// Test hook: what receives the URLs instead of the bus (nullptr: the bus again).
void setShowItemsCall(std::function<bool(const QStringList& Uris)> Call);
} // namespace ShowInFolder
