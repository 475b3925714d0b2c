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

// How a text box is drawn: its size, the horizontal stretch of its glyphs, the room the text takes there (in
// 96-dpi pixels), and whether it fits its box. Measured on `device` (the PDF's resolution when none is given).
// A text is drawn at its style's size when it fits its box there, else smaller, by steps, down to the smallest
// size. A number that does not fit even at the smallest size is drawn narrower (condensed about the box's left
// edge, laid out in a box 1 / stretch as wide) until it fits; so is a text whose style asks for it. Any other
// text that does not fit is broken inside its words when that makes it fit, else clipped at its box. A number is
// never clipped.
struct TextFit {
    double size = 0;
    double stretch = 1; // below 1: the glyphs are that fraction of their width
    bool fits = false;
    QSizeF needed;
    bool wrapAnywhere = false; // broken inside its words: a word that fits no line even at the smallest size
};
TextFit fitText(const ReportText& text, const QPaintDevice* device = nullptr);

// The font a text of `style` is drawn with at `size` points.
QFont reportFont(const ReportTextStyle& style, double size);

// The flags a text of `style` is laid out with: its alignment and word wrap.
int reportTextFlags(const ReportTextStyle& style);

// Digits, signs, separators and blanks only: a value that must never lose a digit.
bool isNumberText(const QString& text);
