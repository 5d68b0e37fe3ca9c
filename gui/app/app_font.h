// The program's texts are Japanese: with "IPAPGothic" (IPA P Gothic, metric-compatible with
// the Windows dialog font) as the application font they render with one font, without
// missing glyphs.
#pragma once

inline constexpr const char* kApplicationFontFamily = "IPAPGothic";

// Sets the font when it is installed; true when it was.
bool apply_application_font();
