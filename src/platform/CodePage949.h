#pragma once

#include <QByteArray>
#include <QString>

// The Korean Windows code page (CP949, a superset of EUC-KR): what older
// settings files were written in and what the plant's SMS gateway reads.
namespace cp949 {

// Bytes that do not decode become U+FFFD and decoding goes on. `exact`, when
// given, tells whether every byte decoded (none was replaced).
QString decode(const QByteArray& bytes, bool* exact = nullptr);
// Characters the code page lacks become '?' and encoding goes on.
QByteArray encode(const QString& text);

}  // namespace cp949
