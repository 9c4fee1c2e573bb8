#pragma once
#include "foundation/UMultiPartFormData.h"

#include <QString>

// Addresses of the maker's web services and the requests the program sends them, in one place.
// Every service lies under one base address that tests and the demo replace with a loopback
// server: SetBaseAddress, else the environment variable TREKORA_WEB_SERVICES. The base then
// supplies scheme, host and port of every service; the paths stay as they are.
namespace WebServices {

// Fixed paths the services are known by.
inline constexpr char UpdateInformationPath[] = "/wayhub/update/wayhub_update.xml";
inline constexpr char DevicePicturePath[] = "/wayhub/device/";
inline constexpr char NoDevicePictureName[] = "nodevice";
inline constexpr char MapReportPath[] = "/csv_upload.php";

// The real hosts, used while no base address is set.
inline constexpr char HomePageHost[] = "http://www.trekora.invalid";
inline constexpr char UpdateHost[] = "http://update.trekora.invalid";
inline constexpr char MapReportHost[] = "https://reports.trekora.invalid";
inline constexpr char ShopHost[] = "https://shop.trekora.invalid";

// Pages only opened in the browser; the base address does not move them.
inline constexpr char ManualHost[] = "https://manuals.trekora-partner.invalid";
// The support service, in the "www." form without scheme.
inline constexpr char SupportAddress[] = "www.support.trekora.invalid";
// The maker's web domain, as the shop's "campaign" value names it.
inline constexpr char WebDomain[] = "trekora.invalid";

// A base is "http[s]://host[:port]"; anything after it is ignored, and an empty or unusable one
// falls back to the environment's, else to the real hosts.
void SetBaseAddress(const QString& base);
[[nodiscard]] QString BaseAddress();

// The maker's home page, asked by the connectivity test (HEAD; counts as the existence check does).
[[nodiscard]] QString HomePageURL();
// Default of the settings' update address; answered by an XML document with the root "software-update".
[[nodiscard]] QString UpdateInformationURL();
// The PNG picture of a product ("/wayhub/device/" + identifier + ".png"); the identifier is
// percent-encoded, so it can never leave the pictures folder.
[[nodiscard]] QString DevicePictureURL(const QString& ProductID);
[[nodiscard]] QString NoDevicePictureURL();
// Map reports are posted over TLS; status 200 means the report was accepted.
[[nodiscard]] QString MapReportURL();
// Default of the settings' shop address (pages only opened in the browser).
[[nodiscard]] QString ShopBaseURL();

// The map-report form: field "report" = "upload" and the file under the field "report" with the
// content type "multipart/form-data".
[[nodiscard]] TMultiPartFormData MapReportForm(const QString& LocalFileName);

} // namespace WebServices
