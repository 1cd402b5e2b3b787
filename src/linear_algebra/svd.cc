/*
 * Computes singular value decompositions in the caller's arrays, by the Golub-Reinsch method.
 * Householder reflections first reduce the matrix to bidiagonal form and leave their vectors in
 * `u`; these are then multiplied out into V and U. Implicit QR sweeps next drive the upper
 * diagonal to zero, from the last singular value to the first, with each rotation applied to U or
 * V as well. Sorting is a separate call, to be made afterwards.
 */
#include "linear_algebra/svd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace lumiset {
namespace {

// A run of elements of one row or one column.
template <typename T>
struct Line {
  // Borrowed from the caller: copying a Line copies no elements, and its const methods still write
  // through the pointer.
  T* data;
  ptrdiff_t first;
  ptrdiff_t step;
  int count;

  T& operator[](int i) const { return data[first + i * step]; }
  // `i` may equal `count`; the loops over the empty rest then do nothing.
  Line From(int i) const { return {data, first + i * step, step, count - i}; }

  void Scale(T factor) const {
    for (int i = 0; i < count; ++i) (*this)[i] *= factor;
  }
  void Clear() const {
    for (int i = 0; i < count; ++i) (*this)[i] = 0;
  }
  void AddScaled(T factor, Line other) const {
    for (int i = 0; i < count; ++i) (*this)[i] += factor * other[i];
  }
  T Dot(Line other) const {
    T sum = 0;
    for (int i = 0; i < count; ++i) sum += (*this)[i] * other[i];
    return sum;
  }
};

template <typename T>
struct Grid {
  T* data;
  int rows;
  int cols;

  T& operator()(int row, int col) const { return Row(row)[col]; }
  // Widened before multiplying, so the offset of a large matrix does not overflow an int.
  Line<T> Row(int row) const { return {data, ptrdiff_t{row} * cols, 1, cols}; }
  Line<T> Column(int col) const { return {data, col, cols, rows}; }

  void RotateColumns(int first, int second, T cosine, T sine) const {
    for (int r = 0; r < rows; ++r) {
      // Both elements are read before either is written, since each result needs the two old
      // values.
      const T a = (*this)(r, first);
      const T b = (*this)(r, second);
      (*this)(r, first) = a * cosine + b * sine;
      (*this)(r, second) = b * cosine - a * sine;
    }
  }
  void SwapColumns(int first, int second) const {
    for (int r = 0; r < rows; ++r) std::swap((*this)(r, first), (*this)(r, second));
  }
};

// Unlike std::hypot, the same on every platform.
template <typename T>
T Hypotenuse(T a, T b) {
  const T longer = std::max(std::abs(a), std::abs(b));
  if (longer == 0) return 0;
  // A ratio of at most 1 keeps the square from overflowing. For 3 and 4 it is 0.75, and the result
  // is 4 · 1.25 = 5.
  const T ratio = std::min(std::abs(a), std::abs(b)) / longer;
  return longer * std::sqrt(1 + ratio * ratio);
}

// Turns `line` into the vector of the Householder reflection that zeroes all of it but its first
// element, and returns what that element becomes. `reflect_others(factor)` applies the reflection
// I + factor · line · lineᵀ to the rest of the matrix.
template <typename T, typename ReflectOthers>
T Householder(Line<T> line, const ReflectOthers& reflect_others) {
  T scale = 0;
  for (int i = 0; i < line.count; ++i) scale += std::abs(line[i]);
  // An empty or all-zero line needs no reflection. The 0 returned here later tells the
  // accumulation steps to skip it.
  if (scale == 0) return 0;

  // Scaling keeps the squares away from overflow and underflow.
  line.Scale(1 / scale);
  const T squares = line.Dot(line);
  const T head = line[0];
  // Taking the sign opposite to the head makes the next subtraction add magnitudes, so no digits
  // cancel. Leaving the scaling aside, (3, 4) gives -5, the vector (8, 4) and the factor -1/40,
  // and the reflection sends (3, 4) to (-5, 0).
  const T reflected = -std::copysign(std::sqrt(squares), head);
  line[0] = head - reflected;
  reflect_others(1 / (head * reflected - squares));
  // Once vector and result are both back in the original scale, the product of the result and
  // line[0] is the reciprocal of the factor, which is how the accumulation steps recover it.
  line.Scale(scale);
  return scale * reflected;
}

// Between the steps, A = U B Vᵀ with B bidiagonal: B(i, i) is diagonal_[i], B(i - 1, i) upper_[i].
template <typename T>
class Decomposer {
 public:
  // `work` becomes the upper diagonal and needs svd.cols elements.
  Decomposer(const SvdView<T>& svd, T* work)
      : u_{svd.u, svd.rows, svd.cols},
        v_{svd.v, svd.cols, svd.cols},
        diagonal_(svd.s),
        upper_(work) {}

