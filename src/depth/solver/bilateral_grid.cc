/*
 * Groups pixels into vertices and links neighbouring vertices into the pattern of a sparse matrix.
 * Luma and chroma give each pixel a colour cell, and a table from cell to vertex numbers the cells
 * of a block as they are first met. Blocks are numbered in parallel and their offsets summed
 * serially; if the vertex count calls for another chroma step, both are repeated. Only then are
 * the offsets added to the pixels and the links found. A table serves many blocks in turn, so
 * whoever fills it must empty it again.
 */
#include "depth/solver/bilateral_grid.h"

#include <array>

#include "base/saturate.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

// The vertex itself, the same cell in 4 blocks, and 6 cells in its own block.
constexpr int kMaxLinks = 11;
constexpr int kHalves = 2;

struct Guide {
  ConstPlane8 luma;
  ConstChromaPlane chroma;
  int block_size;

  Size Blocks() const {
    return {CeilDiv(luma.width, block_size), CeilDiv(luma.height, block_size)};
  }
  Rect Block(int column, int row) const {
    return Rect::At({column * block_size, row * block_size}, {block_size, block_size})
        .Intersect(Rect::Of(luma.size()));
  }
};

// Numbers the colour cells. An unused cell ends each axis, so every cell has six neighbours.
class ColourCells {
 public:
  ColourCells(int luma_step, int chroma_step) {
    // A step of 8 gives 32 chroma cells and an unused one, so the strides are 1089, 33 and 1. A
    // step down from the first cell of a chroma axis thus lands in an unused cell, not in another
    // colour. Luma is shifted by 1 to have an unused cell at both ends, which keeps the index of
    // every neighbour between 0 and count() - 1.
    const int chroma_cells = 255 / chroma_step + 2;
    strides_ = {chroma_cells * chroma_cells, chroma_cells, 1};
    count_ = (255 / luma_step + 3) * strides_[0];
    for (int value = 0; value < 256; ++value) {
      of_luma_[value] = (value / luma_step + 1) * strides_[0];
      of_first_[value] = value / chroma_step * strides_[1];
      of_second_[value] = value / chroma_step;
    }
  }

  int32_t Of(uint8_t luma, ChromaPair pair) const {
    return of_luma_[luma] + of_first_[pair.first] + of_second_[pair.second];
  }
  const std::array<int, 3>& strides() const { return strides_; }
  int count() const { return count_; }

 private:
  std::array<int32_t, 256> of_luma_, of_first_, of_second_;
  std::array<int, 3> strides_;
  int count_;
};

// Finds the vertices of one block by their cells. It is as large as the colour space, so it is
// cleared once and afterwards only where it was written.
class GridBlockTable {
 public:
  static constexpr int kNone = -1;

  Status Allocate(const ColourCells& cells) {
    return entries_.AllocateZeroed(kProcessHeap, cells.count());
  }

  int Find(int32_t cell) const { return entries_[cell] - 1; }
  // 0 means no vertex, so the number is stored plus 1. A block has at most 254 x 254 = 64516
  // pixels and no more vertices than that, which fits 16 bits.
  void Insert(int32_t cell, int vertex) { entries_[cell] = static_cast<uint16_t>(vertex + 1); }
  void Remove(std::span<const int32_t> cells) {
    for (int32_t cell : cells) entries_[cell] = 0;
  }

 private:
  Buffer<uint16_t> entries_;
};

// The cells of the vertices found so far in one block, in their order.
struct BlockCells {
  int32_t* cells;
  int count = 0;
};

// The vertex of `cell` in the block that `table` holds, or GridBlockTable::kNone. With `insert`, a
// cell that is not there yet becomes the block's next vertex.
int BilateralGrid_Lookup(GridBlockTable& table, int32_t cell, BlockCells* insert) {
  const int vertex = table.Find(cell);
  if (vertex != GridBlockTable::kNone || !insert) return vertex;
  table.Insert(cell, insert->count);
  insert->cells[insert->count] = cell;
  return insert->count++;
}

// The vertices that one chroma step gives.
struct Vertices {
  struct Block {
    int32_t first = 0;  // vertex
    std::span<const int32_t> cells;
  };

  Buffer<int32_t> cells;  // room for one a pixel, of which only the used pages are ever touched
  PlaneBuffer<Block> blocks;
  int count = 0;
};

