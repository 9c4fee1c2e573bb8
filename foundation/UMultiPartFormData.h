#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// The fields of a multipart form post, in the order they are sent. File contents are read when
// the post is sent, so the files must still exist then.
class TMultiPartFormData {
public:
    struct TPart {
        QString FieldName;
        QByteArray Value;    // text fields: UTF-8 value
        QString FileName;    // file fields: local path; the server sees only its last part
        QString ContentType; // empty: the default of the part's kind
        bool IsFile = false;
    };

    void AddFormField(const QString& FieldName, const QString& FieldValue, const QString& ContentType = {});
    void AddFile(const QString& FieldName, const QString& FileName, const QString& ContentType = {});
    [[nodiscard]] const QList<TPart>& Parts() const { return FParts; }

private:
    QList<TPart> FParts;
};
