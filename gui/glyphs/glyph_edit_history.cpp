/*
 * Copies the glyphs the editor can change out of the settings image and writes them back for undo
 * and redo. A step holds two such copies; going one way restores one and passes the other as the
 * present state, so that the sizes that differ can be marked unsaved.
 */
#include "gui/glyphs/glyph_edit_history.h"

#include <algorithm>
#include <utility>

GlyphEditSnapshot GlyphEditSnapshot::take(const tqz::ConfigImage& image)
{
    GlyphEditSnapshot snapshot;
    snapshot.index = image.glyph_index;
    snapshot.work.assign(image.glyph_work.begin(), image.glyph_work.end());
    for (std::size_t i = 0; i < tqz::kGlyphSizes.size(); ++i) {
        const std::span<const char> slot = tqz::glyph_slot(image, tqz::kGlyphSizes[i], image.glyph_index);
        snapshot.stored[i].assign(slot.begin(), slot.end());
    }
    return snapshot;
}

void GlyphEditSnapshot::restore(tqz::ConfigImage& image, tqz::GlyphState& state,
                                const GlyphEditSnapshot& now) const
{
    std::copy(work.begin(), work.begin() + std::min(work.size(), image.glyph_work.size()),
              image.glyph_work.begin());
    for (std::size_t i = 0; i < tqz::kGlyphSizes.size(); ++i) {
        const std::span<char> slot = tqz::glyph_slot(image, tqz::kGlyphSizes[i], index);
        // A size that had no slot at this index has an empty copy and is skipped, as is a slot
        // whose length no longer matches.
        if (slot.size() != stored[i].size())
            continue;
        std::copy(stored[i].begin(), stored[i].end(), slot.begin());
        if (stored[i] != now.stored[i])
            tqz::set_glyphs_unsaved(image, tqz::kGlyphSizes[i], true);
    }
    state.glyph_modified = 1;
}

GlyphEditStep::GlyphEditStep(const QString& text, GlyphEditSnapshot before, GlyphEditSnapshot after,
                             tqz::ConfigImage& image, tqz::GlyphState& state,
                             std::function<void()> after_restore)
    : QUndoCommand(text), before_(std::move(before)), after_(std::move(after)), image_(image), state_(state),
      after_restore_(std::move(after_restore))
{
}

void GlyphEditStep::undo()
{
    before_.restore(image_, state_, after_);
    // Lets the next redo() through; until an undo, redo() returns early because the glyphs already
    // hold the result.
    done_ = false;
    if (after_restore_)
        after_restore_();
}

void GlyphEditStep::redo()
{
    if (done_)
        return;
    after_.restore(image_, state_, before_);
    done_ = true;
    if (after_restore_)
        after_restore_();
}
