// Positions of numbered items (nodes, elements) by their number in a file: a table when the
// numbers are about dense, a hash map otherwise.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace quarzel {

class IdIndex {
 public:
  // ids[i] is the number of item i; returns false (first_repeat set to the index of the item
  // that repeats an earlier number) when a number occurs twice.
  template <typename Id>
  bool build(const std::vector<Id>& ids, std::size_t& first_repeat) {
    long long top = 0;
    bool non_negative = true;
    for (Id id : ids) {
      top = std::max<long long>(top, static_cast<long long>(id));
      non_negative = non_negative && static_cast<long long>(id) >= 0;
    }
    dense_ = non_negative && top <= 4 * static_cast<long long>(ids.size()) + 1024;
    table_.clear();
    map_.clear();
    if (dense_) table_.assign(static_cast<std::size_t>(top) + 1, -1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const long long id = static_cast<long long>(ids[i]);
      int& slot =
          dense_ ? table_[static_cast<std::size_t>(id)] : map_.emplace(id, -1).first->second;
      if (slot >= 0) {
        first_repeat = i;
        return false;
      }
      slot = static_cast<int>(i);
    }
    return true;
  }

  // The position of the item numbered id, -1 when there is none.
  int find(long long id) const {
    if (dense_) return id >= 0 && id < static_cast<long long>(table_.size()) ? table_[id] : -1;
    const auto it = map_.find(id);
    return it == map_.end() ? -1 : it->second;
  }

 private:
  bool dense_ = true;
  std::vector<int> table_;
  std::unordered_map<long long, int> map_;
};

}  // namespace quarzel