  void Run(SvdPatience patience) {
    Bidiagonalise();
    // Has to precede the left reflections: it reads the row vectors stored above the diagonal of
    // `u_`, which the left step clears.
    AccumulateRightReflections();
    AccumulateLeftReflections();
    for (int k = u_.cols - 1; k >= 0; --k) {
      // Without `abandon`, a value that used up its sweeps stays as it is and the loop goes on to
      // the next one.
      if (!Converge(k, patience.max_sweeps) && patience.abandon) return;
    }
  }

 private:
  void Bidiagonalise() {
    T norm = 0;
    T next_upper = 0;
    for (int i = 0; i < u_.cols; ++i) {
      // Stored one turn late because ReduceRow uses upper_ from i + 1 on as scratch space.
      // upper_[0] is therefore 0.
      upper_[i] = next_upper;
      diagonal_[i] = i < u_.rows ? ReduceColumn(i) : 0;
      next_upper = i < u_.rows ? ReduceRow(i) : 0;
      norm = std::max(norm, std::abs(diagonal_[i]) + std::abs(upper_[i]));
    }
    // Entries this small against the largest column sum of B are later treated as zero.
    tolerance_ = norm * std::numeric_limits<T>::epsilon();
  }

  T ReduceColumn(int i) {
    const Line<T> column = u_.Column(i).From(i);
    return Householder(column, [&](T factor) {
      for (int j = i + 1; j < u_.cols; ++j) {
        const Line<T> other = u_.Column(j).From(i);
        other.AddScaled(column.Dot(other) * factor, column);
      }
    });
  }

  T ReduceRow(int i) {
    const Line<T> row = u_.Row(i).From(i + 1);
    return Householder(row, [&](T factor) {
      const Line<T> scaled = {upper_, i + 1, 1, row.count};  // not in use yet
      for (int k = 0; k < row.count; ++k) scaled[k] = row[k] * factor;
      for (int j = i + 1; j < u_.rows; ++j) {
        const Line<T> other = u_.Row(j).From(i + 1);
        other.AddScaled(other.Dot(row), scaled);
      }
    });
  }

  void AccumulateRightReflections() {
    // Running backwards, each reflection acts just on the lower right block that is finished so
    // far; the row and column of the identity are then put around it.
    for (int i = u_.cols - 1; i >= 0; --i) {
      const Line<T> below = v_.Column(i).From(i + 1);
      if (below.count > 0 && i < u_.rows && upper_[i + 1] != 0) {
        const Line<T> row = u_.Row(i).From(i + 1);
        const T factor = 1 / (upper_[i + 1] * row[0]);
        // The column of V being built is still free, so it holds the scaled vector until it is
        // cleared below.
        for (int k = 0; k < row.count; ++k) below[k] = row[k] * factor;
        for (int j = i + 1; j < u_.cols; ++j) {
          const Line<T> other = v_.Column(j).From(i + 1);
          other.AddScaled(row.Dot(other), below);
        }
      }
      below.Clear();
      v_.Row(i).From(i + 1).Clear();
      v_(i, i) = 1;
    }
  }

  void AccumulateLeftReflections() {
    for (int i = std::min(u_.rows, u_.cols) - 1; i >= 0; --i) {
      // With these elements zero, the dot products below can leave out the first one.
      u_.Row(i).From(i + 1).Clear();
      const Line<T> column = u_.Column(i).From(i);
      if (diagonal_[i] != 0) {
        const T reciprocal = 1 / diagonal_[i];
        for (int j = i + 1; j < u_.cols; ++j) {
          const Line<T> other = u_.Column(j).From(i);
          other.AddScaled(1 / column[0] * column.From(1).Dot(other.From(1)) * reciprocal, column);
        }
        column.Scale(reciprocal);
      } else {
        column.Clear();
      }
      // The reflection applied to the unit vector is that vector plus column / diagonal_[i]. The
      // column (8, 4) with the diagonal -5 becomes (-1.6, -0.8) and then (-0.6, -0.8).
      column[0] += 1;
    }
  }

  // Sweeps until diagonal_[last] stands alone, which makes it a singular value.
  bool Converge(int last, int max_sweeps) {
    for (int sweeps = 0;; ++sweeps) {
      // Looks for a split before counting, so a value that already stands alone costs no sweep,
      // and the last permitted sweep is still checked.
      const int first = SplitOffBlock(last);
      if (first == last) break;
      if (sweeps == max_sweeps) return false;
      Sweep(first, last);
    }
    if (diagonal_[last] < 0) {
      diagonal_[last] = -diagonal_[last];
      // Negating the column of V along with the value keeps U B Vᵀ unchanged.
      v_.Column(last).Scale(-1);
    }
    return true;
  }

  // The comparison includes equality so that zeros pass when the tolerance itself is 0, as for an
  // all-zero matrix.
  bool Negligible(T value) const { return std::abs(value) <= tolerance_; }

  // The first index of the block that ends at `last` and is not coupled to what lies above it.
  int SplitOffBlock(int last) {
    for (int first = last; first > 0; --first) {
      if (Negligible(upper_[first])) return first;
      if (Negligible(diagonal_[first - 1])) {
        CancelUpper(first, last);
        return first;
      }
    }
    return 0;
  }

