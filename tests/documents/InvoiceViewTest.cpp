/*
 * Drives the invoices tab of a started main window: the date-range list, opening an invoice by
 * Enter or double click, leaving it by Escape, the open invoice's columns, footers and bold cells,
 * the price archive on a right click, deletion and sending certificates. addInvoice and addLine
 * put invoices straight into BillList, Bills and margin. They must be called in that order,
 * because a line takes its supplier from the invoice last added with its number. whenModal and
 * answerBox answer dialogs; they have to be armed before the click that opens the dialog, since
 * that click returns only once the dialog is closed.
 */
#include "app/documents/InvoiceView.h"
#include "app/Main.h"
#include "app/documents/ArchiveCen.h"
#include "app/documents/Pricing.h"
#include "peers/HttpPeer.h"
#include "platform/core/Database.h"
#include "platform/core/InstallSettings.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/ReportPreview.h"
#include "shell/ClientFixture.h"
#include "support/Controls.h"
#include "support/Rows.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <functional>

namespace
{

// Answers the next modal window with `act` once it is up; gives up after five seconds.
void whenModal(std::function<void(QWidget*)> act)
{
    // Parented to the application so it outlives this call. It polls every 10 ms from inside the
    // event loop that the modal dialog runs.
    auto* timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    // The clock is copied into the lambda with its start time, so each tick measures from the
    // moment whenModal was called.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, clock] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer stops on the first modal window or after 5000 ms, whichever comes first. act
        // then runs at most once, and only when a window was found.
        if (modal || clock.elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
        }
        if (modal)
            act(modal);
    });
    // Arm it before the action that opens the dialog. That action blocks in the dialog's own loop,
    // and this timer is what answers it.
    timer->start(10);
}

// Answers the next message box with `button` and keeps its text.
void answerBox(QMessageBox::StandardButton button, QString* asked = nullptr, bool* hadIcon = nullptr)
{
    // asked and hadIcon are written while the box is still open, so what they point to must live
    // until the opening click returns.
    whenModal([=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Any other modal window is closed unanswered, so the test does not wait on it.
        if (!box) {
            modal->close();
            return;
        }
        if (asked)
            *asked = box->text();
        if (hadIcon)
            *hadIcon = box->icon() != QMessageBox::NoIcon;
        box->button(button)->click();
    });
}

class InvoiceViewTest : public ClientFixture
{
  protected:
    void SetUp() override
    {
        form = start();
        database = form->DataBase.get();
        ASSERT_NE(database, nullptr);
    }

    // Records the supplier under the number before inserting. A later invoice with the same number
    // replaces that entry, so each addLine must follow its own addInvoice.
    void addInvoice(const QString& producer, const QString& doc, const QString& date, int lines = 0)
    {
        suppliers.insert(doc, producer);
        insertRow(*database, "BillList",
                  {{"producer", producer},
                   {"doc", doc},
                   {"data", date},
                   {"quantity", lines},
                   {"summ", 0},
                   {"filial", "Филиал"}});
    }

    // price goes into every price column and, times quantity, into summ; an empty retail leaves
    // margin.price null.
    struct Line {
        QString doc, code, name;
        double price = 0; // every price column
        int quantity = 1;
        bool vital = false;
        QVariant retail; // margin.price
    };
    // A line of the invoice last added with its number, from that invoice's supplier.
    void addLine(const Line& line)
    {
        const QString producer = suppliers.value(line.doc);
        insertRow(*database, "Bills",
                  {{"producer", producer},
                   {"doc", line.doc},
                   {"data", QStringLiteral("2024-03-05")},
                   {"code", line.code},
                   {"name", line.name},
                   {"price", line.price},
                   {"quantity", line.quantity},
                   {"summ", line.price * line.quantity},
                   {"jnvl", line.vital},
                   {"PriceManufacturer", line.price},
                   {"PriceManufacturerNDS", line.price},
                   {"PriceProducer", line.price},
                   {"cennik_counts", 1}});
        // Each line also gets a margin row with the same doc, producer and code, so every line has
        // pricing to pair with.
        insertRow(*database, "margin",
                  {{"doc", line.doc}, {"producer", producer}, {"code", line.code}, {"price", line.retail}});
    }

    // Returns the first column of the first row, for single-value queries such as count(*).
    int count(const char* sql)
    {
        SQLite::Statement query(*database, sql);
        query.executeStep();
        return query.getColumn(0).getInt();
    }

