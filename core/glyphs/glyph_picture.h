// What the glyph editors and lists show, as plain pixel buffers the window code copies to the
// screen (and the bitmap export writes to a file), and the mouse geometry that goes with it:
// the editor's pixel edits and buffer clear, and the list's hit test.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_state.h"
#include "core/link/link_state.h"
#include "core/link/prompter.h"
#include "core/model/config_image.h"

namespace tqz {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};

// Rows top to bottom, each row left to right.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    PixelBuffer() = default;
    // Negative sizes count as 0.
    PixelBuffer(int width, int height, Rgb fill = kBlack);

    Rgb at(int x, int y) const { return pixels[index(x, y)]; }
    void set(int x, int y, Rgb colour) { pixels[index(x, y)] = colour; }
    // A rectangle, right and bottom exclusive, clipped to the buffer: a 1-pixel outline in
    // `outline` and the inside in `fill`.
    void rectangle(int left, int top, int right, int bottom, Rgb outline, Rgb fill);

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// Copies `from` into `to` with its top-left corner at (x, y), clipped to `to`.
void copy_pixels(const PixelBuffer& from, PixelBuffer& to, int x, int y);

// ---- Registration editor -------------------------------------------------------------

struct EditorGeometry {
    int cell_width;  // screen pixels of one glyph pixel
    int cell_height;
    // Editable client coordinates, inclusive: the grid without its outermost ring of cells.
    int x_min, x_max, y_min, y_max;
};

// Top-left corner of the editor's grid in the dialog's client coordinates.
inline constexpr int kEditorGridLeft = 12;
inline constexpr int kEditorGridTop = 12;
// The drawn grid is this big in every size.
inline constexpr int kEditorPictureWidth = 480;
inline constexpr int kEditorPictureHeight = 384;

const EditorGeometry& editor_geometry(GlyphSize size);

// The editor's picture of the first D digits of `glyph` (480 x 384): one cell per glyph pixel,
// a lit cell solid white, a background cell blue with a black 1-pixel outline.
PixelBuffer draw_editor_glyph(std::span<const char> glyph, GlyphSize size);
// The same for glyph_work.
PixelBuffer draw_editor_glyph(const ConfigImage& image, GlyphSize size);

// The single-pixel edit at client (x, y): outside the editable range nothing happens;
// otherwise the pixel's bit of glyph_work is set (lit) or cleared and glyph_work is stored
// into slot glyph_index (a slot that changes makes its size unsaved). True when the digit's
// character changed (the editor then redraws).
bool edit_pixel(ConfigImage& image, GlyphSize size, int x, int y, bool lit);

// The editor's "バッファクリア". Nothing while a glyph read is outstanding. When the glyph
// was edited with the mouse, asks first ("新規作成"); No leaves everything as it was. Otherwise
// glyph_work's D digits become "0", glyph_modified is cleared and the empty glyph is stored in
// slot glyph_index (the size then counts as unsaved if the slot held pixels). True when it
// cleared (the editor then redraws).
bool clear_glyph_buffer(ConfigImage& image, GlyphSize size, GlyphState& state, const LinkState& link,
                        Prompter& prompter);

// ---- List dialogs --------------------------------------------------------------------

struct ListGeometry {
    int per_page;  // P
    int per_row;   // C
    int pages;
    int picture;  // width = height of one glyph's picture
};

const ListGeometry& list_geometry(GlyphSize size);

// The page a list opens on: glyph_page, or 0 when that is beyond this size's last page.
int list_start_page(GlyphSize size, int glyph_page);

// The list picture of the first D digits of `glyph`: 2 x 2 screen pixels per glyph pixel,
// lit white, background black (96 x 96, 64 x 64, 48 x 48).
PixelBuffer draw_glyph_picture(std::span<const char> glyph, GlyphSize size);

struct GlyphListCell {
    int index;           // 0-based registration index
    std::string number;  // text of the number box, "No." and index + 1
    PixelBuffer picture;
};

// The P cells of page `glyph_page`; empty for a page this size does not have.
std::vector<GlyphListCell> draw_glyph_list(const ConfigImage& image, GlyphSize size, int glyph_page);

// Where a list dialog's cells stand, in client pixels: columns kListCellPitch apart from
// x = kListCellLeft, each a picture with its number box (kListNumberWidth wide, kListNumberGap
// under the picture); the upper row from y = kListUpperTop, the lower from kListLowerTop. The
// dialog places its controls by these, and glyph_cell_at takes the mouse by them.
inline constexpr int kListCellPitch = 114;
inline constexpr int kListCellLeft = 12;
inline constexpr int kListNumberWidth = 95;
inline constexpr int kListCellRight = kListCellLeft + kListNumberWidth - 1;  // 106
inline constexpr int kListNumberGap = 5;
inline constexpr int kListUpperTop = 11;
inline constexpr int kListUpperBottom = 105;
inline constexpr int kListLowerTop = 158;
inline constexpr int kListLowerBottom = 252;

// The cell under client (x, y) of a list dialog: columns 114 pixels apart from x = 12, each
// 95 wide; rows at y 11..105 and 158..252. Nothing between cells or beyond the last column.
std::optional<int> glyph_cell_at(GlyphSize size, int x, int y);

}  // namespace tqz
