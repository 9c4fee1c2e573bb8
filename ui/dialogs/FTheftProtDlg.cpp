/*
 * Dialog that shows the PIN stored in the device's key file, or the PC's encrypted copy when no
 * device is connected, and writes or removes that file on the user's buttons. As an observer of
 * the state subject, it switches between the connected and unconnected layouts on device arrival
 * and removal, and each switch reads the PIN again. CheckPIN runs on every text change; it empties
 * anything that is not a PIN and enables Activate. Activate writes the key file, verifies it by
 * reading it back and then refreshes the local copy; Deactivate removes the key file, then the
 * copy and the inactive marker. The observer registration made in the constructor is undone by
 * Detach on close or destruction.
 */
#include "ui/dialogs/FTheftProtDlg.h"
#include "device/drives/URemovableDrive.h"
#include "device/hardware/UHardware.h"
#include "foundation/UCryptography.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UAtomicReplace.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "ui/dialogs/FMessageForm.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// DeviceFile matches these names against existing files while ignoring letter case.
const QString KeyFileName = QStringLiteral("TheftProt.key");
const QString InactiveFileName = QStringLiteral("Inactive.key");
const QString ProgramFileName = QStringLiteral("TheftProt.exe");
// Shared by the edit's length limit and IsValidPIN.
constexpr int MaxPINLength = 16;
// Larger files are no PIN; nothing beyond this is read.
constexpr qint64 MaxKeyFileBytes = 64;
// Bounds the encrypted local copy; a larger file is not read at all.
constexpr qint64 MaxLocalCopyBytes = 4096;

void showMessage(QWidget* Owner, const char* Caption, const char* Text) {
    ShowMessageDialog(Owner, LanguageText(Caption), LanguageText(Text), {});
}

// Forces black text on white for the Active and Inactive colour groups; the Disabled group is left
// as the palette has it.
void blackOnWhite(QWidget* Widget) {
    QPalette palette = Widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
    }
    Widget->setPalette(palette);
}

// The root of the device's internal memory: where the catalogue placed it, else its drive's root.
QString flashRoot(const TDevice& Device) {
    const QString placed = Device.GetInternalFlashPath();
    return placed.isEmpty() ? Device.RemovableDrive().GetRoot() : placed;
}

} // namespace

