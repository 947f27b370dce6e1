#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

// A plain tree of one XML part of a spreadsheet package. Names stay qualified
// ("x:c", "r:id") and namespace declarations stay ordinary attributes, so a part
// is written back exactly as it was read apart from the edits. Unlike QDom in
// this Qt version it keeps whitespace-only text, which is cell content in
// "<t xml:space="preserve"> </t>".
struct XmlNode {
  enum class Kind { Element, Text, CData, Comment, Instruction };

  Kind kind = Kind::Element;
  QString name;  // qualified element name, or the instruction's target
  QString text;  // text, comment or instruction data
  QList<QPair<QString, QString>> attributes;
  std::vector<std::unique_ptr<XmlNode>> children;

  bool isElement() const { return kind == Kind::Element; }
  // The name without its prefix.
  QString localName() const;
  QString prefix() const;

  QString attribute(const QString& qualifiedName) const;
  bool hasAttribute(const QString& qualifiedName) const;
  void setAttribute(const QString& qualifiedName, const QString& value);
  void removeAttribute(const QString& qualifiedName);

  // Child elements by local name; nullptr / empty when there is none.
  XmlNode* child(const QString& local) const;
  std::vector<XmlNode*> elements(const QString& local = QString()) const;
  // Index among children of the first child element whose local name is one of
  // locals, or the child count when none is.
  int indexOfFirst(const QStringList& locals) const;

  XmlNode* insertElement(int index, const QString& qualifiedName);
  XmlNode* appendElement(const QString& qualifiedName);
  void appendText(const QString& value);
  void removeChild(const XmlNode* node);
  void removeChildren(const QString& local);

  // Concatenated text of this node and everything below it.
  QString textContent() const;
};

// One parsed part. Document type declarations are refused: the package formats
// never use them, and they are how entity expansion attacks come in.
class XmlDocument {
 public:
  bool parse(const QByteArray& bytes);
  // The part as UTF-8 text; empty when the tree holds a name or text that
  // cannot be written as well-formed XML (the part would come out broken).
  QByteArray serialize() const;

  XmlNode* root() const { return root_; }
  // Starts a new document with the given root element.
  XmlNode* reset(const QString& rootName);

 private:
  bool read(const QByteArray& bytes);

  XmlNode top_;  // holds the root element with comments and instructions around it
  XmlNode* root_ = nullptr;
};
