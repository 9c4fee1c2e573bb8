#pragma once
#include <QString>
#include <QUrl>
#include <optional>

// Opening web addresses in the user's browser. Only http and https leave the program this way;
// an address written "www.…" is taken as http. Nothing is passed through a shell or command line.
namespace UrlOpener {
// The URL that would be opened, or nullopt for anything but a well-formed http/https address.
[[nodiscard]] std::optional<QUrl> webUrl(const QString& address);
// Hands the address to the desktop; false when it is refused or the desktop cannot open it.
bool openWebAddress(const QString& address);
// The desktop entry of the default handler of http addresses (XDG "mimeapps.list" defaults),
// or nullopt when none is set or its entry cannot be found.
[[nodiscard]] std::optional<QString> defaultBrowserEntry();
} // namespace UrlOpener
