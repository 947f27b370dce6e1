#include "review/XmlTree.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

// A part deeper than this is no spreadsheet; refusing it keeps the recursive
// writer's stack bounded.
constexpr int kMaxDepth = 256;
// Tiny elements cost far more in the tree than in the file; this caps the
// memory one part can take (some hundreds of thousands of cells fit).
constexpr qint64 kMaxNodes = 2'000'000;

void appendLeaf(XmlNode* parent, XmlNode::Kind kind, const QString& name, const QString& text) {
  auto node = std::make_unique<XmlNode>();
  node->kind = kind;
  node->name = name;
  node->text = text;
  parent->children.push_back(std::move(node));
}

void writeNode(QXmlStreamWriter& w, const XmlNode& n) {
  switch (n.kind) {
    case XmlNode::Kind::Text:
      w.writeCharacters(n.text);
      return;
    case XmlNode::Kind::CData:
      w.writeCDATA(n.text);
      return;
    case XmlNode::Kind::Comment:
      w.writeComment(n.text);
      return;
    case XmlNode::Kind::Instruction:
      w.writeProcessingInstruction(n.name, n.text);
      return;
    case XmlNode::Kind::Element:
      break;
  }
  if (n.children.empty()) {
    w.writeEmptyElement(n.name);
  } else {
    w.writeStartElement(n.name);
  }
  for (const auto& a : n.attributes) w.writeAttribute(a.first, a.second);
  if (n.children.empty()) return;
  for (const auto& c : n.children) writeNode(w, *c);
  w.writeEndElement();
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

QString XmlNode::attribute(const QString& qualifiedName) const {
  for (const auto& a : attributes)
    if (a.first == qualifiedName) return a.second;
  return QString();
}

bool XmlNode::hasAttribute(const QString& qualifiedName) const {
  return std::any_of(attributes.begin(), attributes.end(),
                     [&](const auto& a) { return a.first == qualifiedName; });
}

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

XmlNode* XmlNode::child(const QString& local) const {
  for (const auto& c : children)
    if (c->isElement() && c->localName() == local) return c.get();
  return nullptr;
}

std::vector<XmlNode*> XmlNode::elements(const QString& local) const {
  std::vector<XmlNode*> out;
  for (const auto& c : children)
    if (c->isElement() && (local.isEmpty() || c->localName() == local)) out.push_back(c.get());
  return out;
}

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
  children.insert(children.begin() + index, std::move(node));
  return raw;
}

XmlNode* XmlNode::appendElement(const QString& qualifiedName) {
  return insertElement(static_cast<int>(children.size()), qualifiedName);
}

void XmlNode::appendText(const QString& value) { appendLeaf(this, Kind::Text, QString(), value); }

void XmlNode::removeChild(const XmlNode* node) {
  std::erase_if(children, [&](const auto& c) { return c.get() == node; });
}

void XmlNode::removeChildren(const QString& local) {
  std::erase_if(children, [&](const auto& c) { return c->isElement() && c->localName() == local; });
}

QString XmlNode::textContent() const {
  if (kind == Kind::Text || kind == Kind::CData) return text;
  QString out;
  if (kind == Kind::Element)
    for (const auto& c : children) out += c->textContent();
  return out;
}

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
  r.setNamespaceProcessing(false);
  std::vector<XmlNode*> stack{&top_};
  qint64 nodes = 0;
  while (!r.atEnd()) {
    const auto token = r.readNext();
    if (++nodes > kMaxNodes) return false;
    XmlNode* parent = stack.back();
    switch (token) {
      case QXmlStreamReader::StartElement: {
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
      default:
        break;
    }
  }
  return !r.hasError() && root_;
}

QByteArray XmlDocument::serialize() const {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument(QStringLiteral("1.0"), true);
  for (const auto& c : top_.children) writeNode(w, *c);
  w.writeEndDocument();
  return out;
}

XmlNode* XmlDocument::reset(const QString& rootName) {
  top_.children.clear();
  root_ = top_.appendElement(rootName);
  return root_;
}
