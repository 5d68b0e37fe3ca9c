// Reading the device without touching the program's settings: while a read run goes, a
// fresh image (the defaults, or a copy of the program's own) stands in the session's place (a reply is decoded into the session's image,
// whichever transport it came over), and the program's own image waits here. restore() puts
// it back and hands over what was read; the destructor restores as well.
#pragma once

#include <memory>

#include "core/model/config_image.h"

class ScratchImage {
public:
    // `defaults`: what the run does not read holds the image's defaults (a comparison takes
    // only what was read). `copy`: it holds the program's values, so that the whole image can
    // be taken when the run completed.
    enum class Start { defaults, copy };
    explicit ScratchImage(tqz::ConfigImage& session_image, Start start = Start::defaults);
    ~ScratchImage();
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;

    // The program's image back in its place; returns the image the run read into (null after
    // the first call).
    std::unique_ptr<tqz::ConfigImage> restore();

private:
    tqz::ConfigImage& session_image_;
    std::unique_ptr<tqz::ConfigImage> program_;
};
