/*
 * Turns an image into graph vertices, one for each quantized colour in each square cell, and links
 * nearby vertices in a symmetric sparse matrix. Vertices::Find must run first, as it numbers the
 * vertices and maps the pixels to them. Each builder then describes its links as a function that
 * AssembleBlur runs twice, so that function has to yield the same pairs in the same order both
 * times. Each pair is handed over once, and AssembleBlur stores it in both rows.
 */
#include "depth_map_estimator/image_process/solver/solver_grid.h"

#include <cmath>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr size_t kMaxAreaOfSmallCells = 97200;
constexpr int kTopLevel = (1 << kKeyLevelBits) - 1;
constexpr int kChannelShifts[] = {0, kKeyLevelBits, 2 * kKeyLevelBits};
constexpr float kOwnWeight = 10;  // 2 for each dimension

// The vertices of an image, by cell.
class Vertices {
 public:
  Status Find(MemContext context, Plane<const Pixel3> guide, int small_cell,
              PlaneBuffer<int32_t>& vertex_of_pixel);

  int count() const { return count_; }
  ColorKey KeyOf(int vertex) const { return keys_[vertex]; }

  // Calls `visit(own, above, left)` with the vertices of each cell and of its two earlier
  // neighbours. Meanwhile WithKey finds those of the cell itself.
  template <typename Visit>
  void ForEachCell(const Visit& visit) {
    for (int cell = 0; cell < cells_.width * cells_.height; ++cell) {
      const RowRange own = OfCell(cell);
      // Overwrites what other cells left for these colours. Entries for colours that this cell
      // lacks stay stale, and WithKey tells them apart by range.
      for (int vertex : own) latest_[keys_[vertex]] = vertex;
      visit(own, cell >= cells_.width ? OfCell(cell - cells_.width) : RowRange{},
            cell % cells_.width > 0 ? OfCell(cell - 1) : RowRange{});
    }
  }

  // -1 if `own` has no vertex of that colour.
  int WithKey(int key, RowRange own) const {
    const int vertex = latest_[key];
    // Vertex numbers rise from cell to cell, so a leftover from an earlier cell lies below
    // own.first, and one from a previous pass over later cells lies at or above own.last.
    return vertex >= own.first && vertex < own.last ? vertex : -1;
  }

 private:
  RowRange OfCell(int cell) const { return {cell_starts_[cell], cell_starts_[cell + 1]}; }

  Size cells_;
  int count_ = 0;
  Buffer<ColorKey> keys_;
  Buffer<int32_t> cell_starts_;
  Buffer<int32_t> latest_;  // for each key its last vertex seen, so that it never needs clearing
};

Status Vertices::Find(MemContext context, Plane<const Pixel3> guide, int small_cell,
                      PlaneBuffer<int32_t>& vertex_of_pixel) {
  // An image of 360 x 270 has exactly 97200 pixels and still takes the small cells.
  const int side = guide.size().Area() <= kMaxAreaOfSmallCells ? small_cell : 2 * small_cell;
  cells_ = {CeilDiv(guide.width, side), CeilDiv(guide.height, side)};
  RETURN_IF_ERROR(vertex_of_pixel.Allocate(context, guide.size()));
  // Room for the worst case, in which every pixel becomes a vertex.
  RETURN_IF_ERROR(keys_.Allocate(context, guide.size().Area()));
  // The extra start closes the last cell's range in OfCell.
  RETURN_IF_ERROR(cell_starts_.Allocate(context, cells_.Area() + 1));
  RETURN_IF_ERROR(latest_.Allocate(context, size_t{1} << 3 * kKeyLevelBits));
  std::fill(latest_.begin(), latest_.end(), -1);

  int count = 0;
  for (int cell = 0; cell < cells_.width * cells_.height; ++cell) {
    const int first = cell_starts_[cell] = count;
    const Point corner = {cell % cells_.width * side, cell / cells_.width * side};
    // Cells at the right and bottom edges may be cut short.
    const Rect pixels = Rect::At(corner, {side, side}).Intersect(Rect::Of(guide.size()));
    for (int y = pixels.top; y < pixels.bottom; ++y) {
      for (int x = pixels.left; x < pixels.right; ++x) {
        const ColorKey key = ColorKey_Of(guide.At(x, y));
        // A number below `first` is -1 or belongs to an earlier cell, so the colour is new here.
        // With first = 7, a stored 4 makes a new vertex, while a stored 8 is reused.
        if (latest_[key] < first) {
          keys_[count] = key;
          latest_[key] = count++;
        }
        vertex_of_pixel.At(x, y) = latest_[key];
      }
    }
  }
  cell_starts_[cells_.Area()] = count_ = count;
  return Status::kOk;
}

