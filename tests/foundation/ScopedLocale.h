#pragma once
#include <QLocale>

// Makes a locale the default (the "user's regional settings") for the lifetime of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& Locale) { QLocale::setDefault(Locale); }
    ~ScopedLocale() { QLocale::setDefault(FOld); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale FOld;
};
