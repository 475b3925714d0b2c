/*
 * Appends drawing objects to a page's item list as variant values, in call order, and lets a page
 * be searched for its text boxes; the document keeps its pages in a deque, and the builder sends
 * each object to the page created last.
 */
#include "platform/report/Report.h"

void ReportPage::addText(double x, double y, double w, double h, const QString& text, const ReportTextStyle& style)
{
    items_.emplace_back(ReportText{x, y, w, h, text, style});
}

void ReportPage::addRect(double x, double y, double w, double h, double frameWidth)
{
    items_.emplace_back(ReportRect{x, y, w, h, frameWidth});
}

void ReportPage::addHLine(double x, double y, double length, double width)
{
    items_.emplace_back(ReportHLine{x, y, length, width});
}

void ReportPage::addVLine(double x, double y, double height, double width)
{
    items_.emplace_back(ReportVLine{x, y, height, width});
}

void ReportPage::addPicture(double x, double y, double w, double h, const ReportImage& image, ReportPictureFit fit)
{
    items_.emplace_back(ReportPicture{x, y, w, h, image, fit});
}

std::vector<const ReportText*> ReportPage::texts() const
{
    return itemsOf<ReportText>();
}

// The whole string must match exactly, so a box holding "Total:" is not found by "Total"; among
// duplicates, the one added first wins.
const ReportText* ReportPage::findText(const QString& text) const
{
    for (const ReportItem& item : items_)
        if (const auto* t = std::get_if<ReportText>(&item); t && t->text == text)
            return t;
    return nullptr;
}

// Coordinates are compared with ==, so only the exact values passed to addText match; a box placed
// at 10.5 is not found at 10.
const ReportText* ReportPage::textAt(double x, double y) const
{
    for (const ReportItem& item : items_)
        if (const auto* t = std::get_if<ReportText>(&item); t && t->x == x && t->y == y)
            return t;
    return nullptr;
}

ReportPage& ReportDocument::newPage(ReportOrientation orientation)
{
    return pages_.emplace_back(orientation);
}

ReportPage& ReportBuilder::page()
{
    if (document_.isEmpty())
        return document_.newPage();
    return document_.lastPage();
}
