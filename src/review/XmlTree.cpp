/*
 * Turns XML bytes into a tree of nodes with a streaming reader, and the tree back into bytes with
 * a streaming writer. The reading side keeps a stack of open elements and hangs each token under
 * the innermost one; the writing side walks the tree recursively and checks names and text on the
 * way, because edits may have put anything in. Each node is owned by its parent's child list, so a
 * pointer handed out by a lookup or an insertion stays good until that node is removed or the
 * document is parsed or reset again. Elements are looked up by local name, attributes by qualified
 * name.
 */
#include "review/XmlTree.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

// A part deeper than this is no spreadsheet; refusing it keeps the recursive
// writer's stack bounded.
constexpr int kMaxDepth = 256;
// Tiny elements cost far more in the tree (some hundred bytes each) than in
// the file; this keeps one part within tens of MB. A report template holds a
// few hundred cells; tens of thousands of them still fit.
constexpr qint64 kMaxNodes = 200'000;

void appendLeaf(XmlNode* parent, XmlNode::Kind kind, const QString& name, const QString& text) {
  auto node = std::make_unique<XmlNode>();
  node->kind = kind;
  node->name = name;
  node->text = text;
  parent->children.push_back(std::move(node));
}

bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Only characters XML allows; a lone surrogate (a broken decoding) is none.
bool isXmlText(const QString& text) {
  for (const char32_t c : text.toUcs4())
    if (!isXmlChar(c)) return false;
  // toUcs4 turns a lone surrogate into U+FFFD, which is an XML character.
  return text.isValidUtf16();
}

// A name the writer can put between angle brackets and read back as the same
// name (the XML name rules, simplified to what breaks a document).
bool isXmlName(const QString& name) {
  // A colon passes, so "x:c" is a name. Some characters are refused only at the front: "a1"
  // passes, "1a" does not.
  if (name.isEmpty() || !isXmlText(name)) return false;
  const QChar first = name.front();
  if (first.isDigit() || first == u'-' || first == u'.') return false;
  for (const QChar c : name)
    if (c.isSpace() || QStringView(u"<>&'\"/=?!;,()[]{}").contains(c)) return false;
  return true;
}

// Writes one node; false when the tree holds something that cannot be written
// as well-formed XML (the writer itself would write it anyway, and the part
// would come out broken).
bool writeNode(QXmlStreamWriter& w, const XmlNode& n) {
  switch (n.kind) {
    case XmlNode::Kind::Text:
      if (!isXmlText(n.text)) return false;
      w.writeCharacters(n.text);
      return true;
    case XmlNode::Kind::CData:
      // "]]>" ends a CDATA section, so it cannot stand inside a single one.
      if (!isXmlText(n.text) || n.text.contains(QStringLiteral("]]>"))) return false;
      w.writeCDATA(n.text);
      return true;
    case XmlNode::Kind::Comment:
      // XML forbids "--" inside a comment, and a final "-" would run into the closing mark as
      // "--->".
      if (!isXmlText(n.text) || n.text.contains(QStringLiteral("--")) || n.text.endsWith(u'-'))
        return false;
      w.writeComment(n.text);
      return true;
    case XmlNode::Kind::Instruction:
      if (!isXmlName(n.name) || !isXmlText(n.text) || n.text.contains(QStringLiteral("?>")))
        return false;
      w.writeProcessingInstruction(n.name, n.text);
      return true;
    case XmlNode::Kind::Element:
      break;
  }
  if (!isXmlName(n.name)) return false;
  // The writer keeps an empty element's tag open for the attributes that follow and closes it by
  // itself, so writeEndElement must not be called for it. An element read as "<a></a>" comes back
  // as "<a/>".
  if (n.children.empty()) {
    w.writeEmptyElement(n.name);
  } else {
    w.writeStartElement(n.name);
  }
  // Attributes must be written before any child, since the first child closes the start tag.
  for (const auto& a : n.attributes) {
    if (!isXmlName(a.first) || !isXmlText(a.second)) return false;
    w.writeAttribute(a.first, a.second);
  }
  if (n.children.empty()) return true;
  for (const auto& c : n.children)
    if (!writeNode(w, *c)) return false;
  w.writeEndElement();
  return true;
}

}  // namespace

QString XmlNode::localName() const {
  const int colon = name.indexOf(u':');
  return colon < 0 ? name : name.mid(colon + 1);
}

QString XmlNode::prefix() const {
  const int colon = name.indexOf(u':');
  return colon < 0 ? QString() : name.left(colon);
}

// A missing attribute gives a null string; hasAttribute tells it from one that is there with an
// empty value.
QString XmlNode::attribute(const QString& qualifiedName) const {
  for (const auto& a : attributes)
    if (a.first == qualifiedName) return a.second;
  return QString();
}

bool XmlNode::hasAttribute(const QString& qualifiedName) const {
  return std::any_of(attributes.begin(), attributes.end(),
                     [&](const auto& a) { return a.first == qualifiedName; });
}

// A changed attribute keeps its place among the others and a new one goes last, so an edit does
// not reorder the tag.
void XmlNode::setAttribute(const QString& qualifiedName, const QString& value) {
  for (auto& a : attributes) {
    if (a.first == qualifiedName) {
      a.second = value;
      return;
    }
  }
  attributes.append({qualifiedName, value});
}

void XmlNode::removeAttribute(const QString& qualifiedName) {
  attributes.removeIf([&](const auto& a) { return a.first == qualifiedName; });
}

