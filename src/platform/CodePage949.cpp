/*
 * Converts between CP949 bytes and QString through iconv. Both directions run the same kind of
 * loop: iconv consumes what it can, and when it stops at bad input the loop writes a substitute,
 * steps past that input and calls iconv again with the advanced pointers and remaining counts.
 * When no converter can be opened, both fall back to Latin-1.
 */
#include "platform/CodePage949.h"

#include <iconv.h>
#include <QList>

#include <cerrno>

namespace cp949 {
namespace {

// One conversion descriptor for the length of a call.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure as -1 cast to iconv_t, not as null; the destructor must not close
  // that value.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

QString decode(const QByteArray& bytes, bool* exact) {
  if (exact) *exact = false;
  Converter cv("UTF-16LE", "CP949");
  if (!cv.ok()) return QString::fromLatin1(bytes);
  bool replaced = false;
  // One input byte yields at most one UTF-16 unit, so 3 bytes in reserve 8 bytes out.
  QByteArray out(bytes.size() * 2 + 2, '\0');
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = static_cast<size_t>(bytes.size());
  char* o = out.data();
  size_t outLeft = static_cast<size_t>(out.size());
  while (inLeft > 0) {
    if (iconv(cv.get(), &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1)) break;
    replaced = true;
    if (errno != EILSEQ && errno != EINVAL) break;
    if (outLeft < 2) break;
    *o++ = char(0xFD);
    *o++ = char(0xFF);
    outLeft -= 2;
    // Skipping a single byte lets a valid character right after a bad lead byte still decode.
    ++in;
    --inLeft;
  }
  if (exact) *exact = !replaced && inLeft == 0;
  const qsizetype units = (out.size() - qsizetype(outLeft)) / 2;
  return QString(reinterpret_cast<const QChar*>(out.constData()), units);
}

QByteArray encode(const QString& text) {
  Converter cv("CP949", "UTF-32LE");
  if (!cv.ok()) return text.toLatin1();
  // Whole code points in, so that a character the code page lacks is skipped
  // as one unit of four bytes.
  QByteArray points;
  for (const uint c : text.toUcs4()) {
    const quint32 v = c;
    const char le[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                        char((v >> 24) & 0xFF)};
    points.append(le, 4);
  }
  // At most two bytes per code point.
  QByteArray out(points.size() / 2 + 2, '\0');
  char* in = points.data();
  size_t inLeft = static_cast<size_t>(points.size());
  char* o = out.data();
  size_t outLeft = static_cast<size_t>(out.size());
  while (inLeft > 0) {
    if (iconv(cv.get(), &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ || inLeft < 4 || outLeft < 1) break;
    *o++ = '?';
    --outLeft;
    in += 4;
    inLeft -= 4;
  }
  // What outLeft still counts is unused zero padding, which must not end up in the result.
  out.truncate(out.size() - qsizetype(outLeft));
  return out;
}

}  // namespace cp949
