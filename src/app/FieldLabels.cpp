/*
 * Filters the events of tied fields and works out a label's visibility again whenever one is shown
 * or hidden.
 */
#include "app/FieldLabels.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

void FieldLabels::tie(QWidget* label, const QList<QWidget*>& fields) {
  ties_.append({label, fields});
  for (QWidget* field : fields) field->installEventFilter(this);
  follow(ties_.back());
}

void FieldLabels::follow(const Tie& tie) const {
  // isHidden, not isVisible: the window itself may not be shown yet.
  const bool shown = std::any_of(tie.fields.begin(), tie.fields.end(),
                                 [](const QWidget* field) { return !field->isHidden(); });
  // With an empty field list nothing counts as shown, so the label hides.
  tie.label->setHidden(!shown);
}

bool FieldLabels::eventFilter(QObject* watched, QEvent* event) {
  // These events also come while the window itself is not shown.
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
    for (const Tie& tie : ties_)
      if (tie.fields.contains(static_cast<QWidget*>(watched))) follow(tie);
  }
  // False lets the field still receive its event.
  return false;
}