    // The pickers are set before switching to tab 2, so the list the tab shows is read for the new
    // range.
    void showPeriod(const QDate& start, const QDate& end)
    {
        control<QDateEdit>(*form, "BillDateTimeStart")->setDate(start);
        control<QDateEdit>(*form, "BillDateTimeEnd")->setDate(end);
        form->setActiveTab(2);
    }

    QStringList column(const QString& name) const
    {
        QStringList values;
        const GridModel* model = grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->text(row, name);
        return values;
    }

    DataGrid* grid() const { return control<DataGrid>(*form, "NakladnyeTableEh"); }
    void key(Qt::Key k) { QTest::keyClick(grid()->view(), k); }

    std::unique_ptr<TMainForm> form;
    SQLite::Database* database = nullptr;
    QHash<QString, QString> suppliers; // by number, as addInvoice added them
};

TEST_F(InvoiceViewTest, ListShowsThePeriodWithBothEndsAndOpensAndLeavesAnInvoiceByKeys)
{
    // Both March ends are inside the range and the days on either side are outside. N-1 is added
    // after N-2 but listed first, so the list is ordered by date.
    addInvoice("Б-Фарм", "N-2", "2024-03-31");
    addInvoice("А-Фарм", "N-1", "2024-03-01");
    addInvoice("В-Фарм", "N-0", "2024-02-29");
    addInvoice("Г-Фарм", "N-3", "2024-04-01");
    addLine({"N-1", "200", "Бинт", 10.5, 3, false, {}});
    addLine({"N-1", "100", "Аспирин", 20, 2, true, 25.0});
    addLine({"N-2", "300", "Вата", 5, 1, false, {}});

    showPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_FALSE(form->BillOpened);
    EXPECT_EQ(column("Документ"), QStringList({"N-1", "N-2"}));
    EXPECT_EQ(column("Дата"), QStringList({"2024-03-01", "2024-03-31"}));
    // Stored dates are ISO, and the grid shows them as day.month.year.
    EXPECT_EQ(grid()->model()->displayText(0, grid()->model()->column("Дата")), "01.03.2024");
    EXPECT_TRUE(grid()->isColumnHidden(grid()->model()->column("contract")));
    EXPECT_FALSE(control<QPushButton>(*form, "MarginButton")->isEnabled());

    // Lines come back ordered by name, so Аспирин, added second, is the first row.
    grid()->setCurrentRow(0);
    key(Qt::Key_Return);
    ASSERT_TRUE(form->BillOpened);
    EXPECT_TRUE(control<QPushButton>(*form, "MarginButton")->isEnabled());
    EXPECT_EQ(form->BillDoc, "N-1");
    EXPECT_EQ(column("Наименование"), QStringList({"Аспирин", "Бинт"}));
    const GridModel* model = grid()->model();
    // The last but one is the hidden line reference of single-line pricing.
    EXPECT_EQ(model->columnCount(), 26);
    EXPECT_EQ(model->columnName(24), "line");
    EXPECT_EQ(model->columnName(25), "КолЦенников");
    EXPECT_EQ(model->footerText(model->column("Наименование")), "Итого:");
    // Quantity 3 + 2 gives 5, and the sum 10,5 × 3 + 20 × 2 gives 71,5, printed with a decimal
    // comma. The retail total counts only Аспирин's 25, since Бинт's retail is null.
    EXPECT_EQ(model->footerText(model->column("Колво")), "5");
    EXPECT_EQ(model->footerText(model->column("Сумма")), "71,5");
    EXPECT_EQ(model->footerText(model->column("Розница")), "25");
    EXPECT_TRUE(grid()->isColumnHidden(model->column("Код")));
    // The current row is the first one, so both ways of reading it give Аспирин's code and its
    // vital mark.
    EXPECT_EQ(form->invoicesTab().billLineValue("Код").toString(), "100");
    EXPECT_EQ(form->invoicesTab().currentBillLine().code, "100");
    EXPECT_EQ(form->invoicesTab().currentBillLine().vital, std::optional<bool>(true));

    key(Qt::Key_Return); // Enter on an open invoice does nothing
    EXPECT_TRUE(form->BillOpened);
    EXPECT_EQ(model->rowCount(), 2);

    // Escape returns to the list of the same range and disables pricing again.
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->BillOpened);
    EXPECT_FALSE(control<QPushButton>(*form, "MarginButton")->isEnabled());
    EXPECT_EQ(column("Документ"), QStringList({"N-1", "N-2"}));
    key(Qt::Key_Escape); // on the list: the list again
    EXPECT_EQ(column("Документ"), QStringList({"N-1", "N-2"}));

    // A picker changed while an invoice is open returns to the list of the new range.
    grid()->setCurrentRow(1);
    // Row 1 is N-2, whose one line is Вата.
    form->invoicesTab().NakladnyeTableEhDblClick();
    EXPECT_EQ(column("Наименование"), QStringList({"Вата"}));
    // Moving the start to February takes in N-0 of 29 February and closes the open invoice.
    control<QDateEdit>(*form, "BillDateTimeStart")->setDate(QDate(2024, 2, 1));
    EXPECT_FALSE(form->BillOpened);
    EXPECT_EQ(column("Документ"), QStringList({"N-0", "N-1", "N-2"}));

    control<QDateEdit>(*form, "BillDateTimeStart")->setDate(QDate(2024, 5, 1)); // after the end: nothing
    EXPECT_EQ(grid()->rowCount(), 0);
    // With an empty list, neither Enter nor a double click opens anything.
    key(Qt::Key_Return);
    form->invoicesTab().NakladnyeTableEhDblClick();
    EXPECT_FALSE(form->BillOpened);
}