// Lists the cells of a block in `found`, and numbers each pixel by its cell's place in that list.
// `kShift` is 1 for chroma at half size.
template <int kShift>
int SplatBlock(Guide guide, const ColourCells& cells, const Rect block, GridBlockTable& table,
               int32_t* __restrict found, Plane<int32_t> vertex_of) {
  BlockCells block_cells = {found};
  const int last_pair = guide.chroma.width - 1;
  for (int y = block.top; y < block.bottom; ++y) {
    const uint8_t* luma = guide.luma.Row(y);
    const ChromaPair* chroma = guide.chroma.ClampedRow(y >> kShift);
    int32_t* __restrict out = vertex_of.Row(y);
    for (int x = block.left; x < block.right; ++x) {
      // Where the last luma column has no pair of its own, as column 640 over 320 pairs, it takes
      // the last pair.
      const int32_t cell = cells.Of(luma[x], chroma[std::min(x >> kShift, last_pair)]);
      out[x] = BilateralGrid_Lookup(table, cell, &block_cells);
    }
  }
  table.Remove({found, found + block_cells.count});
  return block_cells.count;
}

constexpr auto BilateralGrid_SplatFullChroma = SplatBlock<0>;
constexpr auto BilateralGrid_SplatHalfChroma = SplatBlock<1>;

Status BilateralGrid_Build(const Guide& guide, const ColourCells& cells, RowRange block_rows,
                           const Vertices& vertices, Plane<int32_t> vertex_of) {
  GridBlockTable table;
  RETURN_IF_ERROR(table.Allocate(cells));
  const auto splat = guide.chroma.size() == guide.luma.size() ? BilateralGrid_SplatFullChroma
                                                              : BilateralGrid_SplatHalfChroma;
  // The lists of a band start at the index of its first pixel: block row 15, with blocks of 16 and
  // a width of 640, starts at 153600. A band has no more vertices than pixels, so its lists,
  // packed one after another, cannot run into those of the next band.
  int32_t* found = &vertices.cells[size_t(block_rows.first) * guide.block_size * guide.luma.width];
  for (int row : block_rows) {
    for (int column = 0; column < vertices.blocks.width; ++column) {
      const int count = splat(guide, cells, guide.Block(column, row), table, found, vertex_of);
      vertices.blocks.At(column, row).cells = {found, found + count};
      found += count;
    }
  }
  return Status::kOk;
}

// Leaves in `vertex_of` the numbers within each block.
Status FindVertices(ParallelEngine* pool, const Guide& guide, const ColourCells& cells,
                    Vertices& vertices, Plane<int32_t> vertex_of) {
  RETURN_IF_ERROR(ForEachBand(pool, kHalves, vertices.blocks.height, [&](RowRange block_rows) {
    return BilateralGrid_Build(guide, cells, block_rows, vertices, vertex_of);
  }));
  // Blocks of 5, 3 and 4 vertices get the offsets 0, 5 and 8, and the count becomes 12. This needs
  // the size of every earlier block, so it waits for the bands.
  vertices.count = 0;
  for (Vertices::Block& block : std::span(vertices.blocks.data, vertices.blocks.size().Area())) {
    block.first = vertices.count;
    vertices.count += static_cast<int>(block.cells.size());
  }
  return Status::kOk;
}

