#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <deque>
#include <variant>
#include <vector>

// Printed documents built in code: pages of A4 paper with objects at absolute positions, in pixels at 96 per
// inch from the paper's top-left corner (margins 0). Plain values only; ReportRenderer.h draws them.

enum class ReportOrientation { Portrait, Landscape };

// Font and layout of a text box. Defaults: Arial 10, black, left and top, word wrap, clipped at the box, no frame.
// `size` is the largest size the text is drawn at.
struct ReportTextStyle {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool clip = true;
    double frameWidth = 0; // 0: no frame
    double minSize = 6;    // the smallest size a text that does not fit is drawn at
    bool condense = false; // drawn narrower where it does not fit at minSize, as a number always is
};

// Text printed literally (no markup), inside its box up to its edges. A text that does not fit its box at its size
// is drawn smaller; a number (and a text whose style asks for it) that does not fit even at the smallest size is
// drawn narrower, never cut (ReportRenderer.h).
struct ReportText {
    double x = 0, y = 0, w = 0, h = 0;
    QString text;
    ReportTextStyle style;
};

// A black frame, no fill.
struct ReportRect {
    double x = 0, y = 0, w = 0, h = 0;
    double frameWidth = 1;
};

struct ReportHLine {
    double x = 0, y = 0, length = 0;
    double width = 1;
};

struct ReportVLine {
    double x = 0, y = 0, height = 0;
    double width = 1;
};

enum class ReportPictureFit {
    Stretch,    // fills the box
    KeepAspect, // as large as fits, centred in the box
};

// A picture as its encoded file (JPEG, PNG, ...) and its size in pixels; ReportRenderer.h decodes it when it draws.
struct ReportImage {
    QByteArray encoded;
    QSize pixels;

    QSize size() const { return pixels; }
    bool isNull() const { return encoded.isEmpty() || pixels.isEmpty(); }
};

struct ReportPicture {
    double x = 0, y = 0, w = 0, h = 0;
    ReportImage image;
    ReportPictureFit fit = ReportPictureFit::Stretch;
};

using ReportItem = std::variant<ReportText, ReportRect, ReportHLine, ReportVLine, ReportPicture>;

// One A4 page: 794 x 1123 in portrait, 1123 x 794 in landscape. Its add* calls mirror the rows of a layout table.
class ReportPage
{
  public:
    static constexpr int kShortSide = 794;
    static constexpr int kLongSide = 1123;

    explicit ReportPage(ReportOrientation orientation = ReportOrientation::Portrait) : orientation_(orientation) {}

    ReportOrientation orientation() const { return orientation_; }
    int width() const { return orientation_ == ReportOrientation::Portrait ? kShortSide : kLongSide; }
    int height() const { return orientation_ == ReportOrientation::Portrait ? kLongSide : kShortSide; }

    void addText(double x, double y, double w, double h, const QString& text, const ReportTextStyle& style = {});
    void addRect(double x, double y, double w, double h, double frameWidth = 1);
    void addHLine(double x, double y, double length, double width = 1);
    void addVLine(double x, double y, double height, double width = 1);
    void addPicture(double x, double y, double w, double h, const ReportImage& image,
                    ReportPictureFit fit = ReportPictureFit::Stretch);

    const std::vector<ReportItem>& items() const { return items_; }
    // The text boxes in the order they were added.
    std::vector<const ReportText*> texts() const;
    // The first text box whose text is exactly `text`, or nullptr.
    const ReportText* findText(const QString& text) const;
    // The first text box with its top-left corner at (x, y), or nullptr.
    const ReportText* textAt(double x, double y) const;
    template <class T> std::vector<const T*> itemsOf() const
    {
        std::vector<const T*> out;
        for (const ReportItem& item : items_)
            if (const T* t = std::get_if<T>(&item))
                out.push_back(t);
        return out;
    }

  private:
    ReportOrientation orientation_;
    std::vector<ReportItem> items_;
};

// A document of pages. A page stays where it is while later pages are added, so references to it hold.
class ReportDocument
{
  public:
    ReportPage& newPage(ReportOrientation orientation = ReportOrientation::Portrait);
    void clear() { pages_.clear(); }
    bool isEmpty() const { return pages_.empty(); }
    int pageCount() const { return int(pages_.size()); }
    const ReportPage& page(int index) const { return pages_.at(size_t(index)); }
    ReportPage& page(int index) { return pages_.at(size_t(index)); }
    // The page created last; objects go there.
    ReportPage& lastPage() { return pages_.back(); }
    const std::deque<ReportPage>& pages() const { return pages_; }

  private:
    std::deque<ReportPage> pages_;
};

// Adds objects to the page created last, as the documents' layout tables read: new page, then its objects.
class ReportBuilder
{
  public:
    explicit ReportBuilder(ReportDocument& document) : document_(document) {}

    ReportPage& newPage(ReportOrientation orientation = ReportOrientation::Portrait)
    {
        return document_.newPage(orientation);
    }
    // The page created last; a portrait page is created when there is none yet.
    ReportPage& page();
    ReportDocument& document() { return document_; }

    void addText(double x, double y, double w, double h, const QString& text, const ReportTextStyle& style = {})
    {
        page().addText(x, y, w, h, text, style);
    }
    void addRect(double x, double y, double w, double h, double frameWidth = 1)
    {
        page().addRect(x, y, w, h, frameWidth);
    }
    void addHLine(double x, double y, double length, double width = 1) { page().addHLine(x, y, length, width); }
    void addVLine(double x, double y, double height, double width = 1) { page().addVLine(x, y, height, width); }
    void addPicture(double x, double y, double w, double h, const ReportImage& image,
                    ReportPictureFit fit = ReportPictureFit::Stretch)
    {
        page().addPicture(x, y, w, h, image, fit);
    }

  private:
    ReportDocument& document_;
};
