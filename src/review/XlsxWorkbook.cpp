/*
 * Edits a spreadsheet package in place, so that parts it does not touch keep their bytes. Loading
 * follows the relationships from the package root to the workbook and on to its worksheets. XML
 * parts are parsed on first use into a cache of trees; the editing methods change those trees and
 * mark the part as edited, and toBytes writes the marked trees back before zipping. A change to a
 * tree whose part is not marked is therefore missing from the saved file. Node pointers are
 * borrowed from the cache and end with their entry.
 */
#include "review/XlsxWorkbook.h"

#include "review/XlsxText.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace {

const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// The prefix bound to this namespace is looked up in each part instead of assuming "r", as a file
// may bind another one.
const QString kRelNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelNs =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kContentTypesNs =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kDrawingNs =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
const QString kDrawingMainNs =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// The brackets belong to the name. This part states the content types of the others, and a package
// where it cannot be parsed is not loaded.
const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");

// Relationship types end the same way in the transitional and the strict
// flavour of the format; the ending is what is compared.
const QString kTypeOfficeDocument = QStringLiteral("/officeDocument");
const QString kTypeWorksheet = QStringLiteral("/worksheet");
const QString kTypeSharedStrings = QStringLiteral("/sharedStrings");
const QString kTypeCalcChain = QStringLiteral("/calcChain");
const QString kTypeDrawing = QStringLiteral("/drawing");
const QString kTypeImage = QStringLiteral("/image");

const QString kDrawingContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml");

// Pixels at 96 per inch in the drawing's English Metric Units.
constexpr qint64 kEmuPerPixel = 9525;

// Keeps the trailing slash, so a name can be appended directly: "xl/workbook.xml" gives "xl/". A
// part at the package root gives an empty text, which appends just as well.
QString folderOf(const QString& part) {
  const int slash = part.lastIndexOf(u'/');
  return slash < 0 ? QString() : part.left(slash + 1);
}