int AdaptChromaStep(int step, int vertex_count) {
  // A smaller step splits colours more finely and so tends to give more vertices. It does not go
  // below 2: a step of 4 becomes 2, but 3 stays.
  if (vertex_count < 50'000) return step - 2 >= 2 ? step - 2 : step;
  if (vertex_count <= 100'000) return step;
  const int coarser = step + (vertex_count > 150'000 ? 8 : 4);
  // A step that would pass 16 is not changed at all: 10 with 160,000 vertices would become 18, and
  // stays 10.
  return coarser <= 16 ? coarser : step;
}

// Adds in place, so it must run just once, after the last FindVertices.
void NumberGlobally(const Guide& guide, const Vertices& vertices, Plane<int32_t> vertex_of) {
  for (int row : vertices.blocks.Rows()) {
    for (int column = 0; column < vertices.blocks.width; ++column) {
      const int32_t first = vertices.blocks.At(column, row).first;
      const Plane<int32_t> block = vertex_of.Crop(guide.Block(column, row));
      for (int y : block.Rows()) {
        for (int32_t& vertex : std::span(block.Row(y), block.width)) vertex += first;
      }
    }
  }
}

struct LinkList {
  void Add(int32_t vertex) { vertices[count++] = vertex; }

  int32_t vertices[kMaxLinks];
  int count;
};

// Fills a list for each vertex of a block, in ascending order.
void LinkBlock(const Vertices& vertices, const ColourCells& cells, Point place,
               GridBlockTable& table, LinkList* lists) {
  const Vertices::Block& block = vertices.blocks.At(place.x, place.y);
  const int count = static_cast<int>(block.cells.size());
  for (int i = 0; i < count; ++i) {
    table.Insert(block.cells[i], i);
    lists[i].count = 0;
  }

  const auto link_with_block = [&](int column, int row) {
    if (!Rect::Of(vertices.blocks.size()).Contains({column, row})) return;
    const Vertices::Block& other = vertices.blocks.At(column, row);
    for (int i = 0; i < std::ssize(other.cells); ++i) {
      const int own = BilateralGrid_Lookup(table, other.cells[i], nullptr);
      if (own != GridBlockTable::kNone) lists[own].Add(other.first + i);
    }
  };
  // Blocks are numbered in raster order, so visiting above, left, own, right and below in this
  // order is what keeps the lists ascending.
  link_with_block(place.x, place.y - 1);
  link_with_block(place.x - 1, place.y);
  // Adds vertex i to the lists of its neighbours, not the neighbours to its own. As i ascends, so
  // does each list, whereas collecting neighbours by stride would leave them in the order of the
  // strides. Being a neighbour is mutual, so no link is lost.
  for (int i = 0; i < count; ++i) {
    lists[i].Add(block.first + i);
    for (int stride : cells.strides()) {
      for (int32_t cell : {block.cells[i] - stride, block.cells[i] + stride}) {
        const int neighbour = BilateralGrid_Lookup(table, cell, nullptr);
        if (neighbour != GridBlockTable::kNone) lists[neighbour].Add(block.first + i);
      }
    }
  }
  link_with_block(place.x + 1, place.y);
  link_with_block(place.x, place.y + 1);
  table.Remove(block.cells);
}

Status LinkVertices(const Vertices& vertices, const ColourCells& cells, int block_size,
                    SparsePattern& links) {
  GridBlockTable table;
  Buffer<LinkList> lists;
  RETURN_IF_ERROR(table.Allocate(cells));
  // One list a pixel is enough, as each vertex has at least one pixel.
  RETURN_IF_ERROR(lists.Allocate(kProcessHeap, block_size * block_size));
  RETURN_IF_ERROR(links.row_starts.Allocate(kProcessHeap, vertices.count + 1));
  // Room for full lists also keeps the fixed-size copy below in bounds: row k starts at 11 x k at
  // most, so its 11 entries end within 11 x (k + 1).
  RETURN_IF_ERROR(links.columns.Allocate(kProcessHeap, size_t(vertices.count) * kMaxLinks));

  int32_t* row_start = links.row_starts.data();
  *row_start = 0;
  for (int row : vertices.blocks.Rows()) {
    for (int column = 0; column < vertices.blocks.width; ++column) {
      // Taking the blocks in raster order makes the row number of the pattern equal to the global
      // vertex number.
      LinkBlock(vertices, cells, {column, row}, table, lists.data());
      for (const LinkList& list :
           lists.Span().first(vertices.blocks.At(column, row).cells.size())) {
        // A copy of fixed size is quicker, and the next row overwrites the excess.
        std::memcpy(&links.columns[*row_start], list.vertices, sizeof(list.vertices));
        row_start[1] = row_start[0] + list.count;
        ++row_start;
      }
    }
  }
  return Status::kOk;
}

}  // namespace

Status BilateralGrid_Init(ParallelEngine* pool, ConstPlane8 luma, ConstChromaPlane chroma,
                          int spatial_size, int luma_step, int chroma_step, BilateralGrid& grid) {
  const bool chroma_fits = chroma.size() == luma.size() || chroma.size() == luma.size().Halved();
  if (luma.Empty() || chroma.Empty() || !chroma_fits || spatial_size < 2 || spatial_size > 255 ||
      luma_step < 1 || chroma_step < 1) {
    return Status::kInvalidArgument;
  }
  // An even size keeps the 2 x 2 pixels of a chroma pair in one block; 255 becomes 254.
  const Guide guide = {luma, chroma, spatial_size & ~1};
  Vertices vertices;
  RETURN_IF_ERROR(grid.vertex_of.Allocate(kProcessHeap, luma.size()));
  RETURN_IF_ERROR(vertices.cells.Allocate(kProcessHeap, luma.size().Area()));
  RETURN_IF_ERROR(vertices.blocks.Allocate(kProcessHeap, guide.Blocks()));

  ColourCells cells(luma_step, chroma_step);
  RETURN_IF_ERROR(FindVertices(pool, guide, cells, vertices, grid.vertex_of));
  grid.block_size = guide.block_size;
  grid.chroma_step = AdaptChromaStep(chroma_step, vertices.count);
  if (grid.chroma_step != chroma_step) {
    cells = ColourCells(luma_step, grid.chroma_step);
    // The second pass rewrites the number of every pixel and the list of every block, so nothing
    // of the first remains.
    RETURN_IF_ERROR(FindVertices(pool, guide, cells, vertices, grid.vertex_of));
  }
  NumberGlobally(guide, vertices, grid.vertex_of);
  return LinkVertices(vertices, cells, guide.block_size, grid.links);
}

}  // namespace lumiset
