// The Messages pane: the whole log of the session (every console line since the window
// opened), errors and warnings marked, with buttons that show or hide each severity (they carry
// the session's counts) and a text to find.
#pragma once

#include <QDockWidget>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

#include "app/log_model.h"
#include "app/session_log.h"

namespace quarzel {

class MessagesPane : public QDockWidget {
  Q_OBJECT

 public:
  MessagesPane(SessionLog* log, QWidget* parent = nullptr);

  // The severities shown, as the buttons set them.
  void showLevels(bool info, bool warnings, bool errors);
  void findText(const QString& text);
  // Scrolls to line number n of the log (or the first shown line after it) and selects it.
  void showLine(long long n);

  const LogModel* model() const { return model_; }
  QToolButton* levelButton(LogLevel s) const { return buttons_[static_cast<int>(s)]; }

 private:
  void apply_filter();
  void take_new_lines(long long dropped, bool replaced, bool relevelled);
  void show_counts();

  SessionLog* log_;
  LogModel* model_;
  QListView* view_;
  QToolButton* buttons_[3] = {};
  QLineEdit* find_;
};

}  // namespace quarzel