// "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels".
QString relsPartFor(const QString& part) {
  const int slash = part.lastIndexOf(u'/');
  return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Target of a relationship as a part name; empty when it leaves the package.
QString resolveTarget(const QString& sourcePart, const QString& target) {
  // A leading slash counts from the package root, anything else from the source part's folder.
  // From "xl/drawings/drawing1.xml", the target "../media/image1.png" becomes
  // "xl/media/image1.png".
  QString joined = target.startsWith(u'/') ? target.mid(1) : folderOf(sourcePart) + target;
  QStringList out;
  for (const QString& seg : joined.split(u'/')) {
    if (seg.isEmpty() || seg == u'.') continue;
    if (seg == QStringLiteral("..")) {
      // There is no folder left to go up to. From "xl/drawings/", a third ".." ends here, and
      // callers pass over the empty target.
      if (out.isEmpty()) return QString();
      out.removeLast();
    } else {
      out << seg;
    }
  }
  return out.join(u'/');
}

// The reverse of resolveTarget: shared leading folders are dropped and each folder left in the
// source becomes "../". From "xl/drawings/drawing1.xml" to "xl/media/image1.png", "xl" falls away
// and "../media/image1.png" is left.
QString relativeTarget(const QString& sourcePart, const QString& targetPart) {
  QStringList from = folderOf(sourcePart).split(u'/', Qt::SkipEmptyParts);
  QStringList to = targetPart.split(u'/', Qt::SkipEmptyParts);
  // The target keeps at least one segment, so its file name survives even where a folder has the
  // same name.
  while (!from.isEmpty() && to.size() > 1 && from.first() == to.first()) {
    from.removeFirst();
    to.removeFirst();
  }
  QString out;
  for (int i = 0; i < from.size(); ++i) out += QStringLiteral("../");
  return out + to.join(u'/');
}

// The prefix a root element binds to a namespace ("" for the default one);
// null when it binds none.
QString prefixFor(const XmlNode* root, const QString& ns) {
  for (const auto& a : root->attributes) {
    if (a.second != ns) continue;
    // This text is empty but not null, unlike QString() at the end. Callers test isNull(), so
    // returning QString() here would make a default binding look like a missing one.
    if (a.first == QStringLiteral("xmlns")) return QStringLiteral("");
    if (a.first.startsWith(QStringLiteral("xmlns:"))) return a.first.mid(6);
  }
  return QString();
}

// The prefix bound to a namespace where an element sits: on the element itself
// or on the part's root, which is where the package writers put it.
QString prefixAt(const XmlNode* element, const XmlNode* root, const QString& ns) {
  const QString own = prefixFor(element, ns);
  return own.isNull() ? prefixFor(root, ns) : own;
}

QString qualify(const QString& prefix, const QString& local) {
  return prefix.isEmpty() ? local : prefix + u':' + local;
}

// Inserts a child element where the schema's order wants it: before the first
// child that must come after it.
XmlNode* ensureChild(XmlNode* parent, const QString& local, const QStringList& after) {
  // An existing child is returned where it stands, so a repeated call adds nothing. A new one
  // takes the parent's prefix and with it the parent's namespace.
  if (XmlNode* existing = parent->child(local)) return existing;
  return parent->insertElement(parent->indexOfFirst(after), qualify(parent->prefix(), local));
}

// The order the format wants the children of a worksheet in.
const QStringList kWorksheetChildren{QStringLiteral("sheetPr"),
                                     QStringLiteral("dimension"),
                                     QStringLiteral("sheetViews"),
                                     QStringLiteral("sheetFormatPr"),
                                     QStringLiteral("cols"),
                                     QStringLiteral("sheetData"),
                                     QStringLiteral("sheetCalcPr"),
                                     QStringLiteral("sheetProtection"),
                                     QStringLiteral("protectedRanges"),
                                     QStringLiteral("scenarios"),
                                     QStringLiteral("autoFilter"),
                                     QStringLiteral("sortState"),
                                     QStringLiteral("dataConsolidate"),
                                     QStringLiteral("customSheetViews"),
                                     QStringLiteral("mergeCells"),
                                     QStringLiteral("phoneticPr"),
                                     QStringLiteral("conditionalFormatting"),
                                     QStringLiteral("dataValidations"),
                                     QStringLiteral("hyperlinks"),
                                     QStringLiteral("printOptions"),
                                     QStringLiteral("pageMargins"),
                                     QStringLiteral("pageSetup"),
                                     QStringLiteral("headerFooter"),
                                     QStringLiteral("rowBreaks"),
                                     QStringLiteral("colBreaks"),
                                     QStringLiteral("customProperties"),
                                     QStringLiteral("cellWatches"),
                                     QStringLiteral("ignoredErrors"),
                                     QStringLiteral("smartTags"),
                                     QStringLiteral("drawing"),
                                     QStringLiteral("legacyDrawing"),
                                     QStringLiteral("legacyDrawingHF"),
                                     QStringLiteral("drawingHF"),
                                     QStringLiteral("picture"),
                                     QStringLiteral("oleObjects"),
                                     QStringLiteral("controls"),
                                     QStringLiteral("webPublishItems"),
                                     QStringLiteral("tableParts"),
                                     QStringLiteral("extLst")};

// The names behind local in the list are the ones a new child has to precede: for "cols",
// everything from "sheetData" on. The name has to be in the list, because indexOf would otherwise
// give -1 and the child would go ahead of all the known ones.
XmlNode* ensureWorksheetChild(XmlNode* worksheet, const QString& local) {
  return ensureChild(worksheet, local,
                     kWorksheetChildren.mid(kWorksheetChildren.indexOf(local) + 1));
}

// Text that is not an integer gives nothing instead of 0, so the caller picks the fallback: the
// next row number, a shape id of 0, or a refusal.
std::optional<int> intAttribute(const XmlNode* n, const QString& name) {
  bool ok = false;
  const int v = n->attribute(name).toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

// Plain text sits in a "t" child, formatted text in runs "r" with a "t" each. They are joined in
// order, so the runs "Re" and "port" give "Report".
QString stringItemText(const XmlNode* item) {
  // Phonetic runs are reading aids, not part of the text.
  QString out;
  for (const auto& c : item->children) {
    if (!c->isElement()) continue;
    if (c->localName() == QStringLiteral("t")) out += c->textContent();
    if (c->localName() == QStringLiteral("r"))
      if (const XmlNode* t = c->child(QStringLiteral("t"))) out += t->textContent();
  }
  return xlsxtext::unescape(out);
}

}  // namespace

// The flag has to fall together with the list; if it stayed true, the next workbook would be
// answered from an empty string table.
void XlsxWorkbook::clear() {
  package_ = XlsxPackage();
  workbookPart_.clear();
  sheets_.clear();
  documents_.clear();
  edited_.clear();
  sharedStrings_.clear();
  sharedStringsRead_ = false;
}

// A failed read drops the earlier workbook as well, so after false there are no sheets left to
// edit by mistake.
bool XlsxWorkbook::load(const QString& path) {
  XlsxPackage package;
  if (!package.load(path)) {
    clear();
    return false;
  }
  return adopt(std::move(package));
}

bool XlsxWorkbook::loadBytes(const QByteArray& zipBytes) {
  XlsxPackage package;
  if (!package.loadBytes(zipBytes)) {
    clear();
    return false;
  }
  return adopt(std::move(package));
}

// Takes over a package that has been read and builds the sheet list from it. Clearing comes first
// because document() would otherwise answer from the previous workbook's trees. Each failure
// clears again, so no half-built state remains.
bool XlsxWorkbook::adopt(XlsxPackage package) {
  clear();
  package_ = std::move(package);
  // The content types have to be readable from the start, since new drawings and picture formats
  // are registered there.
  if (!document(kContentTypesPart)) {
    clear();
    return false;
  }
  // External links arrive with an empty target and are passed over. If several links qualify, the
  // last one counts.
  for (const Relationship& r : relationships(QString()))
    if (r.type.endsWith(kTypeOfficeDocument) && !r.target.isEmpty()) workbookPart_ = r.target;
  const XmlDocument* workbook = workbookPart_.isEmpty() ? nullptr : document(workbookPart_);
  const XmlNode* sheetList = workbook ? workbook->root()->child(QStringLiteral("sheets")) : nullptr;
  if (sheetList) {
    const auto rels = relationships(workbookPart_);
    for (const XmlNode* s : sheetList->elements(QStringLiteral("sheet"))) {
      // The sheet's link id is an attribute in the relationship namespace. Without a prefix for it
      // the link cannot be read, and the sheet is left out.
      const QString r = prefixAt(s, workbook->root(), kRelNs);
      if (r.isNull()) continue;
      const QString id = s->attribute(qualify(r, QStringLiteral("id")));
      for (const Relationship& rel : rels) {
        // A sheet counts when its link is of the worksheet type and its part parses with a
        // "worksheet" root. Chart sheets fall out here, so the sheet numbers the other methods
        // take count the listed worksheets, not the workbook's entries.
        if (rel.id != id || !rel.type.endsWith(kTypeWorksheet) || rel.target.isEmpty()) continue;
        const XmlDocument* sheet = document(rel.target);
        if (sheet && sheet->root()->localName() == QStringLiteral("worksheet"))
          sheets_.push_back({s->attribute(QStringLiteral("name")), rel.target});
      }
    }
  }
  // A workbook with no usable worksheet is a failed load, since the cell methods would have
  // nothing to work on.
  if (sheets_.empty()) {
    clear();
    return false;
  }
  return true;
}

// Builds the small set of parts that adopt looks for: content types, the root link to the
// workbook, the workbook, its link to the sheet, and one empty sheet. A change to one of these
// texts has to keep the names in the others in step.
void XlsxWorkbook::makeBlank() {
  clear();
  const QByteArray types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      "</Types>";
  const QByteArray rootRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/>"
      "</Relationships>";
  // The r:id here has to equal the Id in the workbook's relationships below, or adopt finds no
  // sheet.
  const QByteArray workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const QByteArray workbookRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/>"
      "</Relationships>";
  // The relationship prefix is bound here already, so drawingFor can link a drawing without
  // declaring one.
  const QByteArray sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheetData/></worksheet>";
  // Parts are saved in the order they are added, so the content types come first in the zip.
  XlsxPackage package;
  package.setPart(kContentTypesPart, types);
  package.setPart(QStringLiteral("_rels/.rels"), rootRels);
  package.setPart(QStringLiteral("xl/workbook.xml"), workbook);
  package.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels);
  package.setPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
  adopt(std::move(package));
}