// Builds the symmetric matrix of the pairs that `pairs(link)` hands to `link(i, j, weight)`. They
// are gone through twice: to count each row's entries, and to store them.
template <typename Pairs>
Status AssembleBlur(MemContext context, int size, MsrMatrix& blur, const Pairs& pairs) {
  Buffer<int32_t> next;
  RETURN_IF_ERROR(next.AllocateZeroed(context, size));
  size_t entries = 0;
  // At this stage next[row] counts the row's entries; below it becomes the place where the next
  // one is written.
  pairs([&](int i, int j, float) {
    ++next[i];
    ++next[j];
    entries += 2;
  });
  RETURN_IF_ERROR(blur.Allocate(context, size, entries));
  for (int row = 0; row < size; ++row) {
    blur.values[row] = kOwnWeight;
    // Turns counts into starts. With 3 rows and counts 2, 1, 1 the starts are 4, 6, 7 and the end
    // is 8, since the first 4 indices are the starts themselves.
    blur.index[row + 1] = blur.index[row] + std::exchange(next[row], blur.index[row]);
  }
  const auto append = [&](int row, int column, float weight) {
    blur.index[next[row]] = column;
    blur.values[next[row]++] = weight;
  };
  pairs([&](int i, int j, float weight) {
    append(i, j, weight);
    append(j, i, weight);
  });
  return Status::kOk;
}

}  // namespace

int ColorKey_Distance(ColorKey a, ColorKey b) {
  int distance = 0;
  for (int shift : kChannelShifts) {
    distance += std::abs((a >> shift & kTopLevel) - (b >> shift & kTopLevel));
  }
  return distance;
}

Status SolverGrid_Build(MemContext context, Plane<const Pixel3> guide, SolverGrid& grid) {
  Vertices vertices;
  constexpr int kCellSide = 5;  // in pixels
  RETURN_IF_ERROR(vertices.Find(context, guide, kCellSide, grid.vertex_of_pixel));
  return AssembleBlur(context, vertices.count(), grid.blur, [&](const auto& link) {
    vertices.ForEachCell([&](RowRange own, RowRange above, RowRange left) {
      // Looks only among the current cell's vertices, even when `vertex` is from a neighbouring
      // cell.
      const auto link_to_key = [&](int vertex, int key) {
        if (const int other = vertices.WithKey(key, own); other >= 0) link(vertex, other, 1);
      };
      for (int vertex : own) {
        const int key = vertices.KeyOf(vertex);
        for (int shift : kChannelShifts) {
          // Only upward steps are tried, so a pair is not linked again from its other end. Without
          // the test, level 31 plus one would carry into the next channel, or, in the highest
          // channel, give key 32768, past the end of the lookup table.
          if ((key >> shift & kTopLevel) < kTopLevel) link_to_key(vertex, key + (1 << shift));
        }
      }
      for (int vertex : above) link_to_key(vertex, vertices.KeyOf(vertex));
      for (int vertex : left) link_to_key(vertex, vertices.KeyOf(vertex));
    });
  });
}

Status SolverGrid_BuildWeighted(MemContext context, Plane<const Pixel3> guide, SolverGrid& grid) {
  constexpr int kMaxSteps = 3;
  Vertices vertices;
  constexpr int kCellSide = 15;  // in pixels
  RETURN_IF_ERROR(vertices.Find(context, guide, kCellSide, grid.vertex_of_pixel));
  return AssembleBlur(context, vertices.count(), grid.blur, [&](const auto& link) {
    const auto link_near = [&](int vertex, RowRange others, int cell_steps) {
      for (int other : others) {
        const int steps =
            cell_steps + ColorKey_Distance(vertices.KeyOf(vertex), vertices.KeyOf(other));
        // The weights for 1, 2 and 3 steps are 1, 0.5 and 0.25. Zero steps cannot occur: colours
        // within a cell differ, and another cell already costs one step.
        if (steps <= kMaxSteps) link(vertex, other, std::ldexp(1.0f, 1 - steps));
      }
    };
    vertices.ForEachCell([&](RowRange own, RowRange above, RowRange left) {
      for (int vertex : own) {
        // Pairing a vertex only with earlier ones of its cell visits each pair once and leaves out
        // the vertex itself.
        link_near(vertex, {own.first, vertex}, 0);
        link_near(vertex, above, 1);
        link_near(vertex, left, 1);
      }
    });
  });
}

}  // namespace lumiset
