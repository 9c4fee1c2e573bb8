#include "device/UGenericItemVersion.h"

TGenericItemVersion::TGenericItemVersion() : FUninstall(std::make_unique<TUninstall>()) {}

std::unique_ptr<TGenericItemVersion> TGenericItemVersion::Clone() const {
    auto copy = std::make_unique<TGenericItemVersion>();
    copy->FDisplayVersion = FDisplayVersion;
    copy->FTimeStamp = FTimeStamp;
    copy->FDownloadURL = FDownloadURL;
    copy->FSize = FSize;
    copy->FUninstall = FUninstall->Clone();
    copy->FName = FName;
    copy->FShopUrl = FShopUrl;
    return copy;
}

void TGenericItemVersion::SetUninstall(std::unique_ptr<TUninstall> Uninstall) {
    FUninstall = Uninstall ? std::move(Uninstall) : std::make_unique<TUninstall>();
}
