/*
 * Helps a request keep track of the SD card it chose while modal steps run. TCardIdentity ties a
 * drive to its letter, root and serial. THeldCard clones the drive and records the clone's
 * identity. FindCard and THeldCard::Find look up the list's object that has that identity now. The
 * two Tell functions show the message that a request was not carried out.
 */
#include "app/requests/UHeldCard.h"

#include "app/core/UMainPresenterContext.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"

TCardIdentity TCardIdentity::Of(const TRemovableDrive& Drive) {
    return {Drive.GetDriveLetter(), Drive.GetRoot(), Drive.GetDriveSerialID()};
}

THeldCard::THeldCard(const TRemovableDrive* Drive) {
    if (!Drive)
        return;
    FCopy = Drive->Clone();
    // The identity is read from the clone, so it always matches what Copy() returns.
    FIdentity = TCardIdentity::Of(*FCopy);
}

THeldCard::~THeldCard() = default;
THeldCard::THeldCard(THeldCard&&) noexcept = default;
THeldCard& THeldCard::operator=(THeldCard&&) noexcept = default;

TRemovableDrive* FindCard(const TRemovableDrives& Drives, const TCardIdentity& Card) {
    TRemovableDrive* found = nullptr;
    // The lookup goes by letter only. The full comparison below then rejects a different card that
    // took the same letter, for example E: now holding another serial, which yields nullptr.
    if (!Drives.GetDriveByLetter(Card.Letter, found) || !found)
        return nullptr;
    return TCardIdentity::Of(*found) == Card ? found : nullptr;
}

TRemovableDrive* THeldCard::Find(const TRemovableDrives& Drives) const {
    // With no copy held, FIdentity is default-constructed, so the result is nullptr without a
    // lookup.
    return FCopy ? FindCard(Drives, FIdentity) : nullptr;
}

bool THeldCard::IsCurrent(const TRemovableDrives& Drives) const {
    const TRemovableDrive* current = Drives.GetCurrentDrive();
    // The current drive must match all three fields, not just the letter.
    return FCopy && current && TCardIdentity::Of(*current) == FIdentity;
}

void TellCardGone(const TMainPresenterContext& Context, QChar Letter) {
    Context.Seams().Dialogs->ShowMessage(
        Context.Window(), LanguageText("String_Request_Not_Carried_Out_Caption"),
        FormatText(LanguageText("String_Request_SDCard_Gone_Text"), {QString(Letter) + u':'}));
}

void TellDeviceGone(const TMainPresenterContext& Context) {
    Context.Seams().Dialogs->ShowMessage(Context.Window(), LanguageText("String_Request_Not_Carried_Out_Caption"),
                                         LanguageText("String_Request_Device_Gone_Text"));
}
