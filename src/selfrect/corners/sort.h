// The order of corners. It is spelt out, not left to std::sort, because the order of equal
// responses decides which corners are kept and must not change with the standard library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

namespace lumiset {
namespace internal {

template <typename T>
void InsertionSortByResponse(std::span<T> items) {
  for (size_t i = 1; i < items.size(); ++i) {
    for (size_t j = i; j > 0 && items[j].response > items[j - 1].response; --j) {
      std::swap(items[j], items[j - 1]);
    }
  }
}

template <typename T>
T* MedianByResponse(T* a, T* b, T* c) {
  if (a->response > b->response) {
    return b->response > c->response ? b : a->response > c->response ? c : a;
  }
  return c->response > b->response ? b : a->response > c->response ? a : c;
}

template <typename T>
T* ChoosePivot(std::span<T> items) {
  constexpr size_t kMaxForThreeSamples = 40;
  T* first = &items.front();
  T* middle = first + items.size() / 2;
  T* last = &items.back();
  if (items.size() > kMaxForThreeSamples) {
    const size_t step = items.size() / 8;
    first = MedianByResponse(first, first + step, first + 2 * step);
    middle = MedianByResponse(middle - step, middle, middle + step);
    last = MedianByResponse(last - 2 * step, last - step, last);
  }
  return MedianByResponse(first, middle, last);
}

// Bentley and McIlroy's partition around the first item: its equals gather at both ends and then
// move to the middle. Gives the stronger and the weaker part, or false if nothing had to move.
template <typename T>
bool PartitionByResponse(std::span<T> items, std::span<T>& stronger, std::span<T>& weaker) {
  const auto pivot = items.front().response;
  T* const first = &items.front();
  T* const last = &items.back();
  T *left = first + 1, *left_equal = left, *right = last, *right_equal = last;
  bool changed = false;
  while (true) {
    for (; left <= right && left->response >= pivot; ++left) {
      if (left->response != pivot) continue;
      std::swap(*left, *left_equal++);
      changed = true;
    }
    for (; left <= right && right->response <= pivot; --right) {
      if (right->response != pivot) continue;
      std::swap(*right, *right_equal--);
      changed = true;
    }
    if (left > right) break;
    std::swap(*left++, *right--);
    changed = true;
  }
  if (!changed) return false;

  stronger = items.first(left - left_equal);
  weaker = items.last(right_equal - right);
  const ptrdiff_t from_left = std::min(left_equal - first, left - left_equal);
  std::swap_ranges(first, first + from_left, left - from_left);
  const ptrdiff_t from_right = std::min(last - right_equal, right_equal - right);
  std::swap_ranges(left, left + from_right, last + 1 - from_right);
  return true;
}

}  // namespace internal

// Sorts records by their field `response`, the strongest first.
template <typename T>
void Corners_SortByResponse(std::span<T> items) {
  constexpr size_t kMaxForInsertion = 7;
  while (items.size() > kMaxForInsertion) {
    std::swap(items.front(), *internal::ChoosePivot(items));
    std::span<T> shorter, longer;
    if (!internal::PartitionByResponse(items, shorter, longer)) break;
    if (shorter.size() > longer.size()) std::swap(shorter, longer);
    Corners_SortByResponse(shorter);
    items = longer;
  }
  internal::InsertionSortByResponse(items);
}

}  // namespace lumiset
