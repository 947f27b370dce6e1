/*
 * Reads a zip archive into a list of named byte blocks and writes such a list back as a new
 * archive, with libzip working on memory buffers. Loading fills a local list and moves it in after
 * the last entry has passed the checks, so a refused archive leaves the package empty instead of
 * half filled. Lookups, edits and the duplicate check ignore case alike, so two parts cannot
 * differ in case alone.
 */
#include "review/XlsxPackage.h"

#include <zip.h>

#include <QFile>
#include <memory>

namespace {

// Discards instead of closing, because loading has no changes to write back.
struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

struct SourceCloser {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using Source = std::unique_ptr<zip_source_t, SourceCloser>;

// A part name that stays inside the package when it is unpacked: relative,
// no empty, "." or ".." segment, no backslash or control character.
bool confinedName(const QString& name) {
  if (name.contains(u'\\')) return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  // A leading or doubled slash yields an empty segment, so "/xl/a.xml" and "xl//a.xml" are both
  // refused here.
  for (const QStringView segment : QStringView(name).split(u'/'))
    if (segment.isEmpty() || segment == u"." || segment == u"..") return false;
  return true;
}

}  // namespace

bool XlsxPackage::load(const QString& path) {
  parts_.clear();
  QFile f(path);
  // The size is tested before readAll, so an oversized file is not pulled into memory first.
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) return false;
  return loadBytes(f.readAll());
}

bool XlsxPackage::loadBytes(const QByteArray& zipBytes) {
  parts_.clear();
  if (zipBytes.isEmpty() || zipBytes.size() > kMaxFileBytes) return false;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 means that libzip borrows the bytes and does not free them, so zipBytes has to live as
  // long as the archive does.
  zip_source_t* src = zip_source_buffer_create(zipBytes.constData(), zipBytes.size(), 0, &error);
  if (!src) return false;
  // On success the archive owns src and frees it. On failure ownership stays here, hence the
  // explicit free below.
  Archive archive(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(src);
    return false;
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || count > kMaxParts) return false;
  qint64 total = 0;
  std::vector<std::pair<QString, QByteArray>> parts;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), i, 0, &st) != 0) return false;
    // Without these bits the name and size fields were not filled in.
    if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) return false;
    const QString name = QString::fromUtf8(st.name);
    if (name.isEmpty() || name.endsWith(u'/')) continue;  // folder entries carry nothing
    if (!confinedName(name)) return false;
    // Tested before the cast and the sum, so the size fits qint64 and total cannot overflow. Two
    // parts of 16 MB just reach the 32 MB total; one byte more is refused.
    if (st.size > static_cast<zip_uint64_t>(kMaxPartBytes)) return false;
    total += static_cast<qint64>(st.size);
    if (total > kMaxTotalBytes) return false;
    Entry entry(zip_fopen_index(archive.get(), i, 0));
    if (!entry) return false;
    // Left uninitialised because the loop below either fills every byte or fails the load.
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes.size()) {
      // A single read may deliver fewer bytes than asked for, so got moves on until the declared
      // size is reached.
      const zip_int64_t n = zip_fread(entry.get(), bytes.data() + got, bytes.size() - got);
      if (n <= 0) return false;
      got += n;
    }
    // Reading on to the end makes the library check the checksum; a part longer
    // than it declared ends up here too.
    char extra;
    if (zip_fread(entry.get(), &extra, 1) != 0) return false;
    for (const auto& p : parts)
      if (p.first.compare(name, Qt::CaseInsensitive) == 0) return false;
    parts.emplace_back(name, std::move(bytes));
  }
  parts_ = std::move(parts);
  return true;
}

QByteArray XlsxPackage::save() const {
  zip_error_t error;
  zip_error_init(&error);
  // This reference belongs to save() and is released when the function returns, after the finished
  // bytes have been read.
  Source src(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!src) return {};
  // The archive frees its source on close; the extra reference keeps the buffer
  // readable afterwards.
  zip_source_keep(src.get());
  zip_t* z = zip_open_from_source(src.get(), ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!z) {
    zip_source_free(src.get());  // the reference taken for the archive
    return {};
  }
  for (const auto& p : parts_) {
    // The bytes are borrowed until zip_close writes them, so parts_ must not change in between.
    zip_source_t* data = zip_source_buffer(z, p.second.constData(), p.second.size(), 0);
    if (!data) {
      zip_discard(z);
      return {};
    }
    const QByteArray name = p.first.toUtf8();
    // Success hands data over to the archive, so it is freed by hand on failure alone.
    if (zip_file_add(z, name.constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(data);
      zip_discard(z);
      return {};
    }
  }
  // The compressing and writing happen here. After a failure the archive is still open and has to
  // be discarded.
  if (zip_close(z) != 0) {
    zip_discard(z);
    return {};
  }
  if (zip_source_open(src.get()) != 0) return {};
  QByteArray out;
  if (zip_source_seek(src.get(), 0, SEEK_END) == 0) {
    const zip_int64_t size = zip_source_tell(src.get());
    if (size > 0 && zip_source_seek(src.get(), 0, SEEK_SET) == 0) {
      out.resize(static_cast<qsizetype>(size));
      // A short read gives an empty result, which callers take as failure, instead of a truncated
      // package.
      if (zip_source_read(src.get(), out.data(), size) != size) out.clear();
    }
  }
  zip_source_close(src.get());
  return out;
}

int XlsxPackage::find(const QString& part) const {
  // Part names compare without regard to case in the package format.
  for (size_t i = 0; i < parts_.size(); ++i)
    if (parts_[i].first.compare(part, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

QByteArray XlsxPackage::part(const QString& name) const {
  const int i = find(name);
  return i < 0 ? QByteArray() : parts_[i].second;
}

void XlsxPackage::setPart(const QString& name, const QByteArray& bytes) {
  const int i = find(name);
  // A new part goes to the end; a replaced one keeps its place and the spelling of its name.
  if (i < 0) {
    parts_.emplace_back(name, bytes);
  } else {
    parts_[i].second = bytes;
  }
}

void XlsxPackage::removePart(const QString& name) {
  const int i = find(name);
  if (i >= 0) parts_.erase(parts_.begin() + i);
}

QStringList XlsxPackage::partNames() const {
  QStringList out;
  for (const auto& p : parts_) out << p.first;
  return out;
}
