// The rows of the Messages pane: the lines of the session log that pass its filter (the
// severities shown and a text to find), kept up to date as lines arrive.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <vector>

#include "app/session_log.h"

namespace quarzel {

class LogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit LogModel(const SessionLog* log, QObject* parent = nullptr);

  // Which levels pass; a line passes when its level is shown and it holds `text`
  // (ignoring case; empty: every line).
  void setFilter(bool info, bool warnings, bool errors, const QString& text);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The text, its colour (red errors, brown warnings) and a matching icon.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  const LogLine& lineAt(int row) const;
  // The first row that shows line number n or a later one (rowCount() when none does).
  int rowOfLine(long long n) const;

 public slots:
  // Follows SessionLog::linesAdded.
  void takeNewLines(long long dropped, bool replaced, bool relevelled);

 private:
  bool passes(const LogLine& l) const;
  void rebuild();

  const SessionLog* log_;
  bool shown_[3] = {true, true, true};  // by LogLevel
  QString text_;
  std::vector<long long> rows_;  // line numbers of the log
  long long seen_ = 0;           // the log's lines up to this number have been looked at
};

}  // namespace quarzel
