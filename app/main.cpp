#include "TrekoraVersion.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Trekora");
    app.setApplicationVersion(TREKORA_VERSION_TEXT);
    QLabel window(QStringLiteral("Trekora %1").arg(TREKORA_VERSION_TEXT));
    window.setWindowTitle("Trekora");
    window.resize(640, 480);
    window.show();
    return app.exec();
}
