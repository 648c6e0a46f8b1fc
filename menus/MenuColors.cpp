/*
 * Turns the menu's colour settings into concrete RGB values. A TColor is either plain RGB or a
 * negative reference to a system colour, which ColorToRGB resolves against a SystemColors snapshot
 * taken from a Qt palette. Lighten, darken, gray and average helpers work on these resolved
 * channels. ComputeSchemeColors uses them to derive the full painting scheme from the settings and
 * the display's colour depth. The bitmap helpers apply the same per-colour functions to every
 * pixel of a glyph image in place, and a separate helper stamps a glyph's shape as a one-colour
 * shadow.
 */
#include "MenuColors.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

#include "Rounding.h"

namespace kvmenu {

namespace {
int clampByte(int v) { return std::clamp(v, 0, 255); }
}  // namespace

SystemColors SystemColors::FromPalette(const QPalette& pal) {
  SystemColors s;
  // Qt palette roles supply the system colours: Button, Highlight, Dark, Text, disabled Text and
  // Base, all but one from the active group.
  s.btnFace = FromQColor(pal.color(QPalette::Active, QPalette::Button));
  s.highlight = FromQColor(pal.color(QPalette::Active, QPalette::Highlight));
  s.btnShadow = FromQColor(pal.color(QPalette::Active, QPalette::Dark));
  s.menuText = FromQColor(pal.color(QPalette::Active, QPalette::Text));
  s.inactiveCaption = FromQColor(pal.color(QPalette::Disabled, QPalette::Text));
  s.window = FromQColor(pal.color(QPalette::Active, QPalette::Base));
  return s;
}

SystemColors SystemColors::FromApplication() {
  // Without an application object there is no palette, so a default-constructed set is returned.
  if (!QGuiApplication::instance()) return SystemColors{};
  return FromPalette(QGuiApplication::palette());
}

TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

TColor ColorToRGB(TColor c, const SystemColors& sys) {
  // Non-negative values are plain RGB, with anything above 24 bits masked off. Negative values
  // name a system colour, which is taken from sys.
  if (c >= 0) return c & 0xFFFFFF;
  switch (c) {
    case clMenuText: return sys.menuText;
    case clInactiveCaption: return sys.inactiveCaption;
    case clWindow: return sys.window;
    case clHighlight: return sys.highlight;
    case clBtnFace: return sys.btnFace;
    case clBtnShadow: return sys.btnShadow;
    default: return clBlack;  // an unknown reference paints black rather than garbage
  }
}

QColor ToQColor(TColor c, const SystemColors& sys) {
  const TColor v = ColorToRGB(c, sys);
  return QColor(RedOf(v), GreenOf(v), BlueOf(v));
}

TColor LightenColor(TColor c, int percent, const SystemColors& sys) {
  const double p = std::min(std::max(percent, 0), 100);
  const TColor v = ColorToRGB(c, sys);
  // Each channel moves the given percentage of its distance toward 255, with percent clamped to
  // 0..100. For example, channel 100 at 68 percent gains 155 × 0.68 = 105.4, rounded to 105,
  // giving 205.
  auto up = [p](int ch) { return ch + kalvora::RoundHalfEven((255 - ch) * p / 100.0); };
  return RGBColor(clampByte(up(RedOf(v))), clampByte(up(GreenOf(v))), clampByte(up(BlueOf(v))));
}

TColor DarkenColor(TColor c, int amount, const SystemColors& sys) {
  const TColor v = ColorToRGB(c, sys);
  // Subtracts amount from each channel but two less from green, then clamps. (200, 200, 200)
  // darkened by 90 gives (110, 112, 110); an amount above a channel's value drives that channel to
  // 0.
  return RGBColor(clampByte(RedOf(v) - amount), clampByte(GreenOf(v) - amount + 2),
                  clampByte(BlueOf(v) - amount));
}

TColor GrayOfColor(TColor c, int lift, const SystemColors& sys) {
  const TColor v = ColorToRGB(c, sys);
  // The channel mean plus lift is capped at 240, so no result is brighter than (240, 240, 240).
  // For example, (30, 60, 90) with lift 20 gives 80 on every channel.
  const int g = std::min((RedOf(v) + GreenOf(v) + BlueOf(v)) / 3 + lift, 240);
  return RGBColor(clampByte(g), clampByte(g), clampByte(g));
}

TColor AverageColor(const std::vector<TColor>& colors, const SystemColors& sys) {
  if (colors.empty()) return clBlack;
  const int n = static_cast<int>(colors.size());
  int r = 0, g = 0, b = 0;
  for (TColor c : colors) {
    const TColor v = ColorToRGB(c, sys);
    // Each channel is divided by the count before summing, so every term truncates: averaging red
    // 255 and red 0 gives 127 + 0 = 127, and no sum can exceed 255. An empty list yields black.
    r += RedOf(v) / n;
    g += GreenOf(v) / n;
    b += BlueOf(v) / n;
  }
  return RGBColor(r, g, b);
}

namespace {
template <typename F>
void mapPixels(QImage& img, F f) {
  if (img.isNull()) return;
  // Other formats are first converted to 32-bit RGB or ARGB so that each scanline can be read as
  // QRgb values.
  if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
    img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // A pixel equal to the one before reuses its converted result, so a run of one colour calls f
  // once; the source pixel's alpha is kept in the output.
  bool have = false;
  QRgb lastIn = 0, lastOut = 0;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = row[x];
      if (!have || px != lastIn) {
        const TColor out = f(RGBColor(qRed(px), qGreen(px), qBlue(px)));
        lastIn = px;
        lastOut = qRgba(RedOf(out), GreenOf(out), BlueOf(out), qAlpha(px));
        have = true;
      }
      row[x] = lastOut;
    }
  }
}
}  // namespace

