#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A settings file in the old profile format: "[SECTION]" headers and "KEY=value"
// lines. Reading follows the rules the settings files were written for:
//  - a value comes back trimmed and cut to 99 characters (the 100-character
//    buffer every caller reads into), empty when the key is missing;
//  - section and key names compare without regard to case;
//  - a key counts as present only when its value is not empty (`has`).
// Writing changes only the line of that key (other keys, their order, comments
// and unknown sections stay), adding the section and the key when missing.
// `save` replaces the file atomically, so a crash or a full disk leaves either
// the old file or the new one, never half of one; it keeps the file's mode and
// owner and writes through a symbolic link to its target.
// Files are decoded line by line: a line that is valid UTF-8 is read as UTF-8,
// any other line as CP949 (older files are in the Korean code page). Files are
// always written as UTF-8. A file that existed but could not be read whole, or
// that holds a line in neither encoding, is never saved over: `save` refuses.
//
// Not thread-safe: one owner at a time. Code that changes a settings file
// should go through `updateIniFile` (IniUpdate.h), which reads the file at the
// moment of writing.
class IniFile {
 public:
  static constexpr int kBufferChars = 100;

  IniFile() = default;
  explicit IniFile(const QString& path) { load(path); }

  enum class ReadState {
    Missing,      // no file: an empty document that may be saved
    Read,         // read and decoded whole
    Unreadable,   // exists but could not be read: empty, never saved
    Undecodable,  // some line in neither encoding: readable at best, never saved
  };

  // Reads the file; a missing or unreadable file gives an empty document.
  // Returns false when the file exists but cannot be read or decoded whole.
  bool load(const QString& path);
  ReadState readState() const { return state_; }
  // Writes the document to its path; false (old file intact) on failure and
  // for a document whose file was unreadable or undecodable.
  bool save();

  const QString& path() const { return path_; }
  void setPath(const QString& path) { path_ = path; }

  QString value(QStringView section, QStringView key) const;
  bool has(QStringView section, QStringView key) const { return !value(section, key).isEmpty(); }
  int intValue(QStringView section, QStringView key, int fallback = 0) const;
  double doubleValue(QStringView section, QStringView key, double fallback = 0.0) const;

  void setValue(QStringView section, QStringView key, const QString& value);
  void removeKey(QStringView section, QStringView key);
  void removeSection(QStringView section);

  bool hasSection(QStringView section) const;
  QStringList sections() const;
  QString text() const;  // the whole document as it would be saved

 private:
  struct Section {
    int header = -1;  // line of "[name]"
    int lastKey = -1; // last key line, or the header when it has none
    QHash<QString, int> keys;  // lower-case key -> line
  };
  void reindex();
  const Section* find(QStringView section) const;
  int keyLine(QStringView section, QStringView key) const;

  QString path_;
  ReadState state_ = ReadState::Missing;
  QStringList lines_;
  QString eol_ = QStringLiteral("\n");
  QHash<QString, Section> index_;  // lower-case section name -> lines
  QStringList order_;              // section names as written, first occurrences
};

// One-shot helpers shaped like the profile calls: each reads the whole file;
// the write changes that one key through `updateIniFile` and returns whether
// it was saved.
QString profileString(const QString& path, QStringView section, QStringView key);
int profileInt(const QString& path, QStringView section, QStringView key, int fallback = 0);
bool writeProfileString(const QString& path, QStringView section, QStringView key,
                        const QString& value);
