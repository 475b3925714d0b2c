#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

class QPaintDevice;
struct ReportText;
struct ReportTextStyle;

// How the report renderer (ReportRenderer.h) fits a text box: the size and stretch it draws a text at.

// The PDF is written at a resolution fine enough that glyph positions are not rounded to 96-dpi pixels; texts are
// measured there when no device is given.
inline constexpr int kPdfResolution = 1200;

// A text is drawn at its style's size when it fits its box there; else smaller, by steps, down to its style's
// minSize (this size unless a document asks for less).
inline constexpr double kMinimumTextSize = 6;
inline constexpr double kTextSizeStep = 0.25;
// A number, and a text drawn condensed, keeps this far (in 96-dpi pixels) from its box's sides, clear of the rules
// on them and of the digits beyond.
inline constexpr double kNumberMargin = 1;

// How a text box is drawn: its size, the horizontal stretch of its glyphs, what it keeps clear of its box's sides,
// the room the text takes there (in 96-dpi pixels), and whether it fits its box. Measured on `device` (the PDF's
// resolution when none is given). A text is drawn at its style's size when it fits its box there, else smaller,
// by steps, down to the smallest size. A number is fitted between its box's sides less kNumberMargin; one that
// does not fit even at the smallest size is drawn narrower until it does (laid out in a room 1 / stretch as wide
// and condensed about the room's left edge); so is a text whose style asks for it, with the same margin. Any other
// text that does not fit is broken inside its words when that makes it fit, else clipped at its box. A number is
// never clipped.
struct TextFit {
    double size = 0;
    double stretch = 1; // below 1: the glyphs are that fraction of their width
    bool fits = false;
    QSizeF needed;
    bool wrapAnywhere = false; // broken inside its words: a word that fits no line even at the smallest size
    double margin = 0;         // kept clear at each side of the box, in 96-dpi pixels
};
TextFit fitText(const ReportText& text, const QPaintDevice* device = nullptr);

// The font a text of `style` is drawn with at `size` points.
QFont reportFont(const ReportTextStyle& style, double size);

// The flags a text box is laid out with: its style's alignment and word wrap; a number never wraps, so that it is
// never broken at a blank inside it.
int reportTextFlags(const ReportText& text);

// Digits, signs, separators and blanks only: a value that must never lose a digit.
bool isNumberText(const QString& text);
