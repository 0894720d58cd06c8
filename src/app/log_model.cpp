/*
 * Offers the session log to Qt views as the list of lines that pass a level and text filter. rows_
 * holds rising line numbers, not indexes, because the log can drop lines at its front; line n is
 * found at lines()[n - first()]. A new filter rebuilds the rows, while takeNewLines normally adds
 * only the lines from seen_ on. The log must outlive the model, which keeps just a pointer to it.
 */
#include "app/log_model.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QStyle>
#include <algorithm>

namespace quarzel {

LogModel::LogModel(const SessionLog* log, QObject* parent) : QAbstractListModel(parent), log_(log) {
  rebuild();
}

void LogModel::setFilter(bool info, bool warnings, bool errors, const QString& text) {
  shown_[static_cast<int>(LogLevel::info)] = info;
  shown_[static_cast<int>(LogLevel::warning)] = warnings;
  shown_[static_cast<int>(LogLevel::error)] = errors;
  text_ = text;
  rebuild();
}

bool LogModel::passes(const LogLine& l) const {
  if (!shown_[static_cast<int>(l.level)]) return false;
  return text_.isEmpty() ||
         QString::fromLocal8Bit(l.text.c_str()).contains(text_, Qt::CaseInsensitive);
}

void LogModel::rebuild() {
  beginResetModel();
  rows_.clear();
  for (long long n = log_->first(); n < log_->total(); n++)
    if (passes(log_->lines()[n - log_->first()])) rows_.push_back(n);
  seen_ = log_->total();
  endResetModel();
}

void LogModel::takeNewLines(long long dropped, bool replaced, bool relevelled) {
  // After a drop, rows_ may name lines below first(), whose index would be negative, and a changed
  // level can alter which old lines pass.
  if (dropped > 0 || relevelled) {
    rebuild();
    return;
  }
  // The counter line the new lines overwrote is gone from the log.
  if (replaced && seen_ > 0) {
    // With seen_ at 10, the overwritten line is number 9: seen_ goes back to 9, its row is removed
    // if it was shown, and the loop below looks at 9 again.
    seen_--;
    if (!rows_.empty() && rows_.back() == seen_) {
      const int last = static_cast<int>(rows_.size()) - 1;
      beginRemoveRows(QModelIndex(), last, last);
      rows_.pop_back();
      endRemoveRows();
    }
  }
  std::vector<long long> added;
  for (long long n = seen_; n < log_->total(); n++)
    if (passes(log_->lines()[n - log_->first()])) added.push_back(n);
  seen_ = log_->total();
  if (added.empty()) return;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
  rows_.insert(rows_.end(), added.begin(), added.end());
  endInsertRows();
}

int LogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

const LogLine& LogModel::lineAt(int row) const {
  return log_->lines()[rows_[row] - log_->first()];
}

int LogModel::rowOfLine(long long n) const {
  return static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), n) - rows_.begin());
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const LogLine& l = lineAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromLocal8Bit(l.text.c_str());
    case Qt::ForegroundRole:
      if (l.level == LogLevel::error) return QBrush(QColor(190, 0, 0));
      if (l.level == LogLevel::warning) return QBrush(QColor(150, 90, 0));
      return {};
    case Qt::DecorationRole:
      if (l.level == LogLevel::error)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
      if (l.level == LogLevel::warning)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      return {};
    default:
      return {};
  }
}

}  // namespace quarzel
