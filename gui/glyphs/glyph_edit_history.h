// The glyph editor's undo and redo: every stroke, buffer clear and derivation of the other
// sizes is one step on a QUndoStack. A step keeps what the editor may change, before and
// after: the working glyph and the registration's slot in each of the three stores. Undoing
// puts those back as they were, at the registration the step was made on (the number combo is
// left as it is); a size whose slot it changes counts as unsaved, and glyph_modified is set,
// so that a buffer clear asks again.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <QUndoCommand>

#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_state.h"
#include "core/model/config_image.h"

struct GlyphEditSnapshot {
    int index = 0;
    std::string work;
    std::array<std::string, 3> stored;  // large, medium, small; empty where the size has no such index

    static GlyphEditSnapshot take(const tqz::ConfigImage& image);
    // Puts the glyphs back; the sizes whose slot differs from `now` become unsaved.
    void restore(tqz::ConfigImage& image, tqz::GlyphState& state, const GlyphEditSnapshot& now) const;
    bool same_glyphs(const GlyphEditSnapshot& other) const
    {
        return index == other.index && work == other.work && stored == other.stored;
    }
};

class GlyphEditStep : public QUndoCommand {
public:
    // `after_restore` redraws the editor. The step has been done already when it is pushed:
    // the first redo() does nothing.
    GlyphEditStep(const QString& text, GlyphEditSnapshot before, GlyphEditSnapshot after,
                  tqz::ConfigImage& image, tqz::GlyphState& state, std::function<void()> after_restore);

    void undo() override;
    void redo() override;

private:
    GlyphEditSnapshot before_;
    GlyphEditSnapshot after_;
    tqz::ConfigImage& image_;
    tqz::GlyphState& state_;
    std::function<void()> after_restore_;
    bool done_ = true;
};
