#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Keeps the labels of a form with the fields they name: a label (or the row
// that holds a group of fields) shows while any of its fields is shown and
// hides with the last of them, whoever hides or shows the fields. A row
// whose every part is hidden takes no room in its layout. UI thread only.
class FieldLabels : public QObject {
  Q_OBJECT
 public:
  explicit FieldLabels(QObject* parent = nullptr) : QObject(parent) {}

  // `label` follows `fields`; it takes their state now and on every change.
  void tie(QWidget* label, const QList<QWidget*>& fields);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tie {
    QWidget* label;
    QList<QWidget*> fields;
  };
  void follow(const Tie& tie) const;

  QList<Tie> ties_;
};