// edited_ is emptied once every marked tree has been written, so a tree that fails leaves the
// names marked for the next try. The trees stay cached, and the workbook can be edited and saved
// again afterwards.
QByteArray XlsxWorkbook::toBytes() {
  for (const QString& part : std::as_const(edited_)) {
    const auto it = documents_.find(part);
    // A name whose tree is gone has nothing to write; the package keeps what it holds for it.
    if (it == documents_.end() || !it->second) continue;
    const QByteArray bytes = it->second->serialize();
    // A part that cannot be written fails the whole save: a package with a
    // broken part is a broken report.
    if (bytes.isEmpty()) return {};
    package_.setPart(part, bytes);
  }
  edited_.clear();
  return package_.save();
}

QString XlsxWorkbook::sheetName(int sheet) const {
  return sheet >= 0 && sheet < sheetCount() ? sheets_[sheet].name : QString();
}

// Gives the parsed tree of a part, or null when the part is absent or does not parse. The cache
// owns the tree and callers borrow the pointer, which ends when the entry is erased, replaced or
// cleared.
XmlDocument* XlsxWorkbook::document(const QString& part) {
  const auto it = documents_.find(part);
  if (it != documents_.end()) return it->second.get();
  std::unique_ptr<XmlDocument> doc;
  if (package_.contains(part)) {
    doc = std::make_unique<XmlDocument>();
    if (!doc->parse(package_.part(part))) doc.reset();
  }
  // Taken before the move below, after which doc is empty.
  XmlDocument* raw = doc.get();
  documents_[part] = std::move(doc);  // a part that cannot be read is not tried again
  return raw;
}

// Builds a new list on each call, so a caller may remove parts and links while going through it,
// as dropCalculationChain does. External targets come back empty, because they name nothing in the
// package.
std::vector<XlsxWorkbook::Relationship> XlsxWorkbook::relationships(const QString& sourcePart) {
  std::vector<Relationship> out;
  const QString relsPart =
      sourcePart.isEmpty() ? QStringLiteral("_rels/.rels") : relsPartFor(sourcePart);
  const XmlDocument* rels = document(relsPart);
  if (!rels) return out;
  for (const XmlNode* r : rels->root()->elements(QStringLiteral("Relationship"))) {
    const bool external = r->attribute(QStringLiteral("TargetMode")) == QStringLiteral("External");
    out.push_back(
        {r->attribute(QStringLiteral("Id")), r->attribute(QStringLiteral("Type")),
         external ? QString() : resolveTarget(sourcePart, r->attribute(QStringLiteral("Target")))});
  }
  return out;
}

// Links sourcePart to target under the lowest free id: with rId1 and rId3 taken, the new one is
// rId2. The target is stored relative to the source's folder. An empty result means that no link
// was made.
QString XlsxWorkbook::addRelationship(const QString& sourcePart, const QString& type,
                                      const QString& target) {
  const QString relsPart = relsPartFor(sourcePart);
  XmlDocument* rels = document(relsPart);
  if (!rels) {
    if (package_.contains(relsPart)) return QString();  // there but unreadable: leave it be
    // The source has had no links so far, so its relationship part starts as a new tree. It
    // reaches the package through markEdited below and toBytes.
    auto doc = std::make_unique<XmlDocument>();
    doc->reset(QStringLiteral("Relationships"))
        ->setAttribute(QStringLiteral("xmlns"), kPackageRelNs);
    rels = doc.get();
    documents_[relsPart] = std::move(doc);
  }
  QSet<QString> taken;
  for (const XmlNode* r : rels->root()->elements(QStringLiteral("Relationship")))
    taken.insert(r->attribute(QStringLiteral("Id")));
  int n = 1;
  while (taken.contains(QStringLiteral("rId%1").arg(n))) ++n;
  const QString id = QStringLiteral("rId%1").arg(n);
  XmlNode* r =
      rels->root()->appendElement(qualify(rels->root()->prefix(), QStringLiteral("Relationship")));
  r->setAttribute(QStringLiteral("Id"), id);
  r->setAttribute(QStringLiteral("Type"), type);
  r->setAttribute(QStringLiteral("Target"), relativeTarget(sourcePart, target));
  markEdited(relsPart);
  return id;
}

// type is compared as an ending, so the short constants at the top can be passed here, while
// addRelationship stores the type it is given in full.
void XlsxWorkbook::removeRelationshipsOfType(const QString& sourcePart, const QString& type) {
  const QString relsPart = relsPartFor(sourcePart);
  XmlDocument* rels = document(relsPart);
  if (!rels) return;
  for (const XmlNode* r : rels->root()->elements(QStringLiteral("Relationship"))) {
    if (r->attribute(QStringLiteral("Type")).endsWith(type)) {
      rels->root()->removeChild(r);
      markEdited(relsPart);
    }
  }
}

// An extension has one default type. When it is already declared with a different one, false is
// returned and the entry stays, because changing it would retype the parts that rely on it.
bool XlsxWorkbook::ensureContentDefault(const QString& extension, const QString& contentType) {
  XmlDocument* types = document(kContentTypesPart);
  if (!types) return false;
  for (const XmlNode* d : types->root()->elements(QStringLiteral("Default")))
    if (d->attribute(QStringLiteral("Extension")).compare(extension, Qt::CaseInsensitive) == 0)
      return d->attribute(QStringLiteral("ContentType")) == contentType;
  // New defaults go in ahead of the first Override, which keeps the two kinds of entry grouped.
  XmlNode* d =
      types->root()->insertElement(types->root()->indexOfFirst({QStringLiteral("Override")}),
                                   qualify(types->root()->prefix(), QStringLiteral("Default")));
  d->setAttribute(QStringLiteral("Extension"), extension);
  d->setAttribute(QStringLiteral("ContentType"), contentType);
  markEdited(kContentTypesPart);
  return true;
}

