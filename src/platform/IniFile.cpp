#include "platform/IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/CodePage949.h"
#include "platform/IniUpdate.h"
#include "platform/TextNumber.h"

namespace {

// Whether a line of a file that is not UTF-8 throughout, which decodes as
// UTF-8, was written so. Some Hangul syllables in CP949 are also valid two-byte
// UTF-8 ("창" = C3 A2 reads as "â"), while Hangul in UTF-8 takes three bytes: a
// line with no character from U+0800 up is only UTF-8 when it is not CP949.
bool readAsUtf8(const QString& line) {
  return std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() >= 0x800; });
}

// Decodes a whole file; false when some line is in no encoding we know (its
// text is then only a best guess and must never be written back).
// Files are decoded line by line: a UTF-8 file that got one line from an older
// installation keeps its UTF-8 lines, and only that line is read as CP949.
// A line break byte is never part of a character in either encoding.
bool decode(const QByteArray& bytes, QString* text) {
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    *text = utf16(bytes.mid(2));
    return !utf16.hasError();
  }
  const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  QStringDecoder whole(QStringDecoder::Utf8);
  *text = whole(body);
  if (!whole.hasError()) return true;
  text->clear();
  bool exact = true;
  const QList<QByteArray> lines = body.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) *text += u'\n';
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8(lines[i]);
    if (!utf8.hasError() && readAsUtf8(asUtf8)) {
      *text += asUtf8;
      continue;
    }
    bool lineExact = false;
    const QString asCp949 = cp949::decode(lines[i], &lineExact);
    if (!utf8.hasError() && !lineExact) {
      *text += asUtf8;
      continue;
    }
    exact = exact && lineExact;
    *text += asCp949;
  }
  return exact;
}

QString sectionName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(u'[')) return {};
  const qsizetype close = t.indexOf(u']');
  if (close < 0) return {};
  return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& trimmed) { return trimmed.startsWith(u';'); }

// Splits "key=value"; false for lines that are not key lines.
bool splitKey(const QString& line, QString* key, QString* value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || isComment(t) || t.startsWith(u'[')) return false;
  const qsizetype eq = t.indexOf(u'=');
  if (eq <= 0) return false;
  *key = t.left(eq).trimmed();
  if (value) *value = t.mid(eq + 1).trimmed();
  return !key->isEmpty();
}

QString unquote(const QString& v) {
  if (v.size() >= 2 && ((v.front() == u'"' && v.back() == u'"') ||
                        (v.front() == u'\'' && v.back() == u'\'')))
    return v.mid(1, v.size() - 2);
  return v;
}

}  // namespace

bool IniFile::load(const QString& path) {
  path_ = path;
  lines_.clear();
  eol_ = QStringLiteral("\n");
  state_ = ReadState::Missing;
  QFile f(path);
  if (f.exists()) {
    state_ = ReadState::Unreadable;
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = f.readAll();
      QString text;
      const bool exact = decode(bytes, &text);
      // A read that stopped early would look like a shorter file: taken as unreadable.
      if (f.error() == QFileDevice::NoError) {
        state_ = exact ? ReadState::Read : ReadState::Undecodable;
        if (text.contains(QStringLiteral("\r\n"))) eol_ = QStringLiteral("\r\n");
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines_ = text.split(u'\n');
        if (!lines_.isEmpty() && lines_.back().isEmpty()) lines_.removeLast();
      }
    }
  }
  reindex();
  return state_ == ReadState::Missing || state_ == ReadState::Read;
}

bool IniFile::save() {
  // Writing back a file that was not read whole would replace every value
  // that was not understood.
  if (state_ == ReadState::Unreadable || state_ == ReadState::Undecodable) return false;
  return writeFileAtomically(path_, text().toUtf8());
}

QString IniFile::text() const {
  QString out;
  for (const QString& l : lines_) {
    out += l;
    out += eol_;
  }
  return out;
}

void IniFile::reindex() {
  index_.clear();
  order_.clear();
  Section* current = nullptr;
  for (int i = 0; i < lines_.size(); ++i) {
    const QString& line = lines_[i];
    const QString name = sectionName(line);
    if (!name.isNull() && line.trimmed().startsWith(u'[')) {
      const QString lower = name.toLower();
      if (index_.contains(lower)) {
        // A repeated section: reads see the first one only, as before.
        current = nullptr;
        continue;
      }
      Section s;
      s.header = i;
      s.lastKey = i;
      current = &index_.insert(lower, s).value();
      order_ << name;
      continue;
    }
    QString key;
    if (current && splitKey(line, &key, nullptr)) {
      const QString lower = key.toLower();
      if (!current->keys.contains(lower)) current->keys.insert(lower, i);
      current->lastKey = i;
    }
  }
}

const IniFile::Section* IniFile::find(QStringView section) const {
  auto it = index_.constFind(section.toString().trimmed().toLower());
  return it == index_.cend() ? nullptr : &it.value();
}

int IniFile::keyLine(QStringView section, QStringView key) const {
  const Section* s = find(section);
  if (!s) return -1;
  return s->keys.value(key.toString().trimmed().toLower(), -1);
}

QString IniFile::value(QStringView section, QStringView key) const {
  const int line = keyLine(section, key);
  if (line < 0) return QString();
  QString k, v;
  splitKey(lines_[line], &k, &v);
  return unquote(v).left(kBufferChars - 1);
}

int IniFile::intValue(QStringView section, QStringView key, int fallback) const {
  const QString v = value(section, key);
  return v.isEmpty() ? fallback : textnum::toInt(v);
}

double IniFile::doubleValue(QStringView section, QStringView key, double fallback) const {
  const QString v = value(section, key);
  return v.isEmpty() ? fallback : textnum::toDouble(v);
}

void IniFile::setValue(QStringView section, QStringView key, const QString& value) {
  const QString k = key.toString().trimmed();
  const QString line = k + u'=' + value;
  const int existing = keyLine(section, key);
  if (existing >= 0) {
    lines_[existing] = line;
    return;  // no line moved: the index stays valid
  }
  if (const Section* s = find(section)) {
    lines_.insert(s->lastKey + 1, line);
  } else {
    lines_ << (u'[' + section.toString().trimmed() + u']') << line;
  }
  reindex();
}

void IniFile::removeKey(QStringView section, QStringView key) {
  const int line = keyLine(section, key);
  if (line < 0) return;
  lines_.removeAt(line);
  reindex();
}

void IniFile::removeSection(QStringView section) {
  const Section* s = find(section);
  if (!s) return;
  int end = s->header + 1;
  while (end < lines_.size() && !lines_[end].trimmed().startsWith(u'[')) ++end;
  lines_.erase(lines_.begin() + s->header, lines_.begin() + end);
  reindex();
}

bool IniFile::hasSection(QStringView section) const { return find(section) != nullptr; }

QStringList IniFile::sections() const { return order_; }

QString profileString(const QString& path, QStringView section, QStringView key) {
  return IniFile(path).value(section, key);
}

int profileInt(const QString& path, QStringView section, QStringView key, int fallback) {
  return IniFile(path).intValue(section, key, fallback);
}

bool writeProfileString(const QString& path, QStringView section, QStringView key,
                        const QString& value) {
  return updateIniFile(path, [&](IniFile& ini) { ini.setValue(section, key, value); });
}