// Two lines with one code and two margin rows give two grid rows, 2 with 24 and 3 with 25, rather
// than every pairing of lines and margin rows.
TEST_F(InvoiceViewTest, ProductOnTwoLinesShowsEachLineOnceWithItsOwnPricing)
{
    addInvoice("А-Фарм", "N-1", "2024-03-01");
    addLine({"N-1", "100", "Аспирин", 20, 2, false, 24.0});
    addLine({"N-1", "100", "Аспирин", 20, 3, false, 25.0});
    showPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    form->invoicesTab().NakladnyeTableEhDblClick();
    EXPECT_EQ(column("Колво"), QStringList({"2", "3"}));
    EXPECT_EQ(column("Розница"), QStringList({"24", "25"}));
    // The certificate list keeps one code per line, duplicates included.
    EXPECT_EQ(invoiceview::certificateCodes(*database, {"N-1", "А-Фарм"}), QStringList({"100", "100"}));
}

TEST_F(InvoiceViewTest, BoldCellsFollowTheFormulaAndTheVitalMark)
{
    addInvoice("А-Фарм", "N-1", "2024-03-01");
    addLine({"N-1", "100", "Аспирин", 20, 1, true, {}});
    addLine({"N-1", "200", "Бинт", 10, 1, false, {}});
    showPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const GridModel* model = grid()->model();
    EXPECT_FALSE(model->cellStyle(0, model->column("Сумма")).bold); // the list has no such columns

    // The formula is chosen before opening. Index 0 bolds the producer-with-VAT price only on the
    // vital line, and the supplier-with-VAT and retail prices on both lines.
    control<QComboBox>(*form, "PriceTypeCombo")->setCurrentIndex(0);
    form->invoicesTab().NakladnyeTableEhDblClick();
    const auto bold = [&](int row, const char* name) { return model->cellStyle(row, model->column(name)).bold; };
    EXPECT_TRUE(bold(0, "ПроизСНДС"));  // vital
    EXPECT_FALSE(bold(1, "ПроизСНДС")); // not vital
    EXPECT_TRUE(bold(0, "ЦенаСНДС"));
    EXPECT_TRUE(bold(1, "ЦенаСНДС"));
    EXPECT_TRUE(bold(0, "Розница"));
    EXPECT_TRUE(bold(1, "Розница"));
    EXPECT_FALSE(bold(0, "Наименование"));

    // Changing the formula while the invoice is open restyles it at once, moving the bold to the
    // without-VAT columns.
    control<QComboBox>(*form, "PriceTypeCombo")->setCurrentIndex(7);
    EXPECT_FALSE(bold(0, "ПроизСНДС"));
    EXPECT_TRUE(bold(1, "ПроизБезНДС"));
    EXPECT_TRUE(bold(1, "ЦенаБезНДС"));
    EXPECT_FALSE(bold(1, "ЦенаСНДС"));

    struct Case {
        int formula;
        const char* column;
        bool vital;
        bool bold;
    };
    // Each case reads isBoldCell(column, formula, vital). For instance, formula 1 bolds the
    // producer price without VAT only on a vital line, and -1 leaves only Розница bold.
    const Case cases[] = {
        {1, "ПроизБезНДС", true, true}, {1, "ПроизБезНДС", false, false}, {2, "ПроизСНДС", true, true},
        {2, "ЦенаБезНДС", false, true}, {3, "ПроизБезНДС", true, true},   {3, "ЦенаСНДС", false, true},
        {4, "ПроизСНДС", true, false},  {5, "ЦенаБезНДС", false, true},   {6, "ПроизСНДС", false, true},
        {8, "ЦенаБезНДС", false, true}, {9, "ПроизБезНДС", false, true},  {9, "ЦенаСНДС", false, true},
        {-1, "Розница", false, true},   {-1, "ЦенаСНДС", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(invoiceview::isBoldCell(QString::fromUtf8(c.column), c.formula, c.vital), c.bold)
            << c.formula << " " << c.column;
}

TEST_F(InvoiceViewTest, RightButtonOnAnOpenInvoiceShowsTheProductsLinesOfEveryInvoice)
{
    addInvoice("А-Фарм", "N-1", "2024-03-01");
    addInvoice("Б-Фарм", "N-2", "2024-03-02");
    addLine({"N-1", "100", "Аспирин", 20, 1, false, 24.0});
    addLine({"N-1", "200", "Бинт", 10, 1, false, {}});
    addLine({"N-2", "100", "Аспирин", 22, 1, false, {}});
    addLine({"N-2", "300", "Вата", 5, 1, false, {}});
    showPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));

    // The point (5, 5) of the viewport lies in the first row.
    const auto rightClick = [&] { QTest::mouseClick(grid()->view()->viewport(), Qt::RightButton, {}, QPoint(5, 5)); };
    rightClick(); // the list: nothing
    // On the list, a right click shows no archive.
    EXPECT_FALSE(form->dialogs.Arhive->isVisible());

    form->invoicesTab().NakladnyeTableEhDblClick();
    QStringList docs;
    QString caption;
    // Armed before the click, this reads the archive grid while its window is open and then closes
    // it.
    whenModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        const GridModel* model = form->dialogs.Arhive->ArhiveGrid->model();
        for (int row = 0; row < model->rowCount(); ++row)
            docs << model->text(row, "Накладная") + "/" + model->text(row, "ЦенаСНДС");
        modal->close();
    });
    rightClick(); // first row: "Аспирин", code 100
    EXPECT_EQ(caption, "Архив Цен по товару");
    // Every invoice's line of code 100 is listed with its own supplier price with VAT: 20 from N-1
    // and 22 from N-2. The Вата line of N-2 is not listed.
    EXPECT_EQ(docs, QStringList({"N-1/20", "N-2/22"}));
    EXPECT_TRUE(
        form->dialogs.Arhive->ArhiveGrid->isColumnHidden(form->dialogs.Arhive->ArhiveGrid->model()->column("Код")));
}

