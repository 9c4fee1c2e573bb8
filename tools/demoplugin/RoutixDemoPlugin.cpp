// The demo plug-in: a library that includes only the plug-in contract and Qt. Start opens a small
// window (not modal, deleted when closed) that lists every answer of the host and the start values
// the program passed, with buttons that ask the host to refresh its view and to open the software
// view. Built once per variant, each with its own class, name and description:
//   DEMO_PLUGIN_GUID (without braces), DEMO_PLUGIN_NAME, DEMO_PLUGIN_DESCRIPTION.
#include "foundation/MRXPlugin_TLB.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>
#include <strings.h>

namespace {

// The class identifier this plug-in answers to is the build-time GUID in braces. DllGetClassObject
// compares against it without regard to case, and GetCLSID copies it out.
const char* const ClassId = "{" DEMO_PLUGIN_GUID "}";

// Turns one host answer into report text. A failed HRESULT shows as its zero-padded eight-digit
// hexadecimal code. A successful call with Ok false reads "not available"; otherwise the value is
// shown in quotes.
QString answer(HRESULT Result, bool Ok, const QString& Value) {
    if (FAILED(Result))
        return QStringLiteral("call failed (0x%1)").arg(quint32(Result), 8, 16, QLatin1Char('0'));
    return Ok ? QStringLiteral("\"%1\"").arg(Value) : QStringLiteral("not available");
}

// Everything the host answers, one line each.
QString hostReport(IRoutixHost* Host) {
    // With no host, the window still opens and shows this line in place of the answers, and both
    // buttons report E_POINTER as a failed call.
    if (!Host)
        return QStringLiteral("No host was handed over.");
    QStringList lines;
    QString text;
    bool ok = false;
    // Each query resets ok first, so a host that leaves the flag untouched reads as "not
    // available" instead of inheriting the previous query's answer.
    HRESULT result = Host->GetDevice(text, ok);
    lines << "GetDevice: " + answer(result, ok, text);
    QString major, minor, release;
    ok = false;
    result = Host->GetInstalledSoftwareVersion(text, major, minor, release, ok);
    // The version text is built even when the call fails, but answer only shows it for a
    // successful call with ok set.
    lines << "GetInstalledSoftwareVersion: " + answer(result, ok, text + " " + major + "." + minor + "." + release);
    ok = false;
    result = Host->GetNaviSoftwarePath(text, ok);
    lines << "GetNaviSoftwarePath: " + answer(result, ok, text);
    ok = false;
    result = Host->GetDownloadPath(text, ok);
    lines << "GetDownloadPath: " + answer(result, ok, text);
    ok = false;
    result = Host->GetGuiLanguage(text, ok);
    lines << "GetGuiLanguage: " + answer(result, ok, text);
    QStringList views;
    // Asks views 0 to 7 one at a time. Failed calls and false answers are both left out, so a host
    // that can reach no view gives "views " with nothing after it.
    for (uint32_t view = 0; view <= 7; ++view) {
        ok = false;
        if (SUCCEEDED(Host->GetCanNavigate(view, ok)) && ok)
            views << QString::number(view);
    }
    lines << "GetCanNavigate: views " + views.join(", ");
    return lines.join(u'\n');
}

class TDemoWindow : public QWidget {
public:
    // The host pointer is not owned. The window only checks it for null before each button's call
    // and before each report.
    TDemoWindow(IRoutixHost* Host, const QList<QPair<QString, QString>>& Values) : FHost(Host) {
        // Qt deletes the window when it is closed, so the new in Start needs no matching delete.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("RoutixDemoPluginWindow"));
        setWindowTitle(QStringLiteral(DEMO_PLUGIN_NAME));
        resize(520, 360);
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(QStringLiteral("What the host answers"), this);
        heading->setTextFormat(Qt::PlainText);
        layout->addWidget(heading);
        FReport = new QPlainTextEdit(this);
        FReport->setReadOnly(true);
        layout->addWidget(FReport);
        // Must be set before the report at the end of the constructor, which lists these values.
        FValues = Values;
        auto* buttons = new QHBoxLayout;
        auto* refresh = new QPushButton(QStringLiteral("RefreshData"), this);
        auto* navigate = new QPushButton(QStringLiteral("Navigate(6)"), this);
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        buttons->addWidget(refresh);
        buttons->addWidget(navigate);
        buttons->addStretch(1);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        connect(refresh, &QPushButton::clicked, this,
                [this] { report("RefreshData", FHost ? FHost->RefreshData() : E_POINTER, true); });
        connect(navigate, &QPushButton::clicked, this, [this] {
            bool ok = false;
            const HRESULT result = FHost ? FHost->Navigate(6, ok) : E_POINTER;
            report("Navigate(6)", result, ok);
        });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        // A null Call makes the first report show only the host answers and the start values, with
        // no call line.
        report(nullptr, S_OK, true);
    }

private:
    // Rebuilds the whole text on every call and queries the host again. After RefreshData or
    // Navigate the listing therefore shows the host's current answers, followed by the outcome of
    // that call.
    void report(const char* Call, HRESULT Result, bool Ok) {
        QStringList lines;
        lines << hostReport(FHost) << QString() << QStringLiteral("Start values:");
        for (const auto& [name, value] : FValues)
            lines << QStringLiteral("%1 = \"%2\"").arg(name, value);
        if (Call)
            lines << QString()
                  << QStringLiteral("%1: %2").arg(QLatin1String(Call), answer(Result, Ok, QStringLiteral("done")));
        FReport->setPlainText(lines.join(u'\n'));
    }