  // Rotates upper_[first] away, which a zero on the diagonal beside it allows.
  void CancelUpper(int first, int last) {
    // With this start the first turn sets upper_[first] to 0 and takes its old value as the bulge.
    // Each rotation of rows first - 1 and i then pushes the bulge one column to the right, until
    // it is negligible or leaves the block. A bulge of 3 beside a diagonal of 4 gives the length
    // 5, cosine 0.8 and sine -0.6.
    T cosine = 0;
    T sine = 1;
    for (int i = first; i <= last; ++i) {
      const T bulge = sine * upper_[i];
      upper_[i] *= cosine;
      if (Negligible(bulge)) return;
      const T length = Hypotenuse(bulge, diagonal_[i]);
      const T reciprocal = 1 / length;
      cosine = diagonal_[i] * reciprocal;
      sine = -bulge * reciprocal;
      diagonal_[i] = length;
      u_.RotateColumns(first - 1, i, cosine, sine);
    }
  }

  // The block's first element, shifted by the eigenvalue of its bottom 2 x 2 minor.
  T ShiftedStart(int first, int last) const {
    const T x = diagonal_[first], y = diagonal_[last - 1], z = diagonal_[last];
    const T g = upper_[last - 1], h = upper_[last];
    const T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
    // Giving the root the sign of f keeps the inner denominator at a magnitude of 1 or more.
    // SplitOffBlock steps past h, y and x just when they exceed the tolerance, so that the
    // divisions by them have nonzero divisors.
    return ((x - z) * (x + z) + h * (y / (f + std::copysign(Hypotenuse(f, T{1}), f)) - h)) / x;
  }

  // One implicit QR step: rotations from the right and the left chase a bulge down the block.
  void Sweep(int first, int last) {
    T upper = ShiftedStart(first, last);
    T diagonal = diagonal_[first];
    // Both start at 1 so that the first turn takes upper_[first + 1] unrotated, as bulge and as
    // next_upper.
    T cosine = 1;
    T sine = 1;
    for (int j = first; j < last; ++j) {
      T bulge = sine * upper_[j + 1];
      T next_upper = cosine * upper_[j + 1];
      upper_[j] = Hypotenuse(upper, bulge);
      cosine = upper / upper_[j];
      sine = bulge / upper_[j];
      // The rotation from the right clears the bulge above the diagonal but makes one below it,
      // which the rotation applied to U then removes.
      v_.RotateColumns(j, j + 1, cosine, sine);

      const T rotated = diagonal * cosine + next_upper * sine;
      next_upper = next_upper * cosine - diagonal * sine;
      bulge = diagonal_[j + 1] * sine;
      const T next_diagonal = diagonal_[j + 1] * cosine;
      diagonal_[j] = Hypotenuse(rotated, bulge);
      // If the length is 0, any rotation will do, so the previous cosine and sine are kept and a
      // division by zero is avoided.
      if (diagonal_[j] != 0) {
        const T reciprocal = 1 / diagonal_[j];
        cosine = rotated * reciprocal;
        sine = bulge * reciprocal;
      }
      u_.RotateColumns(j, j + 1, cosine, sine);
      upper = cosine * next_upper + sine * next_diagonal;
      diagonal = cosine * next_diagonal - sine * next_upper;
    }
    // The first turn wrote its starting length here, which is not an element of B.
    upper_[first] = 0;
    upper_[last] = upper;
    diagonal_[last] = diagonal;
  }

  Grid<T> u_;
  Grid<T> v_;
  T* diagonal_;
  T* upper_;
  T tolerance_ = 0;
};

}  // namespace

template <typename T>
void Svd_Decompose(const SvdView<T>& svd, T* work, SvdPatience patience) {
  Decomposer<T>(svd, work).Run(patience);
}

template <typename T>
void Svd_SortDescending(const SvdView<T>& svd) {
  // A selection sort, which moves whole columns at most once per position. Values (1, 5, 3) become
  // (5, 1, 3) and then (5, 3, 1); the columns of U and V move along, so the product stays the
  // same. Equal values cause no exchange.
  for (int i = 0; i < svd.cols; ++i) {
    const int largest = static_cast<int>(std::max_element(svd.s + i, svd.s + svd.cols) - svd.s);
    if (largest == i) continue;
    std::swap(svd.s[i], svd.s[largest]);
    Grid<T>{svd.u, svd.rows, svd.cols}.SwapColumns(i, largest);
    Grid<T>{svd.v, svd.cols, svd.cols}.SwapColumns(i, largest);
  }
}

// The template bodies are confined to this source, so other sources can link just the element
// types instantiated here.
template void Svd_Decompose(const SvdView<float>&, float*, SvdPatience);
template void Svd_Decompose(const SvdView<double>&, double*, SvdPatience);
template void Svd_SortDescending(const SvdView<float>&);
template void Svd_SortDescending(const SvdView<double>&);

}  // namespace lumiset