// Two suppliers' invoices of one number are two invoices: deleting one leaves the other whole.
TEST_F(InvoiceViewTest, DeletingAsksFirstAndRemovesTheChosenInvoiceOnly)
{
    addInvoice("А-Фарм", "N-1", "2024-03-01");
    addLine({"N-1", "100", "Аспирин", 20, 1, false, {}});
    addInvoice("Б-Фарм", "N-1", "2024-03-02");
    addLine({"N-1", "200", "Бинт", 10, 1, false, 12.0});
    addInvoice("В-Фарм", "N-2", "2024-03-03");
    addLine({"N-2", "300", "Вата", 5, 1, false, {}});
    // A storage row of the first invoice, which deletion must leave in place.
    db::exec(*database, "INSERT INTO storage (producer, doc, code) VALUES ('А-Фарм', 'N-1', '100')");
    showPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));

    form->invoicesTab().NakladnyeTableEhDblClick();
    // With an invoice open, delete only shows a message and removes nothing.
    control<QPushButton>(*form, "BitBtn2")->click();
    EXPECT_EQ(messages, QStringList({"Операция удаления доступна только для накладной"}));
    EXPECT_EQ(count("SELECT count(*) FROM BillList"), 3);

    control<QPushButton>(*form, "BillBackButton")->click();
    // Row 0 is А-Фарм's N-1, the earliest date.
    grid()->setCurrentRow(0);
    QString asked;
    // Starts true, so false proves the box was shown without an icon.
    bool icon = true;
    answerBox(QMessageBox::No, &asked, &icon);
    control<QPushButton>(*form, "BitBtn2")->click();
    EXPECT_EQ(asked, "Текущая накладная будет безвозвратно удалена! Продолжить?");
    EXPECT_FALSE(icon);
    EXPECT_EQ(count("SELECT count(*) FROM BillList"), 3);

    // Yes removes that supplier's N-1 from BillList, Bills and margin. Б-Фарм's N-1, N-2 and the
    // storage row stay.
    answerBox(QMessageBox::Yes);
    control<QPushButton>(*form, "BitBtn2")->click();
    EXPECT_EQ(count("SELECT count(*) FROM BillList WHERE doc = 'N-1' AND producer = 'А-Фарм'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Bills WHERE doc = 'N-1' AND producer = 'А-Фарм'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM margin WHERE doc = 'N-1' AND producer = 'А-Фарм'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM storage WHERE doc = 'N-1'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Bills WHERE doc = 'N-2'"), 1);
    EXPECT_EQ(column("Документ"), QStringList({"N-1", "N-2"}));
    EXPECT_EQ(column("Поставщик"), QStringList({"Б-Фарм", "В-Фарм"}));
    grid()->setCurrentRow(0);
    form->invoicesTab().NakladnyeTableEhDblClick();
    EXPECT_EQ(column("Наименование"), QStringList({"Бинт"}));
    // The remaining N-1 still shows its own retail of 12, so its margin row was not touched.
    EXPECT_EQ(column("Розница"), QStringList({"12"}));

    control<QPushButton>(*form, "BillBackButton")->click();
    grid()->setCurrentRow(0);
    // Deleting the other N-1 now empties BillList, Bills and margin of that number.
    answerBox(QMessageBox::Yes);
    control<QPushButton>(*form, "BitBtn2")->click();
    EXPECT_EQ(count("SELECT count(*) FROM BillList WHERE doc = 'N-1'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Bills WHERE doc = 'N-1'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM margin WHERE doc = 'N-1'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM storage WHERE doc = 'N-1'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Bills WHERE doc = 'N-2'"), 1);
    EXPECT_EQ(column("Документ"), QStringList({"N-2"}));
}