// An override sets the type of a single part and wins over the default for its extension, which a
// drawing needs because its ".xml" says nothing more exact. An entry already there for the part is
// retyped, not doubled.
bool XlsxWorkbook::ensureOverride(const QString& part, const QString& contentType) {
  XmlDocument* types = document(kContentTypesPart);
  if (!types) return false;
  // Content types write part names with a leading slash; the package's own names have none.
  const QString name = u'/' + part;
  for (XmlNode* o : types->root()->elements(QStringLiteral("Override"))) {
    if (o->attribute(QStringLiteral("PartName")).compare(name, Qt::CaseInsensitive) == 0) {
      o->setAttribute(QStringLiteral("ContentType"), contentType);
      markEdited(kContentTypesPart);
      return true;
    }
  }
  XmlNode* o =
      types->root()->appendElement(qualify(types->root()->prefix(), QStringLiteral("Override")));
  o->setAttribute(QStringLiteral("PartName"), name);
  o->setAttribute(QStringLiteral("ContentType"), contentType);
  markEdited(kContentTypesPart);
  return true;
}

// Goes together with taking the part out of the package, so that no entry stays behind for a part
// that is gone.
void XlsxWorkbook::removeOverride(const QString& part) {
  XmlDocument* types = document(kContentTypesPart);
  if (!types) return;
  const QString name = u'/' + part;
  for (const XmlNode* o : types->root()->elements(QStringLiteral("Override"))) {
    if (o->attribute(QStringLiteral("PartName")).compare(name, Qt::CaseInsensitive) == 0) {
      types->root()->removeChild(o);
      markEdited(kContentTypesPart);
    }
  }
}

// Both places are searched because a new drawing exists in the tree cache alone until toBytes,
// while a picture goes straight into the package. With drawing1 and drawing2 taken, the result is
// drawing3.
QString XlsxWorkbook::freePartName(const QString& stem, const QString& extension) const {
  for (int n = 1;; ++n) {
    const QString name = stem + QString::number(n) + u'.' + extension;
    if (!package_.contains(name) && !documents_.count(name)) return name;
  }
}

// Finds a row by its number, counted from 1. Without create nothing is changed and an absent row
// gives null. With create, null is left for a sheet or row out of range and for a sheet that
// cannot be read.
XmlNode* XlsxWorkbook::rowElement(int sheet, int row, bool create) {
  if (sheet < 0 || sheet >= sheetCount() || row < 1 || row > kMaxRow) return nullptr;
  const QString& part = sheets_[sheet].part;
  XmlDocument* doc = document(part);
  if (!doc) return nullptr;
  XmlNode* root = doc->root();
  const QString p = root->prefix();
  XmlNode* data = root->child(QStringLiteral("sheetData"));
  if (!data) {
    if (!create) return nullptr;
    data = ensureWorksheetChild(root, QStringLiteral("sheetData"));
    markEdited(part);
  }

  // Rows and cells may leave out their address, meaning "the one after the
  // previous"; a row or cell found that way gets its address written, which
  // keeps the meaning and lets the next one be inserted in order.
  XmlNode* rowNode = nullptr;
  // The end is the default place, replaced by the position of the first row with a larger number.
  // Rows marked 2, unmarked and 7 count as 2, 3 and 7, so row 5 is inserted before 7.
  int rowInsertAt = static_cast<int>(data->children.size());
  int previousRow = 0;
  for (size_t i = 0; i < data->children.size(); ++i) {
    XmlNode* r = data->children[i].get();
    if (!r->isElement() || r->localName() != QStringLiteral("row")) continue;
    const int index = intAttribute(r, QStringLiteral("r")).value_or(previousRow + 1);
    previousRow = index;
    if (index == row) {
      rowNode = r;
      break;
    }
    // An unmarked row counts as one past its predecessor, so it cannot be the first to exceed the
    // wanted number. The new row thus goes in front of a marked one, and no implied number shifts.
    if (index > row) {
      rowInsertAt = static_cast<int>(i);
      break;
    }
  }
  if (!rowNode) {
    if (!create) return nullptr;
    rowNode = data->insertElement(rowInsertAt, qualify(p, QStringLiteral("row")));
    markEdited(part);
  }
  if (create && !rowNode->hasAttribute(QStringLiteral("r"))) {
    rowNode->attributes.prepend({QStringLiteral("r"), QString::number(row)});
    markEdited(part);
  }
  return rowNode;
}

// The search of rowElement repeated one level down, with the column counted from 1. With create,
// null means an address out of range or a sheet that cannot be edited at this place.
XmlNode* XlsxWorkbook::cell(int sheet, int column, int row, bool create) {
  if (column < 1 || column > kMaxColumn) return nullptr;
  XmlNode* rowNode = rowElement(sheet, row, create);
  if (!rowNode) return nullptr;
  const QString& part = sheets_[sheet].part;
  // rowElement has just found a row in this part, so its tree is there.
  const QString p = document(part)->root()->prefix();

  int cellInsertAt = static_cast<int>(rowNode->children.size());
  int previousColumn = 0;
  for (size_t i = 0; i < rowNode->children.size(); ++i) {
    XmlNode* c = rowNode->children[i].get();
    if (!c->isElement() || c->localName() != QStringLiteral("c")) continue;
    int index = previousColumn + 1;
    if (c->hasAttribute(QStringLiteral("r"))) {
      const auto ref = xlsxtext::parseCellRef(c->attribute(QStringLiteral("r")));
      // An example is a cell marked "C5" inside row 4. Guessing which number is right could put
      // the value in the wrong place.
      if (!ref || ref->row != row) return nullptr;  // a sheet that contradicts itself
      index = ref->column;
    } else if (create) {
      // Each unmarked cell passed on the way gets its address, not just the one asked for: the
      // cell after A4 becomes B4.
      c->attributes.prepend({QStringLiteral("r"), xlsxtext::cellRef(index, row)});
      markEdited(part);
    }
    previousColumn = index;
    if (index == column) return c;
    // As with the rows, the new cell goes before the first one further right: with A4 and D4
    // present, B4 lands between them.
    if (index > column) {
      cellInsertAt = static_cast<int>(i);
      break;
    }
  }
  if (!create) return nullptr;
  XmlNode* c = rowNode->insertElement(cellInsertAt, qualify(p, QStringLiteral("c")));
  c->setAttribute(QStringLiteral("r"), xlsxtext::cellRef(column, row));
  // The row's span of used columns is only a loading hint; a stale one is
  // dropped rather than trusted.
  rowNode->removeAttribute(QStringLiteral("spans"));
  markEdited(part);
  return c;
}

