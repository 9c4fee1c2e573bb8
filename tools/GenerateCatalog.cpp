// trekora-gencatalog [--languages N] [--uninstall-everywhere] [--group-size N] [--templates N]
// [--devices-per-product N] [--compact] ITEMS OUTPUT: writes a synthetic catalogue of ITEMS items in the
// catalogue format; without options, the usual shape.
#include "tools/catalog/UCatalogGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <limits>

namespace {
// A whole number from Low to High; false for anything else.
bool readNumber(const QString& Text, int Low, int High, int& Value) {
    // toInt clears ok for text that is not a whole number or does not fit an int. Value is written
    // even when false is returned, but the program then stops anyway.
    bool ok = false;
    Value = Text.toInt(&ok);
    return ok && Value >= Low && Value <= High;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    // Options built with a value name such as "N" take a value; the others are plain switches.
    const QCommandLineOption languages(QStringLiteral("languages"),
                                       QStringLiteral("Every name, description, coverage and region in N languages "
                                                      "(1 to 4: en, de, fr, nl)."),
                                       QStringLiteral("N"));
    const QCommandLineOption uninstall(QStringLiteral("uninstall-everywhere"),
                                       QStringLiteral("Uninstall rules on every item."));
    const QCommandLineOption groupSize(QStringLiteral("group-size"),
                                       QStringLiteral("N items per group of maps, POIs, tours, components and each "
                                                      "language's announcers."),
                                       QStringLiteral("N"));
    const QCommandLineOption templates(QStringLiteral("templates"),
                                       QStringLiteral("N template entries of each kind (at least 3); as many as "
                                                      "items gives most items templates of their own."),
                                       QStringLiteral("N"));
    const QCommandLineOption devices(QStringLiteral("devices-per-product"),
                                     QStringLiteral("N devices listed by every product, each with its own device "
                                                    "model (1 to 16)."),
                                     QStringLiteral("N"));
    const QCommandLineOption compact(QStringLiteral("compact"),
                                     QStringLiteral("The whole catalogue on one line without white space."));
    parser.addOptions({languages, uninstall, groupSize, templates, devices, compact});
    parser.addPositionalArgument(QStringLiteral("ITEMS"), QStringLiteral("Number of items."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("Catalogue file to write."));
    const char* const usage = "usage: trekora-gencatalog [--languages N] [--uninstall-everywhere] [--group-size N] "
                              "[--templates N] [--devices-per-product N] [--compact] ITEMS OUTPUT\n";
    // Parsing fails on an unknown option or a missing value, and prints the parser's message and
    // the usage with exit code 2.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n%s", qPrintable(parser.errorText()), usage);
        return 2;
    }
    const QStringList args = parser.positionalArguments();
    // Options not given keep the defaults of TOptions; only the switches are always assigned.
    CatalogGenerator::TOptions options;
    options.UninstallEverywhere = parser.isSet(uninstall);
    options.Compact = parser.isSet(compact);
    int items = 0;
    // The chain stops at the first bad value, and each option is checked only if it was given.
    // ITEMS must be 0 or more, languages 1 to 4, group size and templates 1 or more, and devices 1
    // to 16, so "--languages 5" fails.
    const bool valid = args.size() == 2 && readNumber(args[0], 0, std::numeric_limits<int>::max(), items) &&
                       (!parser.isSet(languages) || readNumber(parser.value(languages), 1, 4, options.Languages)) &&
                       (!parser.isSet(groupSize) ||
                        readNumber(parser.value(groupSize), 1, std::numeric_limits<int>::max(), options.GroupSize)) &&
                       (!parser.isSet(templates) ||
                        readNumber(parser.value(templates), 1, std::numeric_limits<int>::max(), options.Templates)) &&
                       (!parser.isSet(devices) || readNumber(parser.value(devices), 1, 16, options.DevicesPerProduct));
    // Exit code 2 means bad arguments, 1 means the file could not be written, and 0 means success.
    if (!valid) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    if (!CatalogGenerator::WriteFile(args[1], items, options)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
