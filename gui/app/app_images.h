// The pictures of the program: the toolbar's strip of twelve colour fields (59 x 20 pixels,
// each with a one-pixel white frame), drawn at run time, and the program icon, from the
// program's resources.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

inline constexpr int kToolbarImageWidth = 59;
inline constexpr int kToolbarImageHeight = 20;
inline constexpr int kToolbarImageCount = 12;

// Colour of image 0..11: yellow, cyan, magenta, black, grey, olive, teal, purple, red, lime
// green, blue, maroon.
QColor toolbar_image_colour(int image);
QPixmap toolbar_image(int image);

QIcon program_icon();