// Readies a cell for a new value: the old content goes, while the element and its style attribute
// stay, so the template's formatting survives. The caller then adds the value and, for text, the
// type. The first lookup runs without create, so a refused formula cell leaves the sheet as it
// was.
XmlNode* XlsxWorkbook::beginCellValue(int sheet, int column, int row) {
  XmlNode* existing = cell(sheet, column, row, false);
  if (existing) {
    // Overwriting part of an array formula or the cell that holds a shared
    // formula for others would break the formulas of other cells.
    if (const XmlNode* f = existing->child(QStringLiteral("f"))) {
      const QString kind = f->attribute(QStringLiteral("t"));
      // A cell that just uses a shared formula carries no "ref" and may be overwritten. The one
      // with "ref" holds the definition for the whole range.
      if ((kind == QStringLiteral("shared") || kind == QStringLiteral("array")) &&
          f->hasAttribute(QStringLiteral("ref")))
        return nullptr;
    }
  }
  XmlNode* c = existing ? existing : cell(sheet, column, row, true);
  if (!c) return nullptr;
  // Has to come before the "f" is removed, since its presence is the test. Afterwards the chain
  // would still list a cell that no longer has a formula.
  if (c->child(QStringLiteral("f"))) dropCalculationChain();
  c->removeChildren(QStringLiteral("f"));
  c->removeChildren(QStringLiteral("v"));
  c->removeChildren(QStringLiteral("is"));
  // The type belongs to the old value: a leftover "s" would turn a new number into a position in
  // the shared string table. The two attributes below point to metadata of the old content.
  c->removeAttribute(QStringLiteral("t"));
  c->removeAttribute(QStringLiteral("cm"));
  c->removeAttribute(QStringLiteral("vm"));
  markEdited(sheets_[sheet].part);
  recalculateOnLoad();
  return c;
}

// Infinity and NaN are refused before the cell is touched, as the format has no number for them. A
// cell without a type attribute is read as a number, and beginCellValue has just removed the type.
bool XlsxWorkbook::setCellNumber(int sheet, int column, int row, double value) {
  if (!std::isfinite(value)) return false;
  XmlNode* c = beginCellValue(sheet, column, row);
  if (!c) return false;
  // The value has to stand before "extLst", which closes a cell's children.
  c->insertElement(c->indexOfFirst({QStringLiteral("extLst")}),
                   qualify(c->prefix(), QStringLiteral("v")))
      ->appendText(xlsxtext::formatNumber(value));
  return true;
}

// The text is kept in the cell itself, so the shared string table needs no change and the list
// read from it stays right. An empty text still makes a text cell, with an empty "t".
bool XlsxWorkbook::setCellText(int sheet, int column, int row, const QString& text) {
  // A cell holds at most this many characters.
  if (text.size() > 32767) return false;
  XmlNode* c = beginCellValue(sheet, column, row);
  if (!c) return false;
  c->setAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
  XmlNode* is = c->insertElement(c->indexOfFirst({QStringLiteral("extLst")}),
                                 qualify(c->prefix(), QStringLiteral("is")));
  XmlNode* t = is->appendElement(qualify(c->prefix(), QStringLiteral("t")));
  // Without this attribute Excel may drop blanks at either end of the text.
  if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n')))
    t->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
  // Escaping follows the length test, so the limit applies to the text as given: a carriage return
  // counts as one character, though it is stored as seven.
  t->appendText(xlsxtext::escape(text));
  return true;
}

// Gives the value as stored, without the cell's number format, so 36.5 reads "36.5" even if the
// sheet shows it rounded. A formula cell gives its last saved result. The lookup runs without
// create, so reading marks nothing as edited.
QString XlsxWorkbook::cellText(int sheet, int column, int row) {
  const XmlNode* c = cell(sheet, column, row, false);
  if (!c) return QString();
  const QString type = c->attribute(QStringLiteral("t"));
  if (type == QStringLiteral("inlineStr")) {
    const XmlNode* is = c->child(QStringLiteral("is"));
    return is ? stringItemText(is) : QString();
  }
  const XmlNode* v = c->child(QStringLiteral("v"));
  if (!v) return QString();
  if (type == QStringLiteral("s")) {
    bool ok = false;
    // The cell holds a position in the shared table, not the text itself.
    const int index = v->textContent().trimmed().toInt(&ok);
    return ok ? sharedString(index) : QString();
  }
  const QString value = v->textContent();
  // A formula's text result can carry escapes. Numbers, booleans and error values are passed on as
  // they stand.
  return type == QStringLiteral("str") ? xlsxtext::unescape(value) : value;
}

// The table is read when the first shared cell is asked for. Each "si" adds one entry, even an
// empty one, because cells refer to them by position: index 2 is the third.
QString XlsxWorkbook::sharedString(int index) {
  if (!sharedStringsRead_) {
    // Set before reading, so a missing or broken table is not looked for again; its positions then
    // give a null text.
    sharedStringsRead_ = true;
    for (const Relationship& r : relationships(workbookPart_)) {
      if (!r.type.endsWith(kTypeSharedStrings) || r.target.isEmpty()) continue;
      if (const XmlDocument* doc = document(r.target))
        for (const XmlNode* si : doc->root()->elements(QStringLiteral("si")))
          sharedStrings_.push_back(stringItemText(si));
    }
  }
  return index >= 0 && index < static_cast<int>(sharedStrings_.size()) ? sharedStrings_[index]
                                                                       : QString();
}

