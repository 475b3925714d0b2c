/*
 * Drives the demo's generated server tree through the client window from end to end. A Python
 * generator fills the FTP peer's root, the price update button loads its list, and an order picked
 * from that list is sent back. The order step relies on the first click having succeeded, because
 * the order's code and price are read from the price table it loaded.
 */
#include "RoadTestFixture.h"
#include "support/Controls.h"

#include "platform/core/Numbers.h"
#include "platform/gui/DataGrid.h"
#include "support/Rows.h"

#include <QDir>
#include <QProcess>

namespace
{

using PriceUpdateDemoTest = RoadFixture;

// The road of scripts/demo: its generated server tree, a price update and an order sent from it.
TEST_F(PriceUpdateDemoTest, GeneratedServerTreeGivesAPriceListAndTakesAnOrder)
{
    FtpPeer peer;
    const QString generator = QStringLiteral(ZELVANO_PEERS_DIR "/../../scripts/demo-data/make_server_tree.py");
    // The generator must exit with 0; otherwise every later check would fail for a reason
    // unrelated to the client.
    ASSERT_EQ(QProcess::execute("/usr/bin/python3", {generator, peer.root()}), 0);
    useDirectFtp(peer);
    auto form = startClient(false, 0, "DEMO01");

    control<QPushButton>(*form, "PriceUpdateButton")->click();
    ASSERT_EQ(messages, QStringList{"Обмен с сервером завершен!"}) << errors.join('\n').toStdString();
    EXPECT_EQ(count(*form, "price"), 20000);
    EXPECT_EQ(control<DataGrid>(*form, "PriceTableEh")->rowCount(), 20000);
    EXPECT_EQ(count(*form, "price WHERE price_in_pharmacy IS NOT NULL"), 0) << "the demo client has no margin";
    EXPECT_EQ(peer.read("ClientUpdates/DEMO01").count("\r\n"), 1);

    // Only a row with limit 0 and deficit 0 is picked, and ORDER BY code makes the pick the same
    // on every run.
    SQLite::Statement pick(*form->DataBase,
                           "SELECT code, price FROM price WHERE \"limit\" = 0 AND deficit = 0 ORDER BY code LIMIT 1");
    ASSERT_TRUE(pick.executeStep());
    const QString code = db::text(pick, 0);
    const QString price = db::text(pick, 1);
    pick.reset();
    insertRow(*form->DataBase, "ordernow", {{"code", code}, {"quantity", 2}, {"summ", 2 * num::toDouble(price)}});

    messages.clear();
    answers = {true};
    control<QPushButton>(*form, "SendOrderButton")->click();
    EXPECT_EQ(messages, QStringList{"Обмен завершен"}) << errors.join('\n').toStdString();
    const QStringList sent = QDir(peer.root()).entryList({"DEMO01_*.zak"}, QDir::Files);
    ASSERT_EQ(sent.size(), 1);
    // The order file must begin with code;price;quantity in the single-byte code page, with the
    // price exactly as the database stored its text.
    EXPECT_TRUE(peer.read(sent[0]).startsWith(codepage::toCp1251(code + ";" + price + ";2;")));
    EXPECT_EQ(count(*form, "orderlist"), 1);
    EXPECT_EQ(count(*form, "ordernow"), 0);
}

} // namespace
