/*
 * Draws glyphs into pixel buffers in memory, as a grid of cells for the editor and as 2 x 2 blocks
 * for the list, and turns positions back into a glyph pixel or a list cell. Constant geometry per
 * size drives both directions, so drawing and hit testing must agree on it. An edit changes
 * glyph_work first and is then copied into slot glyph_index, if that is a valid registration. The
 * drawing functions leave the ConfigImage unchanged.
 */
#include "core/glyphs/glyph_picture.h"

#include <algorithm>
#include <utility>

namespace tqz {

namespace {

//                                      cell      editable x   editable y
constexpr EditorGeometry kEditorLarge{10, 8, 22, 481, 20, 387};
// Cell size times pixels gives a grid of 480 x 384 in each size, here 15 * 32 and 12 * 32. The
// editable x range 27..476 covers 450 positions, or 30 cells, and y covers 30 rows, so two of the
// 32 columns and two of the rows are out of reach of edit_pixel.
constexpr EditorGeometry kEditorMedium{15, 12, 27, 476, 24, 383};
constexpr EditorGeometry kEditorSmall{20, 16, 32, 471, 28, 379};

// Cells per page times pages equals the registrations of the size (14 * 5 = 70, 16 * 10 = 160, 16
// * 16 = 256), so each cell of a valid page has a slot.
constexpr ListGeometry kListLarge{14, 7, 5, 96};
constexpr ListGeometry kListMedium{16, 8, 10, 64};
constexpr ListGeometry kListSmall{16, 8, 16, 48};

// The editor's store of glyph_work into slot glyph_index; the size counts as unsaved when the
// slot changed (also when a newly chosen registration takes the working glyph).
void store_work_glyph_marking(ConfigImage& image, GlyphSize size)
{
    const GlyphGeometry& g = glyph_geometry(size);
    // Without a valid registration the change stays in glyph_work alone.
    if (image.glyph_index < 0 || image.glyph_index >= g.registrations)
        return;
    const std::span<const char> slot = glyph_slot(std::as_const(image), size, image.glyph_index);
    // Has to be compared before the store below, after which the two are equal. Only the D digits
    // of the slot take part.
    if (!std::equal(slot.begin(), slot.end(), image.glyph_work.begin()))
        set_glyphs_unsaved(image, size, true);
    store_work_glyph(image, size, image.glyph_index);
}

}  // namespace

// A negative size becomes an empty picture instead of a huge allocation. `pixels` is sized from
// the clamped members, so they must be declared before it.
PixelBuffer::PixelBuffer(int w, int h, Rgb fill)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
{
}

void PixelBuffer::rectangle(int left, int top, int right, int bottom, Rgb outline, Rgb fill)
{
    // Right and bottom are exclusive. Only the loop bounds are clipped; the edge test keeps the
    // original coordinates, so a rectangle that starts at x = -3 shows no false outline at x = 0.
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(right, width);
    const int y1 = std::min(bottom, height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
            set(x, y, edge ? outline : fill);
        }
    }
}

// `x` and `y` may be negative or too large: whatever falls outside `to` is dropped.
void copy_pixels(const PixelBuffer& from, PixelBuffer& to, int x, int y)
{
    for (int row = 0; row < from.height; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= to.height)
            continue;
        for (int column = 0; column < from.width; ++column) {
            const int tx = x + column;
            if (tx >= 0 && tx < to.width)
                to.set(tx, ty, from.at(column, row));
        }
    }
}

const EditorGeometry& editor_geometry(GlyphSize size)
{
    switch (size) {
    case GlyphSize::large:
        return kEditorLarge;
    case GlyphSize::medium:
        return kEditorMedium;
    case GlyphSize::small:
        break;
    }
    return kEditorSmall;
}

PixelBuffer draw_editor_glyph(std::span<const char> glyph, GlyphSize size)
{
    const GlyphGeometry& g = glyph_geometry(size);
    const EditorGeometry& e = editor_geometry(size);
    PixelBuffer picture(kEditorPictureWidth, kEditorPictureHeight, kBlue);
    // Too few digits for the size leave the plain blue picture.
    if (glyph.size() < static_cast<std::size_t>(g.digits))
        return picture;
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.pixels; ++c) {
            const bool lit = glyph_pixel(glyph, size, r, c);
            // Each cell ends where the next begins. For the small size, row 1, column 2 fills x
            // 40..59 and y 16..31. Unlit cells keep a black outline around blue, which forms the
            // visible grid; lit ones are solid white.
            picture.rectangle(c * e.cell_width, r * e.cell_height, (c + 1) * e.cell_width,
                              (r + 1) * e.cell_height, lit ? kWhite : kBlack, lit ? kWhite : kBlue);
        }
    }
    return picture;
}