void XlsxWorkbook::recalculateOnLoad() {
  // Formulas of the template that read the cells just written still hold the
  // results of the old values; the reader is asked to compute them afresh.
  XmlDocument* workbook = document(workbookPart_);
  if (!workbook) return;
  // The names listed follow "calcPr" in the workbook's schema, so a new element is put in front of
  // whichever of them comes first.
  XmlNode* calc = ensureChild(
      workbook->root(), QStringLiteral("calcPr"),
      {QStringLiteral("oleSize"), QStringLiteral("customWorkbookViews"),
       QStringLiteral("pivotCaches"), QStringLiteral("smartTagPr"), QStringLiteral("smartTagTypes"),
       QStringLiteral("webPublishing"), QStringLiteral("fileRecoveryPr"),
       QStringLiteral("webPublishObjects"), QStringLiteral("extLst")});
  // Each cell write comes through here, so from the second one on the flag is found set and
  // nothing is marked.
  if (calc->attribute(QStringLiteral("fullCalcOnLoad")) == QStringLiteral("1")) return;
  calc->setAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
  markEdited(workbookPart_);
}

void XlsxWorkbook::dropCalculationChain() {
  // The chain lists the formula cells; one that names a cell without a formula
  // makes Excel call the file damaged, and Excel rebuilds a missing chain.
  for (const Relationship& r : relationships(workbookPart_)) {
    if (!r.type.endsWith(kTypeCalcChain) || r.target.isEmpty()) continue;
    // Only a chain goes. A relationship naming the sheet being written (or
    // any other part) would free the tree that the caller is editing.
    const XmlDocument* chain = document(r.target);
    if (!chain || chain->root()->localName() != QStringLiteral("calcChain")) continue;
    // Package part, cached tree, edited mark and content type entry go together. A tree left in
    // the cache would still be found by document() and would keep its name taken for freePartName.
    package_.removePart(r.target);
    documents_.erase(r.target);
    edited_.remove(r.target);
    removeOverride(r.target);
  }
  // The links go last, after the loop has followed them to the chain.
  removeRelationshipsOfType(workbookPart_, kTypeCalcChain);
}

// Makes Excel suggest opening the file read-only; it is a hint to the reader, not a lock.
// "fileSharing" stands near the start of the workbook's children, hence the long list of names
// that follow it.
bool XlsxWorkbook::setReadOnlyRecommended() {
  XmlDocument* workbook = document(workbookPart_);
  if (!workbook) return false;
  XmlNode* sharing = ensureChild(
      workbook->root(), QStringLiteral("fileSharing"),
      {QStringLiteral("workbookPr"), QStringLiteral("workbookProtection"),
       QStringLiteral("bookViews"), QStringLiteral("sheets"), QStringLiteral("functionGroups"),
       QStringLiteral("externalReferences"), QStringLiteral("definedNames"),
       QStringLiteral("calcPr"), QStringLiteral("oleSize"), QStringLiteral("customWorkbookViews"),
       QStringLiteral("pivotCaches"), QStringLiteral("smartTagPr"), QStringLiteral("smartTagTypes"),
       QStringLiteral("webPublishing"), QStringLiteral("fileRecoveryPr"),
       QStringLiteral("webPublishObjects"), QStringLiteral("extLst")});
  sharing->setAttribute(QStringLiteral("readOnlyRecommended"), QStringLiteral("1"));
  markEdited(workbookPart_);
  return true;
}

// The width is in characters, and 0 is accepted. Each entry covers the columns from min to max,
// and the scan relies on the entries standing in ascending order.
bool XlsxWorkbook::setColumnWidth(int sheet, int column, double widthChars) {
  if (sheet < 0 || sheet >= sheetCount() || column < 1 || column > kMaxColumn ||
      !std::isfinite(widthChars) || widthChars < 0 || widthChars > kMaxColumnWidth)
    return false;
  const QString& part = sheets_[sheet].part;
  XmlDocument* doc = document(part);
  if (!doc) return false;
  XmlNode* root = doc->root();
  XmlNode* cols = root->child(QStringLiteral("cols"));
  XmlNode* col = nullptr;
  int insertAt = cols ? static_cast<int>(cols->children.size()) : 0;
  if (cols) {
    for (size_t i = 0; i < cols->children.size(); ++i) {
      XmlNode* c = cols->children[i].get();
      if (!c->isElement() || c->localName() != QStringLiteral("col")) continue;
      const auto min = intAttribute(c, QStringLiteral("min"));
      const auto max = intAttribute(c, QStringLiteral("max"));
      // An entry without readable limits might cover this column, so nothing is added beside it.
      if (!min || !max) return false;
      if (*min <= column && column <= *max) {
        // An entry shared with other columns would have to be split; the
        // template is made column by column, so that is not needed.
        if (*min != *max) return false;
        col = c;
        break;
      }
      // With entries for columns 1, 2 and 5, column 4 stops at 5 and is inserted before it.
      if (*min > column) {
        insertAt = static_cast<int>(i);
        break;
      }
    }
  } else {
    // The format does not allow an empty "cols"; the new entry below fills it at once, because col
    // is still null on this path.
    cols = ensureWorksheetChild(root, QStringLiteral("cols"));
  }
  if (!col) {
    col = cols->insertElement(insertAt, qualify(root->prefix(), QStringLiteral("col")));
    col->setAttribute(QStringLiteral("min"), QString::number(column));
    col->setAttribute(QStringLiteral("max"), QString::number(column));
  }
  col->setAttribute(QStringLiteral("width"), xlsxtext::formatNumber(widthChars));
  // Marks the width as set on purpose instead of being the default.
  col->setAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
  markEdited(part);
  return true;
}

