#include "TrekoraVersion.h"
#include "app/start/UProgramPresenterFactory.h"
#include "app/start/UProgramStart.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Named before anything asks for a folder that depends on the name.
    QApplication::setApplicationName(QStringLiteral("Trekora"));
    QApplication::setApplicationVersion(QStringLiteral(TREKORA_VERSION_TEXT));
    // The main window's close ends the loop; a closing splash, alert or plug-in window must not.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString programPath = QCoreApplication::applicationFilePath();
    TProgramPresenterFactory factory(programPath);
    return RunProgram(app, programPath, QCoreApplication::arguments().mid(1), factory);
}
