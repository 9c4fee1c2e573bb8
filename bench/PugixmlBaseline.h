#pragma once
// The baseline the XML benchmarks compare against: a plain pugixml parse of the file with the parse
// options of the program's XML helper.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <pugixml.hpp>

namespace PugixmlBaseline {
constexpr unsigned ParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;

// Milliseconds to parse the file into a document; -1 when it does not parse.
inline double parseMs(const QString& File) {
    QElapsedTimer timer;
    timer.start();
    pugi::xml_document document;
    if (!document.load_file(QFile::encodeName(File).constData(), ParseOptions))
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}
} // namespace PugixmlBaseline