bool XlsxWorkbook::setRowHeight(int sheet, int row, double heightPt) {
  // Unlike a column width, a height of 0 is refused. The test runs before rowElement, which would
  // otherwise create the row for nothing.
  if (!std::isfinite(heightPt) || heightPt <= 0 || heightPt > kMaxRowHeightPt) return false;
  XmlNode* r = rowElement(sheet, row, true);
  if (!r) return false;
  r->setAttribute(QStringLiteral("ht"), xlsxtext::formatNumber(heightPt));
  // Without this mark Excel may fit the row to its contents again and lose the height.
  r->setAttribute(QStringLiteral("customHeight"), QStringLiteral("1"));
  markEdited(sheets_[sheet].part);
  return true;
}

// Scaling to pages takes settings in two places: "fitToPage" in the sheet properties switches it
// on, and the page setup says how many pages. The page counts have no effect without the switch.
bool XlsxWorkbook::printLandscapeOnePageWide(int sheet) {
  if (sheet < 0 || sheet >= sheetCount()) return false;
  const QString& part = sheets_[sheet].part;
  XmlDocument* doc = document(part);
  if (!doc) return false;
  XmlNode* root = doc->root();
  XmlNode* properties = ensureWorksheetChild(root, QStringLiteral("sheetPr"));
  // The empty list means that nothing has to follow: "pageSetUpPr" is the last child the schema
  // allows here.
  ensureChild(properties, QStringLiteral("pageSetUpPr"), {})
      ->setAttribute(QStringLiteral("fitToPage"), QStringLiteral("1"));
  XmlNode* setup = ensureWorksheetChild(root, QStringLiteral("pageSetup"));
  setup->setAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
  setup->setAttribute(QStringLiteral("fitToWidth"), QStringLiteral("1"));
  setup->setAttribute(QStringLiteral("fitToHeight"), QStringLiteral("0"));  // as many as needed
  markEdited(part);
  return true;
}

// Gives the root of the sheet's drawing and makes the drawing when the sheet has none. The caller
// must have checked the sheet number and that the sheet parses, because neither is tested here.
XmlNode* XlsxWorkbook::drawingFor(int sheet, QString* drawingPart) {
  const QString& sheetPart = sheets_[sheet].part;
  XmlNode* root = document(sheetPart)->root();
  QString r = prefixFor(root, kRelNs);
  if (const XmlNode* existing = root->child(QStringLiteral("drawing"))) {
    // The link may carry its own prefix binding, so it is looked up at the element first; r covers
    // the root alone and serves for a new link.
    const QString own = prefixAt(existing, root, kRelNs);
    const QString id =
        own.isNull() ? QString() : existing->attribute(qualify(own, QStringLiteral("id")));
    for (const Relationship& rel : relationships(sheetPart)) {
      if (rel.id != id || !rel.type.endsWith(kTypeDrawing) || rel.target.isEmpty()) continue;
      XmlDocument* doc = document(rel.target);
      if (!doc || doc->root()->localName() != QStringLiteral("wsDr")) return nullptr;
      *drawingPart = rel.target;
      return doc->root();
    }
    return nullptr;  // a sheet has one drawing; a broken link to it is not replaced
  }

  // A new drawing takes four matching pieces: the part itself, a relationship from the sheet, a
  // content type override, and a "drawing" element in the sheet that carries the relationship's
  // id.
  const QString part = freePartName(QStringLiteral("xl/drawings/drawing"), QStringLiteral("xml"));
  const QString id = addRelationship(
      sheetPart,
      QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing"),
      part);
  if (id.isEmpty() || !ensureOverride(part, kDrawingContentType)) return nullptr;
  // The sheet's root does not bind the relationship namespace yet, so a prefix is declared for it.
  // When "r" already stands for something else, "rr" is tried next, and so on.
  if (r.isNull()) {
    r = QStringLiteral("r");
    while (root->hasAttribute(QStringLiteral("xmlns:") + r)) r += u'r';
    root->setAttribute(QStringLiteral("xmlns:") + r, kRelNs);
  }
  XmlNode* link = ensureWorksheetChild(root, QStringLiteral("drawing"));
  link->setAttribute(qualify(r, QStringLiteral("id")), id);
  markEdited(sheetPart);

  auto doc = std::make_unique<XmlDocument>();
  XmlNode* wsDr = doc->reset(QStringLiteral("xdr:wsDr"));
  wsDr->setAttribute(QStringLiteral("xmlns:xdr"), kDrawingNs);
  wsDr->setAttribute(QStringLiteral("xmlns:a"), kDrawingMainNs);
  // The part goes into the cache alone. The mark below is what makes toBytes put it into the
  // package.
  documents_[part] = std::move(doc);
  markEdited(part);
  *drawingPart = part;
  return wsDr;
}