// Looks at direct children only and takes the first match. The prefix is ignored: "c" finds both
// "c" and "x:c".
XmlNode* XmlNode::child(const QString& local) const {
  for (const auto& c : children)
    if (c->isElement() && c->localName() == local) return c.get();
  return nullptr;
}

// An empty name matches every child element. The list is a snapshot in document order, so children
// may be added or removed while a caller goes through it, but the pointer to a removed node is
// dead.
std::vector<XmlNode*> XmlNode::elements(const QString& local) const {
  std::vector<XmlNode*> out;
  for (const auto& c : children)
    if (c->isElement() && (local.isEmpty() || c->localName() == local)) out.push_back(c.get());
  return out;
}

// The index counts text and comments too, so it can go straight to insertElement: with children
// text, a, b, asking for b gives 2. The child count returned for no match makes that insertion an
// append.
int XmlNode::indexOfFirst(const QStringList& locals) const {
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i]->isElement() && locals.contains(children[i]->localName()))
      return static_cast<int>(i);
  return static_cast<int>(children.size());
}

XmlNode* XmlNode::insertElement(int index, const QString& qualifiedName) {
  auto node = std::make_unique<XmlNode>();
  node->name = qualifiedName;
  XmlNode* raw = node.get();
  index = std::clamp(index, 0, static_cast<int>(children.size()));
  // Only the owning pointers move here, not the nodes, so pointers to siblings stay valid while
  // indexes from this position on shift by one.
  children.insert(children.begin() + index, std::move(node));
  return raw;
}

XmlNode* XmlNode::appendElement(const QString& qualifiedName) {
  return insertElement(static_cast<int>(children.size()), qualifiedName);
}

void XmlNode::appendText(const QString& value) { appendLeaf(this, Kind::Text, QString(), value); }

// Compares addresses, not content, and destroys the node with everything below it. A node that is
// not a direct child changes nothing.
void XmlNode::removeChild(const XmlNode* node) {
  std::erase_if(children, [&](const auto& c) { return c.get() == node; });
}

void XmlNode::removeChildren(const QString& local) {
  std::erase_if(children, [&](const auto& c) { return c->isElement() && c->localName() == local; });
}

// Comments and instructions add nothing: "a<!--x-->b" inside an element gives "ab".
QString XmlNode::textContent() const {
  if (kind == Kind::Text || kind == Kind::CData) return text;
  QString out;
  if (kind == Kind::Element)
    for (const auto& c : children) out += c->textContent();
  return out;
}

// A failed read leaves a half-built tree; clearing it makes root() null and serialize() empty
// instead of offering part of a document.
bool XmlDocument::parse(const QByteArray& bytes) {
  if (read(bytes)) return true;
  top_.children.clear();
  root_ = nullptr;
  return false;
}

bool XmlDocument::read(const QByteArray& bytes) {
  top_.children.clear();
  root_ = nullptr;
  QXmlStreamReader r(bytes);
  // With namespace processing on, the reader would take the xmlns declarations out of the
  // attributes, and they would be missing when the part is written.
  r.setNamespaceProcessing(false);
  // The bottom entry is top_, which takes the root and whatever stands around it. Every start
  // pushes and every end pops, so the last entry is the parent of the next token.
  std::vector<XmlNode*> stack{&top_};
  qint64 nodes = 0;
  while (!r.atEnd()) {
    const auto token = r.readNext();
    // This counts tokens, end tags included: "<v>5</v>" uses three.
    if (++nodes > kMaxNodes) return false;
    XmlNode* parent = stack.back();
    switch (token) {
      case QXmlStreamReader::StartElement: {
        // The stack also holds top_, so its size here equals the level of the new element: level
        // 256 is accepted, level 257 refused.
        if (stack.size() > kMaxDepth) return false;
        XmlNode* e = parent->appendElement(r.qualifiedName().toString());
        for (const auto& a : r.attributes())
          e->attributes.append({a.qualifiedName().toString(), a.value().toString()});
        if (parent == &top_) {
          if (root_) return false;
          root_ = e;
        }
        stack.push_back(e);
        break;
      }
      case QXmlStreamReader::EndElement:
        stack.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (parent == &top_) break;  // whitespace between the prologue and the root
        // CDATA keeps its own kind so that it is written back as CDATA and not as escaped text.
        appendLeaf(parent, r.isCDATA() ? XmlNode::Kind::CData : XmlNode::Kind::Text, QString(),
                   r.text().toString());
        break;
      case QXmlStreamReader::Comment:
        appendLeaf(parent, XmlNode::Kind::Comment, QString(), r.text().toString());
        break;
      case QXmlStreamReader::ProcessingInstruction:
        appendLeaf(parent, XmlNode::Kind::Instruction, r.processingInstructionTarget().toString(),
                   r.processingInstructionData().toString());
        break;
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::EntityReference:
        return false;
      // A syntax error arrives here as an invalid token; it also ends the loop, and the check
      // after the loop turns it into a failure.
      default:
        break;
    }
  }
  return !r.hasError() && root_;
}

QByteArray XmlDocument::serialize() const {
  if (!root_) return {};
  QByteArray out;
  QXmlStreamWriter w(&out);
  // The XML declaration is not kept in the tree, so it is written anew, with standalone="yes".
  w.writeStartDocument(QStringLiteral("1.0"), true);
  for (const auto& c : top_.children)
    if (!writeNode(w, *c)) return {};
  w.writeEndDocument();
  if (w.hasError()) return {};
  return out;
}

// Destroys the old tree, so pointers into it must not be used afterwards.
XmlNode* XmlDocument::reset(const QString& rootName) {
  top_.children.clear();
  root_ = top_.appendElement(rootName);
  return root_;
}
