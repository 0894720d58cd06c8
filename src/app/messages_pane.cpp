/*
 * Builds a dock that shows the session log through a filtering list model, under three severity
 * buttons and a find box. A change to a button or to the text leads to apply_filter, which hands
 * the whole filter state to the model. New log lines come in through take_new_lines, which updates
 * the model, the scroll position and the counts.
 */
#include "app/messages_pane.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quarzel {

MessagesPane::MessagesPane(SessionLog* log, QWidget* parent)
    : QDockWidget("Messages", parent), log_(log), model_(new LogModel(log, this)) {
  setObjectName("messages");
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  auto* bar = new QHBoxLayout;
  for (int s = 0; s < 3; s++) {
    buttons_[s] = new QToolButton;
    buttons_[s]->setCheckable(true);
    // Checked before the signal is connected, so apply_filter can't run while find_ and view_ are
    // still unset.
    buttons_[s]->setChecked(true);
    buttons_[s]->setAutoRaise(true);
    connect(buttons_[s], &QToolButton::toggled, this, &MessagesPane::apply_filter);
    bar->addWidget(buttons_[s]);
  }
  find_ = new QLineEdit;
  find_->setPlaceholderText("Find in messages");
  find_->setClearButtonEnabled(true);
  connect(find_, &QLineEdit::textChanged, this, &MessagesPane::apply_filter);
  bar->addWidget(find_, 1);
  column->addLayout(bar);
  view_ = new QListView;
  view_->setModel(model_);
  view_->setUniformItemSizes(true);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  column->addWidget(view_);
  setWidget(body);
  connect(log_, &SessionLog::linesAdded, this, &MessagesPane::take_new_lines);
  show_counts();
}

void MessagesPane::showLevels(bool info, bool warnings, bool errors) {
  const bool shown[3] = {info, warnings, errors};
  for (int s = 0; s < 3; s++) {
    // Blocked signals keep the model from being filtered with half-set buttons; the call after the
    // loop filters once.
    const QSignalBlocker quiet(buttons_[s]);
    buttons_[s]->setChecked(shown[s]);
  }
  apply_filter();
}

void MessagesPane::findText(const QString& text) {
  find_->setText(text);
}

void MessagesPane::showLine(long long n) {
  const int row = model_->rowOfLine(n);
  // A row past the end means that no shown line is at n or after it, so the selection and scroll
  // position stay.
  if (row >= model_->rowCount()) return;
  const QModelIndex index = model_->index(row);
  view_->setCurrentIndex(index);
  view_->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void MessagesPane::apply_filter() {
  model_->setFilter(buttons_[0]->isChecked(), buttons_[1]->isChecked(), buttons_[2]->isChecked(),
                    find_->text());
  view_->scrollToBottom();
}

// New lines keep the view at the bottom when it was there.
void MessagesPane::take_new_lines(long long dropped, bool replaced, bool relevelled) {
  const QScrollBar* bar = view_->verticalScrollBar();
  // Read before the model changes, since added rows can raise the maximum and hide that the view
  // was at its end.
  const bool at_bottom = bar->value() >= bar->maximum();
  model_->takeNewLines(dropped, replaced, relevelled);
  if (at_bottom) view_->scrollToBottom();
  show_counts();
}

// The counts come from the log, not the filtered model, so hidden lines are included.
void MessagesPane::show_counts() {
  const char* const names[3] = {"Information", "Warnings", "Errors"};
  for (int s = 0; s < 3; s++)
    buttons_[s]->setText(
        QString("%1 (%2)").arg(names[s]).arg(log_->count(static_cast<LogLevel>(s))));
}

}  // namespace quarzel
