#pragma once
#include <QString>
#include <QStringList>

// Finds the pictures an HTML text shows.
class THTMLParser {
public:
    // Appends the src of every img element of Input, in document order. Tag and attribute names
    // match in any letter case; an img without src adds nothing.
    static void ParseImages(const QString& Input, QStringList& ImageList);
};