void MakeBitmapPale(QImage& glyph, int percent) {
  const SystemColors sys;
  // percent is capped at 100 here, and LightenColor clamps it at 0 from below.
  mapPixels(glyph, [&](TColor c) { return LightenColor(c, std::min(percent, 100), sys); });
}

void MakeBitmapGray(QImage& glyph, int lift) {
  const SystemColors sys;
  mapPixels(glyph, [&](TColor c) { return GrayOfColor(c, lift, sys); });
}

void PaintGlyphShadow(const QImage& glyph, QImage& canvas, int x, int y, TColor color) {
  if (glyph.isNull()) return;
  // The bottom-left pixel's colour, alpha ignored, counts as the glyph's background. Pixels of
  // that colour and fully transparent pixels leave the canvas untouched; every other pixel is
  // painted in the shade colour, clipped to the canvas.
  const QRgb transparent = glyph.pixel(0, glyph.height() - 1) | 0xFF000000u;
  const QRgb shade = qRgb(RedOf(color), GreenOf(color), BlueOf(color));
  for (int gy = 0; gy < glyph.height(); ++gy)
    for (int gx = 0; gx < glyph.width(); ++gx) {
      const QRgb px = glyph.pixel(gx, gy);
      if (qAlpha(px) == 0 || (px | 0xFF000000u) == transparent) continue;
      const int cx = x + gx, cy = y + gy;
      if (cx >= 0 && cy >= 0 && cx < canvas.width() && cy < canvas.height())
        canvas.setPixel(cx, cy, shade);
    }
}

SchemeColors ComputeSchemeColors(const MenuColorSettings& s, int bitsPerPixel, const SystemColors& sys) {
  SchemeColors k;
  auto rgb = [&](TColor c) { return ColorToRGB(c, sys); };
  auto light = [&](TColor c, int p) { return LightenColor(c, p, sys); };
  // Displays of 16 bits or more get blended colours. Shallower displays get the plain settings,
  // white and silver checked fills, and the button shadow for both frame and shadow.
  k.HighColor = bitsPerPixel >= 16;
  k.ControlShadeLow = 16;
  k.ControlShadeHigh = 40;
  k.MenuColor = rgb(s.Color);
  k.IconColumnColor = rgb(s.IconBackColor);
  if (k.HighColor) {
    if (s.UseDimColor) {
      // With UseDimColor, three fills come from SelectColor lightened by 68, 80 and 50 percent, so
      // the checked-and-selected fill is the darkest of the three.
      k.SelectFillColor = light(s.SelectColor, 68);
      k.CheckedFillColor = light(s.SelectColor, 80);
      k.CheckedSelectedFillColor = light(s.SelectColor, 50);
    } else {
      k.SelectFillColor = k.CheckedFillColor = k.CheckedSelectedFillColor = rgb(s.SelectColor);
    }
    k.FrameColor = DarkenColor(clBtnFace, 90, sys);
    k.ShadowColor = DarkenColor(clBtnFace, 76, sys);
  } else {
    k.SelectFillColor = rgb(s.SelectColor);
    k.CheckedFillColor = clWhite;
    k.CheckedSelectedFillColor = clSilver;
    k.FrameColor = k.ShadowColor = rgb(clBtnShadow);
  }
  k.SelectFrameColor = rgb(s.SelectBorderColor);
  k.SelectTextColor = rgb(s.SelectFontColor);
  k.BarColor = rgb(s.MenuBarColor);
  k.DisabledTextColor = rgb(s.DisabledColor);
  k.CheckFrameColor = rgb(s.CheckedColor);
  k.SeparatorLineColor = rgb(s.SeparatorColor);
  // System colours override most of the values set above. HighColor, the control shades,
  // FrameColor and ShadowColor keep what was computed, and the selected text takes the settings'
  // FontColor.
  if (s.UseSystemColors) {
    const bool h = k.HighColor;
    k.SelectTextColor = rgb(s.FontColor);
    k.MenuColor = h ? light(clBtnFace, 86) : clWhite;
    k.IconColumnColor = h ? light(clBtnFace, 16) : rgb(clBtnFace);
    k.SelectFillColor = h ? light(clHighlight, 68) : clWhite;
    k.SelectFrameColor = rgb(clHighlight);
    k.BarColor = rgb(clBtnFace);
    k.DisabledTextColor = h ? light(clBtnShadow, 10) : rgb(clBtnShadow);
    k.SeparatorLineColor = h ? light(clBtnShadow, 25) : rgb(clBtnShadow);
    k.CheckFrameColor = rgb(clHighlight);
    k.CheckedFillColor = h ? light(clHighlight, 80) : clWhite;
    k.CheckedSelectedFillColor = h ? light(clHighlight, 50) : clWhite;
  }
  return k;
}

TColor MenuBarHotTextColor(TColor color, TColor fontColor, const SystemColors& sys) {
  const TColor c = ColorToRGB(color, sys);
  // Take (55, 55, 55): the red-blue mean is 55, under 151, and green is under 201, so the result
  // is lightened by 90 percent to (235, 235, 235). Lighter colours fail the test and return
  // fontColor resolved.
  if ((RedOf(c) + BlueOf(c)) / 2 < 151 && GreenOf(c) < 201) return LightenColor(c, 90, sys);
  return ColorToRGB(fontColor, sys);
}

}  // namespace kvmenu