// Pins a picture's upper left corner to a cell, with column and row counted from 1. The encoded
// bytes are stored unchanged. A width or height of 0 or less asks for the picture's own size.
// Arguments and picture format are checked before the first change to the package.
bool XlsxWorkbook::placePicture(int sheet, int column, int row, const QByteArray& encoded,
                                int widthPx, int heightPx) {
  if (sheet < 0 || sheet >= sheetCount() || column < 1 || column > kMaxColumn || row < 1 ||
      row > kMaxRow || encoded.isEmpty() || encoded.size() > kMaxPictureBytes ||
      !document(sheets_[sheet].part))
    return false;
  QString extension;
  QString contentType;
  // The format is judged by the leading bytes, so the file extension and the content type agree
  // with the data.
  if (encoded.startsWith("\x89PNG\r\n\x1a\n")) {
    extension = QStringLiteral("png");
    contentType = QStringLiteral("image/png");
  } else if (encoded.startsWith("\xFF\xD8\xFF")) {
    extension = QStringLiteral("jpeg");
    contentType = QStringLiteral("image/jpeg");
  } else {
    return false;
  }
  // One missing measure replaces both, so 318 x 0 does not keep the 318. An unreadable picture
  // reports a size of -1 x -1, which the next test refuses.
  if (widthPx <= 0 || heightPx <= 0) {
    QBuffer buffer;
    buffer.setData(encoded);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    widthPx = size.width();
    heightPx = size.height();
  }
  if (widthPx <= 0 || heightPx <= 0 || widthPx > kMaxPicturePx || heightPx > kMaxPicturePx)
    return false;
  // Comes before the drawing is looked up or made, so an extension already registered with another
  // type stops here without leaving an empty drawing.
  if (!ensureContentDefault(extension, contentType)) return false;

  QString drawingPart;
  XmlNode* wsDr = drawingFor(sheet, &drawingPart);
  if (!wsDr) return false;
  const QString media = freePartName(QStringLiteral("xl/media/image"), extension);
  const QString embed = addRelationship(
      drawingPart,
      QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"),
      media);
  if (embed.isEmpty()) return false;
  // A picture is not XML, so it goes straight into the package instead of the tree cache and needs
  // no edited mark.
  package_.setPart(media, encoded);

  // Shape ids are unique within the drawing.
  int shapeId = 1;
  // Shapes can be nested inside groups, so the whole tree is walked, with a stack of its own
  // instead of recursion. An empty drawing leaves the highest id at 1, so its first picture gets
  // id 2 and the name "Picture 1".
  std::vector<const XmlNode*> pending{wsDr};
  while (!pending.empty()) {
    const XmlNode* n = pending.back();
    pending.pop_back();
    if (n->localName() == QStringLiteral("cNvPr"))
      shapeId = std::max(shapeId, intAttribute(n, QStringLiteral("id")).value_or(0));
    for (const XmlNode* c : n->elements()) pending.push_back(c);
  }
  ++shapeId;

  // The anchor declares the prefixes it uses unless the drawing already binds
  // them to the same namespaces, so it reads right whatever the drawing calls them.
  XmlNode* anchor = wsDr->appendElement(QStringLiteral("xdr:oneCellAnchor"));
  if (wsDr->attribute(QStringLiteral("xmlns:xdr")) != kDrawingNs)
    anchor->setAttribute(QStringLiteral("xmlns:xdr"), kDrawingNs);
  if (wsDr->attribute(QStringLiteral("xmlns:a")) != kDrawingMainNs)
    anchor->setAttribute(QStringLiteral("xmlns:a"), kDrawingMainNs);
  // Bound on the anchor itself, so that "r:embed" below resolves whatever prefix the drawing uses.
  anchor->setAttribute(QStringLiteral("xmlns:r"), kRelNs);
  // 318 pixels give 318 * 9525 = 3028950. The factor is a 64-bit value, so the product is computed
  // in 64 bits.
  const QString cx = QString::number(widthPx * kEmuPerPixel);
  const QString cy = QString::number(heightPx * kEmuPerPixel);
  XmlNode* from = anchor->appendElement(QStringLiteral("xdr:from"));
  // Anchors count from 0, so column 1 and row 7 are stored as 0 and 6. The zero offsets put the
  // corner exactly on the cell's.
  from->appendElement(QStringLiteral("xdr:col"))->appendText(QString::number(column - 1));
  from->appendElement(QStringLiteral("xdr:colOff"))->appendText(QStringLiteral("0"));
  from->appendElement(QStringLiteral("xdr:row"))->appendText(QString::number(row - 1));
  from->appendElement(QStringLiteral("xdr:rowOff"))->appendText(QStringLiteral("0"));
  // This kind of anchor fixes one corner and states the size, so the picture does not stretch when
  // columns are resized. The same cx and cy are repeated in the shape's transform below and have
  // to agree.
  XmlNode* ext = anchor->appendElement(QStringLiteral("xdr:ext"));
  ext->setAttribute(QStringLiteral("cx"), cx);
  ext->setAttribute(QStringLiteral("cy"), cy);
  XmlNode* pic = anchor->appendElement(QStringLiteral("xdr:pic"));
  XmlNode* nv = pic->appendElement(QStringLiteral("xdr:nvPicPr"));
  XmlNode* props = nv->appendElement(QStringLiteral("xdr:cNvPr"));
  props->setAttribute(QStringLiteral("id"), QString::number(shapeId));
  props->setAttribute(QStringLiteral("name"), QStringLiteral("Picture %1").arg(shapeId - 1));
  nv->appendElement(QStringLiteral("xdr:cNvPicPr"))
      ->appendElement(QStringLiteral("a:picLocks"))
      ->setAttribute(QStringLiteral("noChangeAspect"), QStringLiteral("1"));
  XmlNode* fill = pic->appendElement(QStringLiteral("xdr:blipFill"));
  // The id belongs to the drawing's relationships, not the sheet's, which is why addRelationship
  // was called with drawingPart.
  fill->appendElement(QStringLiteral("a:blip"))->setAttribute(QStringLiteral("r:embed"), embed);
  fill->appendElement(QStringLiteral("a:stretch"))->appendElement(QStringLiteral("a:fillRect"));
  XmlNode* shape = pic->appendElement(QStringLiteral("xdr:spPr"));
  XmlNode* xfrm = shape->appendElement(QStringLiteral("a:xfrm"));
  XmlNode* off = xfrm->appendElement(QStringLiteral("a:off"));
  off->setAttribute(QStringLiteral("x"), QStringLiteral("0"));
  off->setAttribute(QStringLiteral("y"), QStringLiteral("0"));
  XmlNode* size = xfrm->appendElement(QStringLiteral("a:ext"));
  size->setAttribute(QStringLiteral("cx"), cx);
  size->setAttribute(QStringLiteral("cy"), cy);
  XmlNode* geometry = shape->appendElement(QStringLiteral("a:prstGeom"));
  geometry->setAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
  geometry->appendElement(QStringLiteral("a:avLst"));
  // The schema requires this element even when it is empty.
  anchor->appendElement(QStringLiteral("xdr:clientData"));
  // addRelationship marked the relationship part alone. Without this mark, a picture added to a
  // drawing the template already had would be missing from the saved file.
  markEdited(drawingPart);
  return true;
}
