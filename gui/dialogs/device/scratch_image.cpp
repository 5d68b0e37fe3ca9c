/*
 * Puts a scratch image in the session's place during a read; a non-null program_ means the
 * program's own image is still held here and has to go back.
 */
#include "gui/dialogs/device/scratch_image.h"

#include <utility>

#include "core/link/link_state.h"

ScratchImage::ScratchImage(tqz::ConfigImage& session_image, Start start)
    : session_image_(session_image), program_(std::make_unique<tqz::ConfigImage>())
{
    if (start == Start::copy) {
        *program_ = session_image_;
        return;
    }
    tqz::LinkState unused;  // the defaults of the image only; the real link state stays
    tqz::reset_config_image(*program_, unused);
    std::swap(*program_, session_image_);
}

ScratchImage::~ScratchImage()
{
    restore();
}

std::unique_ptr<tqz::ConfigImage> ScratchImage::restore()
{
    if (!program_)
        return nullptr;
    // What was read moves out first, since the next line overwrites it.
    auto read = std::make_unique<tqz::ConfigImage>(std::move(session_image_));
    session_image_ = std::move(*program_);
    program_.reset();
    return read;
}