TEST_F(InvoiceViewTest, DeletingIsAllOrNothing)
{
    addInvoice("А-Фарм", "N-1", "2024-03-01");
    addLine({"N-1", "100", "Аспирин", 20, 1, false, {}});
    // A trigger makes the last of the three statements fail.
    db::exec(*database, "CREATE TRIGGER keep BEFORE DELETE ON margin BEGIN SELECT RAISE(ABORT, 'kept'); END");
    // The exception leaves the list row and the line in place, so the three deletions are
    // committed together or not at all.
    EXPECT_THROW(invoiceview::deleteInvoice(*database, {"N-1", "А-Фарм"}), SQLite::Exception);
    EXPECT_EQ(count("SELECT count(*) FROM BillList"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Bills"), 1);
}

TEST_F(InvoiceViewTest, CertificatesSendTheCurrentLineOrEveryLineAfterTheQuestion)
{
    // A local HTTP peer stands in for the certificate service; its host goes into the install
    // settings under the certificate key.
    HttpPeer peer;
    InstallSettings(paths.exeDir).setValue(installini::kCertServiceHost, peer.host());
    // Reports are swallowed instead of previewed, so no preview window blocks the test; the
    // interceptor is cleared at the end.
    ReportPreview::setInterceptor([](const ReportDocument&) {});
    addInvoice("А-Фарм", "N-1", "2024-03-01");
    addLine({"N-1", "200", "Бинт", 10, 1, false, {}});
    addLine({"N-1", "100", "Аспирин", 20, 1, false, {}});
    addLine({"N-1", "200", "Бинт", 10, 2, false, {}});
    showPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));

    // Reads the code field of every form-encoded POST body the peer has received so far.
    const auto postedCodes = [&] {
        QStringList codes;
        for (const HttpPeerRequest& request : peer.requests())
            if (request.method == "POST")
                codes << QUrlQuery(QString::fromUtf8(request.body)).queryItemValue("code");
        return codes;
    };

    // On the list the button asks first, and No sends nothing.
    answerBox(QMessageBox::No);
    control<QPushButton>(*form, "BitBtn4")->click();
    EXPECT_TRUE(postedCodes().isEmpty());

    QString asked;
    answerBox(QMessageBox::Yes, &asked);
    control<QPushButton>(*form, "BitBtn4")->click();
    EXPECT_EQ(asked, invoiceview::certificatesQuestion());
    EXPECT_TRUE(asked.contains("накладной?\n\r Для этой"));
    // Every line's code is posted, ordered by name, with the repeated 200 sent twice.
    EXPECT_EQ(postedCodes(), QStringList({"100", "200", "200"}));

    form->invoicesTab().NakladnyeTableEhDblClick();
    // On the open invoice, row 1 is a Бинт line, so one more 200 is posted.
    grid()->setCurrentRow(1);
    control<QPushButton>(*form, "BitBtn4")->click(); // no question on an open invoice
    EXPECT_EQ(postedCodes(), QStringList({"100", "200", "200", "200"}));
    ReportPreview::setInterceptor({});
}

} // namespace
