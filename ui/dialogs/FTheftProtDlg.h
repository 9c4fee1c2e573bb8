#pragma once
#include "device/hardware/UEventTypes.h"
#include "foundation/widgets/FBaseDialog.h"

#include <QByteArray>
#include <memory>

class IStateSubject;
class QLineEdit;
class QToolButton;
class TDevice;
class TPictureBox;

// The dialog that sets, changes or removes the theft-protection PIN of a device. The device asks
// for the PIN at start when "TheftProt.key" (the digits, nothing else) lies in the root of its
// internal memory. A copy of the PIN is kept on the PC, encrypted, so that it can be looked up while
// no device is connected. The dialog follows device arrival and removal while it is open.
//
// The PIN is a secret: the edit masks it. Digits the user types show while typing; the stored PIN
// shows only while the user holds the reveal button. Nothing here writes a PIN to a log.
class TFormTheftProtDlg : public TFormBaseDlg, public IObserver {
    Q_OBJECT
public:
    TFormTheftProtDlg(QWidget* Owner, IStateSubject& Subject);
    ~TFormTheftProtDlg() override;

    // A connected device whose internal memory holds "TheftProt.exe" (any letter case).
    [[nodiscard]] static bool SupportsTheftProt(IStateSubject& Subject);
    // The PC's copy of the PIN: LocalAppData + "Trekora/TheftProt.key".
    [[nodiscard]] static QString LocalCopyPath(const IStateSubject& Subject);
    // A PIN as the device reads it: 1 to 16 digits 0-9.
    [[nodiscard]] static bool IsValidPIN(const QString& Text);

    void UpdateObserver() override;
    void RemoveSubject(ISubject* Subject) override;

    QPushButton* cxButtonTheftProtActivate = nullptr;
    QPushButton* cxButtonTheftProtDeactivate = nullptr;
    QPushButton* cxButtonCancel = nullptr;
    QLabel* cxLabelText = nullptr;
    QLabel* cxLabelPIN = nullptr;
    QLineEdit* cxTextEditPIN = nullptr;
    QToolButton* cxButtonRevealPIN = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    void FormClose() override;
    bool KeyPreview(int Key) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ReadActualPIN();
    void ActivatePNDConnection();
    void ActivateNoPNDConnection();
    void CheckPIN();
    void Activate();
    void Deactivate();
    void ShowPIN(const QString& PIN);
    void Detach();

    // The device's file of that name in the root of its internal memory (matched ignoring case).
    [[nodiscard]] QString DeviceFile(const TDevice& Device, const QString& Name) const;
    // Writes PIN to the device and reads it back; true when the bytes came back unchanged.
    [[nodiscard]] bool WriteDevicePIN(TDevice& Device, const QByteArray& PIN) const;
    [[nodiscard]] bool ReadDevicePIN(TDevice& Device, QByteArray& PIN) const;
    [[nodiscard]] bool ReadLocalCopy(QString& PIN) const;
    bool WriteLocalCopy(const QString& PIN) const;

    IStateSubject& FSubject;
    IStateSubject* FMessageSubject = nullptr;
    bool FConnected = false;
    // The edit shows what the user typed (visible) rather than the stored PIN (masked).
    // The edit holds what the user typed, not the stored PIN.
    bool FTyped = false;
};
