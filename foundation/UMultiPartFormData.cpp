/*
 * Records text and file fields as parts in call order; text values are stored as UTF-8, and files
 * only by path.
 */
#include "foundation/UMultiPartFormData.h"

void TMultiPartFormData::AddFormField(const QString& FieldName, const QString& FieldValue, const QString& ContentType) {
    FParts.append({FieldName, FieldValue.toUtf8(), {}, ContentType, false});
}

void TMultiPartFormData::AddFile(const QString& FieldName, const QString& FileName, const QString& ContentType) {
    FParts.append({FieldName, {}, FileName, ContentType, true});
}