PixelBuffer draw_editor_glyph(const ConfigImage& image, GlyphSize size)
{
    return draw_editor_glyph(std::span<const char>(image.glyph_work), size);
}

bool edit_pixel(ConfigImage& image, GlyphSize size, int x, int y, bool lit)
{
    const EditorGeometry& e = editor_geometry(size);
    // The limits are inclusive. This test also keeps row and column inside the glyph for the
    // direct access to glyph_work below.
    if (x < e.x_min || x > e.x_max || y < e.y_min || y > e.y_max)
        return false;
    const int column = (x - kEditorGridLeft) / e.cell_width;
    const int row = (y - kEditorGridTop) / e.cell_height;
    const GlyphGeometry& g = glyph_geometry(size);
    // The same formula as in pixel_digit, needed here to compare the digit before and after the
    // change.
    const auto digit = static_cast<std::size_t>(row * g.digits_per_row + column / 4);

    const char before = image.glyph_work[digit];
    set_glyph_pixel(image.glyph_work, size, row, column, lit);
    const bool changed = image.glyph_work[digit] != before;
    // Runs even when the digit did not change, because the slot can still differ from glyph_work.
    // The return value speaks of glyph_work only.
    store_work_glyph_marking(image, size);
    return changed;
}

bool clear_glyph_buffer(ConfigImage& image, GlyphSize size, GlyphState& state, const LinkState& link,
                        Prompter& prompter)
{
    if (link.glyph_transfer_busy != 0)
        return false;
    if (state.glyph_modified != 0 && !ask_new_without_saving(prompter))
        return false;
    const GlyphGeometry& g = glyph_geometry(size);
    std::fill_n(image.glyph_work.begin(), g.digits, '0');
    state.glyph_modified = 0;
    // The blank glyph goes into the chosen slot as well; the size becomes unsaved only if that
    // slot was not already all "0".
    store_work_glyph_marking(image, size);
    return true;
}

const ListGeometry& list_geometry(GlyphSize size)
{
    switch (size) {
    case GlyphSize::large:
        return kListLarge;
    case GlyphSize::medium:
        return kListMedium;
    case GlyphSize::small:
        break;
    }
    return kListSmall;
}

int list_start_page(GlyphSize size, int glyph_page)
{
    // A page remembered from another size may not exist here: page 12 is valid for small with 16
    // pages but becomes 0 for medium with 10.
    return glyph_page >= 0 && glyph_page < list_geometry(size).pages ? glyph_page : 0;
}

PixelBuffer draw_glyph_picture(std::span<const char> glyph, GlyphSize size)
{
    const GlyphGeometry& g = glyph_geometry(size);
    PixelBuffer picture(2 * g.pixels, 2 * g.pixels, kBlack);
    // Too few digits for the size leave the picture black.
    if (glyph.size() < static_cast<std::size_t>(g.digits))
        return picture;
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.pixels; ++c) {
            // The outline of a 2 x 2 rectangle covers all of it: lit pixels are white blocks,
            // background pixels black ones.
            const bool lit = glyph_pixel(glyph, size, r, c);
            picture.rectangle(2 * c, 2 * r, 2 * c + 2, 2 * r + 2, lit ? kWhite : kBlack,
                              lit ? kWhite : kBlue);
        }
    }
    return picture;
}

std::vector<GlyphListCell> draw_glyph_list(const ConfigImage& image, GlyphSize size, int glyph_page)
{
    const ListGeometry& list = list_geometry(size);
    std::vector<GlyphListCell> cells;
    if (glyph_page < 0 || glyph_page >= list.pages)
        return cells;
    cells.reserve(static_cast<std::size_t>(list.per_page));
    for (int i = 0; i < list.per_page; ++i) {
        // Medium, page 2, cell 3: 2 * 16 + 3 = 35, labelled No.36.
        const int index = glyph_page * list.per_page + i;
        cells.push_back({index, "No." + std::to_string(index + 1),
                         draw_glyph_picture(glyph_slot(image, size, index), size)});
    }
    return cells;
}

std::optional<int> glyph_cell_at(GlyphSize size, int x, int y)
{
    const ListGeometry& list = list_geometry(size);
    // Finds the column by x, then the row by y. The result is the cell's place on the page,
    // counted like `i` in draw_glyph_list, and not a registration index; the page still has to be
    // added.
    for (int i = 0; i < list.per_row; ++i) {
        if (kListCellPitch * i + kListCellLeft <= x && x <= kListCellPitch * i + kListCellRight) {
            if (kListUpperTop <= y && y <= kListUpperBottom)
                return i;
            // The lower row continues the count: for large, column 2 gives 7 + 2 = 9.
            if (kListLowerTop <= y && y <= kListLowerBottom)
                return list.per_row + i;
            // The column fits but y is in neither row, so the search ends without a cell.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace tqz
