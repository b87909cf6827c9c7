/*
 * Satisfies callers of the font interface without reading a file or drawing a pixel: loading
 * yields default metrics, and both text calls return 0.
 */
#pragma once
// TEMPORARY stub until the font branch lands.
#include <SDL/SDL.h>
#include <memory>
enum FontEncoding { SHIFT_JIS = 0, EUC = 1, JIS = 2 };
struct BitmapFont { int height = 12; int halfWidth = 6; };
// Ignores both arguments, so even a missing file gives a non-null font, owned by the caller.
inline std::unique_ptr<BitmapFont> loadFont(const char*, int) { return std::make_unique<BitmapFont>(); }
inline void setEncoding(BitmapFont*, FontEncoding) {}
inline int drawString(const BitmapFont*, int, int, SDL_Surface*, const char*, SDL_Color) { return 0; }
inline int stringWidth(const BitmapFont*, const char*) { return 0; }
