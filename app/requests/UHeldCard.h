#pragma once
#include <QChar>
#include <QString>
#include <memory>

class TRemovableDrive;
class TRemovableDrives;
struct TMainPresenterContext;

// What identifies a card, so that it is found again in the drive list after a modal step.
struct TCardIdentity {
    QChar Letter;
    QString Root;
    QString Serial;
    [[nodiscard]] static TCardIdentity Of(const TRemovableDrive& Drive);
    bool operator==(const TCardIdentity&) const = default;
};

// The drive list's object of that card now; nullptr when it is not there.
[[nodiscard]] TRemovableDrive* FindCard(const TRemovableDrives& Drives, const TCardIdentity& Card);

// The card a request chose or showed the user, from that moment to the request's end: a copy of the
// drive (a refresh of the drive list frees the list's objects) and its identity. The request writes
// to this card whatever an arrival makes current meanwhile; when the card went, it writes nowhere.
class THeldCard {
public:
    THeldCard() = default;
    // Holds a copy of Drive; nullptr holds none.
    explicit THeldCard(const TRemovableDrive* Drive);
    ~THeldCard();
    THeldCard(THeldCard&&) noexcept;
    THeldCard& operator=(THeldCard&&) noexcept;

    [[nodiscard]] bool Held() const { return FCopy != nullptr; }
    // The copy taken when the card was held; nullptr when none is.
    [[nodiscard]] const TRemovableDrive* Copy() const { return FCopy.get(); }
    [[nodiscard]] const TCardIdentity& Identity() const { return FIdentity; }
    // The drive list's object of this card now; nullptr when it went or none is held.
    [[nodiscard]] TRemovableDrive* Find(const TRemovableDrives& Drives) const;
    // The card is the list's current drive.
    [[nodiscard]] bool IsCurrent(const TRemovableDrives& Drives) const;

private:
    std::unique_ptr<TRemovableDrive> FCopy;
    TCardIdentity FIdentity;
};

// Tells the user why a request they asked for or confirmed was not carried out: the card it was for
// (its letter) has gone, or the device is no longer connected.
void TellCardGone(const TMainPresenterContext& Context, QChar Letter);
void TellDeviceGone(const TMainPresenterContext& Context);