// FConnected is read before the first layout choice, and the observer is attached only after the
// widgets hold their first state.
TFormTheftProtDlg::TFormTheftProtDlg(QWidget* Owner, IStateSubject& Subject) : TFormBaseDlg(Owner), FSubject(Subject) {
    setObjectName(QStringLiteral("FormTheftProtDlg"));
    PanelHeading->show();

    cxLabelText = CreatePlainLabel(PanelClient, "cxLabelText", true);
    cxLabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont body = font();
    body.setBold(false);
    cxLabelText->setFont(body);
    cxLabelPIN = CreatePlainLabel(PanelClient, "cxLabelPIN");
    cxTextEditPIN = new QLineEdit(PanelClient);
    cxTextEditPIN->setObjectName(QStringLiteral("cxTextEditPIN"));
    // QLineEdit truncates typed, pasted and programmatically set text to this length.
    cxTextEditPIN->setMaxLength(MaxPINLength);
    cxTextEditPIN->setFixedWidth(160);
    cxTextEditPIN->setEchoMode(QLineEdit::Password);
    cxButtonRevealPIN = new QToolButton(PanelClient);
    cxButtonRevealPIN->setObjectName(QStringLiteral("cxButtonRevealPIN"));
    cxButtonRevealPIN->setFocusPolicy(Qt::NoFocus);
    ImageLine = CreateImageLine(PanelClient);

    auto* pinRow = new QHBoxLayout;
    pinRow->setSpacing(8);
    pinRow->addWidget(cxLabelPIN);
    pinRow->addWidget(cxTextEditPIN);
    pinRow->addWidget(cxButtonRevealPIN);
    pinRow->addStretch(1);
    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(15, 6, 15, 4);
    client->setSpacing(10);
    client->addWidget(cxLabelText, 1);
    client->addLayout(pinRow);
    client->addStretch(1);
    client->addWidget(ImageLine);

    cxButtonTheftProtActivate = CreatePanelButton(PanelStatus, "cxButtonTheftProtActivate", 107);
    cxButtonTheftProtDeactivate = CreatePanelButton(PanelStatus, "cxButtonTheftProtDeactivate", 107);
    cxButtonCancel = CreatePanelButton(PanelStatus, "cxButtonCancel", 107);
    for (QWidget* w :
         {static_cast<QWidget*>(cxLabelText), static_cast<QWidget*>(cxLabelPIN), static_cast<QWidget*>(cxTextEditPIN),
          static_cast<QWidget*>(cxButtonRevealPIN), static_cast<QWidget*>(cxButtonTheftProtActivate),
          static_cast<QWidget*>(cxButtonTheftProtDeactivate), static_cast<QWidget*>(cxButtonCancel)})
        blackOnWhite(w);

    connect(cxButtonTheftProtActivate, &QPushButton::clicked, this, &TFormTheftProtDlg::Activate);
    connect(cxButtonTheftProtDeactivate, &QPushButton::clicked, this, &TFormTheftProtDlg::Deactivate);
    // Cancel ends the dialog with result 2.
    connect(cxButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(cxTextEditPIN, &QLineEdit::textChanged, this, &TFormTheftProtDlg::CheckPIN);
    // The PIN shows only while the reveal button is held, the stored one and a typed one alike.
    cxTextEditPIN->installEventFilter(this);
    // textEdited fires only on user edits and never on setText, so FTyped marks user input;
    // ShowPIN resets it.
    connect(cxTextEditPIN, &QLineEdit::textEdited, this, [this] { FTyped = true; });
    connect(cxButtonRevealPIN, &QToolButton::pressed, this, [this] { cxTextEditPIN->setEchoMode(QLineEdit::Normal); });
    connect(cxButtonRevealPIN, &QToolButton::released, this,
            [this] { cxTextEditPIN->setEchoMode(QLineEdit::Password); });

    FConnected = FSubject.HasApplicationState(asDeviceConnected);
    TranslateComponent(this);
    FormCreate();
    if (FConnected)
        ActivatePNDConnection();
    else
        ActivateNoPNDConnection();
    FSubject.AttachObserver(this);
    // Kept separately so that Detach knows whether it is still registered; RemoveSubject clears it
    // when the subject goes first.
    FMessageSubject = &FSubject;
    AlignPanelButtonsRight(PanelStatus);
}

TFormTheftProtDlg::~TFormTheftProtDlg() {
    Detach();
}

// Both the state flag and PNDConnected must hold; the answer is what the folder listing for
// ProgramFileName returns, and the found names are discarded.
bool TFormTheftProtDlg::SupportsTheftProt(IStateSubject& Subject) {
    if (!Subject.HasApplicationState(asDeviceConnected) || !Subject.PNDConnected())
        return false;
    const std::shared_ptr<TDevice> device = Subject.Device();
    QStringList found;
    return device && device->GetFileListFromFolder(flashRoot(*device), &found, ProgramFileName);
}

// Empty when the subject reports no local application data folder; the read and write of the copy
// then both fail.
QString TFormTheftProtDlg::LocalCopyPath(const IStateSubject& Subject) {
    const QString appData = Subject.LocalAppData();
    return appData.isEmpty() ? QString() : Paths::includeTrailingDelimiter(appData) + "Trekora/" + KeyFileName;
}

// For example, "0123" passes, while "12a", an empty text and seventeen digits fail; the range test
// on QChar rejects digits from other scripts.
bool TFormTheftProtDlg::IsValidPIN(const QString& Text) {
    if (Text.isEmpty() || Text.size() > MaxPINLength)
        return false;
    for (const QChar c : Text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Arrival counts only when PNDConnected confirms it, while removal always switches to the
// unconnected layout; other events and the drive letter are ignored.
void TFormTheftProtDlg::UpdateObserver() {
    QChar drive;
    switch (FSubject.GetLatestEvent(drive)) {
    case etMassStoragePNDArrived:
        if (FSubject.PNDConnected()) {
            FConnected = true;
            ActivatePNDConnection();
        }
        break;
    case etMassStoragePNDRemoved:
        FConnected = false;
        ActivateNoPNDConnection();
        break;
    default:
        break;
    }
}

void TFormTheftProtDlg::RemoveSubject(ISubject* Subject) {
    if (Subject == FMessageSubject)
        FMessageSubject = nullptr;
}

// Clearing the pointer afterwards makes a second call, from FormClose and then the destructor, do
// nothing.
void TFormTheftProtDlg::Detach() {
    if (FMessageSubject)
        FMessageSubject->DetachObserver(this); // calls RemoveSubject, which forgets it
    FMessageSubject = nullptr;
}

void TFormTheftProtDlg::FormClose() {
    Detach();
}

// Escape cancels; any other key passed here clicks the focused status-panel button, or Activate
// when no such button has focus, and the key always counts as handled.
bool TFormTheftProtDlg::KeyPreview(int Key) {
    if (Key == Qt::Key_Escape)
        cxButtonCancel->click();
    else if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->parent() == PanelStatus)
        button->click();
    else
        cxButtonTheftProtActivate->click(); // nothing happens while it is disabled
    return true;
}

// For example, with the stored 1234 masked, typing 5 clears the edit before the key is handled,
// leaving "5"; Backspace leaves it empty.
bool TFormTheftProtDlg::eventFilter(QObject* Watched, QEvent* Event) {
    // The first edit of a stored PIN starts a new one: the stored digits are never edited in place,
    // so no keystroke (Backspace included) tells anything about them.
    if (Watched == cxTextEditPIN && Event->type() == QEvent::KeyPress && !FTyped && cxTextEditPIN->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool edits = !key->text().isEmpty() && key->text().at(0).isPrint();
        if (edits || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
            key->matches(QKeySequence::Paste)) {
            FTyped = true;
            cxTextEditPIN->clear();
        }
    }
    return TFormBaseDlg::eventFilter(Watched, Event);
}

// The echo mode returns to masked even if the reveal button is still held, and setText runs
// CheckPIN through textChanged.
void TFormTheftProtDlg::ShowPIN(const QString& PIN) {
    FTyped = false;
    cxTextEditPIN->setEchoMode(QLineEdit::Password);
    // The check empties anything that is not a PIN.
    cxTextEditPIN->setText(PIN);
}

// Clearing first means that a failed read leaves the edit empty. When connected, the device file
// is the only source and any text read is shown, so CheckPIN can empty it; otherwise the local
// copy is read.
void TFormTheftProtDlg::ReadActualPIN() {
    ShowPIN(QString());
    if (FConnected) {
        const std::shared_ptr<TDevice> device = FSubject.Device();
        QByteArray bytes;
        if (device && ReadDevicePIN(*device, bytes)) {
            const QString pin = QString::fromLatin1(bytes);
            // Only a PIN is worth keeping; a damaged device file leaves the copy as it was.
            if (IsValidPIN(pin))
                WriteLocalCopy(pin);
            ShowPIN(pin);
        }
    } else {
        QString pin;
        if (ReadLocalCopy(pin))
            ShowPIN(pin);
    }
}

// Deactivate is enabled only when the edit holds a PIN after reading, and CheckPIN then sets
// Activate for the now enabled edit.
void TFormTheftProtDlg::ActivatePNDConnection() {
    ReadActualPIN();
    cxTextEditPIN->setEnabled(true);
    cxButtonTheftProtDeactivate->setEnabled(!cxTextEditPIN->text().isEmpty());
    CheckPIN();
}

// The buttons are disabled first; the local copy is shown in a disabled edit, and CheckPIN keeps
// Activate off because FConnected is false.
void TFormTheftProtDlg::ActivateNoPNDConnection() {
    cxButtonTheftProtActivate->setEnabled(false);
    cxButtonTheftProtDeactivate->setEnabled(false);
    cxTextEditPIN->setEnabled(false);
    ReadActualPIN();
}

// For example, "12a" is cleared, and the nested call for the empty text disables Activate.
void TFormTheftProtDlg::CheckPIN() {
    const QString pin = cxTextEditPIN->text();
    if (!pin.isEmpty() && !IsValidPIN(pin)) {
        cxTextEditPIN->clear(); // runs this check again for the empty text
        return;
    }
    cxButtonTheftProtActivate->setEnabled(FConnected && !pin.isEmpty());
}

// The write is tried twice, fetching the device anew each time. The local copy is written only
// after the device has returned the same bytes, and a failure disables Deactivate.
void TFormTheftProtDlg::Activate() {
    const QString pin = cxTextEditPIN->text();
    if (!IsValidPIN(pin))
        return;
    const QString copy = LocalCopyPath(FSubject);
    if (!copy.isEmpty())
        QDir().mkpath(Paths::folderOf(copy));
    const QByteArray bytes = pin.toLatin1(); // the digits as single bytes, no line end
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        const std::shared_ptr<TDevice> device = FSubject.Device();
        written = device && WriteDevicePIN(*device, bytes);
        if (!written)
            cxButtonTheftProtDeactivate->setEnabled(false);
    }
    if (!written) {
        showMessage(this, "String_TheftProt_Activation_Failed_Caption", "String_TheftProt_Activation_Failed_Text");
        return;
    }
    WriteLocalCopy(pin);
    cxButtonTheftProtDeactivate->setEnabled(true);
    showMessage(this, "String_TheftProt_Activate_Caption", "String_TheftProt_Activate_Text");
}

// Success is judged by the key file no longer existing as a file or folder, not by DeleteFile's
// result.
void TFormTheftProtDlg::Deactivate() {
    const std::shared_ptr<TDevice> device = FSubject.Device();
    bool removed = false;
    if (device) {
        const QString key = DeviceFile(*device, KeyFileName);
        (void)device->DeleteFile(key);
        removed = !device->FileExists(key) && !device->DirectoryExists(key);
    }
    if (!removed) {
        // The device would still ask for the PIN: the copy and the edit stay so it can be looked up.
        showMessage(this, "String_TheftProt_Deactivation_Failed_Caption", "String_TheftProt_Deactivation_Failed_Text");
        return;
    }
    if (const QString copy = LocalCopyPath(FSubject); !copy.isEmpty())
        (void)SafeFile::RemovePath(copy);
    ShowPIN(QString());
    (void)device->DeleteFile(DeviceFile(*device, InactiveFileName));
    showMessage(this, "String_TheftProt_Deactivate_Caption", "String_TheftProt_Deactivate_Text");
    cxButtonTheftProtDeactivate->setEnabled(false);
}

// An existing name in any letter case is returned as found; otherwise the result is the root plus
// Name as given.
QString TFormTheftProtDlg::DeviceFile(const TDevice& Device, const QString& Name) const {
    const QString root = Paths::includeTrailingDelimiter(flashRoot(Device));
    return Paths::resolveCaseInsensitive(root, Name).value_or(root + Name);
}

// A non-zero WriteFile result counts as failure; the inactive marker is removed only after a
// successful write.
bool TFormTheftProtDlg::WriteDevicePIN(TDevice& Device, const QByteArray& PIN) const {
    QByteArray bytes = PIN;
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    if (Device.WriteFile(DeviceFile(Device, KeyFileName), source, nullptr) != 0)
        return false;
    (void)Device.DeleteFile(DeviceFile(Device, InactiveFileName));
    QByteArray back;
    return ReadDevicePIN(Device, back) && back == PIN;
}

bool TFormTheftProtDlg::ReadDevicePIN(TDevice& Device, QByteArray& PIN) const {
    std::unique_ptr<QIODevice> stream;
    if (Device.ReadFile(DeviceFile(Device, KeyFileName), stream, nullptr) != 0 || !stream)
        return false;
    // At most 65 bytes are read, so a file longer than 64 bytes yields more than 16 characters and
    // fails IsValidPIN.
    PIN = stream->read(MaxKeyFileBytes + 1);
    return true;
}

// The file's UTF-8 text, trimmed, is decrypted; an empty path, an unopenable or oversized file, or
// a decryption exception gives false, as does a result that is not a PIN.
bool TFormTheftProtDlg::ReadLocalCopy(QString& PIN) const {
    QFile file(LocalCopyPath(FSubject));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > MaxLocalCopyBytes)
        return false;
    try {
        PIN = TCryptography::DecryptW(QString::fromUtf8(file.readAll()).trimmed());
    } catch (const std::exception&) {
        return false; // a copy that does not decrypt counts as none
    }
    return IsValidPIN(PIN);
}

// Creates the folder, opens it as a handle and replaces the file's contents relative to that
// handle; 0600 means read and write for the owner only under POSIX permissions.
bool TFormTheftProtDlg::WriteLocalCopy(const QString& PIN) const {
    const QString path = LocalCopyPath(FSubject);
    if (path.isEmpty() || !QDir().mkpath(Paths::folderOf(path)))
        return false;
    TFileHandle folder;
    if (!SafeFile::OpenPath(Paths::folderOf(path), SafeFile::TOpenKind::okFolder, folder).Ok())
        return false;
    SafeFile::TReplaceOptions options;
    options.KeepMode = false;
    options.NewFileMode = 0600;
    return SafeFile::ReplaceContents(folder, KeyFileName, TCryptography::EncryptW(PIN).toUtf8(), options).Ok();
}