    IRoutixHost* FHost;
    QPlainTextEdit* FReport = nullptr;
    QList<QPair<QString, QString>> FValues;
};

// The host hands over its pointer and the start values before calling Start. Start uses FHost and
// FValues as they stand at that moment. The window gets its own copy of the values, so later
// SetProperty calls do not change a window already open.
class TDemoPlugin final : public IRoutixPlugin {
public:
    HRESULT Start() override {
        (new TDemoWindow(FHost, FValues))->show();
        return S_OK;
    }
    HRESULT GetName(QString& Name) override {
        Name = QStringLiteral(DEMO_PLUGIN_NAME);
        return S_OK;
    }
    HRESULT GetDescription(QString& Description) override {
        Description = QStringLiteral(DEMO_PLUGIN_DESCRIPTION);
        return S_OK;
    }
    HRESULT SetProperty(const QString& Name, const QString& Value, bool& Ok) override {
        // Every name is accepted; duplicates are kept and listed in the order received.
        FValues.append({Name, Value});
        Ok = true;
        return S_OK;
    }
    HRESULT SetHost(IRoutixHost* Host) override {
        FHost = Host;
        return S_OK;
    }
    // The object comes from new in DllGetClassObject and is not reference counted. One Release
    // ends it.
    void Release() override { delete this; }

private:
    IRoutixHost* FHost = nullptr;
    QList<QPair<QString, QString>> FValues;
};

} // namespace

ROUTIX_PLUGIN_EXPORT void GetCLSID(char* Buffer) {
    // Copies at most one character less than the buffer size. The buffer's last character is never
    // written here.
    std::strncpy(Buffer, ClassId, RoutixClassIdBufferSize - 1);
}

// The program writes the class's records itself; nothing else is needed here.
ROUTIX_PLUGIN_EXPORT int32_t DllRegisterServer() {
    return S_OK;
}

ROUTIX_PLUGIN_EXPORT int32_t DllUnregisterServer() {
    return S_OK;
}

// Null pointers are rejected before *Object is touched. After that, *Object is cleared, so every
// later failure leaves it null.
ROUTIX_PLUGIN_EXPORT int32_t DllGetClassObject(const char* ClassIdText, const char* InterfaceId, void** Object) {
    if (!Object || !ClassIdText || !InterfaceId)
        return E_POINTER;
    *Object = nullptr;
    if (strcasecmp(ClassIdText, ClassId) != 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (strcasecmp(InterfaceId, IID_IRoutixPlugin) != 0)
        return E_NOINTERFACE;
    *Object = static_cast<IRoutixPlugin*>(new TDemoPlugin);
    return S_OK;
}
